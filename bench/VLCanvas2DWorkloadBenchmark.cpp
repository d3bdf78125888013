// Workloads of a 2D canvas driven by a script through its "Canvas2DRenderingContext" object, on a
// 512 × 512 canvas, each batch ending with a one-pixel getImageData, against a floor: the same pixels
// drawn by a minimal GL program on the same context, ending with the same one-pixel read.
// - fillRect, lines, circles, drawImage, fillText: the triangles the batch drew, caught once, sent through
//   one streaming buffer and drawn with one draw per program and texture (one in all of these).
// - linear gradients: the same, the gradient's uniforms set once.
// - paths: each random polygon's stencil fans and cover, drawn with plain GL calls from arrays made once.
// - shadows: every silhouette found on the CPU, one separable blur on the CPU over the union of their
//   areas, one upload and one composite, then every rectangle in one draw.
// - getImageData and putImageData of the whole canvas: glReadPixels and glTexSubImage2D of the same bytes,
//   and the texture drawn back.
// - Chart.js: the update() of a line chart of 1,000 points, replayed from the calls it made
//   (bench/Fixtures), against its coloured triangles, one draw per run of one program and texture; the
//   translucent grid lines, which the context strokes through the stencil, are drawn without it.
//   Goal: within 2.5x.
// Both the default context and one made with antialias: true (four samples) are measured; the
// multisampled figures are printed beside the plain ones. Prints medians of the process's CPU time
// (llvmpipe rasterises on threads of its own), subject and floor taking turns. Goals: every batch within
// 2x of its floor, shadows within 3x. Everything runs on the JavaScript thread of a runtime, whose font
// cache the text uses.
// Run pinned: taskset -c 2 VLCanvas2DWorkloadBenchmark [--general], the flag drawing without the context's
// fast paths (convex fills as fans, framebuffers cleared only where drawn).

#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/JS/VLJSEngine.h"
#include "Core/Engine/JS/VLJSString.h"
#include "Core/Engine/RunLoop/VLRunLoop.h"
#include "Modules/Canvas/Bitmap/VLCanvasImageBitmapJSBinding.h"
#include "Modules/Canvas/Context2D/VLCanvas2DRenderingContextJSBinding.h"
#include "Modules/Canvas/Context2D/VLCanvasImageData.h"
#include "Modules/Canvas/Context2D/VLCanvasShadowBlur.h"
#include "Modules/Canvas/Context2D/VLGLProgram2D.h"
#include "Modules/Canvas/Context2D/VLGLProgram2DLinearGradient.h"
#include "Modules/Canvas/GL/VLEGLContext.h"
#include "Modules/Canvas/GL/VLGLMultisampleResolve.h"
#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Platform/Graphics/VLBitmap.h"
#include "Tests/Support/VLOffscreenCanvas2DContext.h"
#include "Tests/Support/VLTestRuntime.h"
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
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr int16_t kSide = 512;

// The same random numbers in the script and in the floors.
struct Random {
    uint32_t seed = 12345;
    float next() {
        seed = seed * 1664525 + 1013904223;
        return float(seed >> 8) / float(1 << 24);
    }
};

// What the batches draw: made once, handed to the script as arrays and used by the floors.
struct Workload {
    std::vector<float> rects;     // 10,000 × (x, y)
    std::vector<float> lines;     // 2,000 × (x1, y1, x2, y2)
    std::vector<float> paths;     // 1,000 × 20 × (x, y)
    std::vector<float> circles;   // 500 × (x, y, r)
    std::vector<float> images;    // 2,000 × (x, y)
    std::vector<float> texts;     // 500 × (x, y)
    std::vector<float> gradients; // 100 × (x, y)
    std::vector<float> shadowed;  // 200 × (x, y)

    Workload() {
        Random random;
        const auto coordinates = [&](std::vector<float>& list, size_t count, float range) {
            for (size_t i = 0; i < count; ++i)
                list.push_back(std::floor(random.next() * range));
        };
        coordinates(rects, 20000, kSide - 12);
        coordinates(lines, 8000, kSide);
        for (int path = 0; path < 1000; ++path) {
            const float x = random.next() * (kSide - 60);
            const float y = random.next() * (kSide - 60);
            for (int point = 0; point < 20; ++point) {
                paths.push_back(x + random.next() * 60);
                paths.push_back(y + random.next() * 60);
            }
        }
        for (int circle = 0; circle < 500; ++circle) {
            circles.push_back(random.next() * kSide);
            circles.push_back(random.next() * kSide);
            circles.push_back(4 + random.next() * 20);
        }
        coordinates(images, 4000, kSide - 64);
        coordinates(texts, 1000, kSide - 160);
        coordinates(gradients, 200, kSide - 200);
        coordinates(shadowed, 400, kSide - 30);
    }
};

const Workload& workload() {
    static const Workload made;
    return made;
}

// Made once; called with each canvas's context object and picture.
const char* const kScript = R"(
((ctx, bitmap) => {
  const text = 'Velto draws text too';
  return {
    fillRect() {
      ctx.fillStyle = 'rgb(200, 100, 50)';
      for (let i = 0; i < rects.length; i += 2) ctx.fillRect(rects[i], rects[i + 1], 12, 12);
      ctx.getImageData(0, 0, 1, 1);
    },
    lines() {
      ctx.strokeStyle = 'rgb(20, 120, 200)';
      ctx.lineWidth = 3;
      ctx.lineCap = 'round';
      for (let i = 0; i < lines.length; i += 4) {
        ctx.beginPath();
        ctx.moveTo(lines[i], lines[i + 1]);
        ctx.lineTo(lines[i + 2], lines[i + 3]);
        ctx.stroke();
      }
      ctx.getImageData(0, 0, 1, 1);
    },
    paths() {
      ctx.fillStyle = 'rgb(90, 160, 40)';
      for (let i = 0; i < paths.length; i += 40) {
        ctx.beginPath();
        ctx.moveTo(paths[i], paths[i + 1]);
        for (let j = 2; j < 40; j += 2) ctx.lineTo(paths[i + j], paths[i + j + 1]);
        ctx.fill();
      }
      ctx.getImageData(0, 0, 1, 1);
    },
    circles() {
      ctx.fillStyle = 'rgb(160, 40, 120)';
      for (let i = 0; i < circles.length; i += 3) {
        ctx.beginPath();
        ctx.arc(circles[i], circles[i + 1], circles[i + 2], 0, 2 * Math.PI);
        ctx.fill();
      }
      ctx.getImageData(0, 0, 1, 1);
    },
    images() {
      for (let i = 0; i < images.length; i += 2) ctx.drawImage(bitmap, images[i], images[i + 1]);
      ctx.getImageData(0, 0, 1, 1);
    },
    texts() {
      ctx.font = '16px Arial';
      ctx.fillStyle = 'rgb(10, 10, 10)';
      for (let i = 0; i < texts.length; i += 2) ctx.fillText(text, texts[i], texts[i + 1]);
      ctx.getImageData(0, 0, 1, 1);
    },
    gradients() {
      const gradient = ctx.createLinearGradient(0, 0, 200, 200);
      gradient.addColorStop(0, 'red');
      gradient.addColorStop(0.5, 'rgba(0, 255, 0, 0.5)');
      gradient.addColorStop(1, 'blue');
      ctx.fillStyle = gradient;
      for (let i = 0; i < gradients.length; i += 2) ctx.fillRect(gradients[i], gradients[i + 1], 200, 200);
      ctx.getImageData(0, 0, 1, 1);
    },
    shadows() {
      ctx.fillStyle = 'rgb(250, 200, 0)';
      ctx.shadowColor = 'rgba(0, 0, 0, 0.5)';
      ctx.shadowBlur = 10;
      ctx.shadowOffsetX = 5;
      ctx.shadowOffsetY = 5;
      for (let i = 0; i < shadowed.length; i += 2) ctx.fillRect(shadowed[i], shadowed[i + 1], 30, 30);
      ctx.shadowColor = 'rgba(0, 0, 0, 0)';
      ctx.getImageData(0, 0, 1, 1);
    },
    // The calls of the recorded update, as straight-line code, as Chart.js itself makes them.
    chartjs: (() => {
      const update = new Function('ctx', JSON.parse(chartCalls).calls.map(([name, ...args]) => {
        if (name[0] === '=')
          return `ctx.${name.slice(1)} = ${JSON.stringify(args[0])};`;
        while (args.length && args[args.length - 1] === null)
          args.pop();
        return `ctx.${name}(${args.map(arg => JSON.stringify(arg)).join(', ')});`;
      }).join('\n'));
      return () => {
        update(ctx);
        ctx.getImageData(0, 0, 1, 1);
      };
    })(),
    imageData() {
      for (let i = 0; i < 20; ++i) ctx.putImageData(ctx.getImageData(0, 0, 512, 512), 0, 0);
      ctx.getImageData(0, 0, 1, 1);
    },
  };
})
)";

constexpr std::array kBatches = {"fillRect", "lines",     "paths",   "circles",   "images",
                                 "texts",    "gradients", "shadows", "imageData", "chartjs"};

// One group of triangles of one program and texture, as the context drew them.
struct CapturedGroup {
    GLuint program = 0;
    GLuint texture = 0;
    std::vector<VLCanvas2DVertex> vertices;
};

std::vector<CapturedGroup>* gCapture = nullptr;
PFNGLDRAWARRAYSPROC gDrawArrays = nullptr;

void GL_APIENTRY captureDrawArrays(GLenum mode, GLint first, GLsizei count) {
    GLboolean colorWrites[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, colorWrites);
    // Draws that only mark the stencil are left out: the floor draws the coloured triangles alone.
    if (mode == GL_TRIANGLES && colorWrites[0]) {
        GLint program = 0;
        GLint texture = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        if (gCapture->empty() || gCapture->back().program != GLuint(program) ||
            gCapture->back().texture != GLuint(texture))
            gCapture->push_back({GLuint(program), GLuint(texture), {}});
        const std::vector<VLCanvas2DVertex> vertices = VLBenchmarkDrawnVertices(first, count);
        gCapture->back().vertices.insert(gCapture->back().vertices.end(), vertices.begin(), vertices.end());
    }
    gDrawArrays(mode, first, count);
}

// One canvas, its script and what its floors need.
struct Canvas {
    const char* name = nullptr;
    JSGlobalContextRef script = nullptr;
    std::shared_ptr<VLOffscreenCanvas2DContext> context;
    JSObjectRef batches = nullptr;
    std::array<std::vector<CapturedGroup>, kBatches.size()> captured;
    GLuint streamingBuffer = 0;
    std::shared_ptr<VLGLTexture> readBackTexture;
    std::vector<uint8_t> pixels;
};

std::array<Canvas, 2>* gCanvases = nullptr;

JSValueRef floatArray(JSContextRef ctx, const std::vector<float>& values) {
    JSObjectRef array = JSObjectMakeTypedArray(ctx, kJSTypedArrayTypeFloat32Array, values.size(), nullptr);
    auto* bytes = static_cast<float*>(JSObjectGetTypedArrayBytesPtr(ctx, array, nullptr));
    std::copy(values.begin(), values.end(), bytes);
    return array;
}

void setGlobal(JSContextRef ctx, const char* name, JSValueRef value) {
    JSObjectSetProperty(ctx, JSContextGetGlobalObject(ctx), VLJSString(name).get(), value,
                        kJSPropertyAttributeNone, nullptr);
}

void runBatch(Canvas& canvas, size_t batch) {
    JSContextRef ctx = canvas.script;
    JSValueRef function =
        JSObjectGetProperty(ctx, canvas.batches, VLJSString(kBatches[batch]).get(), nullptr);
    JSObjectCallAsFunction(ctx, JSValueToObject(ctx, function, nullptr), canvas.batches, 0, nullptr, nullptr);
}

// The arrays of the workload, as the script's globals, and the script's factory of batches.
JSObjectRef setUpScript(JSGlobalContextRef ctx) {
    const Workload& w = workload();
    setGlobal(ctx, "rects", floatArray(ctx, w.rects));
    setGlobal(ctx, "lines", floatArray(ctx, w.lines));
    setGlobal(ctx, "paths", floatArray(ctx, w.paths));
    setGlobal(ctx, "circles", floatArray(ctx, w.circles));
    setGlobal(ctx, "images", floatArray(ctx, w.images));
    setGlobal(ctx, "texts", floatArray(ctx, w.texts));
    setGlobal(ctx, "gradients", floatArray(ctx, w.gradients));
    setGlobal(ctx, "shadowed", floatArray(ctx, w.shadowed));
    std::ifstream fixture(VELTO_BENCH_FIXTURES "/chartjs-line-update.json");
    const std::string calls((std::istreambuf_iterator<char>(fixture)), std::istreambuf_iterator<char>());
    setGlobal(ctx, "chartCalls", JSValueMakeString(ctx, VLJSString(calls).get()));
    JSValueRef factory = JSEvaluateScript(ctx, VLJSString(kScript).get(), nullptr, nullptr, 1, nullptr);
    return JSValueToObject(ctx, factory, nullptr);
}

void setUp(Canvas& canvas, const char* name, int32_t samples, bool fastPaths,
           const std::shared_ptr<VLJSBindingContext>& bindingContext, JSObjectRef factory) {
    canvas.name = name;
    JSGlobalContextRef ctx = bindingContext->globalCtx();
    canvas.script = ctx;
    canvas.context = VLOffscreenCanvas2DContext::make(bindingContext, kSide, kSide, {.samples = samples});
    auto binding = std::make_shared<VLCanvas2DRenderingContextJSBinding>();
    binding->initWithContext(ctx, canvas.context, nullptr);
    std::shared_ptr<VLBitmap> bitmap = VLBitmap::make(64, 64);
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            uint8_t* pixel = bitmap->mutableRow(y) + x * 4;
            pixel[0] = uint8_t(x * 4);
            pixel[1] = uint8_t(y * 4);
            pixel[2] = 128;
            pixel[3] = 255;
        }
    const JSValueRef arguments[] = {
        VLJSBindingBase::createJSObjectWithContext(ctx, bindingContext, binding),
        VLCanvasImageBitmapJSBinding::makeJSObject(ctx, bindingContext, bitmap, false)};
    canvas.batches =
        JSValueToObject(ctx, JSObjectCallAsFunction(ctx, factory, nullptr, 2, arguments, nullptr), nullptr);
    JSValueProtect(ctx, canvas.batches);
    // Each batch once to settle fonts and caches, then once more with its triangles caught for the floors
    // that replay them.
    canvas.context->makeContextCurrent();
    canvas.context->setFastPathsEnabled(fastPaths);
    for (size_t batch = 0; batch < kBatches.size(); ++batch)
        runBatch(canvas, batch);
    gDrawArrays = glDrawArrays;
    glDrawArrays = &captureDrawArrays;
    for (size_t batch = 0; batch < kBatches.size(); ++batch) {
        gCapture = &canvas.captured[batch];
        runBatch(canvas, batch);
    }
    glDrawArrays = gDrawArrays;
    gCapture = nullptr;
    glGenBuffers(1, &canvas.streamingBuffer);
    canvas.pixels.resize(size_t(kSide) * kSide * 4);
}

void readOnePixel(Canvas& canvas) {
    benchmark::DoNotOptimize(canvas.context->imageDataWithSx(0, 0, 1, 1));
}

// The vertices through the streaming buffer, one draw; the context's own arrays are pointed at again.
void drawVertices(Canvas& canvas, const VLCanvas2DVertex* vertices, size_t count) {
    glBindBuffer(GL_ARRAY_BUFFER, canvas.streamingBuffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(count * sizeof(VLCanvas2DVertex)), vertices, GL_STREAM_DRAW);
    VLBenchmarkVertexArraysAt(nullptr);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(count));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    canvas.context->bindVertexBuffer();
}

void useProgram(GLuint program, float width, float height, float margin) {
    glUseProgram(program);
    glUniform2f(glGetUniformLocation(program, "screen"), width + 2 * margin, height + 2 * margin);
    glUniform2f(glGetUniformLocation(program, "offset"), margin, margin);
}

void replayCaptured(Canvas& canvas, size_t batch) {
    VLOffscreenCanvas2DContext& context = *canvas.context;
    context.prepare();
    for (const CapturedGroup& group : canvas.captured[batch]) {
        useProgram(group.program, kSide, kSide, 0);
        glBindTexture(GL_TEXTURE_2D, group.texture);
        drawVertices(canvas, group.vertices.data(), group.vertices.size());
    }
    context.prepare();
    readOnePixel(canvas);
}

void pushRect(std::vector<VLCanvas2DVertex>& vertices, float x, float y, float w, float h, float u, float v,
              float uw, float vh, uint32_t color) {
    vertices.insert(vertices.end(), {{x, y, u, v, color},
                                     {x + w, y, u + uw, v, color},
                                     {x, y + h, u, v + vh, color},
                                     {x + w, y, u + uw, v, color},
                                     {x, y + h, u, v + vh, color},
                                     {x + w, y + h, u + uw, v + vh, color}});
}

// Each polygon into the stencil and covered, as a fill that takes the stencil draws it.
void floorPaths(Canvas& canvas) {
    VLOffscreenCanvas2DContext& context = *canvas.context;
    context.prepare();
    context.setProgram(context.programFlat());
    const uint32_t color = context.vertexColor({90, 160, 40, 255});
    const std::vector<float>& points = workload().paths;
    std::vector<VLCanvas2DVertex> cover;
    for (size_t path = 0; path < points.size(); path += 40) {
        context.createStencilBufferOnce();
        float minX = points[path], maxX = minX, minY = points[path + 1], maxY = minY;
        for (size_t i = path; i < path + 40; i += 2) {
            minX = std::min(minX, points[i]);
            maxX = std::max(maxX, points[i]);
            minY = std::min(minY, points[i + 1]);
            maxY = std::max(maxY, points[i + 1]);
        }
        cover.clear();
        pushRect(cover, minX, minY, maxX - minX, maxY - minY, 0, 0, 0, 0, color);
        VLBenchmarkStencilFill(context, points.data() + path, 20, cover.data());
    }
    readOnePixel(canvas);
}

// The silhouette of every rectangle found on the CPU, one blur on the CPU of the union of their areas,
// one upload, one composite, then the rectangles in one draw.
void floorShadows(Canvas& canvas) {
    VLOffscreenCanvas2DContext& context = *canvas.context;
    // At full resolution: framebuffer texels are canvas pixels moved by the margin, which is the radius.
    const VLCanvasShadowBlur blur = VLCanvasShadowBlur::forBlur(10, kSide, kSide);
    const int32_t radius = blur.radius;
    const std::vector<float>& places = workload().shadowed;
    constexpr int32_t kOffset = 5;
    constexpr int32_t kRect = 30;
    int32_t minX = kSide, minY = kSide, maxX = 0, maxY = 0;
    for (size_t i = 0; i < places.size(); i += 2) {
        minX = std::min(minX, int32_t(places[i]) + kOffset);
        minY = std::min(minY, int32_t(places[i + 1]) + kOffset);
        maxX = std::max(maxX, int32_t(places[i]) + kOffset + kRect);
        maxY = std::max(maxY, int32_t(places[i + 1]) + kOffset + kRect);
    }
    // The union's texels, grown by the kernel, and the columns its taps reach.
    const VLCanvasShadowBlur::Texels texels{minX, minY, maxX - minX + 2 * radius, maxY - minY + 2 * radius};
    const int32_t left = std::max(texels.x - radius, 0);
    const int32_t right = std::min(texels.x + texels.width + radius, blur.width);
    const VLCanvasShadowBlur::Texels read{left, texels.y, right - left, texels.height};
    std::vector<uint8_t> silhouette(size_t(read.width) * size_t(read.height) * 4);
    for (size_t i = 0; i < places.size(); i += 2) {
        const int32_t x = int32_t(places[i]) + kOffset + radius - read.x;
        const int32_t y = int32_t(places[i + 1]) + kOffset + radius - read.y;
        for (int32_t row = y; row < y + kRect; ++row)
            for (int32_t column = x; column < x + kRect; ++column)
                silhouette[(size_t(row) * size_t(read.width) + size_t(column)) * 4 + 3] = 127;
    }
    const std::vector<float> weights = VLCanvasShadowBlur::weights(radius, blur.sigma / blur.scale);
    const std::vector<uint8_t> blurred = blur.blurredTexels(weights, silhouette, read, texels, 0, 0, 0);
    const std::shared_ptr<VLGLTexture> texture =
        VLGLTexture::createWithWidth(texels.width, texels.height, blurred);

    context.prepare();
    useProgram(context.programTexture()->program(), kSide, kSide, 0);
    texture->bindWithFilter(GL_NEAREST);
    std::vector<VLCanvas2DVertex> vertices;
    pushRect(vertices, float(texels.x - radius), float(texels.y - radius), float(texels.width),
             float(texels.height), 0, 0, 1, 1, VLColorRGBA(255, 255, 255, 255).packed());
    drawVertices(canvas, vertices.data(), vertices.size());
    vertices.clear();
    const uint32_t fill = context.vertexColor({250, 200, 0, 255});
    for (size_t i = 0; i < places.size(); i += 2)
        pushRect(vertices, places[i], places[i + 1], kRect, kRect, 0, 0, 0, 0, fill);
    useProgram(context.programFlat()->program(), kSide, kSide, 0);
    drawVertices(canvas, vertices.data(), vertices.size());
    context.prepare();
    readOnePixel(canvas);
}

// The whole canvas read and written back 20 times, as the bytes alone need.
void floorImageData(Canvas& canvas) {
    VLOffscreenCanvas2DContext& context = *canvas.context;
    if (!canvas.readBackTexture)
        canvas.readBackTexture =
            VLGLTexture::createWithWidth(kSide, kSide, std::span<const uint8_t>(canvas.pixels));
    std::vector<VLCanvas2DVertex> vertices;
    pushRect(vertices, 0, 0, kSide, kSide, 0, 0, 1, 1, VLColorRGBA(255, 255, 255, 255).packed());
    for (int i = 0; i < 20; ++i) {
        context.prepare();
        if (context.msaaEnabled()) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, context.msaaFrameBuffer());
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, context.viewFrameBuffer());
            glResolveMultisampleFramebufferAPPLE();
            glBindFramebuffer(GL_FRAMEBUFFER, context.viewFrameBuffer());
        }
        glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, canvas.pixels.data());
        context.prepare();
        glBindTexture(GL_TEXTURE_2D, canvas.readBackTexture->textureId());
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE,
                        canvas.pixels.data());
        glBlendFunc(GL_ONE, GL_ZERO);
        useProgram(context.programTexture()->program(), kSide, kSide, 0);
        drawVertices(canvas, vertices.data(), vertices.size());
    }
    context.prepare();
    readOnePixel(canvas);
}

void floorOf(Canvas& canvas, size_t batch) {
    const std::string name = kBatches[batch];
    if (name == "paths")
        floorPaths(canvas);
    else if (name == "shadows")
        floorShadows(canvas);
    else if (name == "imageData")
        floorImageData(canvas);
    else
        replayCaptured(canvas, batch);
}

std::string benchmarkName(const Canvas& canvas, size_t batch, bool floor) {
    return std::string("BM_") + kBatches[batch] + (floor ? "Floor" : "") + "/" + canvas.name;
}

} // namespace

int main(int argc, char** argv) {
    // --general draws without the context's fast paths, for their figures before and after.
    bool fastPaths = true;
    if (argc > 1 && std::string(argv[1]) == "--general") {
        fastPaths = false;
        argv[1] = argv[0];
        --argc;
        ++argv;
    }
    VLTestRuntime runtime;
    const std::shared_ptr<VLRunLoop>& runLoop = runtime->engine()->runLoop();
    const std::shared_ptr<VLJSBindingContext> bindingContext =
        runtime->engine()->bindingContextForScope("VeltoRuntime");
    std::array<Canvas, 2> canvases;
    bool valid = false;
    runLoop->performBlockSync([&] {
        JSObjectRef factory = setUpScript(bindingContext->globalCtx());
        setUp(canvases[0], "default", 0, fastPaths, bindingContext, factory);
        valid = canvases[0].context->isValid();
        if (valid)
            setUp(canvases[1], "antialias", 4, fastPaths, bindingContext, factory);
    });
    if (!valid) {
        std::fprintf(stderr, "no GL context\n");
        return 1;
    }
    gCanvases = &canvases;
    VLBenchmarkInitializeInterleaved(argc, argv);
    for (size_t canvasIndex = 0; canvasIndex < canvases.size(); ++canvasIndex) {
        for (size_t batch = 0; batch < kBatches.size(); ++batch) {
            for (const bool floor : {false, true}) {
                VLBenchmarkRegisterProcessCPU(
                    benchmarkName(canvases[canvasIndex], batch, floor),
                    [canvasIndex, batch, floor](benchmark::State& state) {
                        Canvas& canvas = (*gCanvases)[canvasIndex];
                        canvas.context->makeContextCurrent();
                        for (auto _ : state) {
                            if (floor)
                                floorOf(canvas, batch);
                            else
                                runBatch(canvas, batch);
                        }
                    },
                    2, benchmark::kMillisecond);
            }
        }
    }
    VLBenchmarkReporter reporter;
    // On the runtime's JavaScript thread, where its canvases draw.
    runLoop->performBlockSync([&] { benchmark::RunSpecifiedBenchmarks(&reporter); });
    for (size_t batch = 0; batch < kBatches.size(); ++batch) {
        const std::string name = kBatches[batch];
        const double goal = name == "shadows" ? 3 : name == "chartjs" ? 2.5 : 2;
        for (const Canvas& canvas : canvases) {
            const std::string label = std::string(kBatches[batch]) + ", " + canvas.name;
            reporter.printRatio(label.c_str(), benchmarkName(canvas, batch, false),
                                benchmarkName(canvas, batch, true), goal);
        }
    }
    benchmark::Shutdown();
    gCanvases = nullptr;
    runLoop->performBlockSync([&] {
        for (Canvas& canvas : canvases) {
            canvas.context->makeContextCurrent();
            glDeleteBuffers(1, &canvas.streamingBuffer);
            canvas.readBackTexture.reset();
            JSValueUnprotect(canvas.script, canvas.batches);
            canvas.context.reset();
        }
        VLEGLContext::setCurrentContext(nullptr);
    });
    return 0;
}
