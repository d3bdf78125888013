// The 2D context's batch: 10,000 fillRect calls of 8 × 8 pixels at varied places, then the flush and
// glFinish, against the same 60,000 vertices built once and drawn with one glDrawArrays of the flat
// program, then glFinish. Prints the medians of the process's CPU time (llvmpipe draws on threads of
// its own) against that floor, their repetitions taking turns.
// Goal: within 1.3x, that is batching, transforming and colouring the rectangles costs little beside
// drawing them.
// The same 10,000 fillRect calls made by a script through the context's script object, then the flush
// and glFinish, against BM_FillRects's native calls (goal 1.5x: reading and forwarding the arguments costs
// little beside building the rectangles).
// Paths: filling a star polygon of 1,000 segments under nonzero, built anew each time, against the same
// stencil fans and cover drawn with plain GL calls (goal 1.5x); stroking it 4 px wide with miter joins,
// opaque, against its triangles captured once and drawn with one glDrawArrays (goal 2x: the stroke is
// built on the CPU).
// ImageData: getImageData(0, 0, 1440, 900) of a drawn, upside-down canvas and the first read of its
// data, against glReadPixels of the same area into a new buffer, the row flip and a plain table loop
// un-premultiplying it (goal 1.5x).
// Run pinned: taskset -c 2 VLCanvas2DBenchmark.

#include "Core/Engine/Binding/VLJSBindingCollector.h"
#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/JS/VLJSContext.h"
#include "Core/Engine/JS/VLJSString.h"
#include "Modules/Canvas/Context2D/VLCanvas2DRenderingContextJSBinding.h"
#include "Modules/Canvas/Context2D/VLCanvasImageDataJSBinding.h"
#include "Modules/Canvas/Context2D/VLGLProgram2D.h"
#include "Modules/Canvas/Context2D/VLVector2.h"
#include "Modules/Canvas/GL/VLEGLContext.h"
#include "Modules/Canvas/GL/VLGLTexturePixels.h"
#include "Tests/Support/VLOffscreenCanvas2DContext.h"
#include "bench/Support/VLBenchmarkInterleaving.h"
#include "bench/Support/VLBenchmarkRegistration.h"
#include "bench/Support/VLBenchmarkReporter.h"
#include "bench/Support/VLBenchmarkStencilFill.h"
#include "bench/Support/VLBenchmarkVertexArrays.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <numbers>
#include <vector>

// JavaScriptCore's JSGarbageCollect only hints; each round's ImageData must be gone before the next.
extern "C" void JSSynchronousGarbageCollectForDebugging(JSContextRef ctx);

namespace {

constexpr int kRects = 10000;
constexpr int16_t kSide = 512;

struct Placement {
    float x;
    float y;
};

// Places spread over the canvas, the same every run.
const std::vector<Placement>& placements() {
    static const std::vector<Placement> made = [] {
        std::vector<Placement> list;
        uint32_t seed = 12345;
        for (int i = 0; i < kRects; ++i) {
            seed = seed * 1664525 + 1013904223;
            list.push_back({float(seed % (kSide - 8)), float((seed >> 16) % (kSide - 8))});
        }
        return list;
    }();
    return made;
}

// Made and freed by main.
std::shared_ptr<VLOffscreenCanvas2DContext>* gContext = nullptr;

constexpr int kStarSegments = 1000;

// A star about the canvas's centre, its points alternately 240 and 120 px out.
const std::vector<VLVector2>& starPoints() {
    static const std::vector<VLVector2> made = [] {
        std::vector<VLVector2> points;
        for (int i = 0; i < kStarSegments; ++i) {
            const double angle = 2 * std::numbers::pi * i / kStarSegments;
            const double radius = i % 2 ? 120 : 240;
            points.emplace_back(float(kSide / 2 + radius * std::cos(angle)),
                                float(kSide / 2 + radius * std::sin(angle)));
        }
        return points;
    }();
    return made;
}

void buildStar(VLOffscreenCanvas2DContext& context) {
    context.beginPath();
    const std::vector<VLVector2>& points = starPoints();
    context.moveToX(points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i)
        context.lineToX(points[i].x, points[i].y);
    context.closePath();
}

void BM_FillStar(benchmark::State& state) {
    VLOffscreenCanvas2DContext& context = **gContext;
    context.state()->fillColor = {200, 100, 50, 255};
    for (auto _ : state) {
        context.prepare();
        buildStar(context);
        context.fill(nullptr, nullptr);
        context.flushBuffers();
        glFinish();
    }
}

// What the fill draws, as plain GL calls: the stencil cleared over the bounds, the fan counted up and
// down, and the cover.
void BM_FillStarWithGL(benchmark::State& state) {
    VLOffscreenCanvas2DContext& context = **gContext;
    std::vector<VLVector2> fan = starPoints();
    fan.push_back(fan.front());
    const uint32_t color = context.vertexColor({200, 100, 50, 255});
    const float low = kSide / 2 - 240;
    const float high = kSide / 2 + 240;
    const VLCanvas2DVertex cover[] = {{low, low, 0, 0, color},  {high, low, 0, 0, color},
                                      {low, high, 0, 0, color}, {high, low, 0, 0, color},
                                      {low, high, 0, 0, color}, {high, high, 0, 0, color}};
    for (auto _ : state) {
        context.prepare();
        context.setProgram(context.programFlat());
        context.createStencilBufferOnce();
        VLBenchmarkStencilFill(context, &fan.data()->x, fan.size(), cover);
        glFinish();
    }
    context.prepare();
}

void strokeStar(VLOffscreenCanvas2DContext& context) {
    VLCanvasState& drawing = *context.state();
    drawing.strokeColor = {50, 100, 200, 255};
    drawing.lineWidth = 4;
    drawing.lineJoin = 0;
    buildStar(context);
    context.stroke();
    context.flushBuffers();
}

void BM_StrokeStar(benchmark::State& state) {
    VLOffscreenCanvas2DContext& context = **gContext;
    for (auto _ : state) {
        context.prepare();
        strokeStar(context);
        glFinish();
    }
}

// The stroke's triangles as the batch held them when drawn, caught by standing in for glDrawArrays.
std::vector<VLCanvas2DVertex>* gCaptured = nullptr;
PFNGLDRAWARRAYSPROC gDrawArrays = nullptr;

void GL_APIENTRY captureDrawArrays(GLenum mode, GLint first, GLsizei count) {
    const std::vector<VLCanvas2DVertex> vertices = VLBenchmarkDrawnVertices(first, count);
    gCaptured->insert(gCaptured->end(), vertices.begin(), vertices.end());
    gDrawArrays(mode, first, count);
}

void BM_DrawStrokeTriangles(benchmark::State& state) {
    VLOffscreenCanvas2DContext& context = **gContext;
    std::vector<VLCanvas2DVertex> vertices;
    gCaptured = &vertices;
    gDrawArrays = glDrawArrays;
    glDrawArrays = &captureDrawArrays;
    context.prepare();
    strokeStar(context);
    glDrawArrays = gDrawArrays;
    gCaptured = nullptr;
    for (auto _ : state) {
        context.prepare();
        context.setProgram(context.programFlat());
        VLBenchmarkClientVertexArraysAt(vertices.data());
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices.size()));
        glFinish();
    }
    context.prepare();
}

void BM_FillRects(benchmark::State& state) {
    VLOffscreenCanvas2DContext& context = **gContext;
    context.state()->fillColor = {200, 100, 50, 255};
    for (auto _ : state) {
        context.prepare();
        for (const Placement& place : placements())
            context.fillRectX(place.x, place.y, 8, 8);
        context.flushBuffers();
        glFinish();
    }
}

void BM_DrawPrebuiltVertices(benchmark::State& state) {
    VLOffscreenCanvas2DContext& context = **gContext;
    const uint32_t color = context.vertexColor({200, 100, 50, 255});
    std::vector<VLCanvas2DVertex> vertices;
    for (const Placement& place : placements()) {
        const float right = place.x + 8;
        const float bottom = place.y + 8;
        vertices.insert(vertices.end(), {{place.x, place.y, 0, 0, color},
                                         {right, place.y, 0, 0, color},
                                         {place.x, bottom, 0, 0, color},
                                         {right, place.y, 0, 0, color},
                                         {place.x, bottom, 0, 0, color},
                                         {right, bottom, 0, 0, color}});
    }
    for (auto _ : state) {
        context.prepare();
        context.setProgram(context.programFlat());
        VLBenchmarkClientVertexArraysAt(vertices.data());
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices.size()));
        glFinish();
    }
    context.prepare();
}

// The canvas of BM_FillRects drawn by script: its script object is `ctx`, and `draw()` makes the same
// 10,000 calls at the places of placements(); made by main.
struct Scripted {
    JSGlobalContextRef script = nullptr;
    JSObjectRef draw = nullptr;
};
Scripted* gScripted = nullptr;

void setUpScripted(Scripted& scripted, VLJSContext& script,
                   const std::shared_ptr<VLJSBindingContext>& bindingContext) {
    scripted.script = script.globalContext();
    auto binding = std::make_shared<VLCanvas2DRenderingContextJSBinding>();
    binding->initWithContext(scripted.script, *gContext, nullptr);
    JSObjectRef object = VLJSBindingBase::createJSObjectWithContext(scripted.script, bindingContext, binding);
    JSObjectRef global = JSContextGetGlobalObject(scripted.script);
    JSObjectSetProperty(scripted.script, global, VLJSString("ctx").get(), object, kJSPropertyAttributeNone,
                        nullptr);
    std::string places = "[";
    for (const Placement& place : placements())
        places += std::to_string(int(place.x)) + "," + std::to_string(int(place.y)) + ",";
    places += "]";
    JSValueRef draw = script.evaluateScript("(() => { const places = new Float32Array(" + places +
                                            "); ctx.fillStyle = 'rgb(200, 100, 50)';"
                                            " return () => { for (let i = 0; i < places.length; i += 2) "
                                            "ctx.fillRect(places[i], places[i + 1], 8, 8); }; })()");
    scripted.draw = JSValueToObject(scripted.script, draw, nullptr);
    JSValueProtect(scripted.script, scripted.draw);
}

void BM_ScriptFillRects(benchmark::State& state) {
    VLOffscreenCanvas2DContext& context = **gContext;
    for (auto _ : state) {
        context.prepare();
        JSObjectCallAsFunction(gScripted->script, gScripted->draw, nullptr, 0, nullptr, nullptr);
        context.flushBuffers();
        glFinish();
    }
}

constexpr int16_t kReadWidth = 1440;
constexpr int16_t kReadHeight = 900;

// The read-back canvas, drawn once, and the script context its ImageData objects live in; made by main.
struct ReadBack {
    VLJSContext script;
    std::shared_ptr<VLJSBindingContext> bindingContext = std::make_shared<VLJSBindingContext>();
    std::shared_ptr<VLOffscreenCanvas2DContext> canvas;
};
ReadBack* gReadBack = nullptr;

// Translucent stripes over the whole canvas, so that un-premultiplying has work on every pixel.
void drawReadBackCanvas(VLOffscreenCanvas2DContext& canvas) {
    for (int stripe = 0; stripe < kReadWidth; stripe += 16) {
        canvas.state()->fillColor = {uint8_t(stripe), 150, 200, uint8_t(64 + stripe % 192)};
        canvas.fillRectX(float(stripe), 0, 16, kReadHeight);
    }
    canvas.flushBuffers();
    glFinish();
}

// One read and its collection: the heap pages it needs are then the process's before the rounds that
// count, as they are the floor's, whatever the other benchmarks gave back in between.
void readImageData(VLOffscreenCanvas2DContext& canvas, JSGlobalContextRef ctx, benchmark::State* measured) {
    JSValueRef exception = nullptr;
    JSValueRef image = canvas.getImageData(ctx, 0, 0, kReadWidth, kReadHeight, &exception);
    benchmark::DoNotOptimize(VLGetImageDataFromJSValue(ctx, image)->data(ctx, &exception));
    // The objects of this round go before the next, outside the measure.
    if (measured)
        measured->PauseTiming();
    JSSynchronousGarbageCollectForDebugging(ctx);
    gReadBack->bindingContext->collector()->drain();
    if (measured)
        measured->ResumeTiming();
}

void BM_GetImageData(benchmark::State& state) {
    VLOffscreenCanvas2DContext& canvas = *gReadBack->canvas;
    JSGlobalContextRef ctx = gReadBack->script.globalContext();
    canvas.makeContextCurrent();
    readImageData(canvas, ctx, nullptr);
    for (auto _ : state)
        readImageData(canvas, ctx, &state);
    (*gContext)->makeContextCurrent();
}

void BM_ReadPixelsWithGL(benchmark::State& state) {
    VLOffscreenCanvas2DContext& canvas = *gReadBack->canvas;
    canvas.makeContextCurrent();
    static const std::array<uint8_t, 65536> table = [] {
        std::array<uint8_t, 65536> built{};
        for (unsigned alpha = 0; alpha < 256; ++alpha) {
            for (unsigned value = 0; value < 256; ++value)
                built[alpha * 256 + value] = uint8_t(alpha ? std::min(value * 255 / alpha, 255u) : value);
        }
        return built;
    }();
    constexpr size_t rowBytes = size_t(kReadWidth) * 4;
    // Its pages too are the process's before the rounds that count.
    benchmark::DoNotOptimize(std::vector<uint8_t>(rowBytes * kReadHeight).data());
    for (auto _ : state) {
        std::vector<uint8_t> pixels(rowBytes * kReadHeight);
        glReadPixels(0, 0, kReadWidth, kReadHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        VLGLTextureFlipPixelsY(pixels.data(), rowBytes, kReadHeight);
        for (size_t offset = 0; offset < pixels.size(); offset += 4) {
            const uint8_t* row = table.data() + size_t(pixels[offset + 3]) * 256;
            pixels[offset] = row[pixels[offset]];
            pixels[offset + 1] = row[pixels[offset + 1]];
            pixels[offset + 2] = row[pixels[offset + 2]];
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    (*gContext)->makeContextCurrent();
}

} // namespace

int main(int argc, char** argv) {
    std::shared_ptr<VLOffscreenCanvas2DContext> context =
        VLOffscreenCanvas2DContext::make(nullptr, kSide, kSide, {});
    if (!context->isValid()) {
        std::fprintf(stderr, "no GL context\n");
        return 1;
    }
    gContext = &context;
    ReadBack readBack;
    readBack.bindingContext->bindJSContext(readBack.script.globalContext(), nullptr, nullptr);
    readBack.canvas = VLOffscreenCanvas2DContext::make(readBack.bindingContext, kReadWidth, kReadHeight,
                                                       {.upsideDown = true});
    drawReadBackCanvas(*readBack.canvas);
    Scripted scripted;
    setUpScripted(scripted, readBack.script, readBack.bindingContext);
    context->makeContextCurrent();
    gReadBack = &readBack;
    gScripted = &scripted;
    VLBenchmarkInitializeInterleaved(argc, argv);
    VLBenchmarkRegisterProcessCPU("BM_DrawPrebuiltVertices", BM_DrawPrebuiltVertices, 20,
                                  benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_FillRects", BM_FillRects, 20, benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_FillStarWithGL", BM_FillStarWithGL, 20, benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_FillStar", BM_FillStar, 20, benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_DrawStrokeTriangles", BM_DrawStrokeTriangles, 20,
                                  benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_StrokeStar", BM_StrokeStar, 20, benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_ReadPixelsWithGL", BM_ReadPixelsWithGL, 20, benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_GetImageData", BM_GetImageData, 20, benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_ScriptFillRects", BM_ScriptFillRects, 20, benchmark::kMillisecond);
    VLBenchmarkReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("10,000 fillRect calls of 8 × 8, flushed", "BM_FillRects", "BM_DrawPrebuiltVertices",
                        1.3);
    reporter.printRatio("filling a star of 1,000 segments, nonzero", "BM_FillStar", "BM_FillStarWithGL", 1.5);
    reporter.printRatio("stroking a star of 1,000 segments, 4 px, mitred", "BM_StrokeStar",
                        "BM_DrawStrokeTriangles", 2);
    reporter.printRatio("getImageData(0, 0, 1440, 900) and its data", "BM_GetImageData",
                        "BM_ReadPixelsWithGL", 1.5);
    reporter.printRatio("10,000 fillRect calls from a script, flushed", "BM_ScriptFillRects", "BM_FillRects",
                        1.5);
    benchmark::Shutdown();
    gScripted = nullptr;
    JSValueUnprotect(scripted.script, scripted.draw);
    gReadBack = nullptr;
    readBack.canvas.reset();
    readBack.bindingContext->unbindJSContext();
    gContext = nullptr;
    context.reset();
    VLEGLContext::setCurrentContext(nullptr);
    return 0;
}
