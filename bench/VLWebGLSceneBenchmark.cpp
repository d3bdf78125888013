// A widget's frame of many small meshes on an 800 × 600 WebGL canvas: 10,000 pairs of gl.uniform4f and
// gl.drawArrays(TRIANGLES, 0, 3) of a small triangle, then gl.finish(), made by a script through the
// "WebGLRenderingContext" object on a thread of its own as a widget's script is, against the same 20,000
// calls of the native context's methods and its finish on that thread, with the heap settings the velto
// tool and the content host start with. Prints the medians of the process's CPU time (llvmpipe draws on
// threads of its own), their repetitions taking turns.
// Goal: within 1.5x. llvmpipe allocates each frame's scene on the drawing thread and frees it once drawn:
// handed back to the system, it faults in again at every frame.
// Then a widget run by the velto tool that draws 60 such frames on a shown canvas and idles: its resident
// memory once it idled after the frames, against the same once it idled after a first frame of one draw
// (which gave the canvas its buffers). Goal: within 10 MiB. For reference, its CPU time a frame.
// Run pinned: taskset -c 2,3 VLWebGLSceneBenchmark.

#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/JS/VLJSAPILock.h"
#include "Core/Engine/JS/VLJSContext.h"
#include "Core/Engine/JS/VLJSString.h"
#include "Modules/Canvas/GL/VLEGLContext.h"
#include "Modules/WebGL/Binding/VLCanvasWebGLRenderingContextJSBinding.h"
#include "Platform/Foundation/VLHeapSettings.h"
#include "Tests/Support/VLOffscreenCanvasWebGLContext.h"
#include "bench/Support/VLBenchmarkInterleaving.h"
#include "bench/Support/VLBenchmarkRegistration.h"
#include "bench/Support/VLBenchmarkReporter.h"
#include "bench/Support/VLBenchmarkWidgetRun.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <thread>

namespace {

constexpr int16_t kWidth = 800;
constexpr int16_t kHeight = 600;
constexpr int kPairs = 10000;

// The frame's script: the program, a triangle of a few pixels, the colour set before each draw.
constexpr const char* kSceneScript = R"(
    const program = gl.createProgram();
    for (const [type, source] of [
        [gl.VERTEX_SHADER, 'attribute vec2 position; void main() { gl_Position = vec4(position, 0, 1); }'],
        [gl.FRAGMENT_SHADER, 'precision mediump float; uniform vec4 color; void main() { gl_FragColor = color; }']]) {
        const shader = gl.createShader(type);
        gl.shaderSource(shader, source);
        gl.compileShader(shader);
        gl.attachShader(program, shader);
    }
    gl.bindAttribLocation(program, 0, 'position');
    gl.linkProgram(program);
    gl.useProgram(program);
    gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([0, 0, 0.02, 0, 0, 0.02]), gl.STATIC_DRAW);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
    gl.enableVertexAttribArray(0);
    const color = gl.getUniformLocation(program, 'color');
    const TRIANGLES = gl.TRIANGLES;
    const drawFrame = () => {
        for (let i = 0; i < 10000; ++i) {
            gl.uniform4f(color, 0.25, 0.5, 0.75, 1);
            gl.drawArrays(TRIANGLES, 0, 3);
        }
    };
)";

// Made on the drawing thread: the context, its script object, the colour's location and the numbers set.
struct Scene {
    VLJSContext script;
    std::shared_ptr<VLJSBindingContext> bindingContext = std::make_shared<VLJSBindingContext>();
    std::shared_ptr<VLOffscreenCanvasWebGLContext> context;
    JSObjectRef frame = nullptr;
    JSValueRef location = nullptr;
    std::array<JSValueRef, 4> numbers{};
};
Scene* gScene = nullptr;

JSValueRef evaluate(JSContextRef ctx, const std::string& text) {
    JSValueRef exception = nullptr;
    JSValueRef value = JSEvaluateScript(ctx, VLJSString(text).get(), nullptr, nullptr, 0, &exception);
    if (exception)
        std::fprintf(stderr, "the benchmark's script threw\n");
    return value;
}

bool makeScene(Scene& scene) {
    scene.bindingContext->bindJSContext(scene.script.globalContext(), nullptr, nullptr);
    scene.context = VLOffscreenCanvasWebGLContext::make(scene.bindingContext, kWidth, kHeight, {});
    if (!scene.context->isValid())
        return false;
    JSGlobalContextRef ctx = scene.script.globalContext();
    auto binding = std::make_shared<VLCanvasWebGLRenderingContextJSBinding>();
    binding->initWithContext(ctx, scene.context, nullptr);
    JSObjectSetProperty(
        ctx, JSContextGetGlobalObject(ctx), VLJSString("gl").get(),
        VLCanvasWebGLRenderingContextJSBinding::createJSObjectWithContext(ctx, scene.bindingContext, binding),
        kJSPropertyAttributeNone, nullptr);
    scene.location = evaluate(ctx, std::string(kSceneScript) + "color");
    scene.frame = JSValueToObject(ctx, evaluate(ctx, "() => { drawFrame(); gl.finish(); }"), nullptr);
    if (!scene.location || !scene.frame)
        return false;
    JSValueProtect(ctx, scene.location);
    JSValueProtect(ctx, scene.frame);
    const double values[] = {0.25, 0.5, 0.75, 1};
    for (size_t index = 0; index < scene.numbers.size(); ++index)
        scene.numbers[index] = JSValueMakeNumber(ctx, values[index]);
    return true;
}

void endScene(Scene& scene) {
    JSGlobalContextRef ctx = scene.script.globalContext();
    JSValueUnprotect(ctx, scene.location);
    JSValueUnprotect(ctx, scene.frame);
    scene.context = nullptr;
    scene.bindingContext->unbindJSContext();
    VLEGLContext::setCurrentContext(nullptr);
}

// The process's page faults so far that needed no reading: memory handed back and touched again.
long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Counts the faults of the benchmark's frames, a frame's worth.
class FaultCount {
public:
    explicit FaultCount(benchmark::State& state) : _state(state), _start(minorFaults()) {}
    ~FaultCount() {
        _state.counters["faults"] =
            double(minorFaults() - _start) / double(std::max<int64_t>(_state.iterations(), 1));
    }

private:
    benchmark::State& _state;
    long _start;
};

void BM_ScriptFrame(benchmark::State& state) {
    JSGlobalContextRef ctx = gScene->script.globalContext();
    const FaultCount faults(state);
    for (auto _ : state)
        JSObjectCallAsFunction(ctx, gScene->frame, nullptr, 0, nullptr, nullptr);
}

void BM_NativeFrame(benchmark::State& state) {
    VLOffscreenCanvasWebGLContext& gl = *gScene->context;
    JSGlobalContextRef ctx = gScene->script.globalContext();
    const std::array<JSValueRef, 4>& numbers = gScene->numbers;
    const VLJSAPILock lock(ctx);
    const FaultCount faults(state);
    for (auto _ : state) {
        for (int index = 0; index < kPairs; ++index) {
            gl.uniform4f(ctx, gScene->location, numbers[0], numbers[1], numbers[2], numbers[3]);
            gl.drawArrays(GL_TRIANGLES, 0, 3);
        }
        gl.finish();
    }
}

// The frames and their floor, on a thread that is not the process's first, whose heap is an arena of its
// own as a widget script's is.
int measureFrames(int argc, char** argv) {
    Scene scene;
    if (!makeScene(scene)) {
        std::fprintf(stderr, "no GL context or no drawing\n");
        return 1;
    }
    gScene = &scene;
    VLBenchmarkInitializeInterleaved(argc, argv);
    VLBenchmarkRegisterProcessCPU("BM_NativeFrame", BM_NativeFrame, 10, benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_ScriptFrame", BM_ScriptFrame, 10, benchmark::kMillisecond);
    VLBenchmarkReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("a frame of 10,000 uniform4f and drawArrays pairs from a widget's script, 800 × 600",
                        "BM_ScriptFrame", "BM_NativeFrame", 1.5);
    const std::optional<double> scriptFaults = reporter.counter("BM_ScriptFrame", "faults");
    const std::optional<double> nativeFaults = reporter.counter("BM_NativeFrame", "faults");
    if (scriptFaults && nativeFaults)
        std::printf("reference: page faults a frame, from the script %.0f, native %.0f\n", *scriptFaults,
                    *nativeFaults);
    benchmark::Shutdown();
    gScene = nullptr;
    endScene(scene);
    return 0;
}

// The widget: the scene's frames on a shown 800 × 600 canvas, one a display frame; "ready" before the
// first, once a frame of one draw gave the canvas its buffers and the widget idled, and "idle" as long
// after the last.
constexpr const char* kWidgetScript = R"(
    const window = new Velto.Window({ type: 'widget', style: { left: 0, top: 0, width: 800, height: 600 } });
    const canvas = new Velto.Canvas({ style: { width: 800, height: 600 } });
    window.appendChild(canvas);
    window.show();
    const gl = canvas.getContext('webgl');
    SCENE
    let frames = 0;
    const frame = () => {
        drawFrame();
        if (++frames < 60)
            requestAnimationFrame(frame);
        else
            setTimeout(() => console.log('idle'), IDLE_MS);
    };
    // One frame of a single draw first, so that the canvas holds its buffers before the scene.
    requestAnimationFrame(() => {
        gl.drawArrays(gl.TRIANGLES, 0, 3);
        setTimeout(() => {
            console.log('ready');
            setTimeout(() => requestAnimationFrame(frame), 1000);
        }, IDLE_MS);
    });
)";

std::string widgetScript() {
    std::string script = kWidgetScript;
    script.replace(script.find("SCENE"), 5, kSceneScript);
    // Long enough past the last frame for the rendering to have stopped and the idle widget's heap to have
    // gone back.
    const std::string idle = std::to_string(2 * VLHeapSettings::kIdleDelayMilliseconds + 1000);
    for (size_t at = script.find("IDLE_MS"); at != std::string::npos; at = script.find("IDLE_MS"))
        script.replace(at, 7, idle);
    return script;
}

void measureIdleWidget() {
    VLBenchmarkWidgetRun run(VELTO_TOOL, {{"index.js", widgetScript()}});
    if (!run.start({"--timeout", "60"}) || !run.waitForLine("ready")) {
        std::fprintf(stderr, "the widget did not start\n");
        return;
    }
    const double before = double(run.residentBytes()) / (1 << 20);
    const double cpuBefore = run.cpuSeconds();
    if (!run.waitForLine("idle")) {
        std::fprintf(stderr, "the widget did not draw its frames\n");
        return;
    }
    const double idle = double(run.residentBytes()) / (1 << 20);
    std::printf("reference: the widget process's CPU time for its 60 frames: %.1f ms a frame\n",
                (run.cpuSeconds() - cpuBefore) * 1000 / 60);
    const double peak = double(run.peakResidentBytes()) / (1 << 20);
    std::printf("resident memory an idle widget kept from 60 frames of the scene: %.1f MiB (%.1f MiB before "
                "the first frame, %.1f MiB idle, at most %.1f MiB while drawing) (goal <= 10)\n",
                idle - before, before, idle, peak);
}

} // namespace

int main(int argc, char** argv) {
    VLHeapSettings::keepFreedMemoryForReuse();
    int status = 0;
    std::thread drawing([&] { status = measureFrames(argc, argv); });
    drawing.join();
    if (status == 0)
        measureIdleWidget();
    return status;
}
