#pragma once

#include "Platform/Foundation/VLError.h"
#include "Platform/Foundation/VLSize.h"
#include "Platform/Media/VLMediaInput.h"

#include <cstdint>
#include <memory>

class VLSurface;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

// Decodes the best video stream of an opened medium with libavcodec (two frame threads) and converts its
// frames with libswscale into BGRA surfaces, opaque. The colour matrix and range are the stream's when it
// tags them, else BT.601 below 720 lines and BT.709 from 720 up, limited range.
//
// Bad media: a picture above kMaximumSide a side or kMaximumPixels in all (coded or as presented) fails
// before any surface is made; damaged packets are skipped, but more than 1 s of media without a frame that
// decodes fails.
//
// Threads: the reader's thread only.
class VLMediaVideoDecoder {
public:
    static constexpr int kMaximumSide = 16384;
    static constexpr int64_t kMaximumPixels = int64_t(1) << 26;
    static constexpr int kThreads = 2;
    static constexpr double kLongestUndecodable = 1.0;

    // Whether the medium has a video stream at all (cover pictures aside).
    static bool hasVideo(const VLMediaInput& input);
    // A decoder for the best video stream; nothing, with the error, when there is none that decodes.
    static std::unique_ptr<VLMediaVideoDecoder> create(VLMediaInput& input, VLErrorRef* error);
    ~VLMediaVideoDecoder();
    VLMediaVideoDecoder(const VLMediaVideoDecoder&) = delete;
    VLMediaVideoDecoder& operator=(const VLMediaVideoDecoder&) = delete;

    // The size of the surfaces: the presentation size.
    int width() const { return _width; }
    int height() const { return _height; }
    // The coded size with the sample aspect ratio applied.
    VLSize presentationSize() const { return _presentationSize; }
    // Seconds; +∞ when the medium doesn't tell.
    double duration() const { return _duration; }
    // How long a frame shows when nothing follows it.
    double frameDuration() const { return _frameDuration; }

    enum class Result { Decoded, End, Interrupted, Failed };
    // Reads and decodes until one frame decoded (then frame() and frameTime() tell it), or the end, an
    // interruption or a failure.
    Result decode(VLErrorRef* error);
    AVFrame* frame() const { return _frame; }
    // The decoded frame's start in seconds of the medium.
    double frameTime() const { return _frameTime; }
    // Back to the key frame at or before the time; the frames up to it decode again.
    bool seek(double seconds, VLErrorRef* error);

    // The frame into a surface of the stream's presentation size. A surface not written before is filled
    // through its memory file, so that showing a first picture doesn't fault in every page of its mapping
    // (dear on a virtual machine, where each first touch of a page leaves the guest).
    bool convert(const AVFrame* frame, VLSurface& surface, bool firstWrite = false);

private:
    VLMediaVideoDecoder(VLMediaInput& input, int stream);
    bool configureScaler(const AVFrame* frame);

    VLMediaInput& _input;
    const int _stream;
    AVCodecContext* _codec = nullptr;
    AVPacket* _packet = nullptr;
    AVFrame* _frame = nullptr;
    SwsContext* _scaler = nullptr;
    int _scalerFormat = -1, _scalerWidth = 0, _scalerHeight = 0, _scalerMatrix = -1, _scalerRange = -1;
    int _width = 0, _height = 0;
    VLSize _presentationSize;
    double _duration = 0;
    double _frameDuration = 0.04;
    double _startOffset = 0; // where the medium's time starts
    double _frameTime = 0;
    double _lastTime = -1;          // the last frame's time, for frames without a timestamp
    VLMediaInput::Feeding _feeding; // the stream, and the media since the last frame that decoded
    bool _ended = false;
};
