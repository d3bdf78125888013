#pragma once

#include <cstdint>
#include <vector>

// Pictures for the image benchmarks.

// RGBA pixels like a photograph's: smooth gradients with a little noise, and an alpha that falls off
// from the centre.
std::vector<uint8_t> VLBenchmarkPhotoPixels(uint32_t width, uint32_t height);

// The RGBA pixels (alpha dropped) as a baseline JPEG of that quality.
std::vector<uint8_t> VLBenchmarkEncodeJPEG(const std::vector<uint8_t>& pixels, uint32_t width,
                                           uint32_t height, int quality);
