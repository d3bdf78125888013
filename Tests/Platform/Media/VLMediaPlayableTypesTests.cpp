/*
 * Exercises VLValue and VLDictionary through gtest: a dictionary that keeps insertion order and
 * finds keys by position, booleans kept apart from numbers, taking data out of a value, copies
 * that share storage until one is written, and assigning a value from something it holds.
 */
#include "Platform/Media/VLMediaPlayableTypes.h"

#include <gtest/gtest.h>

// mp4a.40 without its object type and avc1. with nothing after the dot are incomplete, so both are
// refused, while mp4a.67, mp4a.6B and mp4a.69 are taken whole.
TEST(VLMediaPlayableTypes, TellsTheTypesAndCodecsTheEngineDecodes) {
    struct Case {
        const char* type;
        bool playable;
    } cases[] = {
        {"audio/mpeg", true},
        {"AUDIO/MP4", true},
        {" audio/x-m4a ", true},
        {"audio/aac", true},
        {"audio/wav", true},
        {"audio/ogg", true},
        {"audio/opus", true},
        {"audio/webm", true},
        {"audio/flac", true},
        {"audio/x-flac", true},
        {"video/mp4", true},
        {"video/quicktime", true},
        {"video/webm", true},
        {"video/ogg", true},
        // The sound player maps these aliases itself.
        {"audio/mp3", false},
        {"audio/x-wav", false},
        {"audio/midi", false},
        {"text/plain", false},
        {"", false},
        {"audio/mpeg; codecs=mp3", true},
        {"audio/mp4; codecs=\"mp4a.40.2\"", true},
        {"audio/mp4; codecs=\"mp4a.40.5, mp4a.40.29\"", true},
        {"audio/mp4;codecs=mp4a.67", true},
        {"audio/mp4; codecs=mp4a.6B", true},
        {"audio/mp4; codecs=mp4a.69", true},
        {"audio/ogg; codecs=\"vorbis,opus\"", true},
        {"audio/ogg; codecs=flac", true},
        {"audio/wav; codecs=1", true},
        {"audio/wav; codecs=2", false},
        {"audio/webm; codecs=flac", false},
        {"audio/mpeg; codecs=opus", false},
        {"audio/mp4; codecs=mp4a.40", false},
        {"video/mp4; codecs=\"avc1.42E01E, mp4a.40.2\"", true},
        {"video/mp4; codecs=avc1.", false},
        {"video/webm; codecs=\"vp8, vorbis\"", true},
        {"video/webm; codecs=\"vp09.00.10.08\"", true},
        {"video/webm; codecs=vp9", true},
        {"video/webm; codecs=avc1.42E01E", false},
        {"video/ogg; codecs=\"theora, vorbis\"", true},
        {"audio/mp4; codecs=\"\"", false},
        {"audio/mp4; charset=x; codecs=\"mp4a.40.2\"", true},
    };
    for (const Case& entry : cases)
        EXPECT_EQ(VLMediaPlayableTypes::isPlayableExtendedMIMEType(entry.type), entry.playable) << entry.type;
}
