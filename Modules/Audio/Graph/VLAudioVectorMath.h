#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>

// The arithmetic of the render thread over one quantum of 128 frames: plain loops of a known length over
// pointers that do not alias, which g++ and clang vectorise at -O2.
namespace VLAudio {

inline constexpr size_t kRenderQuantumFrames = 128;
inline constexpr float kMaxFloat = std::numeric_limits<float>::max();

inline void vectorFill(float* __restrict out, float value) {
    for (size_t i = 0; i < kRenderQuantumFrames; ++i)
        out[i] = value;
}

// out += in
inline void vectorAdd(float* __restrict out, const float* __restrict in) {
    for (size_t i = 0; i < kRenderQuantumFrames; ++i)
        out[i] += in[i];
}

// first += in; second += in, in one pass
inline void vectorAddToBoth(float* __restrict first, float* __restrict second, const float* __restrict in) {
    for (size_t i = 0; i < kRenderQuantumFrames; ++i) {
        first[i] += in[i];
        second[i] += in[i];
    }
}

// out = in × scale
inline void vectorScale(float* __restrict out, const float* __restrict in, float scale) {
    for (size_t i = 0; i < kRenderQuantumFrames; ++i)
        out[i] = in[i] * scale;
}

// out = in × factors, frame by frame
inline void vectorMultiply(float* __restrict out, const float* __restrict in,
                           const float* __restrict factors) {
    for (size_t i = 0; i < kRenderQuantumFrames; ++i)
        out[i] = in[i] * factors[i];
}

inline void vectorScaleInPlace(float* __restrict samples, float scale) {
    for (size_t i = 0; i < kRenderQuantumFrames; ++i)
        samples[i] *= scale;
}

inline void vectorMultiplyInPlace(float* __restrict samples, const float* __restrict factors) {
    for (size_t i = 0; i < kRenderQuantumFrames; ++i)
        samples[i] *= factors[i];
}

// out += term(i) for every frame i; the term reads other channels, never `out`.
template <typename Term>
inline void vectorAddTerm(float* __restrict out, Term term) {
    for (size_t i = 0; i < kRenderQuantumFrames; ++i)
        out[i] += term(i);
}

// Hard clipping to [-1, 1]; NaN, which a device would play as full-scale noise, becomes 0. Written as the
// processor's max and min, whose NaN operand falls through to the check.
inline void vectorClip(float* __restrict samples) {
    for (size_t i = 0; i < kRenderQuantumFrames; ++i) {
        const float x = samples[i];
        float clipped = -1.0f > x ? -1.0f : x;
        clipped = 1.0f < clipped ? 1.0f : clipped;
        samples[i] = x == x ? clipped : 0.0f;
    }
}

// Whether every sample is zero, of either sign: an or of their bits without the sign, with no branch, so
// that it vectorises.
inline bool vectorIsZero(const float* __restrict samples) {
    uint32_t bits = 0;
    for (size_t i = 0; i < kRenderQuantumFrames; ++i)
        bits |= std::bit_cast<uint32_t>(samples[i]) & 0x7fffffffu;
    return bits == 0;
}

} // namespace VLAudio
