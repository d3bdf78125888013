#pragma once

#include "Platform/Foundation/VLError.h"
#include "Platform/Media/VLMediaInput.h"
#include "Platform/Media/VLMediaResamplerPool.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class VLMediaTempo;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

// Decodes the best audio stream of an opened medium into interleaved float stereo at the output's rate,
// through libswresample, then through VLMediaTempo when the playback rate is not 1. Seeks are exact: back
// to the key frame a little before the time, then what decodes before it is dropped, so that a seek lands
// on the sample that playing from the start reaches there.
//
// Bad media: a stream with more than 64 channels or a rate outside 1…768000 Hz fails; damaged packets are
// skipped, but more than 1 s of media without a frame that decodes fails.
//
// Threads: the reader's thread only.
class VLMediaAudioDecoder {
public:
    static constexpr unsigned kChannels = 2;
    static constexpr int kMaximumChannels = 64;
    static constexpr int kMaximumSampleRate = 768000;
    // Media without a decodable frame that fails.
    static constexpr double kLongestUndecodable = 1.0;

    // Takes converted frames: `count` interleaved stereo frames whose first one plays at `mediaTime`.
    using Sink = std::function<void(const float* frames, size_t count, double mediaTime)>;

    // A decoder for the best audio stream; nothing, with the error, when there is none that decodes.
    static std::unique_ptr<VLMediaAudioDecoder> create(VLMediaInput& input, double outputRate,
                                                       VLErrorRef* error);
    ~VLMediaAudioDecoder();
    VLMediaAudioDecoder(const VLMediaAudioDecoder&) = delete;
    VLMediaAudioDecoder& operator=(const VLMediaAudioDecoder&) = delete;

    // In seconds: +∞ when the medium doesn't tell.
    double duration() const { return _duration; }
    double outputRate() const { return _outputRate; }

    enum class Result {
        Decoded,     // a frame decoded; what it gave went to the sink
        End,         // the medium ended; what was left went to the sink
        Interrupted, // the input's waiter gave a read up
        Failed,
    };
    // Reads and decodes until one frame decoded, or the end, an interruption or a failure.
    Result decode(const Sink& sink, VLErrorRef* error);
    // The time clamped to 0 and the duration (NaN as 0).
    double clampedTime(double seconds) const;
    // Moves to the time, clamped; the next frames given start there.
    bool seek(double seconds, VLErrorRef* error);
    // The rate of what comes next: 1 plays as decoded, others change the tempo and keep the pitch.
    bool setRate(double rate, VLErrorRef* error);
    double rate() const { return _rate; }

private:
    VLMediaAudioDecoder(VLMediaInput& input, int stream, double outputRate);

    // A packet's samples after decoding: converted, dropped before the seek's time, through the tempo.
    bool deliver(AVFrame* frame, const Sink& sink, VLErrorRef* error);
    bool configureResampler(const AVFrame* frame, VLErrorRef* error);
    bool makeResampler(const VLMediaResamplerPool::Format& input, VLErrorRef* error);
    // The resampler goes back to the pool for the next decoder of the same format, or is freed.
    void releaseResampler(bool keep = true);
    void emit(const float* frames, size_t count, const Sink& sink);
    // At the end: what the resampler and the tempo still hold.
    bool flush(const Sink& sink, VLErrorRef* error);
    Result fail(VLErrorRef made, VLErrorRef* error);
    // The time of a packet or frame timestamp in seconds; NaN when it has none.
    double seconds(int64_t timestamp) const;

    VLMediaInput& _input;
    const int _stream;
    const double _outputRate;
    double _duration = 0;
    AVCodecContext* _codec = nullptr;
    SwrContext* _resampler = nullptr;
    // The input format the resampler was set for.
    VLMediaResamplerPool::Format _resamplerInput;
    std::unique_ptr<VLMediaTempo> _tempo;
    AVPacket* _packet = nullptr;
    AVFrame* _frame = nullptr;
    std::vector<float> _converted;
    double _rate = 1;
    double _dropBefore = -1e300;    // after a seek, decoded samples before this time are dropped
    double _nextTime = 0;           // media time of the next frame given to the sink
    VLMediaInput::Feeding _feeding; // the stream, and the media since the last frame that decoded
    bool _ended = false;            // the end was flushed; a seek starts again
};
