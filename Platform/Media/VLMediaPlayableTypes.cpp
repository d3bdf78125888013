/*
 * Answers whether a MIME type, with an optional codecs parameter, can be played. It uses a fixed
 * table that maps base types to an FFmpeg demuxer name and to the codec entries each base accepts.
 * isPlayableExtendedMIMEType lowercases the text, splits it at semicolons, finds the base by its
 * first part, and checks that this FFmpeg build has the demuxer. Without a codecs parameter, one
 * codec of the base that FFmpeg can decode is enough. With one, every listed entry must match a
 * codec of the base whose decoder FFmpeg has.
 */
#include "Platform/Media/VLMediaPlayableTypes.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace {

// A codec entry: exact, or a prefix when it ends in '.'; and what decodes it.
struct Codec {
    std::string_view entry;
    AVCodecID decoder;
};

constexpr Codec kAAC[] = {{"mp4a.40.2", AV_CODEC_ID_AAC},
                          {"mp4a.40.5", AV_CODEC_ID_AAC},
                          {"mp4a.40.29", AV_CODEC_ID_AAC},
                          {"mp4a.67", AV_CODEC_ID_AAC}};
constexpr Codec kMP3InMP4[] = {{"mp4a.69", AV_CODEC_ID_MP3}, {"mp4a.6b", AV_CODEC_ID_MP3}};
constexpr Codec kMP3 = {"mp3", AV_CODEC_ID_MP3};
constexpr Codec kOpus = {"opus", AV_CODEC_ID_OPUS};
constexpr Codec kVorbis = {"vorbis", AV_CODEC_ID_VORBIS};
constexpr Codec kFLAC = {"flac", AV_CODEC_ID_FLAC};
constexpr Codec kPCM = {"1", AV_CODEC_ID_PCM_S16LE};
// Ends in '.', so it matches any longer entry that starts with it, such as "avc1.4d401e". The bare
// "avc1." does not match.
constexpr Codec kH264 = {"avc1.", AV_CODEC_ID_H264};
constexpr Codec kVP8 = {"vp8", AV_CODEC_ID_VP8};
constexpr Codec kVP9[] = {{"vp9", AV_CODEC_ID_VP9}, {"vp09.", AV_CODEC_ID_VP9}};
constexpr Codec kTheora = {"theora", AV_CODEC_ID_THEORA};

struct Base {
    std::vector<std::string_view> types;
    const char* demuxer;
    std::vector<Codec> codecs;
};

// Concatenates the lists in the order given and keeps duplicates.
std::vector<Codec> join(std::initializer_list<std::vector<Codec>> lists) {
    std::vector<Codec> all;
    for (const auto& list : lists)
        all.insert(all.end(), list.begin(), list.end());
    return all;
}

const std::vector<Base>& bases() {
    // Built on first use and never freed; C++ initializes a function-local static once, even when
    // first calls come from several threads.
    static const auto* table = [] {
        const std::vector<Codec> aac(std::begin(kAAC), std::end(kAAC));
        const std::vector<Codec> mp3InMP4(std::begin(kMP3InMP4), std::end(kMP3InMP4));
        const std::vector<Codec> vp9(std::begin(kVP9), std::end(kVP9));
        return new std::vector<Base>{
            {{"audio/mpeg"}, "mp3", {kMP3}},
            {{"audio/mp4", "audio/x-m4a"}, "mov", join({aac, mp3InMP4})},
            {{"audio/aac"}, "aac", aac},
            {{"audio/wav"}, "wav", {kPCM}},
            {{"audio/ogg"}, "ogg", {kVorbis, kOpus, kFLAC}},
            {{"audio/opus"}, "ogg", {kOpus}},
            {{"audio/webm"}, "matroska", {kOpus, kVorbis}},
            {{"audio/flac", "audio/x-flac"}, "flac", {kFLAC}},
            {{"video/mp4", "video/quicktime"}, "mov", join({{kH264}, aac, mp3InMP4})},
            {{"video/webm"}, "matroska", join({{kVP8}, vp9, {kOpus, kVorbis}})},
            {{"video/ogg"}, "ogg", {kTheora, kVorbis, kOpus}},
        };
    }();
    return *table;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        const size_t end = text.find(separator, start);
        // When no separator is left, the substring runs to the end. For example "a; b" gives {"a",
        // "b"}, and an empty text gives one empty part, so the result is never empty.
        parts.push_back(trimmed(text.substr(start, end == std::string_view::npos ? end : end - start)));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

bool decodes(AVCodecID codec) {
    return avcodec_find_decoder(codec) != nullptr;
}

const Codec* codecFor(const Base& base, std::string_view entry) {
    for (const Codec& codec : base.codecs) {
        const bool prefix = codec.entry.back() == '.';
        if (prefix ? entry.size() > codec.entry.size() && entry.starts_with(codec.entry)
                   : entry == codec.entry)
            return &codec;
    }
    return nullptr;
}

// The entries of a codecs parameter; nothing when the type has none.
std::optional<std::vector<std::string_view>>
codecsParameter(const std::vector<std::string_view>& parameters) {
    // Starts at 1 to skip the base type. The first codecs parameter found is used, and any later
    // one is ignored.
    for (size_t index = 1; index < parameters.size(); ++index) {
        const size_t equals = parameters[index].find('=');
        if (equals == std::string_view::npos || trimmed(parameters[index].substr(0, equals)) != "codecs")
            continue;
        std::string_view value = trimmed(parameters[index].substr(equals + 1));
        // Quotes are stripped only as a pair, so "\"opus" keeps its quote and then matches no
        // codec.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // An empty value such as codecs="" yields one empty entry, which matches no codec, so the
        // type is refused.
        return split(value, ',');
    }
    return std::nullopt;
}

} // namespace

bool VLMediaPlayableTypes::isPlayableExtendedMIMEType(std::string_view type) {
    // An owned string, because every part below is a view into it.
    std::string lowered(type);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char character) { return char(std::tolower(character)); });
    const std::vector<std::string_view> parameters = split(lowered, ';');
    const auto found = std::find_if(bases().begin(), bases().end(), [&](const Base& base) {
        // split always returns at least one part, so parameters[0] exists. For example " Audio/MP4
        // ; codecs=flac" finds the base "audio/mp4".
        return std::find(base.types.begin(), base.types.end(), parameters[0]) != base.types.end();
    });
    // A base is refused when this FFmpeg build lacks its demuxer, whatever its codecs.
    if (found == bases().end() || !av_find_input_format(found->demuxer))
        return false;
    const std::optional<std::vector<std::string_view>> codecs = codecsParameter(parameters);
    if (!codecs)
        return std::any_of(found->codecs.begin(), found->codecs.end(),
                           [](const Codec& codec) { return decodes(codec.decoder); });
    // For example video/mp4 with codecs="avc1.4d401e, mp4a.40.2" passes only if FFmpeg has both
    // the H.264 and the AAC decoders. An entry such as "mp4a.40.1" matches nothing and fails the
    // whole type.
    return std::all_of(codecs->begin(), codecs->end(), [&](std::string_view entry) {
        const Codec* codec = codecFor(*found, entry);
        return codec && decodes(codec->decoder);
    });
}
