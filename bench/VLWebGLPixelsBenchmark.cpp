// A WebGL context's pixels on their way to and from the page, 1024 × 1024 RGBA each, against the bare
// GL that moves the same bytes. Prints the medians of the process's CPU time (llvmpipe works on threads
// of its own) against each floor, their repetitions taking turns. Both hold the script engine's lock
// over their calls, as a script's calls run under it.
// readPixels into a Uint8Array against glReadPixels into memory of its own (goal 1.05x: the view's bytes
// are written in place); texImage2D of a Uint8Array against glTexImage2D of the same bytes (goal 1.1x:
// the page's bytes uploaded in place, no copy); the same with UNPACK_FLIP_Y_WEBGL and
// UNPACK_PREMULTIPLY_ALPHA_WEBGL against glTexImage2D after one copy through VLGLTextureFlipPixelsY and
// VLGLTexturePremultiplyPixels (goal 1.1x: one copy, converted in place).
// Run pinned: taskset -c 2 VLWebGLPixelsBenchmark.

#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/JS/VLJSAPILock.h"
#include "Core/Engine/JS/VLJSContext.h"
#include "Core/Engine/JS/VLJSString.h"
#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Modules/Canvas/GL/VLEGLContext.h"
#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Modules/Canvas/GL/VLGLTexturePixels.h"
#include "Modules/WebGL/Objects/VLWebGLTextureJSBinding.h"
#include "Tests/Support/VLOffscreenCanvasWebGLContext.h"
#include "bench/Support/VLBenchmarkInterleaving.h"
#include "bench/Support/VLBenchmarkRegistration.h"
#include "bench/Support/VLBenchmarkReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int16_t kSide = 1024;
constexpr size_t kBytes = size_t(kSide) * kSide * 4;

// Made by main: the context with a texture bound, the script context, and a page array of varied bytes.
struct Setup {
    VLJSContext script;
    std::shared_ptr<VLJSBindingContext> bindingContext = std::make_shared<VLJSBindingContext>();
    std::shared_ptr<VLOffscreenCanvasWebGLContext> context;
    JSValueRef page = nullptr;
    GLuint texture = 0;
};
Setup* gSetup = nullptr;

void BM_ReadPixels(benchmark::State& state) {
    JSGlobalContextRef ctx = gSetup->script.globalContext();
    const VLJSAPILock lock(ctx);
    for (auto _ : state)
        gSetup->context->readPixels(ctx, 0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, gSetup->page);
}

void BM_GLReadPixels(benchmark::State& state) {
    const VLJSAPILock lock(gSetup->script.globalContext());
    std::vector<uint8_t> bytes(kBytes);
    for (auto _ : state) {
        glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
        benchmark::DoNotOptimize(bytes.data());
    }
}

void uploadThroughContext(benchmark::State& state, bool convert) {
    JSGlobalContextRef ctx = gSetup->script.globalContext();
    const VLJSAPILock lock(ctx);
    gSetup->context->pixelStorei(kVLWebGLUnpackFlipY, convert);
    gSetup->context->pixelStorei(kVLWebGLUnpackPremultiplyAlpha, convert);
    for (auto _ : state) {
        gSetup->context->texImage2DWithArgc9(ctx, GL_TEXTURE_2D, 0, GL_RGBA, kSide, kSide, 0, GL_RGBA,
                                             GL_UNSIGNED_BYTE, gSetup->page, nullptr);
        glFinish();
    }
    gSetup->context->pixelStorei(kVLWebGLUnpackFlipY, 0);
    gSetup->context->pixelStorei(kVLWebGLUnpackPremultiplyAlpha, 0);
}

void BM_TexImage2D(benchmark::State& state) {
    uploadThroughContext(state, false);
}

void BM_TexImage2DFlippedPremultiplied(benchmark::State& state) {
    uploadThroughContext(state, true);
}

void uploadWithGL(benchmark::State& state, bool convert) {
    JSGlobalContextRef ctx = gSetup->script.globalContext();
    const VLJSAPILock lock(ctx);
    const auto* page = static_cast<const uint8_t*>(VLJSValueGetTypedArrayPtr(ctx, gSetup->page));
    glBindTexture(GL_TEXTURE_2D, gSetup->texture);
    for (auto _ : state) {
        const uint8_t* bytes = page;
        std::vector<uint8_t> copy;
        if (convert) {
            copy.assign(page, page + kBytes);
            VLGLTextureFlipPixelsY(copy.data(), size_t(kSide) * 4, kSide);
            VLGLTexturePremultiplyPixels(copy.data(), copy.size(), GL_RGBA, copy.data());
            bytes = copy.data();
        }
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
        glFinish();
    }
}

void BM_GLTexImage2D(benchmark::State& state) {
    uploadWithGL(state, false);
}

void BM_GLTexImage2DAfterOneCopy(benchmark::State& state) {
    uploadWithGL(state, true);
}

} // namespace

int main(int argc, char** argv) {
    Setup setup;
    JSGlobalContextRef ctx = setup.script.globalContext();
    setup.bindingContext->bindJSContext(ctx, nullptr, nullptr);
    setup.context = VLOffscreenCanvasWebGLContext::make(setup.bindingContext, kSide, kSide, {});
    if (!setup.context->isValid()) {
        std::fprintf(stderr, "no GL context\n");
        return 1;
    }
    setup.page =
        JSEvaluateScript(ctx,
                         VLJSString("const page = new Uint8Array(1024 * 1024 * 4);"
                                    "for (let i = 0; i < page.length; i++) page[i] = (i * 31) & 255; page")
                             .get(),
                         nullptr, nullptr, 0, nullptr);
    JSValueProtect(ctx, setup.page);
    JSValueRef texture = setup.context->createTexture(ctx);
    JSValueProtect(ctx, texture);
    setup.context->bindTexture(ctx, GL_TEXTURE_2D, texture);
    setup.texture = VLGetTextureFromJSValue(ctx, texture)->textureId();
    setup.context->clearColor(0.25f, 0.5f, 0.75f, 1);
    setup.context->clear(GL_COLOR_BUFFER_BIT);
    gSetup = &setup;
    VLBenchmarkInitializeInterleaved(argc, argv);
    VLBenchmarkRegisterProcessCPU("BM_GLReadPixels", BM_GLReadPixels, 20, benchmark::kMicrosecond);
    VLBenchmarkRegisterProcessCPU("BM_ReadPixels", BM_ReadPixels, 20, benchmark::kMicrosecond);
    VLBenchmarkRegisterProcessCPU("BM_GLTexImage2D", BM_GLTexImage2D, 20, benchmark::kMicrosecond);
    VLBenchmarkRegisterProcessCPU("BM_TexImage2D", BM_TexImage2D, 20, benchmark::kMicrosecond);
    VLBenchmarkRegisterProcessCPU("BM_GLTexImage2DAfterOneCopy", BM_GLTexImage2DAfterOneCopy, 20,
                                  benchmark::kMicrosecond);
    VLBenchmarkRegisterProcessCPU("BM_TexImage2DFlippedPremultiplied", BM_TexImage2DFlippedPremultiplied, 20,
                                  benchmark::kMicrosecond);
    VLBenchmarkReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("readPixels of 1024 × 1024 RGBA", "BM_ReadPixels", "BM_GLReadPixels", 1.05);
    reporter.printRatio("texImage2D of a 1024 × 1024 Uint8Array", "BM_TexImage2D", "BM_GLTexImage2D", 1.1);
    reporter.printRatio("the same, flipped and premultiplied", "BM_TexImage2DFlippedPremultiplied",
                        "BM_GLTexImage2DAfterOneCopy", 1.1);
    benchmark::Shutdown();
    gSetup = nullptr;
    JSValueUnprotect(ctx, setup.page);
    JSValueUnprotect(ctx, texture);
    setup.context = nullptr;
    setup.bindingContext->unbindJSContext();
    VLEGLContext::setCurrentContext(nullptr);
    return 0;
}
