#pragma once

#include "Modules/Video/VLAVVideoEngineOutput.h"

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

// An output that hands out the picture the test gives it, once. It tells of pictures only when the test
// sets `tells`, keeping the request until offerAndTell. Any thread: `next` and the request are guarded by
// `_lock`, but a test on one thread may set `next` directly.
class VLFakeVideoOutput final : public VLAVVideoEngineOutput {
public:
    double itemTimeNow() const override { return 0; }
    bool hasNewPixelBuffer(double) override {
        std::lock_guard lock(_lock);
        return next != nullptr;
    }
    std::shared_ptr<VLSurface> copyPixelBuffer(double) override {
        std::lock_guard lock(_lock);
        return std::exchange(next, nullptr);
    }
    bool requestPictureNotification(std::function<void(double itemTime)> ready) override {
        std::lock_guard lock(_lock);
        if (tells)
            _waiting = std::move(ready);
        return tells;
    }
    // The picture, then the request waiting for one told, as an item's thread does.
    void offerAndTell(std::shared_ptr<VLSurface> surface) {
        std::function<void(double itemTime)> ready;
        {
            std::lock_guard lock(_lock);
            next = std::move(surface);
            ready = std::exchange(_waiting, nullptr);
        }
        if (ready)
            ready(0);
    }

    std::shared_ptr<VLSurface> next;
    bool tells = false;

private:
    std::mutex _lock;
    std::function<void(double itemTime)> _waiting;
};
