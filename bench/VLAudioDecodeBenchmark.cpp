// Decoding a script's sound file: 30 s of 44.1 kHz stereo AAC in M4A (encoded at start by libavcodec's own
// AAC encoder) decoded by VLAudioDecode into 48 kHz planar float, against libavformat + libavcodec +
// libswresample doing the same conversion alone into one buffer sized in advance. Process CPU (all
// threads), medians. Goal: ≤ 1.25×.

#include "Modules/Audio/Binding/VLAudioSampleStorage.h"
#include "Modules/Audio/Decoding/VLAudioDecode.h"
#include "bench/Support/VLBenchmarkAudioFloor.h"
#include "bench/Support/VLBenchmarkInterleaving.h"
#include "bench/Support/VLBenchmarkRegistration.h"
#include "bench/Support/VLBenchmarkReporter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

// Resampling 44,100 Hz to 48,000 Hz is a ratio of 160/147. Thirty seconds at the output rate is
// 1,440,000 frames, the least both decoders must give.
constexpr int kSeconds = 30;
constexpr int kInputRate = 44100;
constexpr int kOutputRate = 48000;

// Encodes one frame (null flushes) and writes what the encoder gives.
void encodeFrame(AVCodecContext* encoder, AVFormatContext* muxer, AVStream* stream, AVFrame* frame,
                 AVPacket* packet) {
    // A null frame puts the encoder into draining mode. The receive loop stops on the first
    // negative return, which is either "needs more input" or end of stream.
    avcodec_send_frame(encoder, frame);
    while (avcodec_receive_packet(encoder, packet) >= 0) {
        // The muxer may replace the stream's time base while writing the header, so packets are
        // rescaled from the encoder's 1/44,100.
        av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        av_interleaved_write_frame(muxer, packet);
    }
}

// 30 s of a 441 Hz tone, 0.5 left and 0.25 right, as AAC at 128 kb/s in M4A.
VLData encodedTone() {
    VLData bytes;
    VLBenchmarkMemoryFile file{&bytes, &bytes};
    AVFormatContext* muxer = nullptr;
    // "ipod" is libavformat's M4A muxer. It writes through the write and seek callbacks into bytes
    // rather than to a file.
    avformat_alloc_output_context2(&muxer, nullptr, "ipod", nullptr);
    muxer->pb = avio_alloc_context(static_cast<uint8_t*>(av_malloc(65536)), 65536, 1, &file, nullptr,
                                   VLBenchmarkMemoryFile::write, VLBenchmarkMemoryFile::seek);
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    AVCodecContext* encoder = avcodec_alloc_context3(codec);
    encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    encoder->sample_rate = kInputRate;
    encoder->bit_rate = 128000;
    encoder->time_base = {1, kInputRate};
    av_channel_layout_default(&encoder->ch_layout, 2);
    // MP4-family containers keep the codec's setup data in the container header, which this flag
    // asks the encoder to produce.
    encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    avcodec_open2(encoder, codec, nullptr);
    AVStream* stream = avformat_new_stream(muxer, nullptr);
    avcodec_parameters_from_context(stream->codecpar, encoder);
    stream->time_base = encoder->time_base;
    // On a header failure the result is empty, and main reports it.
    if (avformat_write_header(muxer, nullptr) < 0)
        return {};

    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    frame->format = AV_SAMPLE_FMT_FLTP;
    frame->sample_rate = kInputRate;
    av_channel_layout_default(&frame->ch_layout, 2);
    // With AAC's frame size of 1,024 samples, the loop below runs 1,292 frames, or 1,323,008
    // samples, 8 past the 30 s.
    frame->nb_samples = encoder->frame_size;
    av_frame_get_buffer(frame, 0);
    for (int64_t at = 0; at < int64_t(kSeconds) * kInputRate; at += encoder->frame_size) {
        // The encoder may still hold a reference to the previous buffer, so the frame is made
        // writable before it is refilled.
        av_frame_make_writable(frame);
        for (int sample = 0; sample < encoder->frame_size; ++sample) {
            // The phase comes from the absolute sample index, so the tone is continuous across
            // frames. At 441 Hz its period is exactly 100 samples.
            const double value = std::sin(2 * std::numbers::pi * 441 * double(at + sample) / kInputRate);
            reinterpret_cast<float*>(frame->data[0])[sample] = float(0.5 * value);
            reinterpret_cast<float*>(frame->data[1])[sample] = float(0.25 * value);
        }
        // pts counts samples, matching the 1/44,100 time base.
        frame->pts = at;
        encodeFrame(encoder, muxer, stream, frame, packet);
    }
    encodeFrame(encoder, muxer, stream, nullptr, packet);
    av_write_trailer(muxer);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&encoder);
    // The buffer is freed through pb->buffer because avio may have replaced the one allocated
    // above.
    av_freep(&muxer->pb->buffer);
    avio_context_free(&muxer->pb);
    avformat_free_context(muxer);
    return bytes;
}

const VLData& tone() {
    // The tone is encoded on the first call only; every later call returns the same bytes.
    static const VLData bytes = encodedTone();
    return bytes;
}

void BM_VLAudioDecode(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // The copy is made with timing paused, because VLAudioDecode consumes its bytes by move.
        VLData bytes = tone();
        state.ResumeTiming();
        uint64_t length = 0;
        auto channels = VLAudioDecode(std::move(bytes), length, nullptr, kOutputRate);
        // A decode returning no channels, or fewer than 1,440,000 frames, marks the run as failed.
        if (!channels || length < uint64_t(kSeconds * kOutputRate))
            state.SkipWithError("the decoding gave too little");
    }
}

// The floor: the same decoding and conversion (soxr at the same quality) in one plain loop, into one buffer
// per channel sized from the duration.
void BM_PlainLoop(benchmark::State& state) {
    for (auto _ : state) {
        SwrContext* resampler = nullptr;
        std::vector<std::vector<float>> channels;
        uint64_t written = 0;
        const auto convert = [&](const uint8_t** input, int samples) {
            uint8_t* output[2] = {reinterpret_cast<uint8_t*>(channels[0].data() + written),
                                  reinterpret_cast<uint8_t*>(channels[1].data() + written)};
            // Room for what this input gives, not for the whole rest: swresample prepares all it is offered.
            const int room =
                std::min(swr_get_out_samples(resampler, samples), int(channels[0].size() - written));
            const int count = swr_convert(resampler, output, room, input, samples);
            // A negative swr_convert result is counted as zero frames written.
            written += uint64_t(std::max(count, 0));
        };
        VLBenchmarkDecodeAudio(
            tone(),
            [&](AVCodecContext* decoder, const AVStream* stream) {
                // The channel layout is kept as it is; only the sample format becomes planar float
                // and the rate becomes 48,000 Hz.
                swr_alloc_set_opts2(&resampler, &decoder->ch_layout, AV_SAMPLE_FMT_FLTP, kOutputRate,
                                    &decoder->ch_layout, decoder->sample_fmt, decoder->sample_rate, 0,
                                    nullptr);
                av_opt_set(resampler, "resampler", "soxr", 0);
                av_opt_set_int(resampler, "precision", 28, 0);
                swr_init(resampler);
                // For 30 s this gives 1,440,000 frames per channel, plus 4,096 frames of headroom
                // for samples beyond the stated duration.
                const double seconds = double(stream->duration) * av_q2d(stream->time_base);
                channels.assign(2, std::vector<float>(size_t(std::ceil(seconds * kOutputRate)) + 4096));
            },
            [&](const AVFrame* frame) {
                // A null frame marks the end of decoding. Converting with no input then drains
                // what swresample still holds.
                if (frame)
                    convert(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
                else
                    convert(nullptr, 0);
            });
        benchmark::DoNotOptimize(channels[0].data());
        swr_free(&resampler);
        // The floor must reach the same 1,440,000 frames as the decoder under test.
        if (written < uint64_t(kSeconds * kOutputRate))
            state.SkipWithError("the plain loop gave too little");
    }
}

} // namespace

int main(int argc, char** argv) {
    // FFmpeg's log output is silenced so that encoder and decoder messages do not mix into the
    // report.
    av_log_set_level(AV_LOG_QUIET);
    VLBenchmarkInitializeInterleaved(argc, argv);
    // Encoded before any run, so that no repetition pays for it.
    if (tone().empty())
        std::fprintf(stderr, "The tone could not be encoded\n");
    VLBenchmarkRegisterProcessCPU("BM_VLAudioDecode", BM_VLAudioDecode, 1, benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_PlainLoop", BM_PlainLoop, 1, benchmark::kMillisecond);
    VLBenchmarkReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The decoder under test is compared with the plain loop, against a goal of 1.25.
    reporter.printRatio("30 s of stereo AAC in M4A to 48 kHz planar float", "BM_VLAudioDecode",
                        "BM_PlainLoop", 1.25);
    benchmark::Shutdown();
    return 0;
}
