#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class VLMediaItem;
class VLSurface;

// Pictures of the item it is added to (VLMediaItem::addOutput), as BGRA surfaces: the frame whose span
// holds an item time, each handed out once. After every seek the picture at the new time is new again, so
// a paused item gives its frame once, and again after each seek. While an item has an output, its frames
// are converted.
//
// Threads: any. The surface handed out is the caller's to hold; the item never writes it while it is held.
class VLMediaVideoOutput final : public std::enable_shared_from_this<VLMediaVideoOutput> {
public:
    static std::shared_ptr<VLMediaVideoOutput> create();
    VLMediaVideoOutput(const VLMediaVideoOutput&) = delete;
    VLMediaVideoOutput& operator=(const VLMediaVideoOutput&) = delete;

    bool hasNewPixelBuffer(double itemTime);
    // The new picture at the time, once; nullptr when there is none.
    std::shared_ptr<VLSurface> copyPixelBuffer(double itemTime);

    // Calls `ready` once, as soon as a picture newer than the last one handed out can be had, with the
    // item time it starts at: at once when there is one, else later on a thread of the item's. Readers
    // wait on this rather than asking again and again. When none will come (the item failed, or the output
    // leaves it) `ready` is called with NaN. A later request replaces one still waiting.
    using PictureReady = std::function<void(double itemTime)>;
    void requestPictureNotification(PictureReady ready);
    void cancelPictureNotification();

private:
    friend class VLMediaItem;
    VLMediaVideoOutput() = default;

    // The item's, when added.
    void setItem(const std::shared_ptr<VLMediaItem>& item);
    std::shared_ptr<VLSurface> picture(double itemTime, bool take);
    // Tells a waiting reader when there is a new picture, else has the item call back at its next change.
    void checkPicture(std::unique_lock<std::mutex>& lock);

    std::mutex _lock; // guards what follows; any thread
    std::weak_ptr<VLMediaItem> _item;
    uint64_t _lastSerial = 0;
    uint64_t _lastSeekCount = UINT64_MAX;
    PictureReady _pictureReady;
    bool _watching = false; // the item will call back
};
