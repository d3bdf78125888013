#include "Modules/Audio/Binding/VLAudioSampleStorage.h"

#include <cstdlib>
#include <new>

std::shared_ptr<VLAudioSampleStorage> VLAudioSampleStorage::make(size_t frames) {
    auto* samples = static_cast<float*>(std::calloc(frames, sizeof(float)));
    if (!samples)
        return nullptr;
    auto* storage = new (std::nothrow) VLAudioSampleStorage(samples, frames);
    if (!storage) {
        std::free(samples);
        return nullptr;
    }
    return std::shared_ptr<VLAudioSampleStorage>(storage);
}

VLAudioSampleStorage::~VLAudioSampleStorage() {
    std::free(_samples);
}
