#pragma once

#include "Platform/Foundation/VLError.h"

#include <string>

// The media engine's own failures, in VLMediaErrorDomain. FFmpeg's failures keep FFmpeg's (negative) code
// and its reason as their description; the engine's checks have the positive codes below.
inline constexpr const char* VLMediaErrorDomain = "VLMediaErrorDomain";

class VLMediaError {
public:
    enum Code : int64_t {
        Cancelled = 1, // the item was unloaded while reading
        NoAudio = 2,   // no stream that can be decoded
        TooManyChannels = 3,
        BadSampleRate = 4,
        Undecodable = 5,  // too long without a frame that decodes
        RefusedInput = 6, // the medium asked for another file or a URL
        PictureTooLarge = 7,
        NoVideo = 8,
    };

    VLMediaError() = delete;

    static VLErrorRef make(int64_t code, const std::string& description);
    // An FFmpeg error code, described with FFmpeg's reason when it has one, else with `fallback`.
    static VLErrorRef fromFFmpeg(int code, const std::string& fallback);
    static VLErrorRef cancelled();
};
