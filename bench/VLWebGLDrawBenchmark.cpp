// A WebGL context's draws: 1,000 pairs of uniform4f (the location's wrapper and four script numbers
// read) and drawArrays(TRIANGLES, 0, 3) into a 1 × 1 drawing buffer through the context's methods,
// then glFinish, against the same GL calls made directly. Prints the medians of the process's CPU time
// (llvmpipe draws on threads of its own) against that floor, their repetitions taking turns. Both hold
// the script engine's lock over their calls, as a script's calls run under it.
// Goal: within 1.2x, that is the check that keeps draws from client memory costs nothing per draw.
// Run pinned: taskset -c 2 VLWebGLDrawBenchmark.

#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/JS/VLJSAPILock.h"
#include "Core/Engine/JS/VLJSContext.h"
#include "Core/Engine/JS/VLJSString.h"
#include "Modules/Canvas/GL/VLEGLContext.h"
#include "Modules/WebGL/Objects/VLWebGLObjectJSBindingBase.h"
#include "Tests/Support/VLOffscreenCanvasWebGLContext.h"
#include "bench/Support/VLBenchmarkInterleaving.h"
#include "bench/Support/VLBenchmarkRegistration.h"
#include "bench/Support/VLBenchmarkReporter.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>

namespace {

constexpr int kPairs = 1000;

// Made by main: the context with its program bound and a triangle to draw, the script context its
// objects live in, the color uniform's location and the numbers set.
struct Setup {
    VLJSContext script;
    std::shared_ptr<VLJSBindingContext> bindingContext = std::make_shared<VLJSBindingContext>();
    std::shared_ptr<VLOffscreenCanvasWebGLContext> context;
    JSValueRef location = nullptr;
    GLint glLocation = -1;
    std::array<JSValueRef, 4> numbers{};
};
Setup* gSetup = nullptr;

JSValueRef webGLString(JSContextRef ctx, const char* text) {
    return JSValueMakeString(ctx, VLJSString(text).get());
}

void makeDrawing(Setup& setup) {
    JSGlobalContextRef ctx = setup.script.globalContext();
    VLCanvasWebGLRenderingContext& gl = *setup.context;
    JSValueRef program = gl.createProgram(ctx);
    for (auto [type, source] :
         {std::pair{GL_VERTEX_SHADER, "attribute vec2 position;\n"
                                      "void main() { gl_Position = vec4(position, 0, 1); }\n"},
          std::pair{GL_FRAGMENT_SHADER, "precision mediump float;\n"
                                        "uniform vec4 color;\n"
                                        "void main() { gl_FragColor = color; }\n"}}) {
        JSValueRef shader = gl.createShader(ctx, type);
        gl.shaderSource(ctx, shader, webGLString(ctx, source));
        gl.compileShader(ctx, shader);
        gl.attachShader(ctx, program, shader);
    }
    gl.bindAttribLocation(ctx, program, 0, webGLString(ctx, "position"));
    gl.linkProgram(ctx, program);
    gl.useProgram(ctx, program);
    gl.bindBuffer(ctx, GL_ARRAY_BUFFER, gl.createBuffer(ctx));
    JSValueRef vertices = JSEvaluateScript(ctx, VLJSString("new Float32Array([-1,-1, 1,-1, -1,1])").get(),
                                           nullptr, nullptr, 0, nullptr);
    gl.bufferData(ctx, GL_ARRAY_BUFFER, GL_STATIC_DRAW, 0, vertices, false);
    gl.vertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, 0);
    gl.enableVertexAttribArray(0);
    setup.location = gl.getUniformLocation(ctx, program, webGLString(ctx, "color"));
    JSValueProtect(ctx, setup.location);
    setup.glLocation = GLint(VLGetWebGLObjectIndexFromJSValue(ctx, setup.location));
    const double values[] = {0.25, 0.5, 0.75, 1};
    for (size_t index = 0; index < setup.numbers.size(); ++index)
        setup.numbers[index] = JSValueMakeNumber(ctx, values[index]);
}

void BM_ContextDraws(benchmark::State& state) {
    VLOffscreenCanvasWebGLContext& gl = *gSetup->context;
    JSGlobalContextRef ctx = gSetup->script.globalContext();
    const std::array<JSValueRef, 4>& numbers = gSetup->numbers;
    const VLJSAPILock lock(ctx);
    for (auto _ : state) {
        for (int index = 0; index < kPairs; ++index) {
            gl.uniform4f(ctx, gSetup->location, numbers[0], numbers[1], numbers[2], numbers[3]);
            gl.drawArrays(GL_TRIANGLES, 0, 3);
        }
        glFinish();
    }
}

void BM_GLDraws(benchmark::State& state) {
    const VLJSAPILock lock(gSetup->script.globalContext());
    for (auto _ : state) {
        for (int index = 0; index < kPairs; ++index) {
            glUniform4f(gSetup->glLocation, 0.25f, 0.5f, 0.75f, 1);
            glDrawArrays(GL_TRIANGLES, 0, 3);
        }
        glFinish();
    }
}

} // namespace

int main(int argc, char** argv) {
    Setup setup;
    setup.bindingContext->bindJSContext(setup.script.globalContext(), nullptr, nullptr);
    setup.context = VLOffscreenCanvasWebGLContext::make(setup.bindingContext, 1, 1, {});
    if (!setup.context->isValid()) {
        std::fprintf(stderr, "no GL context\n");
        return 1;
    }
    makeDrawing(setup);
    gSetup = &setup;
    VLBenchmarkInitializeInterleaved(argc, argv);
    VLBenchmarkRegisterProcessCPU("BM_GLDraws", BM_GLDraws, 20, benchmark::kMicrosecond);
    VLBenchmarkRegisterProcessCPU("BM_ContextDraws", BM_ContextDraws, 20, benchmark::kMicrosecond);
    VLBenchmarkReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("1,000 uniform4f and drawArrays pairs, 1 × 1", "BM_ContextDraws", "BM_GLDraws", 1.2);
    benchmark::Shutdown();
    gSetup = nullptr;
    JSValueUnprotect(setup.script.globalContext(), setup.location);
    setup.context = nullptr;
    setup.bindingContext->unbindJSContext();
    VLEGLContext::setCurrentContext(nullptr);
    return 0;
}
