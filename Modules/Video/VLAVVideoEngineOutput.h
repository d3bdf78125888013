#pragma once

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
};
