#pragma once

#include "Modules/Video/VLAVVideoGravity.h"
#include "Platform/WindowServer/VLWSView.h"

#include <memory>

class VLAVVideoEngineItem;
class VLAVVideoEngineOutput;
class VLAVVideoPlayer;
class VLDelayedBlock;
class VLWSLayer;

// The view of a video player: its video layer shows the newest picture of the player's current item,
// fitted as the gravity says, and nothing outside the picture. While the view is in a visible window it
// reads pictures through an output of its own, each when it is due while the player plays (the output
// tells when the next one can be had, the view waits for its time), and until it has the picture at a
// paused item's time; out of a window it reads none, so its item converts none for it.
// Layers here have no implicit animations, so moving and sizing the video layer never animates.
//
// Threads: the main queue.
class VLAVVideoPlayerView final : public VLWSView {
public:
    // A display frame: how soon a picture due but not given yet is asked for again.
    static constexpr double kFrameInterval = 1.0 / 60;

    static std::shared_ptr<VLAVVideoPlayerView> create(std::weak_ptr<VLAVVideoPlayer> player);
    ~VLAVVideoPlayerView() override;

    const std::shared_ptr<VLWSLayer>& videoLayer() const { return _videoLayer; }
    bool showsNaturalSize() const { return _showsNaturalSize; }
    void setShowsNaturalSize(bool shows);
    VLSize naturalSize() const { return _naturalSize; }
    void setNaturalSize(VLSize size);
    void setVideoGravity(VLAVVideoGravity gravity);

    // The player's picture may have changed (a new item, a seek, play or pause): reads again.
    void playerDidChange();

    void setFrame(VLRect frame) override;
    bool acceptsFirstMouse(const VLWSEvent* event) const override;

private:
    explicit VLAVVideoPlayerView(std::weak_ptr<VLAVVideoPlayer> player);
    void layout();
    void readPicture();
    void waitForPicture();
    // The output can give a picture starting at the item time: read it now, or when the time comes.
    void pictureDue(double itemTime);
    void dropOutput();

    const std::weak_ptr<VLAVVideoPlayer> _player;
    std::shared_ptr<VLWSLayer> _videoLayer;
    bool _showsNaturalSize = false;
    VLSize _naturalSize;
    std::shared_ptr<VLAVVideoEngineItem> _item;
    std::shared_ptr<VLAVVideoEngineOutput> _output;
    std::shared_ptr<VLDelayedBlock> _nextRead;
    bool _hasPictureSinceChange = false;
};
