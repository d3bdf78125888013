#include "Platform/Media/VLMediaError.h"

extern "C" {
#include <libavutil/error.h>
}

VLErrorRef VLMediaError::make(int64_t code, const std::string& description) {
    return VLError::make(VLMediaErrorDomain, code, VLDictionary{{VLLocalizedDescriptionKey, description}});
}

VLErrorRef VLMediaError::fromFFmpeg(int code, const std::string& fallback) {
    char reason[AV_ERROR_MAX_STRING_SIZE] = {};
    // FFmpeg describes codes it doesn't know as "Error number N occurred": ours reads better then.
    const bool known = av_strerror(code, reason, sizeof reason) == 0;
    return make(code, known ? std::string(reason) : fallback);
}

VLErrorRef VLMediaError::cancelled() {
    return make(Cancelled, "The media was unloaded");
}
