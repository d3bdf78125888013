// libFuzzer target for decoding sound files from a script's bytes: every container the decoder allows,
// resampled to 48000 Hz, where the result must be whole or a failure with its text.
#include "Modules/Audio/Binding/VLAudioSampleStorage.h"
#include "Modules/Audio/Decoding/VLAudioDecode.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint64_t length = 0;
    VLErrorRef error;
    auto channels = VLAudioDecode(VLData(data, data + size), length, &error, 48000);
    if (channels.has_value() == (error != nullptr) || (channels && (length == 0 || channels->empty())))
        std::abort();
    if (channels)
        for (const auto& channel : *channels)
            if (channel->frames() != length)
                std::abort();
    return 0;
}
