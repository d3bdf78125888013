#pragma once

#include "Platform/Foundation/VLError.h"
#include "Platform/Foundation/VLValue.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

class VLAudioSampleStorage;

// Decodes an encoded sound file (MP3, AAC, M4A, WAVE, FLAC, Ogg, AIFF, CAF) into one storage of f32
// samples per channel, at most 32 channels, resampled to `sampleRate`. Nothing on failure, with the length
// 0 and the error (VLAudioDecoderError) in `outError`. The samples never pass 2 GiB: a file that claims or
// expands to more fails instead of taking the memory. Any thread; blocks while it decodes, and gives up
// within a packet once `stop` is stopped.
std::optional<std::vector<std::shared_ptr<VLAudioSampleStorage>>>
VLAudioDecode(VLData data, uint64_t& outLength, VLErrorRef* outError, double sampleRate,
              std::stop_token stop = {});

// The decoder's failure: the unsupported-type code of the OSStatus domain, with the text.
VLErrorRef VLAudioDecoderError(const std::string& text);
