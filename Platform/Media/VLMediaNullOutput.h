#pragma once

#include "Platform/Audio/VLAudioOutput.h"

#include <memory>
#include <mutex>
#include <vector>

class VLDelayedBlock;
class VLDispatchQueue;

// The output of a player when no real one opens (no server): it takes the samples at real-time pace and
// drops them, so that time, the end and loops behave as with sound. Every kPeriod of the process's clock
// (a delay of the process's VLDelayScheduler) it renders as many frames as the clock moved; it wakes
// nobody while stopped.
//
// Threads: the owner's calls; the renders run on the queue "app.velto.media.null-output" (or where a
// test's scheduler runs its delays), under _lock, which stop() takes so that none follows it.
class VLMediaNullOutput final : public VLAudioOutput, public std::enable_shared_from_this<VLMediaNullOutput> {
public:
    static constexpr double kPeriod = 0.05;

    std::optional<double> defaultSampleRate() override { return std::nullopt; }
    std::optional<Failure> open(double sampleRate, uint32_t channels, RenderCallback render) override;
    std::optional<Failure> start() override;
    void stop() override;
    double latency() override { return 0; }

private:
    // Under _lock.
    void schedule();
    void renderDue();

    static const std::shared_ptr<VLDispatchQueue>& queue();

    std::mutex _lock; // guards the members below
    RenderCallback _render;
    double _sampleRate = 0;
    uint32_t _channels = 0;
    std::vector<float> _scratch;
    std::vector<float*> _pointers;
    bool _started = false;
    uint64_t _lastNanoseconds = 0;
    double _owedFrames = 0; // the fraction of a frame the clock moved past the last render
    std::shared_ptr<VLDelayedBlock> _next;
};
