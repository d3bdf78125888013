#pragma once

#include <functional>
#include <memory>

class VLSurface;

// The pictures of one engine item, for VLAVVideoPlayer's frames (VLMediaVideoOutput in the engine).
//
// Threads: any.
class VLAVVideoEngineOutput {
public:
    virtual ~VLAVVideoEngineOutput() = default;
    // The time of the output's item now, as its pictures are timed.
    virtual double itemTimeNow() const = 0;
    virtual bool hasNewPixelBuffer(double itemTime) = 0;
    virtual std::shared_ptr<VLSurface> copyPixelBuffer(double itemTime) = 0;
    // Calls `ready` once, from any thread, when a picture newer than the last one handed out can be had,
    // with the item time it starts at, or with NaN when none will come (the item failed or the output left
    // it); a later request replaces one still waiting. An output that can't tell answers false and never
    // calls.
    virtual bool requestPictureNotification(std::function<void(double itemTime)> ready) {
        (void)ready;
        return false;
    }
    virtual void cancelPictureNotification() {}
};
