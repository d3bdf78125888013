/*
 * Holds one quantum of planar samples and sums one bus into another. sumFrom skips a silent source
 * and adds channel by channel when the counts match. For other counts it tries a speaker mix when
 * both counts are mono, stereo, quad or 5.1 layouts, and otherwise matches channels by index.
 * copyFrom is a zero followed by a sum. Each mix adds into what the bus already holds, so a caller
 * that wants a copy zeroes first.
 */
#include "Modules/Audio/Graph/VLAudioBus.h"

#include <algorithm>

namespace VLAudio {

namespace {

// One over the square root of two, as a float: the weight of a channel folded into fewer channels.
constexpr float kSqrtHalf = 0.70710677f;

bool isSpeakerLayout(uint32_t channels) {
    return channels == 1 || channels == 2 || channels == 4 || channels == 6;
}

} // namespace

Bus::Bus(uint32_t channels) {
    setChannels(channels);
}

void Bus::setChannels(uint32_t channels) {
    // For example, 0 becomes 1 and 40 becomes 32. The vector is never shrunk, so going back to a
    // larger count allocates nothing.
    _channels = std::clamp<uint32_t>(channels, 1, kMaximumChannels);
    if (_samples.size() < size_t(_channels) * kRenderQuantumFrames)
        _samples.resize(size_t(_channels) * kRenderQuantumFrames);
}

void Bus::zero() {
    // Only the active channels are cleared.
    std::fill_n(_samples.begin(), size_t(_channels) * kRenderQuantumFrames, 0.0f);
    _silent = true;
}

void Bus::copyFrom(const Bus& source, ChannelInterpretation interpretation) {
    zero();
    sumFrom(source, interpretation);
}

void Bus::sumFrom(const Bus& source, ChannelInterpretation interpretation) {
    if (source._silent)
        return;
    // Set before the mix: every branch below adds at least one channel.
    _silent = false;
    if (source._channels == _channels) {
        for (uint32_t c = 0; c < _channels; ++c)
            vectorAdd(channel(c), source.channel(c));
        return;
    }
    // With both counts in {1, 2, 4, 6} and different, each of the twelve pairs has a case. The
    // discrete sum serves other counts and the discrete interpretation.
    if (interpretation == ChannelInterpretation::Speakers && isSpeakerLayout(source._channels) &&
        isSpeakerLayout(_channels) && _mixSpeakers(source))
        return;
    _sumDiscrete(source);
}

void Bus::_sumDiscrete(const Bus& source) {
    // Channels beyond the smaller bus are ignored; 5.1 summed discretely into stereo adds only L
    // and R.
    const uint32_t shared = std::min(source._channels, _channels);
    for (uint32_t c = 0; c < shared; ++c)
        vectorAdd(channel(c), source.channel(c));
}

// The up- and down-mixes of the speaker layouts: mono M; stereo L R; quad L R SL SR; 5.1 L R C LFE SL SR.
bool Bus::_mixSpeakers(const Bus& source) {
    const auto in = [&](uint32_t c) { return source.channel(c); };
    // The key is the source count times ten plus the destination count; stereo into 5.1 is 2*10+6
    // = 26.
    switch (source._channels * 10 + _channels) {
    case 12: // mono into L and R
    // Mono into quad fills only L and R; the surrounds get nothing.
    case 14:
        vectorAddToBoth(channel(0), channel(1), in(0));
        return true;
    case 16: // mono into C
        vectorAdd(channel(2), in(0));
        return true;
    case 24: // stereo into L and R
    // Stereo into 5.1 leaves C, LFE and the surrounds untouched.
    case 26:
        vectorAdd(channel(0), in(0));
        vectorAdd(channel(1), in(1));
        return true;
    case 46: // quad into L, R, SL, SR
        vectorAdd(channel(0), in(0));
        vectorAdd(channel(1), in(1));
        // Quad's surrounds land on 5.1's indices 4 and 5, skipping C and LFE at 2 and 3.
        vectorAdd(channel(4), in(2));
        vectorAdd(channel(5), in(3));
        return true;
    case 21: {
        const float *l = in(0), *r = in(1);
        // Averages L and R: 1 and 0 give 0.5.
        vectorAddTerm(channel(0), [=](size_t i) { return 0.5f * l[i] + 0.5f * r[i]; });
        return true;
    }
    case 41: {
        const float *l = in(0), *r = in(1), *sl = in(2), *sr = in(3);
        vectorAddTerm(channel(0), [=](size_t i) { return 0.25f * (l[i] + r[i] + sl[i] + sr[i]); });
        return true;
    }
    case 61: { // the LFE channel is dropped
        const float *l = in(0), *r = in(1), *c = in(2), *sl = in(4), *sr = in(5);
        vectorAddTerm(channel(0), [=](size_t i) {
            // With all five channels at 1: 0.707 + 0.707 + 1 + 0.5 + 0.5 ≈ 3.41.
            return kSqrtHalf * l[i] + kSqrtHalf * r[i] + c[i] + 0.5f * sl[i] + 0.5f * sr[i];
        });
        return true;
    }
    case 42: {
        const float *l = in(0), *r = in(1), *sl = in(2), *sr = in(3);
        vectorAddTerm(channel(0), [=](size_t i) { return 0.5f * l[i] + 0.5f * sl[i]; });
        vectorAddTerm(channel(1), [=](size_t i) { return 0.5f * r[i] + 0.5f * sr[i]; });
        return true;
    }
    case 62: {
        const float *l = in(0), *r = in(1), *c = in(2), *sl = in(4), *sr = in(5);
        // LFE at index 3 is dropped; the centre and each surround reach their side at 0.707.
        vectorAddTerm(channel(0), [=](size_t i) { return l[i] + kSqrtHalf * c[i] + kSqrtHalf * sl[i]; });
        vectorAddTerm(channel(1), [=](size_t i) { return r[i] + kSqrtHalf * c[i] + kSqrtHalf * sr[i]; });
        return true;
    }
    case 64: {
        const float *l = in(0), *r = in(1), *c = in(2);
        vectorAddTerm(channel(0), [=](size_t i) { return l[i] + kSqrtHalf * c[i]; });
        vectorAddTerm(channel(1), [=](size_t i) { return r[i] + kSqrtHalf * c[i]; });
        // 5.1's surrounds at 4 and 5 become quad's 2 and 3; LFE is dropped.
        vectorAdd(channel(2), in(4));
        vectorAdd(channel(3), in(5));
        return true;
    }
    default:
        // False sends the caller on to the discrete sum.
        return false;
    }
}

} // namespace VLAudio
