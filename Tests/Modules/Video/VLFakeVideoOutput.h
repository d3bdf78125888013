#pragma once

#include "Modules/Video/VLAVVideoEngineOutput.h"

#include <memory>
#include <utility>

// An output that hands out the picture the test gives it, once.
class VLFakeVideoOutput final : public VLAVVideoEngineOutput {
public:
    double itemTimeNow() const override { return 0; }
    bool hasNewPixelBuffer(double) override { return next != nullptr; }
    std::shared_ptr<VLSurface> copyPixelBuffer(double) override { return std::exchange(next, nullptr); }

    std::shared_ptr<VLSurface> next;
};
