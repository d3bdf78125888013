#pragma once

#include "Platform/Audio/VLAudioOutput.h"
#include "Platform/Audio/VLPulseAudioConnection.h"

#include <vector>

struct pa_context;
struct pa_stream;

// The default output over PulseAudio (PipeWire's pulse server alike): a playback stream of float32 at
// the caller's rate, which the server resamples to its sink, made corked with a target length of about
// 20 ms. Each output has a threaded main loop of its own, "app.velto.audio-output", whose write callback
// is the render thread: it renders into planar scratch buffers sized at open and interleaves them into
// the server's memory, in chunks, without allocating or taking a lock of ours.
//
// Threads: the members run on the owner's thread and take the loop's lock only around calls that return
// at once; every wait for the server (at most VLPulseAudioConnection::kServerTimeout) releases it. The
// write callback runs on the loop's thread with the lock held, so the render thread never waits on the
// owner's. The loop sleeps while the stream is corked: timing is updated only when latency() asks.
//
// A null sink that no stream plays on renders ahead in blocks of its longest latency (2 s) and takes a new
// stream's audio only once the block has run out, up to 2 s after the start: start() suspends such a sink
// and resumes it at once, which restarts its clock at the stream's latency. A null sink plays nowhere, and
// with nothing playing on it its monitor only misses silence meanwhile.
class VLPulseAudioOutput final : public VLAudioOutput {
public:
    // Frames rendered per call of the render callback at most.
    static constexpr uint32_t kChunkFrames = 1024;
    // The stream's target length, in seconds.
    static constexpr double kTargetLatency = 0.02;
    // The least the server asks for at a time, in seconds. Each request costs the loop a wake-up and a
    // round of libpulse's messages, far more than rendering a request's frames: half the target length
    // is the most the server grants while keeping the target (left to it, it asks every 5 ms).
    static constexpr double kRequestLength = kTargetLatency / 2;

    VLPulseAudioOutput() = default;
    ~VLPulseAudioOutput() override;

    std::optional<double> defaultSampleRate() override;
    std::optional<Failure> open(double sampleRate, uint32_t channels, RenderCallback render) override;
    std::optional<Failure> start() override;
    void stop() override;
    // The stream's latency as last told by the server (a fresh reading is asked for the next call), the
    // target length while it has not told yet, 0 without a stream.
    double latency() override;

private:
    using Lock = VLPulseAudioConnection::Lock;

    // Under the lock.
    bool ensureConnected();
    Failure failure(Step step) const;
    bool streamIsReady() const;
    // With the stream ready.
    void restartIdleNullSink();

    // On the loop's thread, with the lock held.
    static void stateDidChange(pa_context* context, void* userdata);
    static void streamStateDidChange(pa_stream* stream, void* userdata);
    static void streamWantsData(pa_stream* stream, size_t bytes, void* userdata);
    void writeSamples(size_t bytes);

    VLPulseAudioConnection _connection{"app.velto.audio-output"};
    // Under the loop's lock.
    pa_context* _context = nullptr;
    pa_stream* _stream = nullptr;
    bool _rendering = false; // the write callback renders only while set
    // Fixed at open.
    RenderCallback _render;
    uint32_t _channels = 0;
    double _sampleRate = 0;
    std::vector<float> _scratch; // kChunkFrames frames of each channel, one after the other
    std::vector<float*> _channelPointers;
};
