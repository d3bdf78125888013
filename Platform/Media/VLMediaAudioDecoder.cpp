/*
 * Decodes the chosen audio stream by taking frames from the codec and, whenever it wants more,
 * feeding it packets through the input; each frame is converted to interleaved stereo float at the
 * output rate and passed to the sink with its media time, through the tempo when one is set. The
 * resampler is set up from the first frame's format, rebuilt when that format changes, and taken
 * from and given back to a shared pool. A seek rewinds the demuxer a little before the target,
 * flushes the codec, sets the resampler up again and records a drop time, so that deliver discards
 * the preroll samples. At the end, flush drains what the resampler and the tempo still hold.
 */
#include "Platform/Media/VLMediaAudioDecoder.h"

#include "Platform/Foundation/VLStringWithFormat.h"
#include "Platform/Media/VLMediaError.h"
#include "Platform/Media/VLMediaInput.h"
#include "Platform/Media/VLMediaTempo.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// A packet of unknown length counts as this much media towards the undecodable limit.
constexpr double kUnknownPacketSeconds = 0.02;
// What is decoded before a seek's time, at least.
constexpr double kSeekPreroll = 0.25;

// Checks the stream before a decoder is made, and returns null when it passes. The channel count
// is tested first, so 65 channels report TooManyChannels and 0 report NoAudio. A rate of 0 or
// anything above 768000 Hz fails.
VLErrorRef limitError(const AVCodecParameters* parameters) {
    if (parameters->ch_layout.nb_channels > VLMediaAudioDecoder::kMaximumChannels)
        return VLMediaError::make(VLMediaError::TooManyChannels,
                                  VLStringWithFormat("The audio has %d channels, more than %d",
                                                     parameters->ch_layout.nb_channels,
                                                     VLMediaAudioDecoder::kMaximumChannels));
    if (parameters->ch_layout.nb_channels < 1)
        return VLMediaError::make(VLMediaError::NoAudio, "The audio has no channels");
    if (parameters->sample_rate < 1 || parameters->sample_rate > VLMediaAudioDecoder::kMaximumSampleRate)
        return VLMediaError::make(VLMediaError::BadSampleRate,
                                  VLStringWithFormat("The audio's sample rate, %d Hz, is outside 1 to %d Hz",
                                                     parameters->sample_rate,
                                                     VLMediaAudioDecoder::kMaximumSampleRate));
    return nullptr;
}

} // namespace

// The feeding state carries the stream, its label, the length assumed for a packet that has none
// and the undecodable limit. The codec, packet and frame are left for create to fill.
VLMediaAudioDecoder::VLMediaAudioDecoder(VLMediaInput& input, int stream, double outputRate)
    : _input(input), _stream(stream),
      _outputRate(outputRate), _feeding{stream, "audio", kUnknownPacketSeconds, kLongestUndecodable} {}

// The resampler goes back to the pool with its recorded format, because that is releaseResampler's
// default.
VLMediaAudioDecoder::~VLMediaAudioDecoder() {
    avcodec_free_context(&_codec);
    releaseResampler();
    av_packet_free(&_packet);
    av_frame_free(&_frame);
}

// av_find_best_stream picks the stream and also hands back its decoder. Each failure sets `error`
// when one is given and returns null; a decoder already built is destroyed by its unique_ptr.
std::unique_ptr<VLMediaAudioDecoder> VLMediaAudioDecoder::create(VLMediaInput& input, double outputRate,
                                                                 VLErrorRef* error) {
    AVFormatContext* format = input.format();
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    // AVERROR_DECODER_NOT_FOUND means an audio stream exists but no decoder for it, so it gets its
    // own message.
    if (stream < 0 || !codec) {
        if (error)
            *error = VLMediaError::make(VLMediaError::NoAudio,
                                        stream == AVERROR_DECODER_NOT_FOUND
                                            ? "The audio is in a format that can't be decoded"
                                            : "The media has no audio");
        return nullptr;
    }
    const AVCodecParameters* parameters = format->streams[stream]->codecpar;
    if (VLErrorRef limit = limitError(parameters)) {
        if (error)
            *error = limit;
        return nullptr;
    }
    std::unique_ptr<VLMediaAudioDecoder> decoder(new VLMediaAudioDecoder(input, stream, outputRate));
    decoder->_packet = av_packet_alloc();
    decoder->_frame = av_frame_alloc();
    // Starts as out of memory, so that a failed packet or frame allocation reports that without
    // trying to open the decoder.
    int result = AVERROR(ENOMEM);
    if (decoder->_packet && decoder->_frame)
        decoder->_codec = input.openDecoder(stream, codec, 1, result);
    if (!decoder->_codec) {
        if (error)
            *error = VLMediaError::fromFFmpeg(result, "The audio can't be decoded");
        return nullptr;
    }
    decoder->_duration = input.durationOf(stream);
    return decoder;
}

// Uses the stream's time base: for example, timestamp 44100 at a time base of 1/44100 gives 1.0 s.
double VLMediaAudioDecoder::seconds(int64_t timestamp) const {
    if (timestamp == AV_NOPTS_VALUE)
        return NAN;
    return double(timestamp) * av_q2d(_input.format()->streams[_stream]->time_base);
}

VLMediaAudioDecoder::Result VLMediaAudioDecoder::fail(VLErrorRef made, VLErrorRef* error) {
    if (error)
        *error = std::move(made);
    return Result::Failed;
}

// Always tries to receive a frame before feeding another packet, and loops until something is
// returned. Once ended, every call returns End until a seek clears the flag.
VLMediaAudioDecoder::Result VLMediaAudioDecoder::decode(const Sink& sink, VLErrorRef* error) {
    if (_ended)
        return Result::End;
    for (;;) {
        // What the decoder already holds comes first.
        const int received = avcodec_receive_frame(_codec, _frame);
        if (received >= 0) {
            const bool delivered = deliver(_frame, sink, error);
            av_frame_unref(_frame);
            if (!delivered)
                return Result::Failed;
            // A good frame resets the count, so the undecodable limit measures media since the
            // last frame that decoded.
            _feeding.undecodable = 0;
            return Result::Decoded;
        }
        if (received == AVERROR_EOF) {
            _ended = true;
            return flush(sink, error) ? Result::End : Result::Failed;
        }
        // INVALIDDATA is handled like EAGAIN, so a damaged packet is skipped and the next one is
        // fed. Any other codec error fails.
        if (received != AVERROR(EAGAIN) && received != AVERROR_INVALIDDATA)
            return fail(VLMediaError::fromFFmpeg(received, "The audio can't be decoded"), error);

        switch (_input.feed(_codec, _packet, _feeding, error)) {
        case VLMediaInput::FeedResult::Sent:
            break;
        case VLMediaInput::FeedResult::Interrupted:
            return Result::Interrupted;
        case VLMediaInput::FeedResult::Failed:
            return Result::Failed;
        }
    }
}

// Keeps the current resampler while the frame's sample format, rate and channel count match the
// recorded input. Otherwise it checks the limits again, because a stream can change part way
// through, and releases the old resampler. An unspecified channel order gets the default layout
// for its count. The pool is asked first, and a new resampler is made only when the pool has none.
// On failure the copied layout is released.
bool VLMediaAudioDecoder::configureResampler(const AVFrame* frame, VLErrorRef* error) {
    const int channels = frame->ch_layout.nb_channels;
    if (_resampler && frame->format == _resamplerInput.sampleFormat &&
        frame->sample_rate == _resamplerInput.sampleRate && channels == _resamplerInput.layout.nb_channels)
        return true;
    if (channels < 1 || channels > kMaximumChannels || frame->sample_rate < 1 ||
        frame->sample_rate > kMaximumSampleRate) {
        if (error)
            *error = VLMediaError::make(VLMediaError::Undecodable,
                                        "The audio changed to a format that can't be played");
        return false;
    }
    releaseResampler();
    // The output rate is part of the key, so a pooled resampler is reused only for the same output
    // rate as well.
    VLMediaResamplerPool::Format input{{}, frame->format, frame->sample_rate, int(_outputRate)};
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&input.layout, channels);
    else if (const int copied = av_channel_layout_copy(&input.layout, &frame->ch_layout); copied < 0) {
        if (error)
            *error = VLMediaError::fromFFmpeg(copied, "The audio can't be converted");
        return false;
    }
    _resampler = VLMediaResamplerPool::shared().take(input);
    if (!_resampler && !makeResampler(input, error)) {
        av_channel_layout_uninit(&input.layout);
        return false;
    }
    // From here the recorded input owns the copied layout, and releaseResampler uninits it.
    _resamplerInput = input;
    return true;
}

// The output is always packed stereo float at the output rate. On any failure the context is
// freed, which leaves _resampler null.
bool VLMediaAudioDecoder::makeResampler(const VLMediaResamplerPool::Format& input, VLErrorRef* error) {
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    // This FFmpeg takes the layouts as mutable; a shallow copy reads the same.
    AVChannelLayout layout = input.layout;
    int result = swr_alloc_set_opts2(&_resampler, &stereo, AV_SAMPLE_FMT_FLT, int(_outputRate), &layout,
                                     AVSampleFormat(input.sampleFormat), input.sampleRate, 0, nullptr);
    // One channel plays whole on both sides, as players do, rather than 3 dB down.
    if (result >= 0 && input.layout.nb_channels == 1) {
        // Two rows of one coefficient each, read with a stride of 1: both outputs take the single
        // input at full gain.
        const double matrix[2] = {1.0, 1.0};
        result = swr_set_matrix(_resampler, matrix, 1);
    }
    if (result >= 0)
        result = swr_init(_resampler);
    if (result < 0) {
        swr_free(&_resampler);
        if (error)
            *error = VLMediaError::fromFFmpeg(result, "The audio can't be converted");
        return false;
    }
    return true;
}

// Either way _resampler ends up null and the recorded format is cleared, so the next frame sets a
// resampler up again.
void VLMediaAudioDecoder::releaseResampler(bool keep) {
    if (keep)
        VLMediaResamplerPool::shared().give(std::exchange(_resampler, nullptr), _resamplerInput);
    else
        swr_free(&_resampler);
    av_channel_layout_uninit(&_resamplerInput.layout);
    _resamplerInput = {};
}

bool VLMediaAudioDecoder::deliver(AVFrame* frame, const Sink& sink, VLErrorRef* error) {
    if (frame->nb_samples <= 0)
        return true;
    if (!configureResampler(frame, error))
        return false;
    // Samples before the seek's time are dropped.
    int skipped = 0;
    const double start = seconds(frame->best_effort_timestamp);
    // Example: _dropBefore is 10.0 s and a frame starts at 9.98 s at 48000 Hz, so ceil(0.02 ×
    // 48000 − 1e-6) = 960 samples are skipped. The 1e-6 keeps rounding error from turning
    // 960.0000001 into 961. A frame that lies wholly before the time is dropped and the drop time
    // stays set for the next frame.
    if (std::isfinite(start) && start < _dropBefore) {
        const double toDrop = std::ceil((_dropBefore - start) * frame->sample_rate - 1e-6);
        if (toDrop >= frame->nb_samples)
            return true;
        skipped = int(toDrop);
    }
    // Cleared after the first frame that reaches the time, and also after a frame without a
    // timestamp.
    _dropBefore = -std::numeric_limits<double>::infinity();
    const int bytesPerSample = av_get_bytes_per_sample(AVSampleFormat(frame->format));
    const bool planar = av_sample_fmt_is_planar(AVSampleFormat(frame->format));
    const int channels = frame->ch_layout.nb_channels;
    const uint8_t* input[kMaximumChannels] = {};
    // The skip moves each plane on by `skipped` samples when the format is planar, or the single
    // interleaved plane on by skipped × channels samples.
    for (int plane = 0; plane < (planar ? channels : 1); ++plane)
        input[plane] =
            frame->extended_data[plane] + size_t(skipped) * bytesPerSample * (planar ? 1 : channels);
    const int samples = frame->nb_samples - skipped;
    // An upper bound on the output for these samples plus those the resampler holds. _converted is
    // sized for that many stereo frames.
    const int capacity = swr_get_out_samples(_resampler, samples);
    if (capacity < 0)
        return true;
    _converted.resize(size_t(capacity) * kChannels);
    auto* output = reinterpret_cast<uint8_t*>(_converted.data());
    const int converted = swr_convert(_resampler, &output, capacity, input, samples);
    if (converted < 0) {
        if (error)
            *error = VLMediaError::fromFFmpeg(converted, "The audio can't be converted");
        return false;
    }
    if (!_tempo) {
        emit(_converted.data(), size_t(converted), sink);
        return true;
    }
    return _tempo->process(
        _converted.data(), size_t(converted),
        [&](const float* frames, size_t count) { emit(frames, count, sink); }, error);
}

// Media time moves on by output frames over the output rate, times the playback rate. For example,
// 480 frames at 48000 Hz and rate 2 advance 0.02 s.
void VLMediaAudioDecoder::emit(const float* frames, size_t count, const Sink& sink) {
    if (count == 0)
        return;
    sink(frames, count, _nextTime);
    _nextTime += double(count) * _rate / _outputRate;
}

bool VLMediaAudioDecoder::flush(const Sink& sink, VLErrorRef* error) {
    if (_resampler) {
        // Converting with null input drains the samples the resampler has delayed. The tempo is
        // then drained with an empty call.
        const int capacity = swr_get_out_samples(_resampler, 0);
        if (capacity > 0) {
            _converted.resize(size_t(capacity) * kChannels);
            auto* output = reinterpret_cast<uint8_t*>(_converted.data());
            const int converted = swr_convert(_resampler, &output, capacity, nullptr, 0);
            if (converted > 0 && !_tempo)
                emit(_converted.data(), size_t(converted), sink);
            else if (converted > 0 &&
                     !_tempo->process(
                         _converted.data(), size_t(converted),
                         [&](const float* frames, size_t count) { emit(frames, count, sink); }, error))
                return false;
        }
    }
    return !_tempo ||
           _tempo->process(
               nullptr, 0, [&](const float* frames, size_t count) { emit(frames, count, sink); }, error);
}

// NaN and negative times become 0, and the result is capped at the duration, or at 1e9 s when the
// duration is infinite. For example, −3 gives 0, and 500 with a duration of 300 gives 300.
double VLMediaAudioDecoder::clampedTime(double seconds) const {
    const double time = std::isnan(seconds) ? 0 : std::max(seconds, 0.0);
    // An unknown length still bounds what a timestamp can hold.
    return std::min(time, std::isfinite(_duration) ? _duration : 1e9);
}

bool VLMediaAudioDecoder::seek(double seconds, VLErrorRef* error) {
    const double time = clampedTime(seconds);
    AVStream* stream = _input.format()->streams[_stream];
    const double base = av_q2d(stream->time_base);
    const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    // Decoding starts a little before the time, whose samples are then dropped: a frame needs what came
    // before it (an MP3's bit reservoir, the overlap of transforms), and near the start the demuxer skips
    // the encoder's delay only when reading from the first packet, as it did for a fresh start.
    const AVCodecParameters* parameters = stream->codecpar;
    // The preroll is the larger of 0.25 s and the codec's seek_preroll samples in seconds. The max
    // with 1 keeps a zero rate from dividing by zero.
    const double preroll =
        std::max(kSeekPreroll, double(parameters->seek_preroll) / std::max(parameters->sample_rate, 1));
    // Example: time 10 s, time base 1/44100 and start 0 give floor(9.75 × 44100) = 429975.
    const auto timestamp = int64_t(std::floor((time - preroll) / base)) + start;
    if (!_input.seekStream(_stream, timestamp, error))
        return false;
    avcodec_flush_buffers(_codec);
    // Setting the resampler up again drops what it holds from before, and keeps its filter bank.
    if (_resampler && swr_init(_resampler) < 0)
        releaseResampler(false);
    _ended = false;
    _feeding.undecodable = 0;
    // The stream's start is added because frame timestamps include it. _nextTime stays in the
    // clamped time the caller sees.
    _dropBefore = time + double(start) * base;
    _nextTime = time;
    // Makes a fresh tempo, so audio that the old one held from before the seek is dropped.
    return setRate(_rate, error);
}

bool VLMediaAudioDecoder::setRate(double rate, VLErrorRef* error) {
    _rate = rate;
    // Any tempo is dropped together with what it held. A rate of exactly 1 runs without one; any
    // other rate gets a new tempo at the output rate.
    _tempo.reset();
    if (rate == 1)
        return true;
    _tempo = VLMediaTempo::create(rate, int(_outputRate), error);
    return bool(_tempo);
}
