#pragma once

#include "Platform/Foundation/VLError.h"

#include <functional>
#include <memory>

struct AVFilterContext;
struct AVFilterGraph;
struct AVFrame;

// Changes the tempo of interleaved float stereo, keeping its pitch, with libavfilter's atempo (chained
// for rates below one half, its lowest).
//
// Threads: the owner's only.
class VLMediaTempo {
public:
    using Sink = std::function<void(const float* frames, size_t count)>;

    static std::unique_ptr<VLMediaTempo> create(double rate, int sampleRate, VLErrorRef* error);
    ~VLMediaTempo();
    VLMediaTempo(const VLMediaTempo&) = delete;
    VLMediaTempo& operator=(const VLMediaTempo&) = delete;

    // Takes frames in and hands what comes out to the sink; null frames end the input.
    bool process(const float* frames, size_t count, const Sink& sink, VLErrorRef* error);

private:
    VLMediaTempo() = default;
    bool drain(const Sink& sink, VLErrorRef* error);

    AVFilterGraph* _graph = nullptr;
    AVFilterContext* _source = nullptr;
    AVFilterContext* _sink = nullptr;
    AVFrame* _input = nullptr;
    AVFrame* _output = nullptr;
    int _sampleRate = 0;
    int64_t _samplesIn = 0;
};
