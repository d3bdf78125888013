#pragma once

#include <cstddef>
#include <memory>

// The samples of one buffer channel: f32 zeros from calloc, so a large buffer costs no memory until it
// is written. Shared by the buffer's owners and by each ArrayBuffer that a script holds over it; the
// last of them frees it. Any thread may drop a reference; the samples themselves are not guarded.
class VLAudioSampleStorage final {
public:
    // Nothing when the memory can't be had.
    static std::shared_ptr<VLAudioSampleStorage> make(size_t frames);
    // Takes over samples that malloc, calloc or realloc gave (decoded audio, grown as it came); nothing,
    // with the samples freed, when the memory can't be had.
    static std::shared_ptr<VLAudioSampleStorage> adopt(float* samples, size_t frames);
    ~VLAudioSampleStorage();
    VLAudioSampleStorage(const VLAudioSampleStorage&) = delete;
    VLAudioSampleStorage& operator=(const VLAudioSampleStorage&) = delete;

    float* samples() const { return _samples; }
    size_t frames() const { return _frames; }
    size_t byteLength() const { return _frames * sizeof(float); }

private:
    VLAudioSampleStorage(float* samples, size_t frames) : _samples(samples), _frames(frames) {}

    float* const _samples;
    const size_t _frames;
};
