/*
 * Assembles a WAVE file in memory: a 44-byte RIFF header with a 16-byte fmt chunk and a data chunk
 * header, then the samples interleaved frame by frame, channel by channel. Each sample from the
 * callback is clamped to -1…1 and encoded as a float or as a scaled integer of the format's width.
 */
#include "Tests/Support/VLWaveWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

void appendLittleEndian(VLData& data, uint64_t value, int bytes) {
    for (int byte = 0; byte < bytes; ++byte)
        data.push_back(uint8_t(value >> (8 * byte)));
}

void appendText(VLData& data, const char* text) {
    data.insert(data.end(), text, text + std::strlen(text));
}

void appendSample(VLData& data, const VLWaveWriter::Format& format, double sample) {
    const double clamped = std::clamp(sample, -1.0, 1.0);
    if (format.encoding == VLWaveWriter::Encoding::Float) {
        if (format.bits == 64) {
            uint64_t bits;
            std::memcpy(&bits, &clamped, sizeof bits);
            appendLittleEndian(data, bits, 8);
        } else {
            const auto narrow = float(clamped);
            uint32_t bits;
            std::memcpy(&bits, &narrow, sizeof bits);
            appendLittleEndian(data, bits, 4);
        }
        return;
    }
    // The scale is 2^(bits-1) - 1: 32767 for 16 bits, 127 for 8, so -1 maps to -32767.
    const double scale = std::ldexp(1.0, format.bits - 1) - 1;
    const auto value = int64_t(std::lround(clamped * scale));
    // 8-bit samples are unsigned around 128.
    appendLittleEndian(data, uint64_t(format.bits == 8 ? value + 128 : value), format.bits / 8);
}

} // namespace

VLData VLWaveWriter::make(const Format& format, uint64_t frames, const Sample& sample,
                          std::optional<uint32_t> announcedDataBytes) {
    const int blockAlign = format.channels * format.bits / 8;
    const uint64_t dataBytes = frames * uint64_t(blockAlign);
    // Without an override the true data size is announced, cut to 32 bits.
    const uint32_t announced = announcedDataBytes.value_or(uint32_t(dataBytes));
    VLData data;
    data.reserve(44 + dataBytes);
    appendText(data, "RIFF");
    // The RIFF size counts "WAVE", the fmt chunk and the data header (36 bytes) plus the data,
    // capped so that a large announced size can't wrap.
    appendLittleEndian(data, uint32_t(std::min<uint64_t>(36 + uint64_t(announced), UINT32_MAX)), 4);
    appendText(data, "WAVEfmt ");
    appendLittleEndian(data, 16, 4);
    // Format tag 3 is IEEE float, 1 is integer PCM.
    appendLittleEndian(data, format.encoding == Encoding::Float ? 3 : 1, 2);
    appendLittleEndian(data, uint64_t(format.channels), 2);
    appendLittleEndian(data, uint64_t(format.sampleRate), 4);
    // Byte rate: 44100 Hz × a 2-byte mono block = 88200.
    appendLittleEndian(data, uint64_t(format.sampleRate) * uint64_t(blockAlign), 4);
    appendLittleEndian(data, uint64_t(blockAlign), 2);
    appendLittleEndian(data, uint64_t(format.bits), 2);
    appendText(data, "data");
    appendLittleEndian(data, announced, 4);
    for (uint64_t frame = 0; frame < frames; ++frame)
        for (int channel = 0; channel < format.channels; ++channel)
            appendSample(data, format, sample(channel, frame));
    return data;
}
