// Image bitmaps of a 4000 by 3000 photograph-like JPEG, against their floors in the same run:
// - decoding through the factory of a runtime, from the script's call with the bytes to its callback
//   with the bitmap, against VLImageDecoder decoding the same bytes alone (process CPU time, since the
//   factory decodes on the global queue): goal within 1.1x;
// - the bitmap processing's resize of the decoded picture to 1000 by 750 with "high" quality, against
//   the same pixman scaling into a buffer made beforehand: goal within 1.1x.
// Run pinned: taskset -c 2 VLImageBitmapBenchmark.

#include "Core/Engine/JS/VLJSEngine.h"
#include "Modules/Canvas/Bitmap/VLBitmapProcess.h"
#include "Platform/Graphics/VLBitmapResampling.h"
#include "Platform/Image/VLImageDecoder.h"
#include "bench/Support/VLBenchmarkInterleaving.h"
#include "bench/Support/VLBenchmarkNetworkRuntime.h"
#include "bench/Support/VLBenchmarkPhoto.h"
#include "bench/Support/VLBenchmarkReporter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

constexpr uint32_t kWidth = 4000, kHeight = 3000;
constexpr int32_t kResizedWidth = 1000, kResizedHeight = 750;

const std::vector<uint8_t>& jpegBytes() {
    static const std::vector<uint8_t> bytes =
        VLBenchmarkEncodeJPEG(VLBenchmarkPhotoPixels(kWidth, kHeight), kWidth, kHeight, 90);
    return bytes;
}

const std::shared_ptr<VLBitmap>& decodedPicture() {
    static const std::shared_ptr<VLBitmap> picture = VLImageDecoder::decode(jpegBytes());
    return picture;
}

void BM_DecoderAlone(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = jpegBytes();
    for (auto _ : state) {
        std::shared_ptr<VLBitmap> bitmap = VLImageDecoder::decode(bytes);
        if (!bitmap) {
            state.SkipWithError("decoding failed");
            break;
        }
        benchmark::DoNotOptimize(bitmap);
    }
}
BENCHMARK(BM_DecoderAlone)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Repetitions(VLBenchmarkReporter::kRepetitions)
    ->ReportAggregatesOnly(true);

void BM_FactoryDecode(benchmark::State& state) {
    const VLBenchmarkNetworkRuntime runtime("velto-image-bitmap-benchmark");
    VLJSEngine& engine = runtime.engine();
    engine.evaluateScript("globalThis.factory = new VeltoRuntime.ImageBitmapFactory();"
                          "globalThis.keep = bytes => { globalThis.bytes = bytes; };",
                          "benchmark.js");
    engine.callJSMethod("keep", {VLValue(VLData(jpegBytes()))});
    const char* decode =
        "decoded = 0; factory.decode(bytes, false, 0, 0, 0, 0, false, true, 0, 0, false, "
        "(bitmap, message) => { decoded = bitmap ? bitmap.width : -1; if (bitmap) bitmap.close(); });";
    for (auto _ : state) {
        engine.evaluateScript(decode, "decode.js");
        // The decode holds the engine's pending work until its callback has run.
        engine.waitUntilIdle(std::chrono::steady_clock::now() + std::chrono::minutes(1));
        if (engine.evaluateScript("decoded", "decoded.js").doubleValue() != double(kWidth)) {
            state.SkipWithError("the decode failed");
            break;
        }
    }
}
BENCHMARK(BM_FactoryDecode)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Repetitions(VLBenchmarkReporter::kRepetitions)
    ->ReportAggregatesOnly(true);

void BM_PixmanScalingAlone(benchmark::State& state) {
    const VLPixels source = decodedPicture()->pixels();
    std::shared_ptr<VLBitmap> destination = VLBitmap::make(kResizedWidth, kResizedHeight);
    for (auto _ : state) {
        VLBitmapResample(source, destination->mutablePixels(), false);
        benchmark::DoNotOptimize(destination->bytes());
    }
}
BENCHMARK(BM_PixmanScalingAlone)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(VLBenchmarkReporter::kRepetitions)
    ->ReportAggregatesOnly(true);

void BM_ProcessResize(benchmark::State& state) {
    const VLPixels source = decodedPicture()->pixels();
    VLBitmapRequest request;
    request.resizeWidth = kResizedWidth;
    request.resizeHeight = kResizedHeight;
    for (auto _ : state) {
        VLBitmapOutcome outcome = VLBitmapProcess(source, nullptr, request);
        if (!outcome.bitmap) {
            state.SkipWithError("the resize failed");
            break;
        }
        benchmark::DoNotOptimize(outcome.bitmap);
    }
}
BENCHMARK(BM_ProcessResize)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(VLBenchmarkReporter::kRepetitions)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    VLBenchmarkInitializeInterleaved(argc, argv);
    VLBenchmarkReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("4000x3000 JPEG, bytes to callback through the factory, process CPU time",
                        "BM_FactoryDecode", "BM_DecoderAlone", 1.1);
    reporter.printRatio("4000x3000 to 1000x750 \"high\" through the bitmap processing, CPU time",
                        "BM_ProcessResize", "BM_PixmanScalingAlone", 1.1);
    benchmark::Shutdown();
    return 0;
}
