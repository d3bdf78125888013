// A WebGL context's bindTexture: 10,000 calls alternating two textures on unit 0 (the script's wrappers
// looked up, each texture bound with its sampler state, the unit's slot keeping the wrapper from the
// collector, the name tabled), against the bare glBindTexture of the same names plus the one
// JSValueProtect/JSValueUnprotect pair that the slot costs at least. Prints the medians of the process's
// CPU time against that floor, their repetitions taking turns. Both hold the script engine's lock over
// their calls, as a script's calls run under it.
// Goal: within 1.5x.
// Run pinned: taskset -c 2 VLWebGLContextBenchmark.

#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/JS/VLJSAPILock.h"
#include "Core/Engine/JS/VLJSContext.h"
#include "Modules/Canvas/GL/VLEGLContext.h"
#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Modules/WebGL/Objects/VLWebGLTextureJSBinding.h"
#include "Tests/Support/VLOffscreenCanvasWebGLContext.h"
#include "bench/Support/VLBenchmarkInterleaving.h"
#include "bench/Support/VLBenchmarkRegistration.h"
#include "bench/Support/VLBenchmarkReporter.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>

namespace {

constexpr int kBinds = 10000;

// Made by main: the context, the script context its wrappers live in, and two bound textures.
struct Setup {
    VLJSContext script;
    std::shared_ptr<VLJSBindingContext> bindingContext = std::make_shared<VLJSBindingContext>();
    std::shared_ptr<VLOffscreenCanvasWebGLContext> context;
    std::array<JSValueRef, 2> textures{};
    std::array<GLuint, 2> names{};
};
Setup* gSetup = nullptr;

void BM_BindTexture(benchmark::State& state) {
    VLOffscreenCanvasWebGLContext& context = *gSetup->context;
    JSGlobalContextRef ctx = gSetup->script.globalContext();
    const VLJSAPILock lock(ctx);
    for (auto _ : state) {
        for (int index = 0; index < kBinds; ++index)
            context.bindTexture(ctx, GL_TEXTURE_2D, gSetup->textures[size_t(index & 1)]);
    }
}

void BM_GLBindTextureAndProtect(benchmark::State& state) {
    JSGlobalContextRef ctx = gSetup->script.globalContext();
    const std::array<JSValueRef, 2>& textures = gSetup->textures;
    const VLJSAPILock lock(ctx);
    JSValueProtect(ctx, textures[1]);
    for (auto _ : state) {
        for (int index = 0; index < kBinds; ++index) {
            const size_t bound = size_t(index & 1);
            glBindTexture(GL_TEXTURE_2D, gSetup->names[bound]);
            JSValueProtect(ctx, textures[bound]);
            JSValueUnprotect(ctx, textures[bound ^ 1]);
        }
    }
    JSValueUnprotect(ctx, textures[1]);
}

} // namespace

int main(int argc, char** argv) {
    Setup setup;
    JSGlobalContextRef ctx = setup.script.globalContext();
    setup.bindingContext->bindJSContext(ctx, nullptr, nullptr);
    setup.context = VLOffscreenCanvasWebGLContext::make(setup.bindingContext, 16, 16, {});
    if (!setup.context->isValid()) {
        std::fprintf(stderr, "no GL context\n");
        return 1;
    }
    for (size_t index = 0; index < setup.textures.size(); ++index) {
        setup.textures[index] = setup.context->createTexture(ctx);
        JSValueProtect(ctx, setup.textures[index]);
        setup.context->bindTexture(ctx, GL_TEXTURE_2D, setup.textures[index]);
        setup.names[index] = VLGetTextureFromJSValue(ctx, setup.textures[index])->textureId();
    }
    gSetup = &setup;
    VLBenchmarkInitializeInterleaved(argc, argv);
    VLBenchmarkRegisterProcessCPU("BM_GLBindTextureAndProtect", BM_GLBindTextureAndProtect, 20,
                                  benchmark::kMicrosecond);
    VLBenchmarkRegisterProcessCPU("BM_BindTexture", BM_BindTexture, 20, benchmark::kMicrosecond);
    VLBenchmarkReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("10,000 bindTexture calls, two textures on unit 0", "BM_BindTexture",
                        "BM_GLBindTextureAndProtect", 1.5);
    benchmark::Shutdown();
    gSetup = nullptr;
    for (JSValueRef texture : setup.textures)
        JSValueUnprotect(ctx, texture);
    setup.context = nullptr;
    setup.bindingContext->unbindJSContext();
    VLEGLContext::setCurrentContext(nullptr);
    return 0;
}
