#pragma once

#include <string_view>

// Which MIME types the media engine plays, for the sound and video players' canPlayType. A base type is
// playable when the engine's table names it and FFmpeg has its demuxer and a decoder for one of its codecs.
// A "codecs" parameter (quoted or not, entries split at commas) is playable when every entry is one that
// the base takes and FFmpeg decodes. Case and white space around the parts don't matter. Any thread.
class VLMediaPlayableTypes {
public:
    VLMediaPlayableTypes() = delete;

    static bool isPlayableExtendedMIMEType(std::string_view type);
};
