#pragma once

#include "Modules/Video/VLAVVideoPlayerStatus.h"
#include "Platform/Foundation/VLError.h"
#include "Platform/Foundation/VLSize.h"

class VLAVVideoPlayer;

// What a video player tells its owners; every call is optional (does nothing unless overridden).
// Called on the thread that reports, normally the main queue.
class VLAVVideoPlayerDelegate {
public:
    virtual ~VLAVVideoPlayerDelegate() = default;
    virtual void videoPlayerStatusDidChange(VLAVVideoPlayer& player, VLAVVideoPlayerStatus status) {
        (void)player, (void)status;
    }
    virtual void videoPlayerDidUpdateDuration(VLAVVideoPlayer& player, double seconds) {
        (void)player, (void)seconds;
    }
    // Declared for owners; no player sends it.
    virtual void videoPlayerDidStartBufferingUtilCanPlay(VLAVVideoPlayer& player) { (void)player; }
    virtual void videoPlayerDidBufferedToTime(VLAVVideoPlayer& player, double seconds) {
        (void)player, (void)seconds;
    }
    virtual void videoPlayerDidPlayToTime(VLAVVideoPlayer& player, double seconds) {
        (void)player, (void)seconds;
    }
    virtual void videoPlayerDidPlayToEndTime(VLAVVideoPlayer& player) { (void)player; }
    virtual void videoPlayerDidFail(VLAVVideoPlayer& player, const VLErrorRef& error) {
        (void)player, (void)error;
    }
    virtual void videoPlayerDidChangePresentationSize(VLAVVideoPlayer& player, VLSize size) {
        (void)player, (void)size;
    }
};
