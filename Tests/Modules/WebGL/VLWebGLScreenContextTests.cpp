/*
 * Runs WebGL scripts in a test widget whose window holds a 300 × 150 canvas, then checks the
 * screen context behind that canvas. The tests cover presenting to its EGL layer, context loss,
 * the view's frame, resizing on the main thread, the textures it exposes, and its weak link to the
 * canvas. launch builds and settles the widget, and contextOf pulls the screen context out of the
 * canvas binding. shownPixel reads one pixel from the layer's contents, and texturePixel reads one
 * from a texture. Calls on the context are made inside widget->perform.
 */
#include "Core/Engine/Binding/VLJSBindingFunctions.h"
#include "Core/Runtime/Rendering/VLScreenUpdate.h"
#include "Core/Runtime/VLRuntime.h"
#include "Modules/Canvas/Element/VLCanvasJSBinding.h"
#include "Modules/Canvas/GL/VLEGLContext.h"
#include "Modules/Canvas/GL/VLEGLLayer.h"
#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Modules/Canvas/VLCanvasView.h"
#include "Modules/WebGL/Context/VLCanvasWebGLScreenRenderingContext.h"
#include "Platform/Foundation/VLMainQueue.h"
#include "Platform/Foundation/VLNotificationCenter.h"
#include "Platform/Graphics/VLPixelSource.h"
#include "Tests/Support/VLCanvasWidgetTest.h"
#include "Tests/Support/VLGLCallCounter.h"
#include "Tests/Support/VLTestWidget.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Pixel = std::array<uint8_t, 4>;
// Colors are held as RGBA bytes, the order in which shownPixel and texturePixel return them.
constexpr Pixel kScreenRed = {255, 0, 0, 255};
constexpr Pixel kScreenGreen = {0, 255, 0, 255};

// A widget running the script after a canvas `c` sized 300 × 150 in a window never shown, with its WebGL
// context `gl`.
std::unique_ptr<VLTestWidget> launch(const std::string& script, const std::string& options = "{}") {
    // The options text is pasted into the getContext call as JS source, so it must be an object
    // literal such as "{ antialias: true }".
    auto widget = std::make_unique<VLTestWidget>(std::map<std::string, std::string>{
        {"index.js", "globalThis.w = new Velto.Window({ style: { width: 300, height: 150 } });\n"
                     "globalThis.c = new Velto.Canvas({ style: { width: 300, height: 150 } });\n"
                     "w.appendChild(c);\n"
                     "globalThis.gl = c.getContext('webgl', " +
                         options + ");\n" + script}});
    // Settling lets the script finish before the tests look at the canvas or its context.
    widget->settle();
    return widget;
}

std::shared_ptr<VLCanvasWebGLScreenRenderingContext> contextOf(VLTestWidget& widget) {
    std::shared_ptr<VLCanvasWebGLScreenRenderingContext> context;
    // The result stays null when c is not a canvas binding, or when its rendering context is not a
    // screen WebGL context.
    widget.inspect("c", [&](JSContextRef ctx, JSValueRef value) {
        if (auto* canvas = VLJSBindingGetObjectOfClass<VLCanvasJSBinding>(ctx, value))
            context =
                std::dynamic_pointer_cast<VLCanvasWebGLScreenRenderingContext>(canvas->renderingContext());
    });
    return context;
}

// The layer's picture at a point, top row first, as RGBA.
Pixel shownPixel(const VLEGLLayer& layer, uint32_t x, uint32_t y) {
    Pixel rgba{};
    // A layer with no contents yields four zero bytes.
    if (std::shared_ptr<const VLPixelSource> contents = layer.contents()) {
        contents->lendPixels([&](const VLPixels& pixels) {
            // Row y starts y * rowBytes into the buffer, and each pixel takes four bytes. For
            // example, with rowBytes 1200, pixel (299, 149) starts at 149 * 1200 + 1196.
            const uint8_t* pixel = pixels.bytes + y * pixels.rowBytes + x * 4;
            const bool bgra = pixels.byteOrder == VLBitmapByteOrder::BGRA;
            // For BGRA data the first and third bytes are swapped, so the result is always RGBA.
            rgba = {pixel[bgra ? 2 : 0], pixel[1], pixel[bgra ? 0 : 2], pixel[3]};
        });
    }
    return rgba;
}

// A texture's pixel, rows from the first stored, read through a framebuffer of its own in the current
// context.
Pixel texturePixel(VLGLTexture& texture, int32_t x, int32_t y) {
    // The caller's framebuffer binding is saved and put back afterwards, so reading a texture
    // leaves the current GL state as it was.
    GLint framebufferBefore = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebufferBefore);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // Attaching level 0 of the texture as the color attachment makes it readable through
    // glReadPixels.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.textureId(), 0);
    Pixel rgba{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glDeleteFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(framebufferBefore));
    return rgba;
}

using VLWebGLScreenContextTest = VLCanvasWidgetTest;

} // namespace

// After a present, a second present with nothing new drawn returns false and issues no glClear, so
// the red frame stays on the layer.
TEST_F(VLWebGLScreenContextTest, APresentShowsTheFrameAndAPresentWithNothingDrawnClearsNothing) {
    // Both the plain and the antialiased paths must behave the same way.
    for (const char* options : {"{}", "{ antialias: true }"}) {
        SCOPED_TRACE(options);
        auto widget = launch("gl.clearColor(1, 0, 0, 1); gl.clear(gl.COLOR_BUFFER_BIT);\n", options);
        std::shared_ptr<VLCanvasWebGLScreenRenderingContext> context = contextOf(*widget);
        ASSERT_NE(context, nullptr);
        const std::shared_ptr<VLEGLLayer> layer =
            std::static_pointer_cast<VLCanvasView>(context->view())->eglLayer();
        widget->perform([&] {
            EXPECT_TRUE(context->needsPresenting());
            EXPECT_TRUE(context->present());
            // The screen update is flushed so the layer's contents reflect the frame just
            // presented.
            VLScreenUpdateFlush();
            EXPECT_FALSE(context->needsPresenting());
            const VLGLCallCounter<glClear> clears;
            EXPECT_FALSE(context->present());
            EXPECT_EQ(clears.calls(), 0);
        });
        // Opposite corners are read so the whole 300 × 150 frame is known to be red.
        EXPECT_EQ(shownPixel(*layer, 0, 0), kScreenRed);
        EXPECT_EQ(shownPixel(*layer, 299, 149), kScreenRed);
    }
}

TEST_F(VLWebGLScreenContextTest, AnInjectedLossStopsThePresentsAndTellsTheScriptOnce) {
    int notifications = 0;
    // The observer counts graphics-reset notifications, which must arrive exactly once.
    auto observer = VLNotificationCenter::defaultCenter().addObserver(
        VLRuntimeGraphicsResetNotification, nullptr, [&](const VLNotification&) { ++notifications; });
    auto widget = launch("c.onwebglcontextlost = e => console.log('webglcontextlost');\n"
                         "c.oncontextlost = e => console.log('contextlost');\n");
    std::shared_ptr<VLCanvasWebGLScreenRenderingContext> context = contextOf(*widget);
    ASSERT_NE(context, nullptr);
    widget->perform([&] {
        // The context is marked as reset, so the present that follows must fail.
        context->glContext()->setResetStatusForTesting(GL_GUILTY_CONTEXT_RESET);
        EXPECT_FALSE(context->present());
        context->makeContextCurrent();
        // Drawing after the loss must not mark a frame for presenting.
        context->clear(GL_COLOR_BUFFER_BIT);
        EXPECT_FALSE(context->needsPresenting());
        EXPECT_FALSE(context->present());
    });
    std::vector<std::string> events;
    for (const std::string& line : widget->console())
        if (line.find("contextlost") != std::string::npos)
            events.push_back(line);
    // Only the webglcontextlost handler runs, and only once. The oncontextlost handler never runs.
    EXPECT_EQ(events, std::vector<std::string>{"log: webglcontextlost"});
    EXPECT_EQ(widget->evaluate("String(gl.isContextLost())"), "true");
    EXPECT_EQ(notifications, 1);
    // The observer is removed before the notifications counter it captures by reference goes out
    // of scope.
    VLNotificationCenter::defaultCenter().removeObserver(observer);
}

TEST_F(VLWebGLScreenContextTest, TheFrameIsTheStyleWithTheCanvasSizeForAZeroSide) {
    auto widget = launch("");
    std::shared_ptr<VLCanvasWebGLScreenRenderingContext> context = contextOf(*widget);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->view()->frame(), VLRect(0, 0, 300, 150));
    // A style with zero width and height keeps its origin but takes the canvas's 300 × 150 size.
    widget->perform([&] { context->setStyle(VLRect(10, 20, 0, 0)); });
    EXPECT_EQ(context->frame(), VLRect(10, 20, 300, 150));
    EXPECT_EQ(context->view()->frame(), VLRect(10, 20, 300, 150));
}

// The view is made at once on the main thread, which waits for no other.
TEST_F(VLWebGLScreenContextTest, ResizingOnTheMainThreadDoesNotWait) {
    // This context is made with no canvas and a 30 × 20 buffer, outside any widget.
    auto context = std::make_shared<VLCanvasWebGLScreenRenderingContext>(nullptr, 30, 20);
    context->create();
    ASSERT_NE(context->view(), nullptr);
    EXPECT_EQ(context->view()->frame(), VLRect(0, 0, 30, 20));
    context->makeContextCurrent();
    // The buffer width changes at once, without waiting for the main queue.
    context->setWidth(50);
    EXPECT_EQ(context->bufferWidth(), 50);
    // A zero side of the style takes the canvas's, through the main queue.
    context->setStyle(VLRect(0, 0, 0, 20));
    // The main queue is run for up to ten seconds, until the view's width picks up the buffer's
    // 50.
    EXPECT_TRUE(VLMainQueue::runUntil([&] { return context->view()->frame() == VLRect(0, 0, 50, 20); },
                                      std::chrono::seconds(10)));
    // The current context is cleared so that later tests do not inherit it.
    VLEGLContext::setCurrentContext(nullptr);
}

// Right after a present, texture() gives the presented frame. After a new clear, it gives the
// frame being drawn.
TEST_F(VLWebGLScreenContextTest, ThePictureIsTheFrameJustPresentedOrTheOneBeingDrawn) {
    for (const char* options : {"{}", "{ antialias: true }"}) {
        SCOPED_TRACE(options);
        auto widget = launch("gl.clearColor(1, 0, 0, 1); gl.clear(gl.COLOR_BUFFER_BIT);\n"
                             "gl.clearColor(0, 0, 1, 1);\n",
                             options);
        std::shared_ptr<VLCanvasWebGLScreenRenderingContext> context = contextOf(*widget);
        ASSERT_NE(context, nullptr);
        widget->perform([&] {
            ASSERT_TRUE(context->present());
            std::shared_ptr<VLGLTexture> presented = context->texture();
            ASSERT_NE(presented, nullptr);
            EXPECT_EQ(presented->width(), 300);
            // The script cleared to red before presenting, so the presented texture is red.
            EXPECT_EQ(texturePixel(*presented, 0, 0), kScreenRed);
            // The context is made current first, so the clear below reaches this context's GL
            // state.
            context->makeContextCurrent();
            context->clearColor(0, 1, 0, 1);
            context->clear(GL_COLOR_BUFFER_BIT);
            std::shared_ptr<VLGLTexture> drawing = context->texture();
            // The opposite corner of the drawing texture shows the new green clear.
            EXPECT_EQ(texturePixel(*drawing, 299, 149), kScreenGreen);
        });
    }
}

// The context keeps its canvas weakly and stays usable once the canvas is gone.
TEST_F(VLWebGLScreenContextTest, TheCanvasReadsNullOnceItsBindingIsGone) {
    // This canvas is never added to a window, so only the binding holds it, while lone keeps the
    // context alive.
    auto widget = launch("globalThis.lone = new Velto.Canvas().getContext('webgl');\n"
                         "globalThis.before = lone.canvas instanceof Velto.Canvas;\n");
    EXPECT_EQ(widget->evaluate("String(before)"), "true");
    // Collecting garbage frees the canvas binding, after which the context's canvas property reads
    // null.
    widget->collectGarbage();
    EXPECT_EQ(widget->evaluate("String(lone.canvas)"), "null");
    // The context still draws and reads pixels without its canvas, giving red.
    EXPECT_EQ(widget->evaluate("lone.clearColor(1, 0, 0, 1); lone.clear(lone.COLOR_BUFFER_BIT);"
                               "const p = new Uint8Array(4); lone.readPixels(0, 0, 1, 1, lone.RGBA, "
                               "lone.UNSIGNED_BYTE, p); p.join()"),
              "255,0,0,255");
}
