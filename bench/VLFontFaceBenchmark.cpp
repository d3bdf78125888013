// Script font faces: loading the variable Inter WOFF2 through the Fonts class's loadFaceData, from the
// call to the callback on the JavaScript thread, ten loads in a chain, against FreeType opening the same
// bytes and reading their axes ten times alone, on a queue's thread (goal: within 1.3x). CPU time of the
// process, which counts the fonts queue's and the JavaScript thread's. Prints CPU medians against the
// floor at the end, the repetitions taking turns. Run pinned: taskset -c 2 VLFontFaceBenchmark.

#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/JS/VLJSEngine.h"
#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Core/Engine/RunLoop/VLRunLoop.h"
#include "Platform/Foundation/VLDispatchQueue.h"
#include "Platform/Foundation/VLFileIO.h"
#include "Platform/Text/VLFreeTypeFace.h"
#include "Tests/Support/VLTestFonts.h"
#include "bench/Support/VLBenchmarkInterleaving.h"
#include "bench/Support/VLBenchmarkNetworkRuntime.h"
#include "bench/Support/VLBenchmarkRegistration.h"
#include "bench/Support/VLBenchmarkReporter.h"

#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_MULTIPLE_MASTERS_H

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kLoads = 10;

const std::shared_ptr<const VLData>& interBytes() {
    static const std::shared_ptr<const VLData> bytes = [] {
        std::optional<VLData> contents = VLContentsOfFile(VLTestFontPath("inter-latin-wght-normal.woff2"));
        return contents ? std::make_shared<const VLData>(std::move(*contents)) : nullptr;
    }();
    return bytes;
}

// Ten opens with their axes read, on the calling thread; false when FreeType can't read the font.
bool openTenTimes() {
    for (int load = 0; load < kLoads; ++load) {
        std::unique_ptr<VLFreeTypeFace> face = VLFreeTypeFace::open(interBytes(), 0);
        FT_MM_Var* axes = nullptr;
        if (!face || FT_Get_MM_Var(face->face(), &axes) != 0)
            return false;
        benchmark::DoNotOptimize(axes->num_axis);
        FT_Done_MM_Var(VLFreeTypeFace::library(), axes);
    }
    return true;
}

// On a queue's thread, as the loads run: the main thread's allocator arena gives FreeType's large
// buffers back to the system after each face and takes them again, which a worker's does not.
void BM_FreeTypeOpenAndAxes(benchmark::State& state) {
    const std::shared_ptr<VLDispatchQueue> queue = VLDispatchQueue::create("app.velto.benchmark.freetype");
    for (auto _ : state) {
        bool opened = false;
        queue->sync([&] { opened = openTenTimes(); });
        if (!opened) {
            state.SkipWithError("FreeType can't read the font");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kLoads);
}

void BM_LoadFaceData(benchmark::State& state) {
    const VLBenchmarkNetworkRuntime runtime("velto-font-face-benchmark");
    VLJSEngine& engine = runtime.engine();
    engine.evaluateScript("globalThis.native = new VeltoRuntime.Fonts(); globalThis.id = native.createFace();"
                          "globalThis.loaded = 0;",
                          "benchmark.js");
    // The bytes as a script holds them, an ArrayBuffer of the global object.
    JSGlobalContextRef ctx = engine.bindingContextForScope("VeltoRuntime")->globalCtx();
    engine.runLoop()->performBlockSync([ctx] {
        JSObjectRef global = JSContextGetGlobalObject(ctx);
        JSStringRef name = JSStringCreateWithUTF8CString("bytes");
        VLData copy(*interBytes());
        JSObjectSetProperty(ctx, global, name, VLJSValueFromNSDataNoCopy(ctx, std::move(copy)),
                            kJSPropertyAttributeNone, nullptr);
        JSStringRelease(name);
    });
    const std::string chain = "loaded = 0; (function next(error) { if (!error && loaded++ < " +
                              std::to_string(kLoads) + ") native.loadFaceData(id, bytes, next); })(null);";
    for (auto _ : state) {
        engine.evaluateScript(chain, "load.js");
        // Each load holds the engine's pending work until its callback has run.
        engine.waitUntilIdle(std::chrono::steady_clock::now() + std::chrono::minutes(1));
        if (engine.evaluateScript("loaded", "loaded.js").doubleValue() != kLoads + 1) {
            state.SkipWithError("a load failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kLoads);
}

} // namespace

int main(int argc, char** argv) {
    if (!interBytes()) {
        std::fprintf(stderr, "the variable Inter font is missing\n");
        return 1;
    }
    VLBenchmarkInitializeInterleaved(argc, argv);
    VLBenchmarkRegisterProcessCPU("BM_FreeTypeOpenAndAxes", BM_FreeTypeOpenAndAxes, 20,
                                  benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_LoadFaceData", BM_LoadFaceData, 20, benchmark::kMillisecond);
    VLBenchmarkReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("loadFaceData of the variable WOFF2, call to callback", "BM_LoadFaceData",
                        "BM_FreeTypeOpenAndAxes", 1.3, kLoads);
    benchmark::Shutdown();
    return 0;
}
