#pragma once

#include "Platform/Foundation/VLValue.h"

#include <cstdint>
#include <functional>

struct AVCodecContext;
struct AVFrame;
struct AVStream;

// The floors of the media benchmarks: FFmpeg used as a plain program uses it, with nothing of ours between.

// A file in memory for an AVIOContext: read and seek over the bytes, and write (growing them) for a muxer.
struct VLBenchmarkMemoryFile {
    const VLData* bytes;
    VLData* writable = nullptr; // the same bytes, for a muxer
    int64_t position = 0;

    static int read(void* opaque, uint8_t* buffer, int size);
    static int write(void* opaque, uint8_t* buffer, int size);
    static int64_t seek(void* opaque, int64_t offset, int whence);
};

// Opens the bytes with libavformat and decodes their best audio stream with libavcodec in one loop: the
// opened decoder and its stream go to `opened`, each decoded frame to `decoded`, then null at the end.
void VLBenchmarkDecodeAudio(const VLData& bytes,
                            const std::function<void(AVCodecContext*, const AVStream*)>& opened,
                            const std::function<void(const AVFrame*)>& decoded);
