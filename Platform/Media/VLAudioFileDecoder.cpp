#include "Platform/Media/VLAudioFileDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

// A packet of unknown length counts as this much media towards the undecodable limit.
constexpr double kFileUnknownPacketSeconds = 0.02;
// Damaged packets are skipped, but this much media without a frame ends the file.
constexpr double kFileLongestUndecodable = 1.0;
// soxr's very high quality: the best of its named levels.
constexpr int64_t kFileResamplerPrecision = 28;
// The resampler keeps the map it is given: used channel c is input channel c.
constexpr auto kFileChannelMap = [] {
    std::array<int, 64> map{};
    for (int channel = 0; channel < 64; ++channel)
        map[size_t(channel)] = channel;
    return map;
}();

// The demuxers of raw streams, which find a stream in almost any bytes.
bool isRawAudioStream(const AVFormatContext* format) {
    return std::strcmp(format->iformat->name, "mp3") == 0 || std::strcmp(format->iformat->name, "aac") == 0;
}

} // namespace

VLAudioFileDecoder::VLAudioFileDecoder(std::unique_ptr<VLMediaInput> input, int stream)
    : _input(std::move(input)),
      _stream(stream), _feeding{stream, "audio", kFileUnknownPacketSeconds, kFileLongestUndecodable} {}

VLAudioFileDecoder::~VLAudioFileDecoder() {
    avcodec_free_context(&_codec);
    swr_free(&_resampler);
    av_packet_free(&_packet);
    av_frame_free(&_frame);
}

std::unique_ptr<VLAudioFileDecoder> VLAudioFileDecoder::open(std::shared_ptr<VLMediaByteSource> source,
                                                             const char* demuxer, int& status) {
    status = 0;
    std::unique_ptr<VLMediaInput> input =
        VLMediaInput::open(std::move(source), kFormats, {}, nullptr, demuxer);
    if (!input)
        return nullptr;
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(input->format(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream < 0 || !codec || input->format()->streams[stream]->codecpar->ch_layout.nb_channels < 1)
        return nullptr;
    const bool raw = isRawAudioStream(input->format());
    std::unique_ptr<VLAudioFileDecoder> decoder(new VLAudioFileDecoder(std::move(input), stream));
    status = decoder->openDecoder(codec);
    if (status < 0 || !raw)
        return status < 0 ? nullptr : std::move(decoder);
    // A raw stream proves itself with a frame, which read() then gives first.
    status = 0;
    if (decoder->nextFrame() < 0)
        return nullptr;
    decoder->_framePending = true;
    return decoder;
}

int VLAudioFileDecoder::openDecoder(const AVCodec* codec) {
    _packet = av_packet_alloc();
    _frame = av_frame_alloc();
    int result = AVERROR(ENOMEM);
    if (_packet && _frame)
        _codec = _input->openDecoder(_stream, codec, 1, result);
    if (!_codec)
        return result;
    _channels = std::min(_codec->ch_layout.nb_channels, kMaximumChannels);
    return 0;
}

int VLAudioFileDecoder::fileSampleRate() const {
    return _input->format()->streams[_stream]->codecpar->sample_rate;
}

uint64_t VLAudioFileDecoder::fileFrames() const {
    // The medium's played length, as the player tells it: an MP3's encoder delay is not counted.
    const double frames = std::ceil(_input->durationOf(_stream) * fileSampleRate());
    // Beyond 2^62 frames a length means nothing but overflow (an unknown one is infinite).
    return frames > 0 && frames < 0x1p62 ? uint64_t(frames) : 0;
}

int VLAudioFileDecoder::setOutputRate(double rate) {
    if (!(rate >= 1 && rate <= INT32_MAX))
        return AVERROR(EINVAL);
    _outputRate = rate;
    swr_free(&_resampler);
    _resamplerFormat = -1;
    return 0;
}

int VLAudioFileDecoder::nextFrame() {
    for (;;) {
        const int received = avcodec_receive_frame(_codec, _frame);
        if (received >= 0 || received == AVERROR_EOF)
            return received;
        if (received != AVERROR(EAGAIN) && received != AVERROR_INVALIDDATA)
            return received;
        VLErrorRef error;
        switch (_input->feed(_codec, _packet, _feeding, &error)) {
        case VLMediaInput::FeedResult::Sent:
            break;
        case VLMediaInput::FeedResult::Interrupted:
            return AVERROR_EXIT;
        case VLMediaInput::FeedResult::Failed:
            // FFmpeg's code when the failure was FFmpeg's, else the media's own doing.
            return error && error->code() < 0 ? int(error->code()) : AVERROR_INVALIDDATA;
        }
    }
}

int VLAudioFileDecoder::configureResampler(const AVFrame* frame) {
    const int channels = frame->ch_layout.nb_channels;
    if (_resampler && frame->format == _resamplerFormat && frame->sample_rate == _resamplerRate &&
        channels == _resamplerChannels)
        return 0;
    if (channels < 1 || frame->sample_rate < 1)
        return AVERROR_INVALIDDATA;
    // A change of format within the file starts the resampler anew: what the old one held is dropped.
    swr_free(&_resampler);
    if (!(_resampler = swr_alloc()))
        return AVERROR(ENOMEM);
    // The same layout on both sides, so that no channel is mixed into another; of more than 32, the first
    // 32 by the channel map, whose counts are given as counts (a layout of the used channels would also
    // set the packed input's stride). A frame of fewer channels than the stream began with (a mono frame
    // amid stereo MP3 frames) has its own layout, which the library spreads over ours: a map would read
    // channels the frame hasn't got.
    AVChannelLayout layout{}, input{};
    av_channel_layout_default(&layout, _channels);
    av_channel_layout_default(&input, std::min(channels, _channels));
    int result = av_opt_set_chlayout(_resampler, "out_chlayout", &layout, 0);
    if (result >= 0 && channels <= _channels)
        result = av_opt_set_chlayout(_resampler, "in_chlayout", &input, 0);
    av_channel_layout_uninit(&layout);
    av_channel_layout_uninit(&input);
    if (result >= 0 && channels > _channels)
        result = av_opt_set_int(_resampler, "ich", channels, 0);
    if (result >= 0 && channels > _channels)
        result = av_opt_set_int(_resampler, "uch", _channels, 0);
    if (result >= 0 && channels > _channels && channels <= 64)
        result = swr_set_channel_mapping(_resampler, kFileChannelMap.data());
    if (result >= 0)
        result = av_opt_set_int(_resampler, "in_sample_rate", frame->sample_rate, 0);
    if (result >= 0)
        result = av_opt_set_int(_resampler, "out_sample_rate", int64_t(_outputRate), 0);
    if (result >= 0)
        result = av_opt_set_sample_fmt(_resampler, "in_sample_fmt", AVSampleFormat(frame->format), 0);
    if (result >= 0)
        result = av_opt_set_sample_fmt(_resampler, "out_sample_fmt", AV_SAMPLE_FMT_FLTP, 0);
    if (result >= 0) {
        // The best the library has: soxr when it was built with it, else its own long filter.
        av_opt_set(_resampler, "resampler", "soxr", 0);
        av_opt_set_int(_resampler, "precision", kFileResamplerPrecision, 0);
        if (swr_init(_resampler) < 0) {
            av_opt_set(_resampler, "resampler", "swr", 0);
            av_opt_set_int(_resampler, "filter_size", 64, 0);
            av_opt_set_int(_resampler, "phase_shift", 12, 0);
            result = swr_init(_resampler);
        }
    }
    if (result < 0) {
        swr_free(&_resampler);
        return result;
    }
    _resamplerFormat = frame->format;
    _resamplerRate = frame->sample_rate;
    _resamplerChannels = channels;
    return 0;
}

int VLAudioFileDecoder::convert(const AVFrame* frame, float* const* channels, int offset, int count) {
    uint8_t* output[kMaximumChannels];
    for (int channel = 0; channel < _channels; ++channel)
        output[channel] = reinterpret_cast<uint8_t*>(channels[channel] + offset);
    return frame ? swr_convert(_resampler, output, count, const_cast<const uint8_t**>(frame->extended_data),
                               frame->nb_samples)
                 : swr_convert(_resampler, output, count, nullptr, 0);
}

int VLAudioFileDecoder::stage(const AVFrame* frame) {
    _staged.resize(size_t(_channels));
    float* channels[kMaximumChannels];
    _stagedStart = _stagedCount = 0;
    for (;;) {
        // Room for what the frame gives (at the end, for the filter's tail, until it gives no more).
        const int room = std::max(swr_get_out_samples(_resampler, frame ? frame->nb_samples : 0), 0) + 256;
        for (int channel = 0; channel < _channels; ++channel) {
            _staged[size_t(channel)].resize(size_t(_stagedCount) + size_t(room));
            channels[channel] = _staged[size_t(channel)].data();
        }
        const int converted = convert(frame, channels, _stagedCount, room);
        if (converted < 0)
            return converted;
        _stagedCount += converted;
        if (frame || converted == 0)
            return 0;
    }
}

int VLAudioFileDecoder::takeStaged(float* const* channels, int offset, int count) {
    const int taken = std::min(count, _stagedCount - _stagedStart);
    for (int channel = 0; channel < _channels; ++channel)
        std::memcpy(channels[channel] + offset, _staged[size_t(channel)].data() + _stagedStart,
                    size_t(taken) * sizeof(float));
    _stagedStart += taken;
    return taken;
}

int VLAudioFileDecoder::read(float* const* channels, int count) {
    if (_outputRate <= 0)
        return AVERROR(EINVAL);
    int got = 0;
    while (got < count) {
        if (_stagedStart < _stagedCount) {
            got += takeStaged(channels, got, count - got);
            continue;
        }
        if (_flushed)
            break;
        if (_ended) {
            _flushed = true;
            if (_resampler)
                if (const int result = stage(nullptr); result < 0)
                    return result;
            continue;
        }
        if (_stop.stop_requested())
            return AVERROR_EXIT;
        const int next = _framePending ? 0 : nextFrame();
        _framePending = false;
        if (next == AVERROR_EOF) {
            _ended = true;
            continue;
        }
        if (next < 0)
            return next;
        int result = configureResampler(_frame);
        // Whatever the frame gives goes out whole: into the arrays when it fits, else through the staging,
        // as the resampler must never be left holding input (soxr can't be drained without flushing).
        const int room = result >= 0 ? swr_get_out_samples(_resampler, _frame->nb_samples) : 0;
        if (result >= 0 && room <= count - got) {
            // Offered only the room it needs: swresample prepares all the room it is given.
            result = convert(_frame, channels, got, room);
            got += std::max(result, 0);
        } else if (result >= 0) {
            result = stage(_frame);
        }
        av_frame_unref(_frame);
        if (result < 0)
            return result;
    }
    return got;
}
