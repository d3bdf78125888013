/*
 * Checks texture uploads, either by drawing a textured triangle into a 16 × 16 context and reading
 * pixels back, or by reading a texture's texels directly with texturePixels. makeTexturedDrawing
 * sets up the program, the vertices and a texture bound on unit 0. Each test then uploads, calls
 * nearestAndClamped so the single-level texture can be sampled, and draws with drawAndCount. The
 * video tests hand the context fake video frames, whose counters show whether a frame was copied
 * from its surface or first turned into a new texture.
 */
#include "Modules/Canvas/GL/VLEGLContext.h"
#include "Modules/Canvas/GL/VLEGLSharegroup.h"
#include "Modules/Canvas/GL/VLGLMemoryTracker.h"
#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Modules/WebGL/Objects/VLWebGLTextureJSBinding.h"
#include "Tests/Modules/WebGL/VLWebGLContextTest.h"
#include "Tests/Support/VLFakeCanvasVideoSource.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using testing::ElementsAre;
using Pixel = std::array<uint8_t, 4>;

constexpr Pixel kRed = {255, 0, 0, 255};
constexpr Pixel kGreen = {0, 255, 0, 255};
constexpr Pixel kBlue = {0, 0, 255, 255};
constexpr Pixel kWhite = {255, 255, 255, 255};
// Transparent black is what clear leaves wherever the triangle does not draw.
constexpr Pixel kClear = {0, 0, 0, 0};

// The 2 × 2 texture of the tests, rows from the first uploaded: red, green / blue, white.
constexpr const char* kTexels = "new Uint8Array([255,0,0,255, 0,255,0,255, 0,0,255,255, 255,255,255,255])";

class VLWebGLTextureTest : public VLWebGLContextTest {
protected:
    // A 16 × 16 context drawing the triangle (−1, −1), (1, −1), (−1, 1) with texture coordinates that put
    // the texture's first row at the bottom, and a texture bound to TEXTURE_2D on unit 0.
    JSValueRef makeTexturedDrawing(VLOffscreenCanvasWebGLContext::Options options = {}) {
        context = make(options);
        keepConsole();
        // The vertex shader maps each position in −1..1 to a coordinate in 0..1, so the triangle's
        // corners sample the texture's corners.
        JSValueRef program = this->program("attribute vec2 position;\n"
                                           "varying vec2 uv;\n"
                                           "void main() { uv = (position + 1.0) * 0.5;"
                                           " gl_Position = vec4(position, 0.0, 1.0); }\n",
                                           "precision mediump float;\n"
                                           "varying vec2 uv;\n"
                                           "uniform sampler2D picture;\n"
                                           "void main() { gl_FragColor = texture2D(picture, uv); }\n");
        context->useProgram(ctx(), program);
        context->bindBuffer(ctx(), GL_ARRAY_BUFFER, context->createBuffer(ctx()));
        // These corners cover the half of the canvas below the line x + y = 0 in clip space.
        context->bufferData(ctx(), GL_ARRAY_BUFFER, GL_STATIC_DRAW, 0,
                            evaluate("new Float32Array([-1,-1, 1,-1, -1,1])"), false);
        // Attribute 0 is taken to be `position`.
        context->vertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, 0);
        context->enableVertexAttribArray(0);
        JSValueRef texture = context->createTexture(ctx());
        context->bindTexture(ctx(), GL_TEXTURE_2D, texture);
        return texture;
    }

    // Draws the triangle and counts the colours off the x + y = 15 diagonal.
    std::map<Pixel, int> drawAndCount() {
        // Clearing first keeps the pixels of an earlier draw out of the counts.
        context->clear(GL_COLOR_BUFFER_BIT);
        context->drawArrays(GL_TRIANGLES, 0, 3);
        std::map<Pixel, int> counts;
        for (int32_t y = 0; y < 16; ++y) {
            for (int32_t x = 0; x < 16; ++x) {
                // A pixel's centre lies at ((x + 0.5) / 8 − 1, (y + 0.5) / 8 − 1), so x + y = 15
                // puts it exactly on the triangle's edge, where rasterisation may go either way;
                // the other 240 pixels are counted.
                if (x + y != 15)
                    ++counts[context->pixel(x, y)];
            }
        }
        return counts;
    }

    void nearestAndClamped() {
        // Without mipmaps, the default minifying filter would leave the texture incomplete;
        // NEAREST makes each pixel take exactly one texel, and CLAMP_TO_EDGE keeps edge samples
        // from wrapping to the opposite side.
        context->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        context->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        context->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        context->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }

    GLuint textureName(JSValueRef texture) const {
        // The GL name of the native texture behind the script's texture, used as the memory
        // tracker's key and to read texels back.
        return VLGetTextureFromJSValue(ctx(), texture)->textureId();
    }
};

TEST_F(VLWebGLTextureTest, ATexturedTriangleDrawsItsTexelsWithTheParametersSetAfterTheUpload) {
    onJSThread([&] {
        makeTexturedDrawing();
        context->texImage2DWithArgc9(ctx(), GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                                     evaluate(kTexels), nullptr);
        // The usual order: parameters after the upload, taking effect at the next draw.
        nearestAndClamped();
        // The texels split at x = 8 and y = 8. Red fills all 64 pixels with x, y < 8. Green at x ≥
        // 8, y < 8 has 7 + 6 + … + 1 = 28 pixels with x + y < 15, and blue has the same by
        // symmetry. White gets none, since x + y ≥ 16 there. The 120 pixels outside the triangle
        // stay clear.
        const std::map<Pixel, int> expected = {{kRed, 64}, {kGreen, 28}, {kBlue, 28}, {kClear, 120}};
        EXPECT_EQ(drawAndCount(), expected);
        EXPECT_EQ(number(context->getError(ctx())), GL_NO_ERROR);
    });
}

TEST_F(VLWebGLTextureTest, FlipYAndPremultiplyApplyToArrayUploads) {
    onJSThread([&] {
        makeTexturedDrawing();
        // Flipping reverses the rows, so blue and white become the first row, which is drawn at
        // the bottom.
        context->pixelStorei(kVLWebGLUnpackFlipY, 1);
        context->texImage2DWithArgc9(ctx(), GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                                     evaluate(kTexels), nullptr);
        nearestAndClamped();
        drawAndCount();
        // (0, 0) samples the bottom-left texel and (9, 0) the bottom-right one.
        EXPECT_EQ(context->pixel(0, 0), kBlue);
        EXPECT_EQ(context->pixel(9, 0), kWhite);

        context->pixelStorei(kVLWebGLUnpackFlipY, 0);
        context->pixelStorei(kVLWebGLUnpackPremultiplyAlpha, 1);
        context->texImage2DWithArgc9(ctx(), GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                                     evaluate("globalThis.page = new Uint8Array([255,0,0,128, 0,255,0,255, "
                                              "0,0,255,255, 255,255,255,255]); page"),
                                     nullptr);
        // The filter and wrap parameters belong to the texture and stay set across the new upload.
        drawAndCount();
        // With premultiplication, red 255 at alpha 128 becomes 255 × 128 / 255 = 128.
        EXPECT_EQ(context->pixel(0, 0), (Pixel{128, 0, 0, 128}));
        // The conversion works on its own copy, so the array the script passed is unchanged.
        EXPECT_EQ(elements(evaluate("page.slice(0, 4)")), "[255,0,0,128]") << "the page's bytes stay";
    });
}

TEST_F(VLWebGLTextureTest, CompressedBlocksUploadAndAreCounted) {
    onJSThread([&] {
        JSValueRef texture = makeTexturedDrawing();
        // One ETC2 block: base colour red in individual mode, every pixel at the first modifier (+2).
        context->compressedTexImage2D(ctx(), GL_TEXTURE_2D, 0, GL_COMPRESSED_RGB8_ETC2, 4, 4, 0,
                                      evaluate("new Uint8Array([0xF0, 0, 0, 0, 0, 0, 0, 0])"));
        EXPECT_EQ(number(context->getError(ctx())), GL_NO_ERROR);
        nearestAndClamped();
        drawAndCount();
        // (2, 2) lies inside the triangle and samples the block.
        EXPECT_EQ(context->pixel(2, 2), (Pixel{255, 2, 2, 255}));
        const VLGLMemoryTracker::Contents memory =
            context->glContext()->sharegroup()->memoryTracker()->contents();
        ASSERT_TRUE(memory.textures.contains(textureName(texture)));
        // One 4 × 4 RGB8 ETC2 block takes 8 bytes, which is the amount tracked in the texture's
        // first entry.
        EXPECT_EQ(memory.textures.at(textureName(texture)).begin()->second, 8u);
        // Replaces the whole block in place; the texture stays 4 × 4.
        context->compressedTexSubImage2D(ctx(), GL_TEXTURE_2D, 0, 0, 0, 4, 4, GL_COMPRESSED_RGB8_ETC2,
                                         evaluate("new Uint8Array([0x0F, 0xF0, 0, 0, 0, 0, 0, 0])"));
        drawAndCount();
        EXPECT_EQ(context->pixel(2, 2), (Pixel{2, 255, 2, 255}));
        EXPECT_EQ(number(context->getError(ctx())), GL_NO_ERROR);
    });
}

TEST_F(VLWebGLTextureTest, CopiesReadTheResolvedDefaultFramebuffer) {
    onJSThread([&] {
        // Antialiasing gives the context a multisampled default framebuffer, which the copies must
        // resolve before they read it.
        JSValueRef texture = makeTexturedDrawing({.antialias = true});
        ASSERT_TRUE(context->msaaEnabled());
        context->clearColor(0, 0, 1, 1);
        context->clear(GL_COLOR_BUFFER_BIT);
        // Copies the 4 × 4 corner at (0, 0) of the blue canvas into the texture, which becomes 4 ×
        // 4.
        context->copyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, 4, 4);
        EXPECT_EQ(number(context->getError(ctx())), GL_NO_ERROR);
        EXPECT_EQ(texturePixels(textureName(texture), 4, 4).back(), kBlue);
        context->clearColor(1, 0, 0, 1);
        context->clear(GL_COLOR_BUFFER_BIT);
        // Copies the canvas's 2 × 2 corner, now red, into texels (2, 2) to (3, 3) and leaves the
        // rest blue.
        context->copyTexSubImage2D(GL_TEXTURE_2D, 0, 2, 2, 0, 0, 2, 2);
        EXPECT_EQ(number(context->getError(ctx())), GL_NO_ERROR);
        const std::vector<Pixel> pixels = texturePixels(textureName(texture), 4, 4);
        EXPECT_EQ(pixels.front(), kBlue);
        // front() is texel (0, 0), outside the copied square, and back() is (3, 3), inside it.
        EXPECT_EQ(pixels.back(), kRed);
    });
}

class VLWebGLVideoTest : public VLWebGLTextureTest {
protected:
    // The frame is 2 × 2 with rows red, green / blue, white; `hasVideoSize` decides whether the
    // source reports a size.
    JSValueRef video(bool hasVideoSize) {
        const VLFakeCanvasVideoSource::Frame frame = {kRed, kGreen, kBlue, kWhite};
        return VLFakeCanvasVideoSource::makeJSObject(ctx(), bindingContext(), frame, hasVideoSize);
    }
    VLFakeCanvasVideoSource& source(JSValueRef value) {
        return *VLJSBindingGetObjectOfClass<VLFakeCanvasVideoSource>(ctx(), value);
    }
};

TEST_F(VLWebGLVideoTest, FramesCopyWhereTheFormatAllowsAndGoThroughATextureElsewhere) {
    onJSThread([&] {
        JSValueRef texture = makeTexturedDrawing();
        // No size yet: GL records INVALID_VALUE, nothing is uploaded.
        JSValueRef sizeless = video(false);
        context->texImage2DWithArgc6(ctx(), GL_TEXTURE_2D, 0, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, sizeless,
                                     nullptr);
        EXPECT_EQ(number(context->getError(ctx())), GL_INVALID_VALUE);
        // Neither path of taking a frame ran.
        EXPECT_EQ(source(sizeless).frameSurfaceTextureCount() + source(sizeless).newFrameTextureCount(), 0);

        // A format the frame copies to: copied from its surface, flipped as asked.
        JSValueRef frame = video(true);
        context->pixelStorei(kVLWebGLUnpackFlipY, 1);
        context->pixelStorei(kVLWebGLUnpackPremultiplyAlpha, 1);
        // RGBA with UNSIGNED_BYTE is a format the frame is copied into straight from its surface;
        // flipping puts the frame's second row first.
        context->texImage2DWithArgc6(ctx(), GL_TEXTURE_2D, 0, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, frame,
                                     nullptr);
        EXPECT_EQ(number(context->getError(ctx())), GL_NO_ERROR);
        EXPECT_EQ(source(frame).frameSurfaceTextureCount(), 1);
        EXPECT_EQ(source(frame).newFrameTextureCount(), 0);
        // Premultiplying changes nothing here, because every texel is opaque.
        EXPECT_THAT(texturePixels(textureName(texture), 2, 2), ElementsAre(kBlue, kWhite, kRed, kGreen));

        // Another: the frame's texture, uploaded as a picture.
        context->pixelStorei(kVLWebGLUnpackFlipY, 0);
        // FLOAT is not such a format, so the frame first becomes a new texture and is uploaded
        // from it; the surface counter stays at 1.
        context->texImage2DWithArgc6(ctx(), GL_TEXTURE_2D, 0, GL_RGBA, GL_RGBA, GL_FLOAT, frame, nullptr);
        EXPECT_EQ(source(frame).frameSurfaceTextureCount(), 1);
        EXPECT_EQ(source(frame).newFrameTextureCount(), 1);
        EXPECT_THAT(texturePixels(textureName(texture), 2, 2), ElementsAre(kRed, kGreen, kBlue, kWhite));

        // A sub-image of a frame, into a larger texture.
        context->texImage2DWithArgc9(ctx(), GL_TEXTURE_2D, 0, GL_RGBA, 3, 3, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                                     JSValueMakeNull(ctx()), nullptr);
        // A null source first allocated an empty 3 × 3 texture; the 2 × 2 frame lands at (1, 1)
        // and leaves row 0 and column 0 clear, and its surface is read again, so that counter
        // reaches 2.
        context->texSubImage2DWithArgc7(ctx(), GL_TEXTURE_2D, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, frame,
                                        nullptr);
        EXPECT_EQ(source(frame).frameSurfaceTextureCount(), 2);
        const std::vector<Pixel> pixels = texturePixels(textureName(texture), 3, 3);
        EXPECT_THAT(pixels, ElementsAre(kClear, kClear, kClear, kClear, kRed, kGreen, kClear, kBlue, kWhite));
        EXPECT_EQ(number(context->getError(ctx())), GL_NO_ERROR);
    });
}

} // namespace
