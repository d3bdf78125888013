// A WebGL 2 context's conversions and read-backs against the bare work they stand on. Prints the medians
// of the process's CPU time (llvmpipe works on threads of its own) against each floor, their repetitions
// taking turns. Both hold the script engine's lock over their calls, as a script's calls run under it.
// texImage2D of a 1024 × 1024 ImageData as RGB / UNSIGNED_SHORT_5_6_5 against the same source's
// texture() and pixels(), VLGLTextureUnPremultiplyPixels over them (due under the default flags), a plain
// conversion loop and glTexImage2D (goal 1.2x: the picture is read once and converted once);
// getBufferSubData of 1 MiB against glMapBufferRange, memcpy and glUnmapBuffer (goal 1.1x).
// Run pinned: taskset -c 2 VLWebGL2Benchmark.

#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/JS/VLJSAPILock.h"
#include "Core/Engine/JS/VLJSContext.h"
#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Modules/Canvas/Context2D/VLCanvasImageData.h"
#include "Modules/Canvas/Context2D/VLCanvasImageDataJSBinding.h"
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

constexpr int32_t kSide = 1024;
constexpr size_t kBufferBytes = 1024 * 1024;

// Made by main: the context with a texture and an array buffer bound, the script context, an ImageData
// of varied translucent pixels and a 1 MiB Uint8Array.
struct Setup {
    VLJSContext script;
    std::shared_ptr<VLJSBindingContext> bindingContext = std::make_shared<VLJSBindingContext>();
    std::shared_ptr<VLOffscreenCanvasWebGLContext> context;
    JSValueRef image = nullptr;
    JSValueRef view = nullptr;
    GLuint texture = 0;
};
Setup* gSetup = nullptr;

void BM_TexImage2DImage565(benchmark::State& state) {
    JSGlobalContextRef ctx = gSetup->script.globalContext();
    const VLJSAPILock lock(ctx);
    for (auto _ : state) {
        gSetup->context->texImage2D(ctx, GL_TEXTURE_2D, 0, GL_RGB565, kSide, kSide, 0, GL_RGB,
                                    GL_UNSIGNED_SHORT_5_6_5, gSetup->image, 0);
        glFinish();
    }
}

void BM_ImagePixelsConvertedAndUploaded(benchmark::State& state) {
    JSGlobalContextRef ctx = gSetup->script.globalContext();
    const VLJSAPILock lock(ctx);
    VLCanvasImageDataJSBinding* image = VLGetImageDataFromJSValue(ctx, gSetup->image);
    std::vector<uint16_t> converted(size_t(kSide) * kSide);
    for (auto _ : state) {
        std::shared_ptr<VLGLTexture> texture = image->texture();
        VLData pixels = texture->pixels();
        VLGLTextureUnPremultiplyPixels(pixels.data(), pixels.size(), GL_RGBA, pixels.data());
        for (size_t pixel = 0; pixel < converted.size(); ++pixel) {
            const uint8_t* p = pixels.data() + pixel * 4;
            converted[pixel] = uint16_t((p[0] & 0xF8) << 8 | (p[1] & 0xFC) << 3 | p[2] >> 3);
        }
        glBindTexture(GL_TEXTURE_2D, gSetup->texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB565, kSide, kSide, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5,
                     converted.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glFinish();
    }
}

void BM_GetBufferSubData(benchmark::State& state) {
    JSGlobalContextRef ctx = gSetup->script.globalContext();
    const VLJSAPILock lock(ctx);
    for (auto _ : state)
        gSetup->context->getBufferSubData(ctx, GL_ARRAY_BUFFER, 0, gSetup->view, 0, 0);
}

void BM_MapCopyUnmap(benchmark::State& state) {
    JSGlobalContextRef ctx = gSetup->script.globalContext();
    const VLJSAPILock lock(ctx);
    auto* view = static_cast<uint8_t*>(VLJSValueGetTypedArrayPtr(ctx, gSetup->view));
    for (auto _ : state) {
        const void* mapped = glMapBufferRange(GL_ARRAY_BUFFER, 0, kBufferBytes, GL_MAP_READ_BIT);
        std::memcpy(view, mapped, kBufferBytes);
        glUnmapBuffer(GL_ARRAY_BUFFER);
        benchmark::DoNotOptimize(view);
    }
}

// Translucent pixels of varied values, premultiplied as ImageData keeps them.
std::vector<uint8_t> benchmarkPixels() {
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
    for (size_t index = 0; index < pixels.size(); index += 4) {
        const auto alpha = uint8_t(128 + (index / 4) % 128);
        for (size_t channel = 0; channel < 3; ++channel)
            pixels[index + channel] = uint8_t(((index * 31 + channel * 7) & 255) * alpha / 255);
        pixels[index + 3] = alpha;
    }
    return pixels;
}

} // namespace

int main(int argc, char** argv) {
    Setup setup;
    JSGlobalContextRef ctx = setup.script.globalContext();
    setup.bindingContext->bindJSContext(ctx, nullptr, nullptr);
    setup.context = VLOffscreenCanvasWebGLContext::make(setup.bindingContext, 16, 16, {.version = 2});
    if (!setup.context->isValid()) {
        std::fprintf(stderr, "no GL context\n");
        return 1;
    }
    setup.image = VLCanvasImageDataJSBinding::makeJSObject(
        ctx, setup.bindingContext, std::make_shared<VLCanvasImageData>(kSide, kSide, benchmarkPixels()));
    JSValueProtect(ctx, setup.image);
    JSValueRef texture = setup.context->createTexture(ctx);
    JSValueProtect(ctx, texture);
    setup.context->bindTexture(ctx, GL_TEXTURE_2D, texture);
    setup.texture = VLGetTextureFromJSValue(ctx, texture)->textureId();
    JSValueRef buffer = setup.context->createBuffer(ctx);
    JSValueProtect(ctx, buffer);
    setup.context->bindBuffer(ctx, GL_ARRAY_BUFFER, buffer);
    setup.view = JSObjectMakeTypedArray(ctx, kJSTypedArrayTypeUint8Array, kBufferBytes, nullptr);
    JSValueProtect(ctx, setup.view);
    setup.context->bufferData(ctx, GL_ARRAY_BUFFER, setup.view, GL_STATIC_READ, 0, 0);
    gSetup = &setup;
    VLBenchmarkInitializeInterleaved(argc, argv);
    VLBenchmarkRegisterProcessCPU("BM_ImagePixelsConvertedAndUploaded", BM_ImagePixelsConvertedAndUploaded,
                                  20, benchmark::kMicrosecond);
    VLBenchmarkRegisterProcessCPU("BM_TexImage2DImage565", BM_TexImage2DImage565, 20,
                                  benchmark::kMicrosecond);
    VLBenchmarkRegisterProcessCPU("BM_MapCopyUnmap", BM_MapCopyUnmap, 20, benchmark::kMicrosecond);
    VLBenchmarkRegisterProcessCPU("BM_GetBufferSubData", BM_GetBufferSubData, 20, benchmark::kMicrosecond);
    VLBenchmarkReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("texImage2D of a 1024 × 1024 ImageData as RGB 565", "BM_TexImage2DImage565",
                        "BM_ImagePixelsConvertedAndUploaded", 1.2);
    reporter.printRatio("getBufferSubData of 1 MiB", "BM_GetBufferSubData", "BM_MapCopyUnmap", 1.1);
    benchmark::Shutdown();
    gSetup = nullptr;
    for (JSValueRef value : {setup.image, texture, buffer, setup.view})
        JSValueUnprotect(ctx, value);
    setup.context = nullptr;
    setup.bindingContext->unbindJSContext();
    VLEGLContext::setCurrentContext(nullptr);
    return 0;
}
