#include "Modules/Audio/Binding/VLAudioSampleStorage.h"
#include "Modules/Audio/Decoding/VLAudioDecode.h"
#include "Platform/Media/VLAudioFileDecoder.h"
#include "Platform/Media/VLMediaMemoryByteSource.h"
#include "Tests/Support/VLProcStatus.h"
#include "Tests/Support/VLSanitizers.h"
#include "Tests/Support/VLWaveWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <numbers>
#include <random>
#include <stop_token>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace {

VLData decodeFileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return VLData(std::istreambuf_iterator<char>(file), {});
}

VLData decodeFixture(const std::string& name) {
    return decodeFileBytes(std::string(VELTO_DECODE_FIXTURES) + "/" + name);
}

struct DecodedSound {
    std::vector<std::shared_ptr<VLAudioSampleStorage>> channels;
    uint64_t length = 0;
    std::string error; // the failure's text; empty on success
};

DecodedSound decodeSound(VLData data, double sampleRate) {
    DecodedSound decoded;
    VLErrorRef error;
    auto channels = VLAudioDecode(std::move(data), decoded.length, &error, sampleRate);
    if (channels)
        decoded.channels = std::move(*channels);
    else if (error)
        decoded.error = error->localizedDescription();
    return decoded;
}

// 0.5 × sin(2π · 441 Hz · t), as the fixtures' left channel and the test's WAVE files hold.
double decodeTone(uint64_t frame, double sampleRate) {
    return 0.5 * std::sin(2 * std::numbers::pi * 441 * double(frame) / sampleRate);
}

// The root mean square of the channel's middle half, away from the codecs' edges.
double decodeLevel(const VLAudioSampleStorage& channel, uint64_t length) {
    double sum = 0;
    for (uint64_t frame = length / 4; frame < length * 3 / 4; ++frame)
        sum += double(channel.samples()[frame]) * channel.samples()[frame];
    return std::sqrt(sum / double(length * 3 / 4 - length / 4));
}

} // namespace

// Every format the decoder must open, at three target rates: the channels, a length that follows the
// rate, and the tone's level in each channel (0.5 and 0.25 amplitude: 0.3536 and 0.1768 RMS).
TEST(VLAudioDecodeTests, DecodesEachFormatToTheTargetRate) {
    struct Case {
        const char* file;
        size_t channels;
        bool lossless;
        double seconds;
    };
    const Case cases[] = {
        {"tone.mp3", 2, false, 0.5}, {"tone.m4a", 2, false, 0.5},  {"tone.aac", 2, false, 0.5},
        {"tone.ogg", 2, false, 0.5}, {"tone.opus", 2, false, 0.5}, {"tone.flac", 1, true, 0.25},
    };
    const double levels[] = {0.5 / std::numbers::sqrt2, 0.25 / std::numbers::sqrt2};
    for (const Case& format : cases) {
        for (const double rate : {22050.0, 48000.0, 96000.0}) {
            SCOPED_TRACE(std::string(format.file) + " at " + std::to_string(int(rate)));
            const DecodedSound decoded = decodeSound(decodeFixture(format.file), rate);
            ASSERT_EQ(decoded.error, "");
            ASSERT_EQ(decoded.channels.size(), format.channels);
            // Lossy codecs add their priming and padding: 24600 ± 1800 frames for 0.5 s at 48000 Hz.
            const double scale = rate / 48000;
            if (format.lossless)
                EXPECT_NEAR(double(decoded.length), format.seconds * rate, 64);
            else
                EXPECT_NEAR(double(decoded.length), 24600 * scale, 1800 * scale);
            for (size_t channel = 0; channel < format.channels; ++channel) {
                EXPECT_EQ(decoded.channels[channel]->frames(), decoded.length);
                EXPECT_NEAR(decodeLevel(*decoded.channels[channel], decoded.length), levels[channel], 0.035);
            }
        }
    }
}

// WAVE's sample encodings, 0.25 s of the tone at 44100 Hz decoded at 48000 Hz.
TEST(VLAudioDecodeTests, DecodesEachWaveEncoding) {
    using Encoding = VLWaveWriter::Encoding;
    const std::pair<Encoding, int> encodings[] = {{Encoding::Integer, 8},  {Encoding::Integer, 16},
                                                  {Encoding::Integer, 24}, {Encoding::Integer, 32},
                                                  {Encoding::Float, 32},   {Encoding::Float, 64}};
    for (const auto& [encoding, bits] : encodings) {
        SCOPED_TRACE(bits);
        const VLData wave = VLWaveWriter::make({encoding, bits, 1, 44100}, 11025,
                                               [](int, uint64_t frame) { return decodeTone(frame, 44100); });
        const DecodedSound decoded = decodeSound(wave, 48000);
        ASSERT_EQ(decoded.error, "");
        ASSERT_EQ(decoded.channels.size(), 1u);
        EXPECT_NEAR(double(decoded.length), 12000, 64);
        EXPECT_NEAR(decodeLevel(*decoded.channels[0], decoded.length), 0.5 / std::numbers::sqrt2, 0.01);
    }
}

// The resampler keeps the tone's phase: no delay, and the length is the rate times the duration. From
// 8000 Hz a packet gives more than one read takes, and the samples run on across the reads.
TEST(VLAudioDecodeTests, ResamplesOneSecondOfMonoWaveInPhase) {
    for (const auto& rates : {std::pair{44100, 48000}, std::pair{8000, 96000}}) {
        const int from = rates.first, to = rates.second;
        SCOPED_TRACE(std::to_string(from) + " to " + std::to_string(to));
        const VLData wave =
            VLWaveWriter::make({VLWaveWriter::Encoding::Integer, 16, 1, from}, uint64_t(from),
                               [from](int, uint64_t frame) { return decodeTone(frame, from); });
        const DecodedSound decoded = decodeSound(wave, to);
        ASSERT_EQ(decoded.error, "");
        ASSERT_EQ(decoded.channels.size(), 1u);
        EXPECT_NEAR(double(decoded.length), to, 64);
        for (const uint64_t frame : {1000, 16383, 16384, 40000})
            EXPECT_NEAR(decoded.channels[0]->samples()[frame], decodeTone(frame, to), 0.005) << frame;
    }
}

// Of 40 channels the first 32 come, each itself: no channel is mixed into another. The resampler takes
// no more than 64: 65 fail with its status.
TEST(VLAudioDecodeTests, KeepsTheFirst32Channels) {
    const VLData wave = VLWaveWriter::make({VLWaveWriter::Encoding::Integer, 16, 40, 8000}, 800,
                                           [](int channel, uint64_t) { return (channel + 1) / 100.0; });
    const DecodedSound decoded = decodeSound(wave, 8000);
    ASSERT_EQ(decoded.error, "");
    ASSERT_EQ(decoded.channels.size(), 32u);
    EXPECT_EQ(decoded.length, 800u);
    for (size_t channel = 0; channel < 32; ++channel)
        EXPECT_NEAR(decoded.channels[channel]->samples()[400], (double(channel) + 1) / 100, 1e-3) << channel;

    const VLData wide = VLWaveWriter::make({VLWaveWriter::Encoding::Integer, 16, 65, 8000}, 80,
                                           [](int, uint64_t) { return 0.5; });
    EXPECT_EQ(decodeSound(wide, 8000).error.rfind("Unable to decode audio data (-", 0), 0u);
}

// Failures, each with its text: the data, the rate, and bytes that are no sound file.
TEST(VLAudioDecodeTests, RefusesWhatIsNoSoundWithTheTexts) {
    std::mt19937 random(91);
    VLData noise(65536);
    for (uint8_t& byte : noise)
        byte = uint8_t(random());
    const VLData second = VLWaveWriter::make({VLWaveWriter::Encoding::Integer, 16, 1, 8000}, 8000,
                                             [](int, uint64_t frame) { return decodeTone(frame, 8000); });
    const std::string unsupported = "Unable to decode audio data: the format isn't supported";
    const std::string badRate = "Unable to decode audio data (-22)";
    const struct {
        const char* name;
        VLData data;
        double rate;
        std::string error;
    } cases[] = {
        {"no bytes", {}, 48000, "The audio data is empty"},
        {"64 KiB of noise", noise, 48000, unsupported},
        {"noise behind ADTS headers", decodeFileBytes(std::string(VELTO_MEDIA_FIXTURES) + "/adtsnoise.aac"),
         48000, unsupported},
        {"a text", VLData{'h', 'e', 'l', 'l', 'o', '\n'}, 48000, unsupported},
        {"a WAVE of no frames",
         VLWaveWriter::make({VLWaveWriter::Encoding::Integer, 16, 1, 8000}, 0,
                            [](int, uint64_t) { return 0.0; }),
         48000, "Unable to decode audio data: there are no samples"},
        {"a rate of 1e12", second, 1e12, badRate},
        {"a rate of NaN", second, std::numeric_limits<double>::quiet_NaN(), badRate},
        {"a rate of 0", second, 0, badRate},
        {"a rate of -48000", second, -48000, badRate},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        uint64_t length = 1;
        VLErrorRef error;
        EXPECT_FALSE(VLAudioDecode(test.data, length, &error, test.rate));
        EXPECT_EQ(length, 0u);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain(), VLOSStatusErrorDomain);
        EXPECT_EQ(error->code(), 0x7479703f);
        EXPECT_EQ(error->localizedDescription(), test.error);
    }
}

// A file cut short decodes what it holds.
TEST(VLAudioDecodeTests, DecodesWhatAFileCutShortHolds) {
    VLData wave = VLWaveWriter::make({VLWaveWriter::Encoding::Integer, 16, 1, 8000}, 8000,
                                     [](int, uint64_t frame) { return decodeTone(frame, 8000); });
    wave.resize(44 + 8000);
    DecodedSound decoded = decodeSound(wave, 8000);
    ASSERT_EQ(decoded.error, "");
    EXPECT_NEAR(double(decoded.length), 4000, 64);

    VLData mp3 = decodeFixture("tone.mp3");
    mp3.resize(mp3.size() / 2);
    decoded = decodeSound(mp3, 48000);
    ASSERT_EQ(decoded.error, "");
    ASSERT_EQ(decoded.channels.size(), 2u);
    EXPECT_GT(decoded.length, 6000u);
    EXPECT_LT(decoded.length, 18000u);
}

// Headers that claim far more than the bytes hold: a WAVE data chunk of 4 GiB over 1 s of samples (the
// demuxer believes the file's size), and FLAC stream information of 2^36 − 1 frames over 0.25 s (which
// the estimate takes: the room made for it is bounded, and what it leaves untouched costs nothing). What
// the bytes hold is decoded.
TEST(VLAudioDecodeTests, AClaimedLengthTakesNoMemory) {
    const VLData wave = VLWaveWriter::make(
        {VLWaveWriter::Encoding::Integer, 16, 2, 44100}, 44100,
        [](int channel, uint64_t frame) { return decodeTone(frame, 44100) / (channel + 1); }, UINT32_MAX);
    VLData flac = decodeFixture("tone.flac");
    ASSERT_GT(flac.size(), 26u);
    // The total in the low 36 bits of the 8 bytes from 18 on: after "fLaC", the block header and 10 bytes.
    for (size_t at = 22; at < 26; ++at)
        flac[at] = 0xff;
    flac[21] = uint8_t(flac[21] | 0x0f);
    const struct {
        const char* name;
        const VLData& data;
        size_t channels;
        uint64_t frames;
    } cases[] = {{"wave", wave, 2, 44100}, {"flac", flac, 1, 11025}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const uint64_t before = VLProcessMemoryBytes("VmRSS");
        // The peak from here on.
        std::ofstream("/proc/self/clear_refs") << "5";
        const DecodedSound decoded = decodeSound(test.data, 44100);
        const uint64_t peak = VLProcessMemoryBytes("VmHWM");
        ASSERT_EQ(decoded.error, "");
        EXPECT_EQ(decoded.channels.size(), test.channels);
        EXPECT_NEAR(double(decoded.length), double(test.frames), 64);
        // ThreadSanitizer's allocator counts its own shadow of what is handed out.
        if (!VL_TEST_THREAD_SANITIZER) {
            EXPECT_LT(peak, before + (64u << 20));
        }
    }
}

// A playlist naming a file is no sound file, and the file it names is never opened.
TEST(VLAudioDecodeTests, OpensNoFileThatTheBytesName) {
    char path[] = "/tmp/vl-decode-XXXXXX";
    const int file = mkstemp(path);
    ASSERT_GE(file, 0);
    const VLData wave = VLWaveWriter::make({VLWaveWriter::Encoding::Integer, 16, 1, 8000}, 800,
                                           [](int, uint64_t frame) { return decodeTone(frame, 8000); });
    ASSERT_EQ(write(file, wave.data(), wave.size()), ssize_t(wave.size()));
    close(file);
    const int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, path, IN_OPEN), 0);

    for (const std::string& text :
         {"#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n" + std::string(path) + "\n#EXT-X-ENDLIST\n",
          "ffconcat version 1.0\nfile '" + std::string(path) + "'\n", "file://" + std::string(path) + "\n"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(decodeSound(VLData(text.begin(), text.end()), 48000).error,
                  "Unable to decode audio data: the format isn't supported");
    }
    inotify_event event;
    EXPECT_LT(read(watch, &event, sizeof event), 0) << "the named file was opened";
    close(watch);
    std::remove(path);
}

// Three hours of silence in packets of 65535 frames: once stopped, the decoder gives what is left of the
// packet it is in and no more, and a stopped decode gives up with nothing.
TEST(VLAudioDecodeTests, AStoppedDecodeEndsWithinAPacket) {
    int status = 0;
    std::unique_ptr<VLAudioFileDecoder> decoder = VLAudioFileDecoder::open(
        std::make_shared<VLMediaMemoryByteSource>(decodeFixture("../long-decode/silence.flac")), nullptr,
        status);
    ASSERT_TRUE(decoder);
    ASSERT_EQ(decoder->setOutputRate(8000), 0);
    std::stop_source stop;
    decoder->setStopToken(stop.get_token());
    std::vector<float> samples(16384);
    float* channels[] = {samples.data()};
    ASSERT_EQ(decoder->read(channels, 16384), 16384);
    stop.request_stop();
    uint64_t afterStop = 0;
    int read = 0;
    while ((read = decoder->read(channels, 16384)) > 0)
        afterStop += uint64_t(read);
    EXPECT_LT(read, 0);
    EXPECT_LT(afterStop, 65535u);

    std::stop_source stopped;
    stopped.request_stop();
    uint64_t length = 1;
    EXPECT_FALSE(VLAudioDecode(decodeFixture("tone.flac"), length, nullptr, 44100, stopped.get_token()));
    EXPECT_EQ(length, 0u);
}
