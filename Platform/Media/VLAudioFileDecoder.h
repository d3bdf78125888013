#pragma once

#include "Platform/Media/VLMediaByteSource.h"
#include "Platform/Media/VLMediaInput.h"

#include <cstdint>
#include <memory>
#include <stop_token>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

// A whole audio file decoded to planar float at a chosen rate, read a block of frames at a time: the
// first stream that decodes, its first 32 channels, resampled at the best quality the resampler offers.
//
// A raw MP3 or ADTS stream counts as opened only once a frame of it decodes: those demuxers take almost
// any bytes for a stream (64 KiB of noise make an ADTS stream), and noise must read as no format at all.
//
// Threads: one thread at a time.
class VLAudioFileDecoder {
public:
    // The containers a file may be in; nothing else is probed or opened.
    static constexpr const char* kFormats = "mp3,aac,mov,wav,w64,flac,ogg,aiff,caf";
    static constexpr int kMaximumChannels = 32;

    // Opens the bytes with the named demuxer, or by probing when there is none. Nothing when they don't
    // open as audio that way: `status` is then 0, or FFmpeg's code when they opened but the decoder
    // could not be made.
    static std::unique_ptr<VLAudioFileDecoder> open(std::shared_ptr<VLMediaByteSource> source,
                                                    const char* demuxer, int& status);
    ~VLAudioFileDecoder();
    VLAudioFileDecoder(const VLAudioFileDecoder&) = delete;
    VLAudioFileDecoder& operator=(const VLAudioFileDecoder&) = delete;

    // What read() gives: the file's channels, at most 32.
    int channels() const { return _channels; }
    int fileSampleRate() const;
    // The medium's length at the file's rate; 0 when it doesn't tell.
    uint64_t fileFrames() const;

    // Frames from now on come at this rate. FFmpeg's code on failure.
    int setOutputRate(double rate);
    // Once the token is stopped (from any thread), reads give up before their next packet.
    void setStopToken(std::stop_token stop) { _stop = std::move(stop); }
    // Up to `count` frames into one array per channel: how many came (0 at the end of the file), or
    // FFmpeg's code when the decoding failed (AVERROR_EXIT when it was stopped).
    int read(float* const* channels, int count);

private:
    VLAudioFileDecoder(std::unique_ptr<VLMediaInput> input, int stream);

    int openDecoder(const struct AVCodec* codec);
    // Decodes the next frame into _frame: 0, AVERROR_EOF at the end, or the failure.
    int nextFrame();
    // Converts `frame` (null flushes the resampler at the end) into the arrays from `offset` on, at most
    // `count` frames.
    int convert(const AVFrame* frame, float* const* channels, int offset, int count);
    // Converts the frame (null: flushes) whole into the staging, for a read with too little room.
    int stage(const AVFrame* frame);
    // Up to `count` staged frames into the arrays from `offset` on; how many.
    int takeStaged(float* const* channels, int offset, int count);
    int configureResampler(const AVFrame* frame);

    std::unique_ptr<VLMediaInput> _input;
    const int _stream;
    int _channels = 0;
    double _outputRate = 0;
    AVCodecContext* _codec = nullptr;
    AVPacket* _packet = nullptr;
    AVFrame* _frame = nullptr;
    bool _framePending = false; // the frame that proved a raw stream, not read yet
    SwrContext* _resampler = nullptr;
    int _resamplerFormat = -1, _resamplerRate = 0, _resamplerChannels = 0;
    std::vector<std::vector<float>> _staged; // per channel
    int _stagedStart = 0, _stagedCount = 0;
    VLMediaInput::Feeding _feeding;
    bool _ended = false;   // the decoder gave its last frame
    bool _flushed = false; // and the resampler its tail
    std::stop_token _stop; // stopped from any thread, read by the reader's
};
