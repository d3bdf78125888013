/*
 * Tests uploading pictures made by a widget's script into WebGL textures. The pictures are a 2D
 * canvas, an ImageData, a PNG image and an image bitmap. SetUp installs a shared window server and
 * a manual frame source factory, starts a test widget that runs kPicturesScript, and waits until
 * the image has loaded and the bitmap promise has resolved. withPicture evaluates an expression on
 * the widget's JavaScript thread and, on first use, builds a 4 × 4 offscreen WebGL context from
 * that value's binding context. It makes the context current, runs the block, then clears the
 * current context. TearDown releases the context on the widget's thread before the widget goes,
 * then clears the shared objects in reverse order.
 */
#include "Core/Engine/Binding/VLJSBindingFunctions.h"
#include "Core/Runtime/Rendering/VLFrameSourceFactory.h"
#include "Modules/Canvas/GL/VLEGLContext.h"
#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Modules/Canvas/GL/VLGLTextureStorage.h"
#include "Modules/WebGL/Objects/VLWebGLTextureJSBinding.h"
#include "Platform/WindowServer/VLWindowServer.h"
#include "Tests/Modules/WebGL/VLWebGLContextTest.h"
#include "Tests/Support/VLManualFrameSourceFactory.h"
#include "Tests/Support/VLTestWidget.h"
#include "Tests/Support/VLWaitUntil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using testing::ElementsAre;
using Pixel = std::array<uint8_t, 4>;

// Pictures made by a widget's script: a 2 × 2 canvas (red at half alpha and blue over a transparent
// row), an ImageData and a PNG image of red at half alpha and blue side by side, and an image bitmap
// of red over green (it ignores the pixel store).
constexpr const char* kPicturesScript =
    "globalThis.canvas = new Velto.Canvas();\n"
    "canvas.width = 2; canvas.height = 2;\n"
    "const g = canvas.getContext('2d');\n"
    "g.fillStyle = 'rgba(255, 0, 0, 0.5)'; g.fillRect(0, 0, 1, 1);\n"
    "g.fillStyle = 'blue'; g.fillRect(1, 0, 1, 1);\n"
    "globalThis.data = new ImageData(new Uint8ClampedArray([255, 0, 0, 128, 0, 0, 255, 255]), 2, 1);\n"
    "globalThis.image = new Velto.CanvasImage();\n"
    "image.src = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAYAAAD0In+KAAAAEUlEQVR4nGNg+M/"
    "w//9/hgYAE3YEfWL3FXwAAAAASUVORK5CYII=';\n"
    "createImageBitmap(new ImageData(new Uint8ClampedArray([255, 0, 0, 255, 0, 255, 0, 255]), 1, 2))\n"
    "    .then(made => { globalThis.bitmap = made; });\n";

// The widget must exist before withPicture and console are used, so tests rely on SetUp having
// finished.
class VLWebGLImageSourceTest : public VLWebGLContextTest {
protected:
    void SetUp() override {
        VLWebGLContextTest::SetUp();
        VLWindowServer::setShared(std::make_shared<VLWindowServer>());
        VLFrameSourceFactory::setShared(std::make_shared<VLManualFrameSourceFactory>());
        widget =
            std::make_unique<VLTestWidget>(std::map<std::string, std::string>{{"index.js", kPicturesScript}});
        // The image load and createImageBitmap both complete later, so the widget is settled
        // repeatedly until both are ready.
        ASSERT_TRUE(VLWaitUntil([&] {
            widget->settle();
            return widget->evaluate("String(image.complete && typeof bitmap === 'object')") == "true";
        }));
    }
    void TearDown() override {
        // The WebGL context is released on the widget's thread while the widget still exists. Only
        // then is the widget destroyed, followed by the shared objects it used.
        widget->perform([&] { widgetContext = nullptr; });
        widget.reset();
        VLFrameSourceFactory::setShared(nullptr);
        VLWindowServer::setShared(nullptr);
        VLWebGLContextTest::TearDown();
    }

    // Runs the block on the widget's JavaScript thread with a WebGL context of the widget's runtime, its
    // script context, and the value of the expression.
    void
    withPicture(const std::string& expression,
                const std::function<void(VLCanvasWebGLRenderingContext&, JSContextRef, JSValueRef)>& block) {
        widget->inspect(expression, [&](JSContextRef ctx, JSValueRef value) {
            // The context is made once per test, from the first picture's binding. That first
            // value must therefore be a binding object, and every picture here is one.
            if (!widgetContext) {
                VLJSBindingBase* binding = VLJSBindingGetObject(ctx, value);
                ASSERT_NE(binding, nullptr);
                widgetContext = VLOffscreenCanvasWebGLContext::make(binding->bindingContext(), 4, 4, {});
            }
            widgetContext->makeContextCurrent();
            block(*widgetContext, ctx, value);
            // The current context is cleared so that GL calls outside the block do not act on this
            // one.
            VLEGLContext::setCurrentContext(nullptr);
        });
    }

    // A new texture bound to TEXTURE_2D.
    static JSValueRef boundTexture(VLCanvasWebGLRenderingContext& gl, JSContextRef ctx) {
        JSValueRef texture = gl.createTexture(ctx);
        gl.bindTexture(ctx, GL_TEXTURE_2D, texture);
        return texture;
    }
    // Reads the texture back through its GL name at the given size, one pixel per entry.
    static std::vector<Pixel> pixelsOf(JSContextRef ctx, JSValueRef texture, int32_t width, int32_t height) {
        return texturePixels(VLGetTextureFromJSValue(ctx, texture)->textureId(), width, height);
    }

    std::unique_ptr<VLTestWidget> widget;
    std::shared_ptr<VLOffscreenCanvasWebGLContext> widgetContext;
};

constexpr Pixel kHalfRed = {255, 0, 0, 128};
// 255 × 128 / 255 = 128, so premultiplying half-alpha red halves the red channel to 128.
constexpr Pixel kHalfRedPremultiplied = {128, 0, 0, 128};
constexpr Pixel kPictureBlue = {0, 0, 255, 255};
constexpr Pixel kPictureClear = {0, 0, 0, 0};

// Each picture through both forms: at its own size, and cropped and padded to 3 × 1; un-premultiplied
// unless asked, flipped by the pixel store unless it ignores it.
TEST_F(VLWebGLImageSourceTest, EachPictureUploadsInBothFormsCroppedPaddedAndUnPremultiplied) {
    struct Row {
        std::string picture;
        int32_t width;
        int32_t height;
        std::vector<Pixel> own;     // at its size, rows from the first uploaded
        std::vector<Pixel> flipped; // the same with UNPACK_FLIP_Y_WEBGL
        std::vector<Pixel> cropped; // at 3 × 1
    };
    // Flipping swaps the canvas's two rows. The single-row pictures look the same when flipped.
    // The bitmap ignores the pixel store, so its flipped form equals its own. Cropping to 3 × 1
    // keeps the first row and pads with transparent black, so the 1 × 2 bitmap keeps only its red.
    const std::vector<Row> rows = {
        {"canvas",
         2,
         2,
         {kHalfRed, kPictureBlue, kPictureClear, kPictureClear},
         {kPictureClear, kPictureClear, kHalfRed, kPictureBlue},
         {kHalfRed, kPictureBlue, kPictureClear}},
        {"data",
         2,
         1,
         {kHalfRed, kPictureBlue},
         {kHalfRed, kPictureBlue},
         {kHalfRed, kPictureBlue, kPictureClear}},
        {"image",
         2,
         1,
         {{0, 255, 0, 255}, {255, 255, 0, 128}},
         {{0, 255, 0, 255}, {255, 255, 0, 128}},
         {{0, 255, 0, 255}, {255, 255, 0, 128}, kPictureClear}},
        {"bitmap",
         1,
         2,
         {{255, 0, 0, 255}, {0, 255, 0, 255}},
         {{255, 0, 0, 255}, {0, 255, 0, 255}},
         {{255, 0, 0, 255}, kPictureClear, kPictureClear}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.picture);
        withPicture(row.picture,
                    [&](VLCanvasWebGLRenderingContext& gl, JSContextRef ctx, JSValueRef picture) {
                        JSValueRef texture = boundTexture(gl, ctx);
                        gl.texImage2DWithArgc6(ctx, GL_TEXTURE_2D, 0, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE,
                                               picture, nullptr);
                        EXPECT_EQ(pixelsOf(ctx, texture, row.width, row.height), row.own);
                        // Flip is turned on for one upload only and turned off again before the
                        // cropped upload, so that upload is not flipped.
                        gl.pixelStorei(kVLWebGLUnpackFlipY, 1);
                        gl.texImage2DWithArgc6(ctx, GL_TEXTURE_2D, 0, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE,
                                               picture, nullptr);
                        EXPECT_EQ(pixelsOf(ctx, texture, row.width, row.height), row.flipped);
                        gl.pixelStorei(kVLWebGLUnpackFlipY, 0);
                        gl.texImage2DWithArgc9(ctx, GL_TEXTURE_2D, 0, GL_RGBA, 3, 1, 0, GL_RGBA,
                                               GL_UNSIGNED_BYTE, picture, nullptr);
                        EXPECT_EQ(pixelsOf(ctx, texture, 3, 1), row.cropped);
                        // Into part of a larger texture.
                        gl.texImage2DWithArgc9(ctx, GL_TEXTURE_2D, 0, GL_RGBA, 3, 3, 0, GL_RGBA,
                                               GL_UNSIGNED_BYTE, JSValueMakeNull(ctx), nullptr);
                        gl.texSubImage2DWithArgc7(ctx, GL_TEXTURE_2D, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                                                  picture, nullptr);
                        EXPECT_EQ(pixelsOf(ctx, texture, 3, 3)[4], row.own[0]);
                        EXPECT_EQ(JSValueToNumber(ctx, gl.getError(ctx), nullptr), GL_NO_ERROR);
                    });
    }
}

TEST_F(VLWebGLImageSourceTest, APremultipliedUploadOfTheContextsOwnPictureSharesItsStorage) {
    withPicture("data", [&](VLCanvasWebGLRenderingContext& gl, JSContextRef ctx, JSValueRef picture) {
        JSValueRef texture = boundTexture(gl, ctx);
        // The GL name is kept so the test can show that the premultiplied upload replaces it.
        const GLuint before = VLGetTextureFromJSValue(ctx, texture)->textureId();
        gl.pixelStorei(kVLWebGLUnpackPremultiplyAlpha, 1);
        gl.texImage2DWithArgc6(ctx, GL_TEXTURE_2D, 0, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, picture, nullptr);
        // The picture's own storage, which the engine's uploads make immutable; WebGL's are not.
        EXPECT_TRUE(VLGetTextureFromJSValue(ctx, texture)->textureStorage()->immutable());
        // The texture takes the picture's storage under a new GL name. The context drops the old
        // name and maps the new one to the same script object, and the 2D binding still returns
        // that object.
        const GLuint after = VLGetTextureFromJSValue(ctx, texture)->textureId();
        EXPECT_NE(after, before);
        EXPECT_FALSE(gl.textures().contains(before));
        EXPECT_EQ(gl.textures().jsObject(after), texture);
        EXPECT_TRUE(JSValueIsStrictEqual(ctx, gl.getParameter(ctx, GL_TEXTURE_BINDING_2D), texture));
        // The upload is premultiplied, so half red reads 128, 0, 0, 128, while opaque blue is
        // unchanged.
        EXPECT_THAT(pixelsOf(ctx, texture, 2, 1), ElementsAre(kHalfRedPremultiplied, kPictureBlue));
    });
}

TEST_F(VLWebGLImageSourceTest, WhatIsNoPictureIsAnErrorOnTheConsole) {
    withPicture("data", [&](VLCanvasWebGLRenderingContext& gl, JSContextRef ctx, JSValueRef) {
        boundTexture(gl, ctx);
        // A plain object is not a picture of any kind.
        JSValueRef plain = JSObjectMake(ctx, nullptr, nullptr);
        gl.texImage2DWithArgc6(ctx, GL_TEXTURE_2D, 0, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, plain, nullptr);
        gl.texImage2DWithArgc9(ctx, GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, plain,
                               nullptr);
        // The seven-argument sub-image says nothing.
        gl.texSubImage2DWithArgc7(ctx, GL_TEXTURE_2D, 0, 0, 0, GL_RGBA, GL_UNSIGNED_BYTE, plain, nullptr);
    });
    const std::vector<std::string>& console = widget->console();
    // Counts the console lines that start with "error: " and end with the given text.
    const auto said = [&](const std::string& text) {
        return std::count_if(console.begin(), console.end(), [&](const std::string& line) {
            return line.starts_with("error: ") && line.ends_with(text);
        });
    };
    EXPECT_EQ(said("`WebGLRenderingContext.texImage2D` image is not an Image, ImageData or Canvas element"),
              1);
    EXPECT_EQ(
        said("`WebGLRenderingContext.texImage2D` image is not an ArrayBufferView, Image, ImageData or Canvas "
             "element"),
        1);
    // Exactly two lines are logged, one for each texImage2D form. The sub-image call and
    // everything else log nothing.
    EXPECT_EQ(console.size(), 2u);
}

} // namespace
