/*
 * Opens the best picture stream of an opened input with a two-thread decoder whose frame buffers
 * come from VLMediaVideoFramePool. Each decode call then receives frames, asking
 * VLMediaInput::feed for another packet whenever the codec wants one. A frame's time is in seconds
 * from the medium's start, taken from its timestamp or else from the previous frame plus a frame
 * duration. convert scales and converts a frame to BGRA in a surface; the libswscale context is
 * rebuilt only when the frame's format, size or colour settings change. seek flushes the codec so
 * decoding resumes from the input's new position.
 */
#include "Platform/Media/VLMediaVideoDecoder.h"

#include "Platform/Foundation/VLStringWithFormat.h"
#include "Platform/Graphics/VLSurface.h"
#include "Platform/Media/VLMediaError.h"
#include "Platform/Media/VLMediaInput.h"
#include "Platform/Media/VLMediaVideoFramePool.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// A packet of unknown length counts as this much media towards the undecodable limit.
constexpr double kUnknownVideoPacketSeconds = 0.04;

// Returns the stream index, or a negative code such as AVERROR_DECODER_NOT_FOUND when a video
// stream exists but no decoder does; create uses that code to choose its message.
int bestVideoStream(AVFormatContext* format, const AVCodec** codec) {
    return av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, codec, 0);
}

// Writes the bytes at the start of the file; false when it can't.
bool writeWhole(int fd, const uint8_t* bytes, size_t size) {
    // pwrite at the count written so far, so a short write resumes where it stopped; EINTR
    // retries, and zero or another error gives up.
    for (size_t written = 0; written < size;) {
        const ssize_t count = pwrite(fd, bytes + written, size - written, off_t(written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += size_t(count);
    }
    return true;
}

bool isPicture(const AVStream* stream) {
    return stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
           !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

} // namespace

bool VLMediaVideoDecoder::hasVideo(const VLMediaInput& input) {
    const AVFormatContext* format = input.format();
    for (unsigned index = 0; index < format->nb_streams; ++index)
        if (isPicture(format->streams[index]))
            return true;
    return false;
}

VLMediaVideoDecoder::VLMediaVideoDecoder(VLMediaInput& input, int stream)
    : _input(input),
      _stream(stream), _feeding{stream, "video", kUnknownVideoPacketSeconds, kLongestUndecodable} {}

VLMediaVideoDecoder::~VLMediaVideoDecoder() {
    avcodec_free_context(&_codec);
    av_packet_free(&_packet);
    av_frame_free(&_frame);
    sws_freeContext(_scaler);
}

std::unique_ptr<VLMediaVideoDecoder> VLMediaVideoDecoder::create(VLMediaInput& input, VLErrorRef* error) {
    AVFormatContext* format = input.format();
    const AVCodec* codec = nullptr;
    const int stream = bestVideoStream(format, &codec);
    const auto refuse = [&](int64_t code, const std::string& description) {
        if (error)
            *error = VLMediaError::make(code, description);
        return nullptr;
    };
    // The chosen stream can still be an attached picture, which is refused as no video.
    if (stream < 0 || !codec || !isPicture(format->streams[stream]))
        return refuse(VLMediaError::NoVideo, stream == AVERROR_DECODER_NOT_FOUND
                                                 ? "The video is in a format that can't be decoded"
                                                 : "The media has no video");
    const AVCodecParameters* parameters = format->streams[stream]->codecpar;
    // Pixels that aren't square are converted stretched to square ones, as they are shown: the pictures
    // are of the presentation size, and both it and the coded one are held to the limits.
    const AVRational aspect = av_guess_sample_aspect_ratio(format, format->streams[stream], nullptr);
    // Example: 720×576 with aspect 16:15 gives ratio 1.0667 and a shown width of 768; widest is
    // 768, and 768 × 576 is far below 2^26. With a ratio below one the coded width is the wider,
    // so both sizes are checked.
    const double ratio = aspect.num > 0 && aspect.den > 0 ? av_q2d(aspect) : 1.0;
    // Clamped so that int(shownWidth) stays in range, even in the refusal message.
    const double shownWidth = std::clamp(std::round(parameters->width * ratio), 1.0, 1e9);
    const double widest = std::max(shownWidth, double(parameters->width));
    if (parameters->width < 1 || parameters->height < 1 || widest > kMaximumSide ||
        parameters->height > kMaximumSide || widest * parameters->height > double(kMaximumPixels))
        return refuse(VLMediaError::PictureTooLarge,
                      VLStringWithFormat("The video's picture, %d × %d, is larger than the engine shows",
                                         int(shownWidth), parameters->height));
    std::unique_ptr<VLMediaVideoDecoder> decoder(new VLMediaVideoDecoder(input, stream));
    decoder->_packet = av_packet_alloc();
    decoder->_frame = av_frame_alloc();
    // Stays ENOMEM if the packet or frame couldn't be allocated; otherwise openDecoder sets it.
    // attach installs the pool's buffer allocator.
    int result = AVERROR(ENOMEM);
    if (decoder->_packet && decoder->_frame)
        decoder->_codec = input.openDecoder(stream, codec, kThreads, result, VLMediaVideoFramePool::attach);
    if (!decoder->_codec) {
        if (error)
            *error = VLMediaError::fromFFmpeg(result, "The video can't be decoded");
        return nullptr;
    }
    const AVStream* video = format->streams[stream];
    decoder->_width = int(shownWidth);
    decoder->_height = parameters->height;
    decoder->_presentationSize = VLSize(shownWidth, parameters->height);
    // 25 fps gives 0.04 s, kept within 1 ms to 10 s; with neither rate valid the default of 0.04 s
    // stays.
    const AVRational rate = video->avg_frame_rate.num > 0 ? video->avg_frame_rate : video->r_frame_rate;
    if (rate.num > 0 && rate.den > 0)
        decoder->_frameDuration = std::clamp(av_q2d(av_inv_q(rate)), 0.001, 10.0);
    decoder->_startOffset = input.startTime();
    decoder->_duration = input.durationOf(stream);
    return decoder;
}

VLMediaVideoDecoder::Result VLMediaVideoDecoder::decode(VLErrorRef* error) {
    if (_ended)
        return Result::End;
    // Releases the previous frame's buffers before decoding, so frame() is valid only until the
    // next decode.
    av_frame_unref(_frame);
    for (;;) {
        const int received = avcodec_receive_frame(_codec, _frame);
        if (received >= 0) {
            // Example: timestamp 90000 in time base 1/90000 with a start offset of 0.5 gives 0.5
            // s. After a seek to 2.0 with a 0.04 s duration, _lastTime is 1.96, so a first frame
            // without a timestamp gets 2.0.
            const int64_t timestamp = _frame->best_effort_timestamp;
            const double time =
                timestamp == AV_NOPTS_VALUE
                    ? NAN
                    : double(timestamp) * av_q2d(_input.format()->streams[_stream]->time_base) - _startOffset;
            _frameTime = std::isfinite(time) ? time : _lastTime + _frameDuration;
            _lastTime = _frameTime;
            _feeding.undecodable = 0;
            return Result::Decoded;
        }
        if (received == AVERROR_EOF) {
            _ended = true;
            return Result::End;
        }
        // EAGAIN asks for a packet. Damaged data also goes on feeding, so the undecodable limit
        // kept in _feeding, which each decoded frame resets, is what ends it.
        if (received != AVERROR(EAGAIN) && received != AVERROR_INVALIDDATA) {
            if (error)
                *error = VLMediaError::fromFFmpeg(received, "The video can't be decoded");
            return Result::Failed;
        }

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

bool VLMediaVideoDecoder::seek(double seconds, VLErrorRef* error) {
    // NaN and negative times become 0 and times past the duration become the duration; an unknown
    // duration caps the time at 1e9 s.
    const double time =
        std::clamp(std::isnan(seconds) ? 0 : seconds, 0.0, std::isfinite(_duration) ? _duration : 1e9);
    AVStream* stream = _input.format()->streams[_stream];
    const double base = av_q2d(stream->time_base);
    // Example: 12.5 s with offset 0 and time base 1/1000 gives 12500; floor keeps it from landing
    // after the time asked for.
    const auto timestamp = int64_t(std::floor((time + _startOffset) / base));
    if (!_input.seekStream(_stream, timestamp, error))
        return false;
    // The flush drops frames from before the seek, and clearing _ended lets decode run again after
    // the end was reached.
    avcodec_flush_buffers(_codec);
    av_frame_unref(_frame);
    _ended = false;
    _feeding.undecodable = 0;
    _lastTime = time - _frameDuration;
    return true;
}

bool VLMediaVideoDecoder::configureScaler(const AVFrame* frame) {
    // Untagged pictures: standard definition is BT.601, high definition BT.709, both limited range.
    int matrix = frame->colorspace;
    if (matrix == AVCOL_SPC_UNSPECIFIED || matrix == AVCOL_SPC_RESERVED)
        matrix = frame->height >= 720 ? AVCOL_SPC_BT709 : AVCOL_SPC_BT470BG;
    // 1 is full range and 0 limited, as sws_setColorspaceDetails takes them.
    const int range = frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    // The output size is always _width × _height, so only the input side is compared.
    if (_scaler && frame->format == _scalerFormat && frame->width == _scalerWidth &&
        frame->height == _scalerHeight && matrix == _scalerMatrix && range == _scalerRange)
        return true;
    _scaler = sws_getCachedContext(_scaler, frame->width, frame->height, AVPixelFormat(frame->format), _width,
                                   _height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!_scaler)
        return false;
    const int* coefficients = sws_getCoefficients(matrix);
    int* inverse = nullptr;
    int* table = nullptr;
    int sourceRange = 0, destinationRange = 0, brightness = 0, contrast = 0, saturation = 0;
    // The current details are read so brightness, contrast and saturation are kept; only the
    // matrix and input range change, and the output is full range.
    if (sws_getColorspaceDetails(_scaler, &inverse, &sourceRange, &table, &destinationRange, &brightness,
                                 &contrast, &saturation) >= 0)
        sws_setColorspaceDetails(_scaler, coefficients, range, coefficients, 1, brightness, contrast,
                                 saturation);
    _scalerFormat = frame->format;
    _scalerWidth = frame->width;
    _scalerHeight = frame->height;
    _scalerMatrix = matrix;
    _scalerRange = range;
    return true;
}

bool VLMediaVideoDecoder::convert(const AVFrame* frame, VLSurface& surface, bool firstWrite) {
    // Checked on every frame, since a stream's frames may differ from the size create checked.
    if (frame->width < 1 || frame->height < 1 || int64_t(frame->width) > kMaximumSide ||
        int64_t(frame->height) > kMaximumSide || !configureScaler(frame))
        return false;
    // The whole surface, including row padding: for example 720 rows of 5120 bytes is 3,686,400
    // bytes.
    const size_t bytes = surface.bytesPerRow() * surface.height();
    // On a first write, pixels are converted into pooled scratch memory and written through the
    // surface's file; if that write fails they are copied into the mapping instead.
    uint8_t* scratch = firstWrite ? VLMediaVideoFramePool::takeScratch(bytes) : nullptr;
    uint8_t* destination[4] = {scratch ? scratch : surface.baseAddress(), nullptr, nullptr, nullptr};
    const int strides[4] = {int(surface.bytesPerRow()), 0, 0, 0};
    const bool converted =
        sws_scale(_scaler, frame->data, frame->linesize, 0, frame->height, destination, strides) > 0;
    if (scratch && converted && !writeWhole(surface.fileDescriptor(), scratch, bytes))
        std::memcpy(surface.baseAddress(), scratch, bytes);
    // Does nothing for null; scratch memory goes back to the pool whether or not the write
    // succeeded.
    VLMediaVideoFramePool::giveBackScratch(scratch);
    return converted;
}
