#pragma once

#include "Platform/Foundation/VLError.h"
#include "Platform/Media/VLMediaByteSource.h"

#include <functional>
#include <memory>
#include <string>

struct AVCodec;
struct AVCodecContext;
struct AVFormatContext;
struct AVIOContext;
struct AVPacket;

// One medium opened for FFmpeg over a byte source, through one AVIOContext of ours (reads at the
// source's offsets, seeks, AVSEEK_SIZE answered with the source's length). FFmpeg reads only these bytes:
// only the demuxers of the allow-list probe them, no protocol may be opened, and an io_open that refuses
// everything keeps a playlist or a reference inside the medium from reaching another file or the network.
//
// Threads: the reader's thread only (the source's cancel excepted).
class VLMediaInput {
public:
    // The demuxers of every type the engine plays.
    static constexpr const char* kPlayableFormats = "mp3,mov,aac,wav,ogg,matroska,flac";
    // How much FFmpeg may read ahead to tell the streams: 5 MB, 1 s (a remote medium is ready sooner).
    static constexpr int64_t kProbeBytes = 5'000'000;
    static constexpr int64_t kAnalyzeMicroseconds = 1000000;

    // Called on the reader's thread while the source answers Later; it returns once the source may have
    // more, or false to give the read up (FFmpeg then sees AVERROR_EXIT and wasInterrupted() holds).
    using Waiter = std::function<bool()>;

    // Opens the medium and reads its stream information; nothing, with the error, when that fails. A named
    // demuxer (one of the allow-list) reads the medium without probing.
    static std::unique_ptr<VLMediaInput> open(std::shared_ptr<VLMediaByteSource> source,
                                              const std::string& formatAllowList, Waiter waiter,
                                              VLErrorRef* error, const char* demuxer = nullptr);
    ~VLMediaInput();
    VLMediaInput(const VLMediaInput&) = delete;
    VLMediaInput& operator=(const VLMediaInput&) = delete;

    AVFormatContext* format() const { return _format; }
    // For a reader on another thread taking the input over.
    void setWaiter(Waiter waiter) { _waiter = std::move(waiter); }
    const std::shared_ptr<VLMediaByteSource>& source() const { return _source; }
    // Where the next read starts.
    uint64_t position() const { return _position; }

    // A decoder for the stream, opened with that many threads (frame threads when above 1), the stream then
    // the only one demuxed; nothing, with FFmpeg's code in `result`, when it can't be had. `prepare` sets the
    // context up before it opens.
    AVCodecContext* openDecoder(int stream, const AVCodec* codec, int threads, int& result,
                                void (*prepare)(AVCodecContext*) = nullptr);
    // Moves the stream to the key frame at or before the timestamp (in its time base); a medium that can't
    // seek by time is read again from its first byte.
    bool seekStream(int stream, int64_t timestamp, VLErrorRef* error);
    // Where the medium's time starts, in seconds: an MP3's encoder delay is not played.
    double startTime() const;
    // The medium's length from its start in seconds, the stream's when the container doesn't tell; +∞ when
    // neither does.
    double durationOf(int stream) const;

    // How a decoder is fed: its stream, and how much damaged media it skips.
    struct Feeding {
        int stream = -1;
        const char* kind = "media";      // "audio" or "video", for the error
        double unknownPacketSeconds = 0; // a packet of unknown length counts as this much media
        double limit = 1;                // more than this much media without a frame fails
        double undecodable = 0;          // media since the decoder's last frame; the decoder clears it
    };
    enum class FeedResult { Sent, Interrupted, Failed };
    // Reads the next packet of the stream (skipping the others) and sends it to the decoder; at the end of
    // the medium the decoder is flushed. A damaged packet is skipped unless too much media went by without
    // a frame. Sent means the decoder may have frames.
    FeedResult feed(AVCodecContext* codec, AVPacket* packet, Feeding& feeding, VLErrorRef* error);

    // A read was given up; clearing it also clears the error FFmpeg kept from it.
    bool wasInterrupted() const { return _interrupted; }
    void clearInterruption();
    // The error for an FFmpeg failure: the source's own when a read of it failed, ours when the medium
    // named another file, else FFmpeg's reason (or `fallback`).
    VLErrorRef errorFor(int code, const std::string& fallback) const;

private:
    VLMediaInput(std::shared_ptr<VLMediaByteSource> source, Waiter waiter);

    static int readPacket(void* opaque, uint8_t* buffer, int size);
    static int64_t seek(void* opaque, int64_t offset, int whence);
    // The source's length, waiting while it answers Later; -1 when it has none or fails.
    int64_t length();

    const std::shared_ptr<VLMediaByteSource> _source;
    Waiter _waiter;
    AVIOContext* _io = nullptr;
    AVFormatContext* _format = nullptr;
    uint64_t _position = 0;
    bool _interrupted = false;
    bool _sourceFailed = false;
    bool _refusedOpen = false;
};
