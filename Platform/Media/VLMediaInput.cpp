/*
 * Opens a medium for FFmpeg over a byte source through an AVIOContext whose read and seek
 * callbacks (readPacket, seek) receive this VLMediaInput as opaque and share its one _position.
 * open builds the IO and format contexts, limits demuxing with allow-lists and an io_open that
 * refuses everything, then reads stream information; openDecoder, seekStream and feed all work on
 * that format context afterwards. When the source answers Later, the callbacks call the waiter and
 * retry, or mark the input interrupted so FFmpeg sees AVERROR_EXIT. Flags the callbacks set
 * (_interrupted, _sourceFailed, _refusedOpen) let errorFor choose the source's error, a refusal or
 * FFmpeg's own code.
 */
#include "Platform/Media/VLMediaInput.h"

#include "Platform/Media/VLMediaError.h"

#include "Platform/Foundation/VLStringWithFormat.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <mutex>

namespace {

// The AVIOContext buffer's size; it comes from av_malloc because FFmpeg may free or replace that
// buffer itself.
constexpr int kBufferSize = 64 * 1024;

} // namespace

VLMediaInput::VLMediaInput(std::shared_ptr<VLMediaByteSource> source, Waiter waiter)
    : _source(std::move(source)), _waiter(std::move(waiter)) {}

// Closes the demuxer first; with AVFMT_FLAG_CUSTOM_IO it leaves pb alone. The buffer is freed
// through _io->buffer rather than the original pointer, since FFmpeg may have swapped it.
VLMediaInput::~VLMediaInput() {
    avformat_close_input(&_format);
    if (_io) {
        av_freep(&_io->buffer);
        avio_context_free(&_io);
    }
}

std::unique_ptr<VLMediaInput> VLMediaInput::open(std::shared_ptr<VLMediaByteSource> source,
                                                 const std::string& formatAllowList, Waiter waiter,
                                                 VLErrorRef* error, const char* demuxer) {
    // What FFmpeg would say of hostile media goes to the errors, not to the process's standard error.
    static std::once_flag quiet;
    // The log level is global to FFmpeg, so it is set once per process.
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    std::unique_ptr<VLMediaInput> input(new VLMediaInput(std::move(source), std::move(waiter)));
    auto* buffer = static_cast<uint8_t*>(av_malloc(kBufferSize));
    input->_io =
        buffer ? avio_alloc_context(buffer, kBufferSize, 0, input.get(), readPacket, nullptr, seek) : nullptr;
    input->_format = input->_io ? avformat_alloc_context() : nullptr;
    // Frees only what exists: the bare buffer when avio_alloc_context failed, otherwise the
    // input's destructor frees the IO context and its buffer.
    if (!input->_format) {
        if (!input->_io)
            av_free(buffer);
        if (error)
            *error = VLMediaError::fromFFmpeg(AVERROR(ENOMEM), "Out of memory");
        return nullptr;
    }
    AVFormatContext* format = input->_format;
    format->pb = input->_io;
    // Ours to free, also when no demuxer ever opened it.
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Lets the io_open lambda, which has no capture, reach this input.
    format->opaque = input.get();
    format->format_whitelist = av_strdup(formatAllowList.c_str());
    // An empty protocol list allows no protocol.
    format->protocol_whitelist = av_strdup("");
    format->probesize = kProbeBytes;
    format->max_analyze_duration = kAnalyzeMicroseconds;
    // Records the refusal so errorFor reports RefusedInput rather than FFmpeg's EPERM.
    format->io_open = [](AVFormatContext* context, AVIOContext**, const char*, int, AVDictionary**) {
        static_cast<VLMediaInput*>(context->opaque)->_refusedOpen = true;
        return AVERROR(EPERM);
    };
    // A demuxer name FFmpeg doesn't know fails as AVERROR_DEMUXER_NOT_FOUND without opening
    // anything; with no name, avformat_open_input probes within the allow-list.
    const AVInputFormat* named = demuxer ? av_find_input_format(demuxer) : nullptr;
    int result = demuxer && !named ? AVERROR_DEMUXER_NOT_FOUND
                                   : avformat_open_input(&input->_format, nullptr, named, nullptr);
    if (result >= 0)
        result = avformat_find_stream_info(input->_format, nullptr);
    // avformat_open_input frees the context and nulls _format when it fails, which
    // avformat_close_input in the destructor accepts.
    if (result < 0) {
        if (error)
            *error = input->errorFor(result, "The media can't be read");
        return nullptr;
    }
    return input;
}

// After AVERROR_EXIT the AVIOContext keeps its error and EOF flags and would refuse further reads;
// resetting them lets the next read reach readPacket.
void VLMediaInput::clearInterruption() {
    _interrupted = false;
    if (_io) {
        _io->error = 0;
        _io->eof_reached = 0;
    }
}

AVCodecContext* VLMediaInput::openDecoder(int stream, const AVCodec* codec, int threads, int& result,
                                          void (*prepare)(AVCodecContext*)) {
    AVCodecContext* context = avcodec_alloc_context3(codec);
    result = context ? avcodec_parameters_to_context(context, _format->streams[stream]->codecpar)
                     : AVERROR(ENOMEM);
    if (result >= 0) {
        // Decoded timestamps are then in the stream's time base.
        context->pkt_timebase = _format->streams[stream]->time_base;
        if (threads > 1) {
            context->thread_count = threads;
            context->thread_type = FF_THREAD_FRAME;
        }
        if (prepare)
            prepare(context);
        result = avcodec_open2(context, codec, nullptr);
    }
    if (result < 0) {
        avcodec_free_context(&context);
        return nullptr;
    }
    // Only after a successful open are the other streams discarded, so av_read_frame stops
    // returning their packets; a failed open leaves every stream as it was.
    for (unsigned index = 0; index < _format->nb_streams; ++index)
        if (int(index) != stream)
            _format->streams[index]->discard = AVDISCARD_ALL;
    return context;
}

bool VLMediaInput::seekStream(int stream, int64_t timestamp, VLErrorRef* error) {
    clearInterruption();
    int result = av_seek_frame(_format, stream, timestamp, AVSEEK_FLAG_BACKWARD);
    // When the time seek fails, a byte seek to 0 reads the medium again from its first byte.
    if (result < 0)
        result = av_seek_frame(_format, stream, 0, AVSEEK_FLAG_BYTE);
    if (result < 0 && error)
        *error = errorFor(result, "The media can't seek");
    return result >= 0;
}

double VLMediaInput::startTime() const {
    return _format->start_time != AV_NOPTS_VALUE && _format->start_time > 0
               ? double(_format->start_time) / AV_TIME_BASE
               : 0;
}

double VLMediaInput::durationOf(int stream) const {
    const AVStream* media = _format->streams[stream];
    // E.g. duration 180050000 and start 0.05 s give 180.05 − 0.05 = 180 s; a start past the end
    // clamps to 0.
    if (_format->duration > 0 && _format->duration != AV_NOPTS_VALUE)
        return std::max(double(_format->duration) / AV_TIME_BASE - startTime(), 0.0);
    // E.g. a stream duration of 441000 in time base 1/44100 gives 10 s.
    if (media->duration > 0 && media->duration != AV_NOPTS_VALUE)
        return double(media->duration) * av_q2d(media->time_base);
    return std::numeric_limits<double>::infinity();
}

VLMediaInput::FeedResult VLMediaInput::feed(AVCodecContext* codec, AVPacket* packet, Feeding& feeding,
                                            VLErrorRef* error) {
    const int read = av_read_frame(_format, packet);
    // Checked before the result, so a read that was given up returns Interrupted whatever
    // av_read_frame reported.
    if (_interrupted) {
        av_packet_unref(packet);
        return FeedResult::Interrupted;
    }
    // A failure with EOF set and no IO error also counts as the end; the null packet puts the
    // decoder into draining.
    if (read == AVERROR_EOF || (read < 0 && avio_feof(_format->pb) && !_format->pb->error)) {
        avcodec_send_packet(codec, nullptr);
        return FeedResult::Sent;
    }
    if (read < 0) {
        if (error)
            *error = errorFor(read, "The media can't be read");
        return FeedResult::Failed;
    }
    // Packets of other streams are dropped; Sent lets the caller simply feed again.
    if (packet->stream_index != feeding.stream) {
        av_packet_unref(packet);
        return FeedResult::Sent;
    }
    // E.g. a 1152-sample packet in time base 1/44100 counts as about 0.026 s.
    const double length = packet->duration > 0
                              ? double(packet->duration) * av_q2d(_format->streams[feeding.stream]->time_base)
                              : feeding.unknownPacketSeconds;
    const int sent = avcodec_send_packet(codec, packet);
    av_packet_unref(packet);
    // A damaged packet is skipped, unless too much media went by without a frame.
    if (sent < 0 && sent != AVERROR(EAGAIN) && (feeding.undecodable += length) > feeding.limit) {
        if (error)
            *error = VLMediaError::make(
                VLMediaError::Undecodable,
                VLStringWithFormat("More than %@ s of the %@ can't be decoded", feeding.limit, feeding.kind));
        return FeedResult::Failed;
    }
    return FeedResult::Sent;
}

VLErrorRef VLMediaInput::errorFor(int code, const std::string& fallback) const {
    // Precedence: a failed source read gives the source's own error (when it has one), then a
    // refused io_open, then FFmpeg's code.
    if (_sourceFailed)
        if (VLErrorRef error = _source->error())
            return error;
    if (_refusedOpen)
        return VLMediaError::make(VLMediaError::RefusedInput, "The media names another file or a URL");
    return VLMediaError::fromFFmpeg(code, fallback);
}

int VLMediaInput::readPacket(void* opaque, uint8_t* buffer, int size) {
    auto& self = *static_cast<VLMediaInput*>(opaque);
    for (;;) {
        size_t count = 0;
        switch (self._source->read(self._position, {buffer, size_t(size)}, count)) {
        case VLMediaByteSource::Status::Ready:
            // Ready with no bytes is the end of the source.
            if (count == 0)
                return AVERROR_EOF;
            self._position += count;
            return int(count);
        case VLMediaByteSource::Status::Later:
            // The waiter returning true retries the same read at the same position.
            if (self._waiter && self._waiter())
                continue;
            self._interrupted = true;
            return AVERROR_EXIT;
        case VLMediaByteSource::Status::Failed:
            // The error is kept for errorFor, which then returns the source's error.
            self._sourceFailed = true;
            return AVERROR(EIO);
        }
    }
}

int64_t VLMediaInput::length() {
    for (;;) {
        std::optional<uint64_t> length;
        switch (_source->length(length)) {
        case VLMediaByteSource::Status::Ready:
            // A length that is unknown or beyond int64_t counts as none (-1).
            return length && *length <= uint64_t(std::numeric_limits<int64_t>::max()) ? int64_t(*length) : -1;
        case VLMediaByteSource::Status::Later:
            if (_waiter && _waiter())
                continue;
            _interrupted = true;
            return -1;
        case VLMediaByteSource::Status::Failed:
            _sourceFailed = true;
            return -1;
        }
    }
}

int64_t VLMediaInput::seek(void* opaque, int64_t offset, int whence) {
    auto& self = *static_cast<VLMediaInput*>(opaque);
    // AVSEEK_FORCE only asks for the seek to be honored even when costly; every seek here is
    // treated the same.
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) {
        const int64_t length = self.length();
        // ENOSYS tells FFmpeg the size is unknown.
        return length >= 0 ? length : AVERROR(ENOSYS);
    }
    int64_t base = 0;
    if (whence == SEEK_CUR) {
        base = int64_t(self._position);
    } else if (whence == SEEK_END) {
        if ((base = self.length()) < 0)
            return AVERROR(ENOSYS);
    } else if (whence != SEEK_SET) {
        return AVERROR(EINVAL);
    }
    // Rejects overflow and negative targets, leaving the position unchanged; e.g. base 100 with
    // offset −150 gives −50, which is EINVAL.
    if (offset > std::numeric_limits<int64_t>::max() - base || base + offset < 0)
        return AVERROR(EINVAL);
    self._position = uint64_t(base + offset);
    return base + offset;
}
