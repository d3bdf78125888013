#include "Modules/Audio/Decoding/VLAudioDecode.h"

#include "Modules/Audio/Binding/VLAudioSampleStorage.h"
#include "Platform/Foundation/VLStringWithFormat.h"
#include "Platform/Media/VLAudioFileDecoder.h"
#include "Platform/Media/VLMediaMemoryByteSource.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

// The audio file service's code for a type it can't open ('typ?').
constexpr int64_t kUnsupportedTypeCode = 0x7479703f;
// Frames asked of the decoder at a time.
constexpr uint64_t kDecodeReadFrames = 16384;
// The most bytes of samples a buffer may hold.
constexpr uint64_t kDecodeMaximumBytes = 2147483648;
// The rates buffers accept; the converter can't run at others.
constexpr double kDecodeLowestRate = 3000, kDecodeHighestRate = 768000;
// The most room made before the samples come (about 6 minutes at 48 kHz): a length the file claims is
// only a claim, and what it really holds grows the room.
constexpr uint64_t kDecodeFirstRoomFrames = uint64_t(1) << 24;
// FFmpeg's codes are negated errno values.
constexpr int kDecodeInvalidArgument = -EINVAL, kDecodeOutOfMemory = -ENOMEM;
// The demuxers tried in turn; the first that opens the bytes wins. Null probes the allowed ones.
constexpr const char* kDecodeHints[] = {nullptr, "mp3", "aac", "mov", "wav"};

// The channels while they fill: zeroed at the estimate, grown by realloc (which copies whatever the heap
// can't extend in place), cut to the decoded length and handed over as storage without a copy.
class DecodedChannels {
public:
    DecodedChannels() = default;
    DecodedChannels(const DecodedChannels&) = delete;
    DecodedChannels& operator=(const DecodedChannels&) = delete;
    ~DecodedChannels() {
        for (float* samples : _samples)
            std::free(samples);
    }

    bool allocate(int count, uint64_t frames) {
        for (int channel = 0; channel < count; ++channel) {
            _samples.push_back(static_cast<float*>(std::calloc(frames, sizeof(float))));
            if (!_samples.back())
                return false;
        }
        _at.resize(_samples.size());
        return true;
    }

    bool resize(uint64_t frames) {
        for (float*& samples : _samples) {
            auto* grown = static_cast<float*>(std::realloc(samples, frames * sizeof(float)));
            if (!grown)
                return false;
            samples = grown;
        }
        return true;
    }

    float* const* at(uint64_t frame) {
        for (size_t channel = 0; channel < _samples.size(); ++channel)
            _at[channel] = _samples[channel] + frame;
        return _at.data();
    }

    std::optional<std::vector<std::shared_ptr<VLAudioSampleStorage>>> take(uint64_t frames) {
        std::vector<std::shared_ptr<VLAudioSampleStorage>> storages;
        for (float*& samples : _samples) {
            // A shrink that fails leaves the larger block, which serves as well.
            if (auto* cut = static_cast<float*>(std::realloc(samples, frames * sizeof(float))))
                samples = cut;
            storages.push_back(VLAudioSampleStorage::adopt(std::exchange(samples, nullptr), frames));
            if (!storages.back())
                return std::nullopt;
        }
        return storages;
    }

private:
    std::vector<float*> _samples;
    std::vector<float*> _at;
};

std::string decodeStatusText(int status) {
    return VLStringWithFormat("Unable to decode audio data (%d)", status);
}

// The frames to make room for at first: the file's length at the target rate when it tells, else ten
// seconds; never more than the samples may take, nor than the first room.
uint64_t decodeInitialCapacity(const VLAudioFileDecoder& decoder, double sampleRate, uint64_t limit) {
    const double fileRate = decoder.fileSampleRate();
    const uint64_t fileFrames = decoder.fileFrames();
    const double estimate = fileFrames > 0 && fileRate > 0
                                ? std::ceil(sampleRate * double(fileFrames) / fileRate) + 4096
                                : std::trunc(sampleRate) * 10;
    return uint64_t(std::min({estimate, double(limit), double(kDecodeFirstRoomFrames)}));
}

// Reads the whole file into the channels; FFmpeg's code when it fails, else 0 with the frames written.
int decodeSamplesInto(VLAudioFileDecoder& decoder, DecodedChannels& channels, uint64_t capacity,
                      uint64_t limit, uint64_t& written) {
    for (;;) {
        // Grown only once full: with the reads asking for no more than the room left, a length the file
        // told truly fits in the first room, where growing ahead of a whole read would double it.
        if (written == capacity && capacity < limit) {
            capacity = std::min(std::max(capacity * 2, written + kDecodeReadFrames), limit);
            if (!channels.resize(capacity))
                return kDecodeOutOfMemory;
        }
        const auto request = int(std::min(kDecodeReadFrames, capacity - written));
        if (request == 0) {
            // At the limit: one more frame would pass it.
            float frame[VLAudioFileDecoder::kMaximumChannels];
            float* frames[VLAudioFileDecoder::kMaximumChannels];
            for (int channel = 0; channel < VLAudioFileDecoder::kMaximumChannels; ++channel)
                frames[channel] = &frame[channel];
            const int more = decoder.read(frames, 1);
            return more > 0 ? kDecodeOutOfMemory : std::min(more, 0);
        }
        const int read = decoder.read(channels.at(written), request);
        if (read <= 0)
            return read;
        written += uint64_t(read);
    }
}

} // namespace

VLErrorRef VLAudioDecoderError(const std::string& text) {
    return VLError::make(VLOSStatusErrorDomain, kUnsupportedTypeCode,
                         VLDictionary{{VLLocalizedDescriptionKey, text}});
}

std::optional<std::vector<std::shared_ptr<VLAudioSampleStorage>>>
VLAudioDecode(VLData data, uint64_t& outLength, VLErrorRef* outError, double sampleRate,
              std::stop_token stop) {
    outLength = 0;
    const auto fail = [outError](const std::string& text) {
        if (outError)
            *outError = VLAudioDecoderError(text);
        return std::nullopt;
    };
    if (data.empty())
        return fail(VLStringWithFormat("The audio data is empty"));
    // A rate that is none would make the estimate absurd, and the converter refuses it anyway.
    if (!(sampleRate >= kDecodeLowestRate && sampleRate <= kDecodeHighestRate))
        return fail(decodeStatusText(kDecodeInvalidArgument));

    auto source = std::make_shared<VLMediaMemoryByteSource>(std::move(data));
    std::unique_ptr<VLAudioFileDecoder> decoder;
    int status = 0;
    for (const char* hint : kDecodeHints)
        if ((decoder = VLAudioFileDecoder::open(source, hint, status)) || status < 0)
            break;
    if (!decoder)
        return fail(status < 0
                        ? decodeStatusText(status)
                        : VLStringWithFormat("Unable to decode audio data: the format isn't supported"));
    if ((status = decoder->setOutputRate(sampleRate)) < 0)
        return fail(decodeStatusText(status));
    decoder->setStopToken(std::move(stop));

    const int channelCount = decoder->channels();
    const uint64_t limit = kDecodeMaximumBytes / (sizeof(float) * uint64_t(channelCount));
    const uint64_t capacity = decodeInitialCapacity(*decoder, sampleRate, limit);
    DecodedChannels channels;
    if (!channels.allocate(channelCount, capacity))
        return fail(decodeStatusText(kDecodeOutOfMemory));
    uint64_t written = 0;
    if ((status = decodeSamplesInto(*decoder, channels, capacity, limit, written)) < 0)
        return fail(decodeStatusText(status));
    if (written == 0)
        return fail(VLStringWithFormat("Unable to decode audio data: there are no samples"));
    auto storages = channels.take(written);
    if (!storages)
        return fail(decodeStatusText(kDecodeOutOfMemory));
    outLength = written;
    return storages;
}
