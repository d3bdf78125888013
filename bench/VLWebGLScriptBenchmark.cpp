// A script's WebGL calls through the "WebGLRenderingContext" object: 10,000 pairs of gl.uniform4f and
// gl.drawArrays(TRIANGLES, 0, 3) into a 1 × 1 drawing buffer, then gl.finish(), against the same 20,000
// calls of the native context's methods and its finish, made under the script engine's lock as a
// script's calls are. Prints the medians of the process's CPU time (llvmpipe draws on threads of its
// own) against that floor, their repetitions taking turns.
// Goal: within 1.5x, that is the class reads its arguments and forwards without further cost.
// The same for 10,000 calls of ANGLE_instanced_arrays's ext.drawArraysInstancedANGLE(TRIANGLES, 0, 3, 2),
// then gl.finish(), against the native context's drawArraysInstancedANGLE and finish: goal within 1.5x.
// And through a "WebGL2RenderingContext" object: 10,000 pairs of gl.uniform4fv(location, data, 4, 4) and
// gl.bufferSubData(ARRAY_BUFFER, 0, view, 16, 16), then gl.finish(), against the native context's uniformv
// and bufferSubData with the same values, and its finish: goal within 1.5x.
// For reference, beside them: 20,000 calls from a script of a bare engine callback that does nothing, the
// engine's own cost of calling native code, which no binding can go below.
// Run pinned: taskset -c 2 VLWebGLScriptBenchmark.

#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/JS/VLJSAPILock.h"
#include "Core/Engine/JS/VLJSContext.h"
#include "Core/Engine/JS/VLJSString.h"
#include "Modules/Canvas/GL/VLEGLContext.h"
#include "Modules/WebGL/Binding/VLCanvasWebGL2RenderingContextJSBinding.h"
#include "Modules/WebGL/Binding/VLCanvasWebGLRenderingContextJSBinding.h"
#include "Tests/Support/VLOffscreenCanvasWebGLContext.h"
#include "bench/Support/VLBenchmarkInterleaving.h"
#include "bench/Support/VLBenchmarkRegistration.h"
#include "bench/Support/VLBenchmarkReporter.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <array>
#include <cstdio>
#include <optional>

namespace {

constexpr int kPairs = 10000;
constexpr int kInstancedDraws = 10000;
constexpr int kRangePairs = 10000;

// Made by main: the context with its program bound and a triangle to draw, its script object, the
// colour uniform's location, the numbers set and the script that makes the calls.
struct Setup {
    VLJSContext script;
    std::shared_ptr<VLJSBindingContext> bindingContext = std::make_shared<VLJSBindingContext>();
    std::shared_ptr<VLOffscreenCanvasWebGLContext> context;
    JSValueRef location = nullptr;
    std::array<JSValueRef, 4> numbers{};
    JSObjectRef draws = nullptr;
    JSObjectRef instancedDraws = nullptr;
    // Version 2: the context, the vector uniform's location, the uniform's values and the buffer's
    // source (both read from an offset), and the script that makes the calls.
    std::shared_ptr<VLOffscreenCanvasWebGLContext> context2;
    JSValueRef location2 = nullptr;
    JSValueRef data2 = nullptr;
    JSValueRef view2 = nullptr;
    JSObjectRef ranges = nullptr;
    // The reference: the script calling a function that does nothing, as often and with as many
    // arguments as the pairs' script.
    JSObjectRef bareCalls = nullptr;
};
Setup* gSetup = nullptr;

JSValueRef evaluate(JSContextRef ctx, const char* text) {
    JSValueRef exception = nullptr;
    JSValueRef value = JSEvaluateScript(ctx, VLJSString(text).get(), nullptr, nullptr, 0, &exception);
    if (exception)
        std::fprintf(stderr, "the benchmark's script threw\n");
    return value;
}

// The script object of the context as the global `name`, and the script's helper that makes a program
// of two shaders' sources and uses it.
template <typename Binding>
void publishContext(Setup& setup, const std::shared_ptr<VLOffscreenCanvasWebGLContext>& context,
                    const char* name) {
    JSGlobalContextRef ctx = setup.script.globalContext();
    auto binding = std::make_shared<Binding>();
    binding->initWithContext(ctx, context, nullptr);
    JSObjectRef object = Binding::createJSObjectWithContext(ctx, setup.bindingContext, binding);
    JSObjectSetProperty(ctx, JSContextGetGlobalObject(ctx), VLJSString(name).get(), object,
                        kJSPropertyAttributeNone, nullptr);
    evaluate(ctx, R"(
        globalThis.useProgram = (gl, vertex, fragment, beforeLinking = () => {}) => {
            const program = gl.createProgram();
            for (const [type, source] of [[gl.VERTEX_SHADER, vertex], [gl.FRAGMENT_SHADER, fragment]]) {
                const shader = gl.createShader(type);
                gl.shaderSource(shader, source);
                gl.compileShader(shader);
                gl.attachShader(program, shader);
            }
            beforeLinking(program);
            gl.linkProgram(program);
            gl.useProgram(program);
            return program;
        })");
}

JSValueRef doNothing(JSContextRef, JSObjectRef, JSObjectRef, size_t, const JSValueRef[], JSValueRef*) {
    return nullptr;
}

bool makeBareCalls(Setup& setup) {
    JSGlobalContextRef ctx = setup.script.globalContext();
    VLJSString name("doNothing");
    JSObjectSetProperty(ctx, JSContextGetGlobalObject(ctx), name.get(),
                        JSObjectMakeFunctionWithCallback(ctx, name.get(), doNothing),
                        kJSPropertyAttributeNone, nullptr);
    setup.bareCalls = JSValueToObject(ctx, evaluate(ctx, R"((() => {
        const call = doNothing;
        return () => {
            for (let i = 0; i < 10000; ++i) {
                call(color, 0.25, 0.5, 0.75, 1);
                call(4, 0, 3);
            }
        };
    })())"),
                                      nullptr);
    if (!setup.bareCalls)
        return false;
    JSValueProtect(ctx, setup.bareCalls);
    return true;
}

// The drawing, made by the script through the class.
bool makeDrawing(Setup& setup) {
    JSGlobalContextRef ctx = setup.script.globalContext();
    publishContext<VLCanvasWebGLRenderingContextJSBinding>(setup, setup.context, "gl");
    setup.location = evaluate(ctx, R"(
        const program = useProgram(gl, 'attribute vec2 position; void main() { gl_Position = vec4(position, 0, 1); }',
            'precision mediump float; uniform vec4 color; void main() { gl_FragColor = color; }',
            program => gl.bindAttribLocation(program, 0, 'position'));
        gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
        gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1]), gl.STATIC_DRAW);
        gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
        gl.enableVertexAttribArray(0);
        globalThis.color = gl.getUniformLocation(program, 'color');
        color)");
    setup.draws = JSValueToObject(ctx, evaluate(ctx, R"((() => {
        const TRIANGLES = gl.TRIANGLES;
        return () => {
            for (let i = 0; i < 10000; ++i) {
                gl.uniform4f(color, 0.25, 0.5, 0.75, 1);
                gl.drawArrays(TRIANGLES, 0, 3);
            }
            gl.finish();
        };
    })())"),
                                  nullptr);
    setup.instancedDraws = JSValueToObject(ctx, evaluate(ctx, R"((() => {
        const ext = gl.getExtension('ANGLE_instanced_arrays');
        const TRIANGLES = gl.TRIANGLES;
        return () => {
            for (let i = 0; i < 10000; ++i)
                ext.drawArraysInstancedANGLE(TRIANGLES, 0, 3, 2);
            gl.finish();
        };
    })())"),
                                           nullptr);
    if (!setup.location || !setup.draws || !setup.instancedDraws)
        return false;
    JSValueProtect(ctx, setup.draws);
    JSValueProtect(ctx, setup.instancedDraws);
    const double values[] = {0.25, 0.5, 0.75, 1};
    for (size_t index = 0; index < setup.numbers.size(); ++index)
        setup.numbers[index] = JSValueMakeNumber(ctx, values[index]);
    return true;
}

// The ranged uploads, made by the script through the WebGL 2 class.
bool makeRanges(Setup& setup) {
    JSGlobalContextRef ctx = setup.script.globalContext();
    publishContext<VLCanvasWebGL2RenderingContextJSBinding>(setup, setup.context2, "gl2");
    setup.location2 = evaluate(ctx, R"(
        const program2 = useProgram(gl2, '#version 300 es\nuniform vec4 v; void main() { gl_Position = v; }',
            '#version 300 es\nprecision mediump float; out vec4 c; void main() { c = vec4(1); }');
        gl2.bindBuffer(gl2.ARRAY_BUFFER, gl2.createBuffer());
        gl2.bufferData(gl2.ARRAY_BUFFER, 64, gl2.DYNAMIC_DRAW);
        globalThis.data2 = new Float32Array([0, 0, 0, 0, 0.25, 0.5, 0.75, 1]);
        globalThis.view2 = new Float32Array(32);
        globalThis.v = gl2.getUniformLocation(program2, 'v');
        v)");
    setup.data2 = evaluate(ctx, "data2");
    setup.view2 = evaluate(ctx, "view2");
    setup.ranges = JSValueToObject(ctx, evaluate(ctx, R"((() => {
        const ARRAY_BUFFER = gl2.ARRAY_BUFFER;
        return () => {
            for (let i = 0; i < 10000; ++i) {
                gl2.uniform4fv(v, data2, 4, 4);
                gl2.bufferSubData(ARRAY_BUFFER, 0, view2, 16, 16);
            }
            gl2.finish();
        };
    })())"),
                                   nullptr);
    if (!setup.location2 || !JSValueIsObject(ctx, setup.location2) || !setup.ranges)
        return false;
    for (JSValueRef value :
         {setup.location2, setup.data2, setup.view2, static_cast<JSValueRef>(setup.ranges)})
        JSValueProtect(ctx, value);
    return true;
}

void BM_ScriptDraws(benchmark::State& state) {
    JSGlobalContextRef ctx = gSetup->script.globalContext();
    for (auto _ : state)
        JSObjectCallAsFunction(ctx, gSetup->draws, nullptr, 0, nullptr, nullptr);
}

void BM_NativeDraws(benchmark::State& state) {
    VLOffscreenCanvasWebGLContext& gl = *gSetup->context;
    JSGlobalContextRef ctx = gSetup->script.globalContext();
    const std::array<JSValueRef, 4>& numbers = gSetup->numbers;
    const VLJSAPILock lock(ctx);
    for (auto _ : state) {
        for (int index = 0; index < kPairs; ++index) {
            gl.uniform4f(ctx, gSetup->location, numbers[0], numbers[1], numbers[2], numbers[3]);
            gl.drawArrays(GL_TRIANGLES, 0, 3);
        }
        gl.finish();
    }
}

void BM_ScriptInstancedDraws(benchmark::State& state) {
    JSGlobalContextRef ctx = gSetup->script.globalContext();
    for (auto _ : state)
        JSObjectCallAsFunction(ctx, gSetup->instancedDraws, nullptr, 0, nullptr, nullptr);
}

void BM_NativeInstancedDraws(benchmark::State& state) {
    VLOffscreenCanvasWebGLContext& gl = *gSetup->context;
    const VLJSAPILock lock(gSetup->script.globalContext());
    for (auto _ : state) {
        for (int index = 0; index < kInstancedDraws; ++index)
            gl.drawArraysInstancedANGLE(GL_TRIANGLES, 0, 3, 2);
        gl.finish();
    }
}

void BM_ScriptRanges(benchmark::State& state) {
    JSGlobalContextRef ctx = gSetup->script.globalContext();
    for (auto _ : state)
        JSObjectCallAsFunction(ctx, gSetup->ranges, nullptr, 0, nullptr, nullptr);
}

void BM_ScriptBareCalls(benchmark::State& state) {
    JSGlobalContextRef ctx = gSetup->script.globalContext();
    for (auto _ : state)
        JSObjectCallAsFunction(ctx, gSetup->bareCalls, nullptr, 0, nullptr, nullptr);
}

void BM_NativeRanges(benchmark::State& state) {
    VLOffscreenCanvasWebGLContext& gl = *gSetup->context2;
    JSGlobalContextRef ctx = gSetup->script.globalContext();
    constexpr GLuint uniform4fvIndex = 3;
    const VLJSAPILock lock(ctx);
    for (auto _ : state) {
        for (int index = 0; index < kRangePairs; ++index) {
            gl.uniformv(ctx, uniform4fvIndex, gSetup->location2, GL_FALSE, gSetup->data2, 4, 4);
            gl.bufferSubData(ctx, GL_ARRAY_BUFFER, 0, gSetup->view2, 16, 16);
        }
        gl.finish();
    }
}

// For reference, after the rows: the pairs and their floor again, taking turns, with the heap's freed
// memory kept mapped. llvmpipe frees each flushed scene's blocks (about 120 bytes a draw) to the top of
// the heap, glibc hands them back to the kernel, and the next scene faults every page in again: on a
// virtual machine a few milliseconds of each side's 10,000 pairs, moving with the host's load. Kept
// mapped, both sides are the calls' own work. Last, because the allocator's settings stay for good.
void printPairsKeptMapped() {
    constexpr int kKeptMappedBytes = 32 << 20;
    mallopt(M_MMAP_THRESHOLD, kKeptMappedBytes);
    mallopt(M_TRIM_THRESHOLD, kKeptMappedBytes);
    VLBenchmarkRegisterProcessCPU("BM_NativeDrawsKeptMapped", BM_NativeDraws, 5, benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_ScriptDrawsKeptMapped", BM_ScriptDraws, 5, benchmark::kMillisecond);
    VLBenchmarkReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter, "KeptMapped");
    std::optional<double> script = reporter.median("BM_ScriptDrawsKeptMapped");
    std::optional<double> native = reporter.median("BM_NativeDrawsKeptMapped");
    if (script && native)
        std::printf(
            "reference: the pairs with freed memory kept mapped: %.0f ns ±%.1f%%, floor %.0f ns ±%.1f%%: "
            "%.2fx\n",
            *script, reporter.spread("BM_ScriptDrawsKeptMapped"), *native,
            reporter.spread("BM_NativeDrawsKeptMapped"), *script / *native);
}

} // namespace

int main(int argc, char** argv) {
    Setup setup;
    setup.bindingContext->bindJSContext(setup.script.globalContext(), nullptr, nullptr);
    setup.context = VLOffscreenCanvasWebGLContext::make(setup.bindingContext, 1, 1, {});
    setup.context2 = VLOffscreenCanvasWebGLContext::make(setup.bindingContext, 1, 1, {.version = 2});
    if (!setup.context->isValid() || !setup.context2->isValid() || !makeDrawing(setup) ||
        !makeRanges(setup) || !makeBareCalls(setup)) {
        std::fprintf(stderr, "no GL context or no drawing\n");
        return 1;
    }
    gSetup = &setup;
    VLBenchmarkInitializeInterleaved(argc, argv);
    VLBenchmarkRegisterProcessCPU("BM_NativeDraws", BM_NativeDraws, 5, benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_ScriptDraws", BM_ScriptDraws, 5, benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_NativeInstancedDraws", BM_NativeInstancedDraws, 5,
                                  benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_ScriptInstancedDraws", BM_ScriptInstancedDraws, 5,
                                  benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_NativeRanges", BM_NativeRanges, 5, benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_ScriptRanges", BM_ScriptRanges, 5, benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_ScriptBareCalls", BM_ScriptBareCalls, 5, benchmark::kMillisecond);
    VLBenchmarkReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("10,000 uniform4f and drawArrays pairs from a script, 1 × 1", "BM_ScriptDraws",
                        "BM_NativeDraws", 1.5);
    reporter.printRatio("10,000 drawArraysInstancedANGLE from a script, 1 × 1", "BM_ScriptInstancedDraws",
                        "BM_NativeInstancedDraws", 1.5);
    reporter.printRatio("10,000 uniform4fv and bufferSubData pairs with offsets from a script, WebGL 2",
                        "BM_ScriptRanges", "BM_NativeRanges", 1.5);
    if (std::optional<double> bare = reporter.median("BM_ScriptBareCalls"))
        std::printf(
            "reference: 20,000 calls of a bare engine callback that does nothing from a script: %.0f ns "
            "±%.1f%%\n",
            *bare, reporter.spread("BM_ScriptBareCalls"));
    printPairsKeptMapped();
    benchmark::Shutdown();
    gSetup = nullptr;
    JSValueUnprotect(setup.script.globalContext(), setup.draws);
    JSValueUnprotect(setup.script.globalContext(), setup.instancedDraws);
    JSValueUnprotect(setup.script.globalContext(), setup.bareCalls);
    for (JSValueRef value :
         {setup.location2, setup.data2, setup.view2, static_cast<JSValueRef>(setup.ranges)})
        JSValueUnprotect(setup.script.globalContext(), value);
    setup.context2 = nullptr;
    setup.context = nullptr;
    setup.bindingContext->unbindJSContext();
    VLEGLContext::setCurrentContext(nullptr);
    return 0;
}
