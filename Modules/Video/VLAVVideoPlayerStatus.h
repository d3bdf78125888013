#pragma once

// The video player's state, derived from its engine's.
enum VLAVVideoPlayerStatus : unsigned {
    VLAVVideoPlayerStatusUnknown = 0,     // no item, or the item is not ready yet
    VLAVVideoPlayerStatusReadyToPlay = 1, // ready, not played since it was loaded
    VLAVVideoPlayerStatusPaused = 2,      // also while the item is released
    VLAVVideoPlayerStatusBuffering = 3,
    VLAVVideoPlayerStatusPlaying = 4,
    VLAVVideoPlayerStatusFailed = 5,
};
