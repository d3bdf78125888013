#include "Modules/Video/VLVideoJSBinding.h"

#include "Core/Engine/Binding/VLJSBindingFunctions.h"
#include "Modules/Canvas/Element/VLCanvasJSBinding.h"
#include "Modules/Canvas/GL/VLEGLContext.h"
#include "Modules/Canvas/GL/VLEGLSharegroup.h"
#include "Modules/Canvas/GL/VLGLMemoryTracker.h"
#include "Modules/Canvas/GL/VLGLSurfaceTexture.h"
#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Modules/Canvas/VLCanvasRenderingContext.h"
#include "Modules/Canvas/VLCanvasServices.h"
#include "Modules/Video/VLVideo.h"
#include "Platform/Foundation/VLDelayScheduler.h"
#include "Platform/Graphics/VLSurface.h"
#include "Tests/Modules/Video/VLFakeVideoEngine.h"
#include "Tests/Support/VLGLTestTextureDrawing.h"
#include "Tests/Support/VLTestWidget.h"
#include "Tests/Support/VLWindowServerTest.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <map>
#include <memory>
#include <vector>

// A widget's video on the fake engine, whose frames the test hands out, drawn on llvmpipe in contexts
// that the test makes current on the JavaScript thread.

namespace {

using Pixel = std::array<uint8_t, 4>;

// A BGRA surface of one colour, given as RGBA.
std::shared_ptr<VLSurface> videoFrame(uint32_t width, uint32_t height, Pixel rgba) {
    std::shared_ptr<VLSurface> surface = VLSurface::create(width, height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* pixel = surface->baseAddress() + y * surface->bytesPerRow() + x * 4;
            pixel[0] = rgba[2], pixel[1] = rgba[1], pixel[2] = rgba[0], pixel[3] = rgba[3];
        }
    return surface;
}

// The colour at the middle of the texture, as drawn.
Pixel middleOf(const std::shared_ptr<VLGLTexture>& texture) {
    const auto pixels = VLGLTestDrawTexture(texture->textureId(), texture->width(), texture->height());
    return pixels[size_t(texture->height() / 2 * texture->width() + texture->width() / 2)];
}

// Fills the whole texture with the colour.
void paint(const std::shared_ptr<VLGLTexture>& texture, Pixel rgba) {
    std::vector<Pixel> pixels(size_t(texture->width() * texture->height()), rgba);
    glBindTexture(GL_TEXTURE_2D, texture->textureId());
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture->width(), texture->height(), GL_RGBA, GL_UNSIGNED_BYTE,
                    pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
}

constexpr Pixel kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};

class VLVideoJSBindingFramesTest : public VLWindowServerTest {
protected:
    void SetUp() override {
        VLWindowServerTest::SetUp();
        std::static_pointer_cast<VLManualDelayScheduler>(VLDelayScheduler::shared())->advance(100);
        VLVideo::setEngineFactory([this] {
            engine = std::make_shared<VLFakeVideoEngine>();
            engine->itemsStartReady = false;
            engine->itemDuration = std::numeric_limits<double>::quiet_NaN();
            return engine;
        });
        widget = std::make_unique<VLTestWidget>(std::map<std::string, std::string>{
            {"index.js", "globalThis.v = new Velto.Video({ src: 'clip.mp4' });"},
            {"clip.mp4", "-"},
            {"other.mp4", "-"}});
        ASSERT_TRUE(widget->runtime());
        widget->settle();
        ASSERT_TRUE(engine);
        widget->inspect("v", [this](JSContextRef ctx, JSValueRef value) {
            if (auto* object = VLJSBindingGetObjectOfClass<VLVideoJSBinding>(ctx, value))
                binding = object->sharedFromThis();
        });
        ASSERT_TRUE(binding);
    }
    void TearDown() override {
        binding.reset();
        widget.reset();
        VLVideo::setEngineFactory(nullptr);
        VLWindowServerTest::TearDown();
    }
    void makeItemReady() {
        engine->makeCurrentItemReady(10);
        widget->settle();
    }
    void offer(std::shared_ptr<VLSurface> frame) {
        engine->current()->outputs.back()->next = std::move(frame);
    }
    // Runs the block on the JavaScript thread with the context current there.
    void inContext(const std::shared_ptr<VLEGLContext>& context, const std::function<void()>& block) {
        widget->perform([&] {
            ASSERT_TRUE(VLEGLContext::setCurrentContext(context));
            block();
            VLEGLContext::setCurrentContext(nullptr);
        });
    }

    std::shared_ptr<VLFakeVideoEngine> engine;
    std::unique_ptr<VLTestWidget> widget;
    std::shared_ptr<VLVideoJSBinding> binding;
};

} // namespace

TEST_F(VLVideoJSBindingFramesTest, TexturesCopyEachFrameOncePerShareGroupFromReadyStateTwo) {
    const std::shared_ptr<VLEGLContext> first = VLEGLContext::create(2);
    offer(videoFrame(8, 8, kRed));
    inContext(first, [&] {
        EXPECT_EQ(binding->texture(), nullptr) << "ready state 0";
        EXPECT_FALSE(binding->hasVideoSize());
    });
    makeItemReady();
    std::shared_ptr<VLGLTexture> texture;
    inContext(first, [&] {
        EXPECT_TRUE(binding->hasVideoSize());
        texture = binding->texture();
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(middleOf(texture), kRed);
        // The same serial copies nothing again: what was painted over stays.
        paint(texture, kBlue);
        EXPECT_EQ(binding->texture(), texture);
        EXPECT_EQ(middleOf(texture), kBlue);
    });
    offer(videoFrame(16, 8, kGreen));
    std::weak_ptr<VLGLTexture> firstTexture;
    inContext(first, [&] {
        const std::shared_ptr<VLGLTexture> resized = binding->texture();
        ASSERT_NE(resized, nullptr);
        EXPECT_EQ(resized->width(), 16);
        firstTexture = resized;
        EXPECT_EQ(middleOf(resized), kGreen);
        // A copy of its own: painting it leaves the cache's.
        const std::shared_ptr<VLGLTexture> copy = binding->newFrameTexture();
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, resized);
        EXPECT_EQ(middleOf(copy), kGreen);
        paint(copy, kRed);
        EXPECT_EQ(middleOf(binding->texture()), kGreen);
    });
    // Two more share groups: the first one's texture is the least recently used and goes.
    texture.reset();
    inContext(VLEGLContext::create(2), [&] { EXPECT_NE(binding->texture(), nullptr); });
    EXPECT_FALSE(firstTexture.expired());
    inContext(VLEGLContext::create(2), [&] { EXPECT_NE(binding->texture(), nullptr); });
    EXPECT_TRUE(firstTexture.expired());
    // A new source shows nothing until it reaches ready state 2.
    widget->evaluate("v.src = 'other.mp4'");
    offer(videoFrame(8, 8, kBlue));
    inContext(first, [&] { EXPECT_EQ(binding->texture(), nullptr); });
    makeItemReady();
    inContext(first, [&] {
        const std::shared_ptr<VLGLTexture> fresh = binding->texture();
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(middleOf(fresh), kBlue);
    });
}

TEST_F(VLVideoJSBindingFramesTest, SurfaceTexturesAreKeptPerContextUntilTheFrameDrops) {
    makeItemReady();
    const std::shared_ptr<VLSurface> frame = videoFrame(4, 4, kGreen);
    offer(frame);
    const std::shared_ptr<VLEGLContext> context = VLEGLContext::create(2);
    std::weak_ptr<VLGLSurfaceTexture> kept;
    inContext(context, [&] {
        const std::shared_ptr<VLGLSurfaceTexture> surfaceTexture = binding->frameSurfaceTexture();
        ASSERT_NE(surfaceTexture, nullptr);
        EXPECT_EQ(surfaceTexture->pixelBuffer(), frame);
        EXPECT_EQ(binding->frameSurfaceTexture(), surfaceTexture) << "the same frame, the same texture";
        kept = surfaceTexture;
        // As a WebGL upload takes it: copied into a texture of the context.
        const std::shared_ptr<VLGLTexture> upload = VLGLTexture::createWithWidth(4, 4);
        surfaceTexture->copyToTexture(upload->textureId(), GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, false,
                                      false);
        EXPECT_EQ(middleOf(upload), kGreen);
    });
    widget->perform([&] { EXPECT_EQ(binding->frameSurfaceTexture(), nullptr) << "no current context"; });
    EXPECT_FALSE(kept.expired());
    // A new source drops the held frame, and the bindings with it.
    widget->evaluate("v.src = 'other.mp4'");
    EXPECT_TRUE(kept.expired());
}

// A looping 3 s clip at 30 frames a second drawn into a 2D canvas for a minute of the test's clock, every
// frame a new picture as a decoder hands them out: after the first time through, the share group's GL
// memory and the frames' memory stay where they were, and each loop still shows its pictures.
TEST_F(VLVideoJSBindingFramesTest, ALoopingVideoDrawnForAMinuteKeepsTheMemoryOfItsFirstLoop) {
    constexpr int kFramesPerSecond = 30, kLoopSeconds = 3, kLoops = 60 / kLoopSeconds;
    const std::shared_ptr<VLManualDelayScheduler> scheduler =
        std::static_pointer_cast<VLManualDelayScheduler>(VLDelayScheduler::shared());
    widget->evaluate(R"(
        const canvas = new Velto.Canvas();
        canvas.width = 160;
        canvas.height = 120;
        const ctx = canvas.getContext('2d');
        globalThis.draw = () => ctx.drawImage(v, 0, 0, 160, 120);
        globalThis.middle = () => Array.from(ctx.getImageData(80, 60, 1, 1).data).join();
        v.loop = true;
        v.play();
    )");
    engine->makeCurrentItemReady(kLoopSeconds);
    widget->settle();
    const auto glBytes = [&] {
        const std::shared_ptr<VLEGLSharegroup> sharegroup =
            VLCanvasServices::madeGLSharegroup(binding->bindingContext());
        return sharegroup ? sharegroup->memoryTracker()->renderingMemorySize() : 0;
    };
    // Every surface of the process but the canvas's own pictures, which the rendering loop presents on its
    // clock into a pool that reaches its working size only once it has presented twice: later than the
    // first loop when the machine is busy. Read on the JavaScript thread, where the presents run.
    const auto frameSurfaceBytes = [&] {
        uint64_t bytes = 0;
        widget->inspect("canvas", [&](JSContextRef ctx, JSValueRef value) {
            auto* canvas = VLJSBindingGetObjectOfClass<VLCanvasJSBinding>(ctx, value);
            ASSERT_TRUE(canvas && canvas->renderingContext());
            bytes = VLSurface::processTotalBytes() -
                    canvas->renderingContext()->glContext()->drawableMemorySize();
        });
        return bytes;
    };
    struct Memory {
        uint64_t gl = 0;
        uint64_t surfaces = 0;
    };
    Memory afterFirstLoop;
    for (int loop = 0; loop < kLoops; ++loop) {
        SCOPED_TRACE(testing::Message() << "loop " << loop);
        // A colour a second, as the fixture clips have: each second's pictures handed out and drawn one
        // by one on the JavaScript thread, which alone reads the output. Small pictures keep the minute
        // short; the canvas scales them up.
        for (const Pixel colour : {kRed, kGreen, kBlue}) {
            ASSERT_FALSE(engine->current()->outputs.empty());
            const std::shared_ptr<VLFakeVideoOutput> output = engine->current()->outputs.back();
            widget->inspect("draw", [&](JSContextRef ctx, JSValueRef draw) {
                const JSObjectRef function = JSValueToObject(ctx, draw, nullptr);
                for (int frame = 0; frame < kFramesPerSecond && function; ++frame) {
                    output->next = videoFrame(32, 24, colour);
                    JSObjectCallAsFunction(ctx, function, nullptr, 0, nullptr, nullptr);
                }
            });
            scheduler->advance(1);
            EXPECT_EQ(widget->evaluate("middle()"), std::to_string(colour[0]) + "," +
                                                        std::to_string(colour[1]) + "," +
                                                        std::to_string(colour[2]) + ",255");
        }
        // The end: the player goes on with the next copy of the item, and its own frame output.
        const VLAVVideoEngine::ItemRef item = engine->currentItem();
        engine->reachEnd();
        scheduler->advance(0.01);
        ASSERT_NE(engine->currentItem(), item);
        engine->makeCurrentItemReady(kLoopSeconds);
        widget->settle();
        if (loop == 0)
            afterFirstLoop = {glBytes(), frameSurfaceBytes()};
    }
    EXPECT_GT(afterFirstLoop.gl, 0u);
    EXPECT_EQ(glBytes(), afterFirstLoop.gl);
    EXPECT_EQ(frameSurfaceBytes(), afterFirstLoop.surfaces);
}
