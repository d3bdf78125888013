#include "Modules/Audio/Binding/VLAudioSampleStorage.h"

#include <cstdlib>
#include <new>

std::shared_ptr<VLAudioSampleStorage> VLAudioSampleStorage::make(size_t frames) {
    auto* samples = static_cast<float*>(std::calloc(frames, sizeof(float)));
    return samples ? adopt(samples, frames) : nullptr;
}

std::shared_ptr<VLAudioSampleStorage> VLAudioSampleStorage::adopt(float* samples, size_t frames) {
    // The plain operator new, which the matching delete frees: a program may replace that pair alone.
    VLAudioSampleStorage* storage;
    try {
        storage = new VLAudioSampleStorage(samples, frames);
    } catch (const std::bad_alloc&) {
        std::free(samples);
        return nullptr;
    }
    return std::shared_ptr<VLAudioSampleStorage>(storage);
}

VLAudioSampleStorage::~VLAudioSampleStorage() {
    std::free(_samples);
}
