/*
 * A test sets the public fields directly, and each override returns its field unchanged, so the
 * item reports exactly what the test last wrote. Its defaults are an unready item: Unknown status,
 * NaN duration, no ranges, an empty size and neither buffer flag.
 */
#pragma once

#include "Modules/Video/VLAVVideoEngineItem.h"
#include "Tests/Modules/Video/VLFakeVideoOutput.h"

#include <limits>

// An engine item whose values the test sets.
class VLFakeVideoItem final : public VLAVVideoEngineItem {
public:
    Status status() const override { return itemStatus; }
    VLErrorRef error() const override { return itemError; }
    double duration() const override { return itemDuration; }
    double currentTime() const override { return time; }
    std::vector<TimeRange> loadedTimeRanges() const override { return ranges; }
    VLSize presentationSize() const override { return size; }
    bool isPlaybackBufferFull() const override { return bufferFull; }
    bool isPlaybackLikelyToKeepUp() const override { return likelyToKeepUp; }
    // Copies start unready, with the same duration.
    std::shared_ptr<VLAVVideoEngineItem> makeCopy() const override;
    // The outputs added and not removed, in order.
    std::shared_ptr<VLAVVideoEngineOutput> addOutput() override;
    void removeOutput(const std::shared_ptr<VLAVVideoEngineOutput>& output) override;

    Status itemStatus = Status::Unknown;
    VLErrorRef itemError;
    // NaN stands for a duration not known yet; it stays NaN until the test or the engine writes
    // one.
    double itemDuration = std::numeric_limits<double>::quiet_NaN();
    double time = 0;
    std::vector<TimeRange> ranges;
    VLSize size;
    bool bufferFull = false;
    bool likelyToKeepUp = false;
    // Held as the fake type so a test can reach `next` and `tells` on each output.
    std::vector<std::shared_ptr<VLFakeVideoOutput>> outputs;
};
