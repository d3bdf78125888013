#pragma once

// How long a video may go unread, or stay fresh after it became ready, before it gives back its frame
// outputs (and, out of a window, its item): seconds.
inline constexpr double VLVideoSourceIdleTime = 3.0;

// What a video's player keeps: its item (decoder and buffers) and its frame outputs.
struct VLVideoSourceNeeds {
    bool holdsItem = false;
    bool framesEnabled = false;

    bool operator==(const VLVideoSourceNeeds&) const = default;
};

// From whether the video is in a shown window, has been in one, when a frame was last read and when
// it became ready (host seconds, 0 for not since the source was set), at `now`. A video that is read
// keeps both while reads come within the idle time, then its item only while in a window; one never
// read keeps its item in a window, before it was ever in one, or while fresh, and makes frames only
// out of a window while fresh.
VLVideoSourceNeeds VLVideoSourceNeedsMake(bool inWindow, bool wasInWindow, double lastFrameRead,
                                          double readySince, double now);
