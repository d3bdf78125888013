/*
 * Pushes interleaved float stereo through a libavfilter graph: abuffer, one or more atempo, then
 * abuffersink. create builds and configures the graph once for a fixed rate and sample rate.
 * process hands a block of samples, or null to flush, to the source, then drain passes every frame
 * the sink has ready to the caller's callback until the graph wants more input or has finished.
 * The same two AVFrames are reused on every call.
 */
#include "Platform/Media/VLMediaTempo.h"

#include "Platform/Foundation/VLStringWithFormat.h"
#include "Platform/Media/VLMediaError.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

#include <cmath>
#include <vector>

namespace {

// atempo takes 0.5 to 100: lower rates are made of halvings.
std::vector<double> tempoFactors(double rate) {
    std::vector<double> factors;
    // Example: 0.2 halves twice, 0.2 → 0.4 → 0.8, giving {0.5, 0.5, 0.8}, whose product is 0.2;
    // 0.5 itself is not halved.
    while (rate < 0.5) {
        factors.push_back(0.5);
        rate /= 0.5;
    }
    // With no halvings the rate is always pushed, so rate 1 still gives a single atempo of 1 and
    // the chain is never empty.
    if (std::abs(rate - 1) > 1e-9 || factors.empty())
        factors.push_back(rate);
    return factors;
}

} // namespace

std::unique_ptr<VLMediaTempo> VLMediaTempo::create(double rate, int sampleRate, VLErrorRef* error) {
    std::unique_ptr<VLMediaTempo> tempo(new VLMediaTempo());
    tempo->_sampleRate = sampleRate;
    tempo->_graph = avfilter_graph_alloc();
    tempo->_input = av_frame_alloc();
    tempo->_output = av_frame_alloc();
    // Allocation failure becomes ENOMEM, and each later step runs only while result is
    // non-negative, so the first error is the one reported.
    int result = tempo->_graph && tempo->_input && tempo->_output ? 0 : AVERROR(ENOMEM);
    // The time base is one sample, so frame timestamps count samples, as _samplesIn does in
    // process.
    const std::string arguments = VLStringWithFormat(
        "time_base=1/%d:sample_rate=%d:sample_fmt=flt:channel_layout=stereo", sampleRate, sampleRate);
    if (result >= 0)
        result = avfilter_graph_create_filter(&tempo->_source, avfilter_get_by_name("abuffer"), "in",
                                              arguments.c_str(), nullptr, tempo->_graph);
    AVFilterContext* previous = tempo->_source;
    for (const double factor : tempoFactors(rate)) {
        AVFilterContext* filter = nullptr;
        if (result >= 0)
            result = avfilter_graph_create_filter(&filter, avfilter_get_by_name("atempo"), nullptr,
                                                  VLStringWithFormat("tempo=%.9f", factor).c_str(), nullptr,
                                                  tempo->_graph);
        if (result >= 0)
            result = avfilter_link(previous, 0, filter, 0);
        // previous moves on even after a failed creation; result already holds the error, so no
        // link is attempted with it.
        previous = filter;
    }
    if (result >= 0)
        result = avfilter_graph_create_filter(&tempo->_sink, avfilter_get_by_name("abuffersink"), "out",
                                              nullptr, nullptr, tempo->_graph);
    if (result >= 0)
        result = avfilter_link(previous, 0, tempo->_sink, 0);
    if (result >= 0)
        result = avfilter_graph_config(tempo->_graph, nullptr);
    if (result < 0) {
        if (error)
            *error = VLMediaError::fromFFmpeg(result, "The playback rate can't be applied");
        return nullptr;
    }
    return tempo;
}

VLMediaTempo::~VLMediaTempo() {
    avfilter_graph_free(&_graph);
    av_frame_free(&_input);
    av_frame_free(&_output);
}

bool VLMediaTempo::process(const float* frames, size_t count, const Sink& sink, VLErrorRef* error) {
    int result = 0;
    // A null frame marks the end of input: atempo flushes what it holds, and drain then sees
    // AVERROR_EOF once all of it is out.
    if (!frames) {
        result = av_buffersrc_add_frame(_source, nullptr);
    } else {
        av_frame_unref(_input);
        _input->nb_samples = int(count);
        _input->format = AV_SAMPLE_FMT_FLT;
        _input->sample_rate = _sampleRate;
        // Timestamps run on across calls: after blocks of 1024 and 512 frames the next one starts
        // at 1536.
        _input->pts = _samplesIn;
        av_channel_layout_default(&_input->ch_layout, 2);
        _samplesIn += int64_t(count);
        // Not reference counted: the source copies the samples.
        _input->data[0] = const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(frames));
        _input->extended_data = _input->data;
        // Bytes of one interleaved plane: 1024 frames × 2 channels × 4 bytes = 8192.
        _input->linesize[0] = int(count * 2 * sizeof(float));
        result = av_buffersrc_add_frame_flags(_source, _input, AV_BUFFERSRC_FLAG_KEEP_REF);
        // Cleared so that no pointer to the caller's samples stays in _input after the call.
        _input->data[0] = nullptr;
        _input->extended_data = nullptr;
    }
    if (result < 0) {
        if (error)
            *error = VLMediaError::fromFFmpeg(result, "The playback rate can't be applied");
        return false;
    }
    return drain(sink, error);
}

bool VLMediaTempo::drain(const Sink& sink, VLErrorRef* error) {
    for (;;) {
        const int result = av_buffersink_get_frame(_sink, _output);
        // EAGAIN means the graph needs more input and EOF that a flush is complete; neither is an
        // error.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return true;
        if (result < 0) {
            if (error)
                *error = VLMediaError::fromFFmpeg(result, "The playback rate can't be applied");
            return false;
        }
        // nb_samples counts stereo frames, as the input's did; _output is unreferenced after each
        // call so it can take the next frame.
        sink(reinterpret_cast<const float*>(_output->data[0]), size_t(_output->nb_samples));
        av_frame_unref(_output);
    }
}
