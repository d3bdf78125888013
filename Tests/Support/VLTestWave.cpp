#include "Tests/Support/VLTestWave.h"

#include <cmath>
#include <numbers>
#include <string_view>

int16_t VLTestWave::sample(size_t index) {
    return int16_t(12000 * std::sin(2 * std::numbers::pi * 440 * double(index) / kRate) +
                   double(index % 4800));
}

VLData VLTestWave::bytes(double seconds) {
    const auto frames = size_t(seconds * kRate);
    VLData bytes;
    bytes.reserve(44 + frames * 2);
    const auto put = [&](uint64_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(uint8_t(value >> (8 * i)));
    };
    const auto text = [&](std::string_view chunk) {
        for (const char byte : chunk)
            bytes.push_back(uint8_t(byte));
    };
    text("RIFF");
    put(36 + frames * 2, 4);
    text("WAVEfmt ");
    put(16, 4);
    put(1, 2); // PCM
    put(1, 2); // one channel
    put(kRate, 4);
    put(kRate * 2, 4);
    put(2, 2);
    put(16, 2);
    text("data");
    put(frames * 2, 4);
    for (size_t frame = 0; frame < frames; ++frame)
        put(uint16_t(sample(frame)), 2);
    return bytes;
}

std::vector<float> VLTestWave::played(size_t first, size_t count) {
    std::vector<float> frames;
    for (size_t frame = first; frame < first + count; ++frame)
        frames.push_back(float(sample(frame)) / 32768.0f);
    return frames;
}
