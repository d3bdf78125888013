// Decoding a 2048 by 2048 PNG (with alpha, so premultiplying is paid) and a 2048 by 2048 JPEG through
// VLImageDecoder, against the bare library decoding the same bytes to RGBA in the same run. Prints the
// medians of CPU time and their ratios at the end. Goal: within 1.2x of the bare library.

#include "Platform/Image/VLImageDecoder.h"
#include "bench/Support/VLBenchmarkPhoto.h"

#include <benchmark/benchmark.h>

#include <cstdio> // jpeglib.h needs FILE
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Both pictures are kSide by kSide, so each decode handles 2048 × 2048 = 4,194,304 pixels, 16 MiB
// as RGBA.
constexpr uint32_t kSide = 2048;

const std::vector<uint8_t>& pngBytes() {
    // Encoded once, on the first call, so the encoding cost stays out of every timed loop.
    static const std::vector<uint8_t> bytes = [] {
        const auto pixels = VLBenchmarkPhotoPixels(kSide, kSide);
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        image.width = kSide;
        image.height = kSide;
        image.format = PNG_FORMAT_RGBA;
        png_alloc_size_t size = 0;
        // With a null buffer, libpng only reports in size how many bytes the encoding needs; the
        // second call writes into a buffer of that size.
        png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
        std::vector<uint8_t> encoded(size);
        png_image_write_to_memory(&image, encoded.data(), &size, 0, pixels.data(), 0, nullptr);
        // Trims the buffer to the byte count the second write reports.
        encoded.resize(size);
        return encoded;
    }();
    return bytes;
}

const std::vector<uint8_t>& jpegBytes() {
    static const std::vector<uint8_t> bytes =
        VLBenchmarkEncodeJPEG(VLBenchmarkPhotoPixels(kSide, kSide), kSide, kSide, 90);
    return bytes;
}

// A cursor over the encoded bytes for libpng's read callback; position counts the bytes already
// handed out.
struct MemoryReader {
    const std::vector<uint8_t>* bytes;
    size_t position;
};

void readPNG(png_structp png, png_bytep into, size_t count) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // Comparing with the bytes that remain, rather than adding count to position, keeps the check
    // from overflowing; png_error does not return but jumps back to the setjmp in bareDecodePNG.
    if (count > reader->bytes->size() - reader->position)
        png_error(png, "truncated");
    std::memcpy(into, reader->bytes->data() + reader->position, count);
    reader->position += count;
}

// libpng as its manual has it, to RGBA of 8 bits.
std::unique_ptr<uint8_t[]> bareDecodePNG(const std::vector<uint8_t>& bytes) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::unique_ptr<uint8_t[]> pixels;
    MemoryReader reader{&bytes, 0};
    // setjmp returns zero on the first pass; after any libpng error control comes back here
    // nonzero, the reading is skipped and the structs are still destroyed below.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_set_read_fn(png, &reader, readPNG);
        png_read_info(png, info);
        // These transforms turn palette, gray, 16-bit and alpha-less inputs alike into 8-bit RGBA,
        // so every row is width × 4 bytes.
        png_set_expand(png);
        png_set_scale_16(png);
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
        // One pass for a non-interlaced file; for an interlaced one each pass reads every row
        // again into the same buffer.
        const int passes = png_set_interlace_handling(png);
        // Must follow the transforms so that the info reflects the output they produce.
        png_read_update_info(png, info);
        const uint32_t width = png_get_image_width(png, info), height = png_get_image_height(png, info);
        pixels.reset(new uint8_t[size_t(width) * height * 4]);
        for (int pass = 0; pass < passes; ++pass) {
            for (uint32_t y = 0; y < height; ++y)
                png_read_row(png, pixels.get() + size_t(y) * width * 4, nullptr);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return pixels;
}

// libjpeg-turbo straight to RGBA.
std::unique_ptr<uint8_t[]> bareDecodeJPEG(const std::vector<uint8_t>& bytes) {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    // The standard error manager ends the process on a fatal error instead of returning to the
    // caller.
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), bytes.size());
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    // The output size is only known once decompression has started.
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[size_t(info.output_width) * info.output_height * 4]);
    JSAMPROW rows[16];
    while (info.output_scanline < info.output_height) {
        // Reads up to 16 rows per call; for 2048 rows that is 128 full batches. Since
        // jpeg_read_scanlines may return fewer rows, the loop follows output_scanline rather than
        // counting batches.
        const JDIMENSION count = std::min<JDIMENSION>(16, info.output_height - info.output_scanline);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = pixels.get() + size_t(info.output_scanline + i) * info.output_width * 4;
        jpeg_read_scanlines(&info, rows, count);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return pixels;
}

using Encoded = const std::vector<uint8_t>& (*)();

void BM_Bare(benchmark::State& state, Encoded encoded,
             std::unique_ptr<uint8_t[]> (*decode)(const std::vector<uint8_t>&)) {
    // Fetched before the loop, so only the decode is timed.
    const auto& bytes = encoded();
    for (auto _ : state)
        benchmark::DoNotOptimize(decode(bytes));
}

void BM_VLImageDecoder(benchmark::State& state, Encoded encoded) {
    const auto& bytes = encoded();
    for (auto _ : state) {
        auto bitmap = VLImageDecoder::decode(bytes);
        // No break here: a failed decode marks the run as errored while the loop keeps going.
        if (!bitmap)
            state.SkipWithError("decoding failed");
        benchmark::DoNotOptimize(bitmap);
    }
}

// Peers alternate so that a change in the machine's load touches both alike.
BENCHMARK_CAPTURE(BM_Bare, PNG, pngBytes, bareDecodePNG)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
// BENCHMARK_CAPTURE names each run "function/label", such as "BM_VLImageDecoder/PNG", the key main
// looks up.
BENCHMARK_CAPTURE(BM_VLImageDecoder, PNG, pngBytes)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_Bare, JPEG, jpegBytes, bareDecodeJPEG)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_VLImageDecoder, JPEG, jpegBytes)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// Keeps the median CPU time of each benchmark, in milliseconds.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    // Keyed by that full name; values are per-iteration CPU times in the unit each benchmark sets,
    // milliseconds here.
    std::map<std::string, double> milliseconds;

    void ReportRuns(const std::vector<Run>& runs) override {
        // The console output is kept; the medians are only copied aside.
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Of the aggregates of the 9 repetitions, only the median is kept.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                milliseconds[run.run_name.function_name] = run.GetAdjustedCPUTime();
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& ms = reporter.milliseconds;
    for (const char* format : {"PNG", "JPEG"}) {
        const std::string ours = std::string("BM_VLImageDecoder/") + format,
                          bare = std::string("BM_Bare/") + format;
        // A format gets a line only when both of its runs reported, so filtering out either one
        // leaves that format out.
        if (ms.count(ours) && ms.count(bare))
            std::printf("%s %ux%u: %.2f ms through VLImageDecoder, %.2f ms bare: %.2fx (goal <= 1.2x)\n",
                        format, kSide, kSide, ms.at(ours), ms.at(bare), ms.at(ours) / ms.at(bare));
    }
    benchmark::Shutdown();
    return 0;
}
