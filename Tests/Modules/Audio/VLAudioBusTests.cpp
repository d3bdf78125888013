/*
 * Tests the Bus in three ways. It checks summing a source into a destination through the speaker
 * up- and down-mix matrices or by channel index. It checks the clamping of channel counts with
 * storage kept, and how the silent flag passes through sumFrom and copyFrom. The mixing test fills
 * both buses with values that differ per channel and frame. It then compares each checked output
 * sample with the destination's old value plus a weighted sum of the source channels.
 */
#include "Modules/Audio/Graph/VLAudioBus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using VLAudio::Bus;
using VLAudio::ChannelInterpretation;
using VLAudio::kRenderQuantumFrames;

namespace {

// Sample i of source channel c: distinct per channel and per frame.
float sourceSample(uint32_t c, size_t i) {
    // Channel 1 at frame 5 holds 0.2 + 0.005 = 0.205. Every pair differs, so a wrong channel or
    // frame mapping shows up in the sums.
    return 0.1f * float(c + 1) + 0.001f * float(i);
}

// The flag is cleared because a silent source adds nothing, as the last test shows.
Bus filledBus(uint32_t channels, float (*sample)(uint32_t, size_t)) {
    Bus bus(channels);
    for (uint32_t c = 0; c < channels; ++c) {
        for (size_t i = 0; i < kRenderQuantumFrames; ++i)
            bus.channel(c)[i] = sample(c, i);
    }
    bus.setSilent(false);
    return bus;
}

// What the destination held before: the sum must add to it.
float initialSample(uint32_t c, size_t) {
    // The values 10, 20, 30 and so on lie far above the source's range, so a copy that replaced
    // the old value instead of adding to it would miss by at least 10.
    return 10.0f * float(c + 1);
}

} // namespace

// Every row of the speaker mixes, and the discrete fallbacks, as matrices: destination channel d gains
// Σ coefficients[d][s] × source channel s.
TEST(VLAudioBus, SumsByTheSpeakerMixesAndFallsBackToDiscrete) {
    // 1/√2, the weight that mixes a centre or surround channel into a side.
    constexpr float k = 0.70710677f;
    const struct {
        uint32_t from, to;
        ChannelInterpretation interpretation;
        std::vector<std::vector<float>> coefficients;
    } cases[] = {
        {1, 2, ChannelInterpretation::Speakers, {{1}, {1}}},
        {1, 4, ChannelInterpretation::Speakers, {{1}, {1}, {0}, {0}}},
        {1, 6, ChannelInterpretation::Speakers, {{0}, {0}, {1}, {0}, {0}, {0}}},
        {2, 4, ChannelInterpretation::Speakers, {{1, 0}, {0, 1}, {0, 0}, {0, 0}}},
        {2, 6, ChannelInterpretation::Speakers, {{1, 0}, {0, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {4,
         6,
         ChannelInterpretation::Speakers,
         {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
        {2, 1, ChannelInterpretation::Speakers, {{0.5f, 0.5f}}},
        {4, 1, ChannelInterpretation::Speakers, {{0.25f, 0.25f, 0.25f, 0.25f}}},
        {6, 1, ChannelInterpretation::Speakers, {{k, k, 1, 0, 0.5f, 0.5f}}},
        {4, 2, ChannelInterpretation::Speakers, {{0.5f, 0, 0.5f, 0}, {0, 0.5f, 0, 0.5f}}},
        {6, 2, ChannelInterpretation::Speakers, {{1, 0, k, 0, k, 0}, {0, 1, k, 0, 0, k}}},
        {6,
         4,
         ChannelInterpretation::Speakers,
         {{1, 0, k, 0, 0, 0}, {0, 1, k, 0, 0, 0}, {0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 1}}},
        // Counts outside the layouts, and the discrete interpretation, match channels by index.
        {3, 2, ChannelInterpretation::Speakers, {{1, 0, 0}, {0, 1, 0}}},
        {1, 3, ChannelInterpretation::Speakers, {{1}, {0}, {0}}},
        {2, 1, ChannelInterpretation::Discrete, {{1, 0}}},
        {1, 2, ChannelInterpretation::Discrete, {{1}, {0}}},
        {6,
         6,
         ChannelInterpretation::Speakers,
         {{1, 0, 0, 0, 0, 0},
          {0, 1, 0, 0, 0, 0},
          {0, 0, 1, 0, 0, 0},
          {0, 0, 0, 1, 0, 0},
          {0, 0, 0, 0, 1, 0},
          {0, 0, 0, 0, 0, 1}}},
    };
    // The 6-into-1 row, for example, sums k·L + k·R + C + 0.5·SL + 0.5·SR and drops the LFE.
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message()
                     << row.from << " into " << row.to << " "
                     << (row.interpretation == ChannelInterpretation::Speakers ? "speakers" : "discrete"));
        const Bus source = filledBus(row.from, sourceSample);
        Bus bus = filledBus(row.to, initialSample);
        bus.sumFrom(source, row.interpretation);
        EXPECT_FALSE(bus.isSilent());
        for (uint32_t d = 0; d < row.to; ++d) {
            // Checks frames 0, 37, 74 and 111 of each channel.
            for (size_t i = 0; i < kRenderQuantumFrames; i += 37) {
                float expected = initialSample(d, i);
                for (uint32_t s = 0; s < row.from; ++s)
                    expected += row.coefficients[d][s] * sourceSample(s, i);
                EXPECT_NEAR(bus.channel(d)[i], expected, 1e-5) << "channel " << d << " frame " << i;
            }
        }
    }
}

// Counts are clamped to 1...32, and storage only grows: samples beyond a smaller count are kept.
TEST(VLAudioBus, ClampsChannelCountsAndKeepsStorage) {
    // A count of 0 is raised to 1.
    Bus bus(0);
    EXPECT_EQ(bus.channels(), 1u);
    bus.setChannels(40);
    EXPECT_EQ(bus.channels(), 32u);
    bus.channel(31)[5] = 0.75f;
    bus.setChannels(2);
    // Only the two remaining channels are zeroed. Channel 31's storage is left as it was, yet the
    // bus reads as silent once grown again.
    bus.zero();
    bus.setChannels(32);
    EXPECT_EQ(bus.channel(31)[5], 0.75f);
    EXPECT_TRUE(bus.isSilent());
}

TEST(VLAudioBus, SilentFlagFollowsTheSources) {
    // A new bus starts silent.
    Bus silentSource(2);
    Bus zeroSource(2); // all zeros, but not known to be silence
    zeroSource.setSilent(false);

    Bus bus(2);
    bus.channel(0)[0] = 0.5f; // what a silent sum must leave alone
    bus.sumFrom(silentSource, ChannelInterpretation::Speakers);
    EXPECT_TRUE(bus.isSilent());
    EXPECT_EQ(bus.channel(0)[0], 0.5f);

    // The zero source adds nothing to the samples but clears the flag, since it is not known to be
    // silence.
    bus.sumFrom(zeroSource, ChannelInterpretation::Speakers);
    EXPECT_FALSE(bus.isSilent());
    EXPECT_EQ(bus.channel(0)[0], 0.5f);

    // A copy from a silent source overwrites the samples with zeros and makes the bus silent.
    bus.copyFrom(silentSource, ChannelInterpretation::Speakers);
    EXPECT_TRUE(bus.isSilent());
    EXPECT_EQ(bus.channel(0)[0], 0.0f);
}
