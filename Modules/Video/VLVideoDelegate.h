#pragma once

#include "Modules/Video/VLAVVideoPlayerStatus.h"
#include "Platform/Foundation/VLError.h"
#include "Platform/Foundation/VLSize.h"

class VLVideo;

// What a video component tells its owner (the "Video" binding); every call is optional. Called on the
// thread that made the component.
class VLVideoDelegate {
public:
    virtual ~VLVideoDelegate() = default;
    virtual void videoStatusDidChange(VLVideo& video, VLAVVideoPlayerStatus status) {
        (void)video, (void)status;
    }
    virtual void videoDidUpdateDuration(VLVideo& video, double seconds) { (void)video, (void)seconds; }
    virtual void videoDidStartBufferingUtilCanPlay(VLVideo& video) { (void)video; }
    virtual void videoDidBufferedToTime(VLVideo& video, double seconds) { (void)video, (void)seconds; }
    virtual void videoDidPlayToTime(VLVideo& video, double seconds) { (void)video, (void)seconds; }
    virtual void videoDidPlayToEndTime(VLVideo& video) { (void)video; }
    virtual void videoDidFail(VLVideo& video, const VLErrorRef& error) { (void)video, (void)error; }
    virtual void videoDidChangeVideoSize(VLVideo& video, VLSize size) { (void)video, (void)size; }
    // The frame handed out last is gone: caches built on it go too.
    virtual void videoDidDropFrame(VLVideo& video) { (void)video; }
};
