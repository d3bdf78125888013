/*
 * Generates a repeatable RGBA test picture and encodes it as JPEG with libjpeg for the image
 * benchmarks. The noise comes from a fixed-seed generator, so a given size always produces the
 * same pixels. The encoder reads them row by row straight from the vector into a buffer in memory.
 */
#include "bench/Support/VLBenchmarkPhoto.h"

#include <cstdio> // jpeglib.h needs FILE
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

std::vector<uint8_t> VLBenchmarkPhotoPixels(uint32_t width, uint32_t height) {
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    // A fixed seed, so the same size gives the same pixels on every run.
    uint32_t noise = 1;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            noise = noise * 1103515245 + 12345;
            // The top four bits give 0 to 15, so jitter runs from -8 to 7.
            const int jitter = int(noise >> 28) - 8;
            uint8_t* pixel = &pixels[(size_t(y) * width + x) * 4];
            // Red rises with x and green with y from 0 towards 255, clamped after the jitter; at x
            // = width/2, red is about 127.
            pixel[0] = uint8_t(std::clamp(int(x * 255 / width) + jitter, 0, 255));
            pixel[1] = uint8_t(std::clamp(int(y * 255 / height) + jitter, 0, 255));
            pixel[2] = uint8_t(std::clamp(int(128 + 100 * std::sin(x * 0.01) * std::cos(y * 0.013)), 0, 255));
            const double distance = std::hypot(double(x) - width / 2.0, double(y) - height / 2.0);
            // Alpha is 320 at the centre, clamped to 255, and falls by 255 per image width of
            // distance; in a 1000-wide image a pixel 400 from the centre gets 320 - 102 = 218.
            pixel[3] = uint8_t(std::clamp(int(320 - distance * 255 / width), 0, 255));
        }
    }
    return pixels;
}

std::vector<uint8_t> VLBenchmarkEncodeJPEG(const std::vector<uint8_t>& pixels, uint32_t width,
                                           uint32_t height, int quality) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 4;
    info.in_color_space = JCS_EXT_RGBA;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // libjpeg's row type is non-const, but the rows are only read.
        JSAMPROW row = const_cast<uint8_t*>(&pixels[size_t(info.next_scanline) * width * 4]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> encoded(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    // jpeg_mem_dest allocated the buffer with malloc, so it is freed only after its bytes were
    // copied out.
    std::free(buffer);
    return encoded;
}
