/*
 * Checks the WebGL2 upload and read paths of a version 2 context. It covers the console warning
 * for each misuse, unpack buffer offsets under the unpack store settings, image conversion to
 * packed and float types, images cut into array layers with per-layer flipping, bitmaps that
 * ignore the flip flag, refusal of oversized uploads, compressed array uploads and copies from a
 * multisampled drawing buffer, and readPixels with pack store settings and pack buffers. Each test
 * makes its context with make2, which also collects console output for takeConsole. boundTexture
 * hands back the GL name, so readTexture and direct GL queries can inspect the result without
 * going through the context.
 */
#include "Modules/Canvas/Bitmap/VLCanvasImageBitmapJSBinding.h"
#include "Modules/Canvas/Context2D/VLCanvasImageData.h"
#include "Modules/Canvas/Context2D/VLCanvasImageDataJSBinding.h"
#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Modules/WebGL/Objects/VLWebGLTextureJSBinding.h"
#include "Platform/Graphics/VLBitmap.h"
#include "Tests/Modules/WebGL/VLWebGLContextTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using testing::ElementsAre;
using Pixel = std::array<uint8_t, 4>;

class VLWebGL2UploadTest : public VLWebGLContextTest {
protected:
    // antialias is set only by the compressed-and-copy test, which needs a multisampled drawing
    // buffer. keepConsole runs after the context exists so that takeConsole returns only the
    // messages of this test's calls.
    void make2(bool antialias = false) {
        context = make({.version = 2, .antialias = antialias});
        keepConsole();
    }
    // A new texture bound to the target of the active unit, and its GL name.
    GLuint boundTexture(GLenum target) {
        JSValueRef texture = context->createTexture(ctx());
        context->bindTexture(ctx(), target, texture);
        // The GL name lets readTexture and direct glGetTexLevelParameteriv calls check the texture
        // without the context.
        return VLGetTextureFromJSValue(ctx(), texture)->textureId();
    }
    // An ImageData of straight RGBA pixels, opaque ones so that they keep their values premultiplied.
    JSValueRef imageData(uint32_t width, uint32_t height, std::vector<uint8_t> pixels) const {
        // The pixel vector moves into the shared VLCanvasImageData, so callers give up their copy.
        return VLCanvasImageDataJSBinding::makeJSObject(
            ctx(), bindingContext(), std::make_shared<VLCanvasImageData>(width, height, std::move(pixels)));
    }
    // A picture whose opaque pixels hold their row × 10 in red and their column in green.
    JSValueRef numberedImage(uint32_t width, uint32_t height) const {
        std::vector<uint8_t> pixels;
        for (uint32_t row = 0; row < height; ++row)
            for (uint32_t column = 0; column < width; ++column)
                pixels.insert(pixels.end(), {uint8_t(row * 10), uint8_t(column), 0, 255});
        return imageData(width, height, std::move(pixels));
    }
    // Values of a texture's level 0 (a layer of an array texture), rows from the first uploaded.
    template <typename Value>
    static std::vector<Value> readTexture(GLuint texture, GLint layer, int32_t width, int32_t height,
                                          GLenum type) {
        // Rows are 4 × sizeof(Value) bytes per pixel: 4 for uint8_t and 16 for float. Callers pass
        // -1 as the layer for 2D textures.
        const std::vector<uint8_t> bytes =
            textureBytes(texture, layer, width, height, GL_RGBA, type, 4 * sizeof(Value));
        // Every pixel spans 4 × sizeof(Value) bytes, so bytes.size() is an exact multiple of
        // sizeof(Value) and the memcpy fills values exactly.
        std::vector<Value> values(bytes.size() / sizeof(Value));
        std::memcpy(values.data(), bytes.data(), bytes.size());
        return values;
    }
};

// Each warning names the call, and the call uploads (or reads) nothing.
TEST_F(VLWebGL2UploadTest, EachMisuseWarnsWithItsText) {
    // One misuse: the call that commits it, and the single console line it must produce.
    struct Row {
        const char* name;
        std::function<void(VLCanvasWebGLRenderingContext&, JSContextRef)> call;
        std::string console;
    };
    const std::vector<Row> rows = {
        {"offset without an unpack buffer",
         [this](VLCanvasWebGLRenderingContext& gl, JSContextRef ctx) {
             // The offset form (a number, here 0) is used while no PIXEL_UNPACK_BUFFER is bound.
             gl.texImage2D(ctx, GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, evaluate("0"),
                           0);
         },
         "warn: `WebGL2RenderingContext.texImage2D` takes an offset only while a PIXEL_UNPACK_BUFFER is "
         "bound"},
        {"wrong kind",
         [this](VLCanvasWebGLRenderingContext& gl, JSContextRef ctx) {
             // A Uint16Array is given where GL_UNSIGNED_BYTE (0x1401) needs a Uint8Array.
             gl.texImage2D(ctx, GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                           evaluate("new Uint16Array(2)"), 0);
         },
         "warn: `WebGL2RenderingContext.texImage2D` ArrayBufferView type does not match the pixel type "
         "(0x1401)"},
        {"view with an unpack buffer",
         [this](VLCanvasWebGLRenderingContext& gl, JSContextRef ctx) {
             // The bind goes before the call and the unbind after it, so only the texSubImage2D
             // runs with the unpack buffer bound.
             gl.bindBuffer(ctx, GL_PIXEL_UNPACK_BUFFER, gl.createBuffer(ctx));
             gl.texSubImage2D(ctx, GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                              evaluate("new Uint8Array(4)"), 0);
             gl.bindBuffer(ctx, GL_PIXEL_UNPACK_BUFFER, nullptr);
         },
         "warn: `WebGL2RenderingContext.texSubImage2D` can't take an ArrayBufferView while a "
         "PIXEL_UNPACK_BUFFER "
         "is bound"},
        {"too small a view",
         [this](VLCanvasWebGLRenderingContext& gl, JSContextRef ctx) {
             // 2 × 2 × 2 RGBA bytes need 32, and the view holds 31.
             gl.texImage3D(ctx, GL_TEXTURE_3D, 0, GL_RGBA8, 2, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                           evaluate("new Uint8Array(31)"), 0);
         },
         "warn: `WebGL2RenderingContext.texImage3D` ArrayBufferView not big enough for request"},
        // 16384 × 16384 × 16 × 4 bytes is 2^34, which 32 bits would wrap to 0.
        {"a size of 2^34",
         [this](VLCanvasWebGLRenderingContext& gl, JSContextRef ctx) {
             // The size must be computed in 64 bits to be found too large for a 16-byte view.
             gl.texSubImage3D(ctx, GL_TEXTURE_2D_ARRAY, 0, 0, 0, 0, 16384, 16384, 16, GL_RGBA,
                              GL_UNSIGNED_BYTE, evaluate("new Uint8Array(16)"), 0);
         },
         "warn: `WebGL2RenderingContext.texSubImage3D` ArrayBufferView not big enough for request"},
        {"an offset of 2^32 elements",
         [this](VLCanvasWebGLRenderingContext& gl, JSContextRef ctx) {
             // The offset lies 2^32 elements past the start of an 8-byte view. Cut to 32 bits it
             // would be 0 and the 4 bytes would fit.
             gl.texSubImage2D(ctx, GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                              evaluate("new Uint8Array(new ArrayBuffer(64), 0, 8)"), 1ull << 32);
         },
         "warn: `WebGL2RenderingContext.texSubImage2D` ArrayBufferView not big enough for request"},
        {"an image as RGBA 565",
         [this](VLCanvasWebGLRenderingContext& gl, JSContextRef ctx) {
             // The image path refuses GL_UNSIGNED_SHORT_5_6_5 (0x8363) together with format RGBA
             // (0x1908).
             gl.texImage2D(ctx, GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_SHORT_5_6_5,
                           numberedImage(1, 1), 0);
         },
         "warn: `WebGL2RenderingContext.texImage2D` can't upload an image as format 0x1908, type 0x8363"},
        {"no picture",
         [this](VLCanvasWebGLRenderingContext& gl, JSContextRef ctx) {
             // A plain object is no picture at all. Unlike the other rows, this one logs at error
             // level, not as a warning.
             gl.texImage2D(ctx, GL_TEXTURE_2D, 0, GL_RGBA, -1, -1, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                           evaluate("({})"), 0);
         },
         "error: `WebGL2RenderingContext.texImage2D` image is not an ArrayBufferView, Image, ImageData or "
         "Canvas "
         "element"},
        {"read into no offset",
         [this](VLCanvasWebGLRenderingContext& gl, JSContextRef ctx) {
             // readPixels2 applies the same offset check, here against PIXEL_PACK_BUFFER.
             gl.readPixels2(ctx, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, evaluate("0"), 0);
         },
         "warn: `WebGL2RenderingContext.readPixels` takes an offset only while a PIXEL_PACK_BUFFER is bound"},
        {"read into the wrong kind",
         [this](VLCanvasWebGLRenderingContext& gl, JSContextRef ctx) {
             gl.readPixels2(ctx, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, evaluate("new Float32Array(4)"), 0);
         },
         "warn: `WebGL2RenderingContext.readPixels` ArrayBufferView type does not match the pixel type "
         "(0x1401)"},
    };
    // Every row gets a new context, and textures are bound on the 2D, 3D and 2D-array targets so
    // that any call can reach its target.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        onJSThread([&] {
            make2();
            boundTexture(GL_TEXTURE_2D);
            boundTexture(GL_TEXTURE_3D);
            boundTexture(GL_TEXTURE_2D_ARRAY);
            row.call(*context, ctx());
            // Exactly one console line, and it must match the row's text.
            EXPECT_THAT(takeConsole(), ElementsAre(row.console));
            // A misuse warns without recording a GL error.
            EXPECT_EQ(number(context->getError(ctx())), GL_NO_ERROR);
            GLint width = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
            EXPECT_EQ(width, 0) << "nothing uploaded";
        });
    }
}

TEST_F(VLWebGL2UploadTest, ArraysAndUnpackBufferOffsetsUploadUnderTheUnpackStore) {
    onJSThread([&] {
        make2();
        const GLuint texture = boundTexture(GL_TEXTURE_2D);
        JSValueRef buffer = context->createBuffer(ctx());
        context->bindBuffer(ctx(), GL_PIXEL_UNPACK_BUFFER, buffer);
        // 12 bytes: four zeros of padding, then two RGBA pixels.
        context->bufferData(ctx(), GL_PIXEL_UNPACK_BUFFER,
                            evaluate("new Uint8Array([0, 0, 0, 0, 10, 20, 30, 40, 50, 60, 70, 80])"),
                            GL_STATIC_DRAW, 0, 0);
        // The number 4 is a byte offset into the bound unpack buffer, so the padding is skipped
        // and the 2 × 1 upload takes bytes 10 to 80.
        context->texImage2D(ctx(), GL_TEXTURE_2D, 0, GL_RGBA8, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                            evaluate("4"), 0);
        // Unbinds the unpack buffer, because the array uploads below would be refused while it is
        // bound.
        context->bindBuffer(ctx(), GL_PIXEL_UNPACK_BUFFER, nullptr);
        EXPECT_THAT(readTexture<uint8_t>(texture, -1, 2, 1, GL_UNSIGNED_BYTE),
                    ElementsAre(10, 20, 30, 40, 50, 60, 70, 80));
        // Row length, skips and a source offset: the second pixel of the second row of 3-pixel rows.
        context->pixelStorei(GL_UNPACK_ROW_LENGTH, 3);
        context->pixelStorei(GL_UNPACK_SKIP_PIXELS, 1);
        context->pixelStorei(GL_UNPACK_SKIP_ROWS, 1);
        JSValueRef rows =
            evaluate("new Uint8Array([99, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, "
                     "19, 20, 21, 22, 23, 24])");
        // Start byte = source offset 1 + (1 skipped row × 3 + 1 skipped pixel) × 4 = 17. Element i
        // of rows is i past the leading 99, so the pixel is 17 to 20.
        context->texImage2D(ctx(), GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rows, 1);
        EXPECT_THAT(readTexture<uint8_t>(texture, -1, 1, 1, GL_UNSIGNED_BYTE), ElementsAre(17, 18, 19, 20));
        // One byte short of the last pixel.
        context->texImage2D(ctx(), GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rows, 6);
        // The short read gives one warning and no GL error.
        EXPECT_EQ(takeConsole().size(), 1u);
        EXPECT_EQ(number(context->getError(ctx())), GL_NO_ERROR);
    });
}

// An opaque pixel of 31, 15, 77 converts by truncation: 4444 and 5551 shift, 565 masks. Each reads back
// as a raw upload of the truncated value does (rounding would give red one step more in each).
TEST_F(VLWebGL2UploadTest, ImagesConvertToTheFormatAndTypeByTruncation) {
    struct Row {
        GLint internalformat;
        GLenum format;
        GLenum type;
        uint16_t packed;
    };
    // Truncating 31, 15, 77, 255 gives the packed values. For 565: 31>>3 = 3, 15>>2 = 3, 77>>3 =
    // 9, so (3<<11)|(3<<5)|9 = 0x1869. 4444 gives 1, 0, 4, 15 = 0x104F, and 5551 gives 3, 1, 9, 1
    // = 0x1853.
    const std::vector<Row> rows = {
        {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 0x1869},
        {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 0x104F},
        {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 0x1853},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.type);
        onJSThread([&] {
            make2();
            const GLuint texture = boundTexture(GL_TEXTURE_2D);
            context->texImage2D(ctx(), GL_TEXTURE_2D, 0, row.internalformat, 1, 1, 0, row.format, row.type,
                                imageData(1, 1, {31, 15, 77, 255}), 0);
            EXPECT_THAT(takeConsole(), ElementsAre());
            EXPECT_EQ(number(context->getError(ctx())), GL_NO_ERROR);
            // A reference texture gets the packed value through GL directly. Both textures are
            // read back as RGBA8 bytes, so any rounding difference would show as a byte
            // difference.
            GLuint reference = 0;
            glGenTextures(1, &reference);
            glBindTexture(GL_TEXTURE_2D, reference);
            glTexImage2D(GL_TEXTURE_2D, 0, row.internalformat, 1, 1, 0, row.format, row.type, &row.packed);
            EXPECT_EQ(readTexture<uint8_t>(texture, -1, 1, 1, GL_UNSIGNED_BYTE),
                      readTexture<uint8_t>(reference, -1, 1, 1, GL_UNSIGNED_BYTE));
            // The reference texture is deleted, because the context did not create it.
            glDeleteTextures(1, &reference);
        });
    }
    // With RGBA8 and unsigned bytes, the image's bytes arrive unchanged.
    onJSThread([&] {
        make2();
        const GLuint texture = boundTexture(GL_TEXTURE_2D);
        context->texImage2D(ctx(), GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                            imageData(1, 1, {31, 15, 77, 255}), 0);
        EXPECT_THAT(readTexture<uint8_t>(texture, -1, 1, 1, GL_UNSIGNED_BYTE), ElementsAre(31, 15, 77, 255));
    });
    struct FloatRow {
        GLint internalformat;
        GLenum type;
        std::vector<float> values;
    };
    // 77 / 255 truncated to a half float is 0.3017578125 (0x34D4); 255 is 1.
    for (const FloatRow& row : {FloatRow{GL_RGBA16F, GL_HALF_FLOAT, {0.3017578125f, 1, 0, 1}},
                                FloatRow{GL_RGBA32F, GL_FLOAT, {77 / 255.0f, 1, 0, 1}}}) {
        SCOPED_TRACE(testing::Message() << std::hex << row.type);
        onJSThread([&] {
            make2();
            const GLuint texture = boundTexture(GL_TEXTURE_2D);
            context->texImage2D(ctx(), GL_TEXTURE_2D, 0, row.internalformat, 1, 1, 0, GL_RGBA, row.type,
                                imageData(1, 1, {77, 255, 0, 255}), 0);
            // Float textures are read back as GL_FLOAT, 16 bytes per pixel, and compared exactly.
            EXPECT_EQ(readTexture<float>(texture, -1, 1, 1, GL_FLOAT), row.values);
            EXPECT_EQ(number(context->getError(ctx())), GL_NO_ERROR);
        });
    }
}

// A 4 × 8 picture into 4 × 4 × 2: rows 0 to 3 make layer 0 and rows 4 to 7 layer 1, each flipped on its
// own when asked.
TEST_F(VLWebGL2UploadTest, APictureCutsIntoLayersEachFlippedOnItsOwn) {
    for (bool flip : {false, true}) {
        SCOPED_TRACE(flip);
        onJSThread([&] {
            make2();
            const GLuint texture = boundTexture(GL_TEXTURE_2D_ARRAY);
            // flip is passed as 0 or 1.
            context->pixelStorei(kVLWebGLUnpackFlipY, flip);
            context->texImage3D(ctx(), GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, 4, 4, 2, 0, GL_RGBA,
                                GL_UNSIGNED_BYTE, numberedImage(4, 8), 0);
            EXPECT_EQ(number(context->getError(ctx())), GL_NO_ERROR);
            // Each layer is 4 × 4 pixels of 4 bytes, so a row takes 16 bytes.
            std::vector<uint8_t> first = readTexture<uint8_t>(texture, 0, 4, 4, GL_UNSIGNED_BYTE);
            std::vector<uint8_t> second = readTexture<uint8_t>(texture, 1, 4, 4, GL_UNSIGNED_BYTE);
            // The red byte of each layer's first and last row.
            EXPECT_EQ(first[0], flip ? 30 : 0);
            EXPECT_EQ(first[3 * 16], flip ? 0 : 30);
            EXPECT_EQ(second[0], flip ? 70 : 40);
            EXPECT_EQ(second[3 * 16], flip ? 40 : 70);
            // Byte 5 is the green of column 1 in row 0, and flipping leaves it as it was.
            EXPECT_EQ(first[4 + 1], 1) << "columns stay";
        });
    }
}

// The picture's own size with the six-argument form; a bitmap takes its pixels as they are, whatever the
// flags say.
TEST_F(VLWebGL2UploadTest, ABitmapThatIgnoresUnpackParametersIsNeverFlipped) {
    onJSThread([&] {
        make2();
        const GLuint texture = boundTexture(GL_TEXTURE_2D);
        std::shared_ptr<VLBitmap> pixels = VLBitmap::make(1, 2);
        const uint8_t redOverGreen[] = {255, 0, 0, 255, 0, 255, 0, 255};
        // Row 0 of the bitmap is red and row 1 is green.
        std::memcpy(pixels->mutableBytes(), redOverGreen, sizeof redOverGreen);
        // The bitmap is made with a last argument of true. The checks below show it uploaded
        // unflipped although UNPACK_FLIP_Y is set.
        JSValueRef bitmap = VLCanvasImageBitmapJSBinding::makeJSObject(ctx(), bindingContext(), pixels, true);
        context->pixelStorei(kVLWebGLUnpackFlipY, 1);
        // Width and height of -1 select the form that takes the picture's own size, here 1 × 2.
        context->texImage2D(ctx(), GL_TEXTURE_2D, 0, GL_RGBA8, -1, -1, 0, GL_RGBA, GL_UNSIGNED_BYTE, bitmap,
                            0);
        EXPECT_THAT(readTexture<uint8_t>(texture, -1, 1, 2, GL_UNSIGNED_BYTE),
                    ElementsAre(255, 0, 0, 255, 0, 255, 0, 255));
        // An ImageData is flipped.
        context->texImage2D(ctx(), GL_TEXTURE_2D, 0, GL_RGBA8, -1, -1, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                            numberedImage(1, 2), 0);
        // numberedImage(1, 2) has red 0 then 10. Flipped, red 10 comes first.
        EXPECT_THAT(readTexture<uint8_t>(texture, -1, 1, 2, GL_UNSIGNED_BYTE),
                    ElementsAre(10, 0, 0, 255, 0, 0, 0, 255));
        EXPECT_EQ(number(context->getError(ctx())), GL_NO_ERROR);
    });
}

// Sizes past the GL's maxima allocate nothing and reach no GL call (Mesa's checks of them overflow): the
// context records GL's INVALID_VALUE.
TEST_F(VLWebGL2UploadTest, SizesPastTheMaximaAreRefusedWithoutPixels) {
    onJSThread([&] {
        make2();
        boundTexture(GL_TEXTURE_2D);
        boundTexture(GL_TEXTURE_2D_ARRAY);
        GLint layers = 0;
        // Reads GL's own layer limit, so the first call asks for exactly one layer more.
        glGetIntegerv(GL_MAX_ARRAY_TEXTURE_LAYERS, &layers);
        const std::vector<std::function<void()>> calls = {
            [&] {
                context->texImage3D(ctx(), GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, 4, 4, layers + 1, 0, GL_RGBA,
                                    GL_UNSIGNED_BYTE, numberedImage(4, 8), 0);
            },
            [&] {
                // A width of 2^26 is past the maximum texture size.
                context->texImage2D(ctx(), GL_TEXTURE_2D, 0, GL_RGBA8, 1 << 26, 1, 0, GL_RGBA,
                                    GL_UNSIGNED_BYTE, numberedImage(1, 1), 0);
            },
            [&] {
                // xoffset 0x7FFFFFF0 is beyond any 2D texture.
                context->texSubImage2D(ctx(), GL_TEXTURE_2D, 0, 0x7FFFFFF0, 0, 1, 1, GL_RGBA,
                                       GL_UNSIGNED_BYTE, evaluate("new Uint8Array(4)"), 0);
            },
        };
        for (const auto& call : calls) {
            call();
            // getError also clears the error, so each call's INVALID_VALUE is checked on its own.
            EXPECT_EQ(number(context->getError(ctx())), GL_INVALID_VALUE);
        }
        // These refusals produce no console messages, only the recorded GL error.
        EXPECT_THAT(takeConsole(), ElementsAre());
    });
}

TEST_F(VLWebGL2UploadTest, CompressedArraysAndCopiesReachTheirLayers) {
    onJSThread([&] {
        make2(true);
        // The later copy needs a multisampled drawing buffer, so the test stops here if antialias
        // gave none.
        ASSERT_TRUE(context->msaaEnabled());
        const GLuint texture = boundTexture(GL_TEXTURE_2D_ARRAY);
        // Two 4 × 4 ETC2 blocks of 8 bytes, one per layer; one byte short is GL's error.
        const std::vector<uint8_t> blocks(16, 0);
        // 4 × 4 × 2 at 8 bytes per ETC2 block is 16 bytes.
        context->compressedTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_COMPRESSED_RGB8_ETC2, 4, 4, 2, 0, 16,
                                      blocks.data());
        EXPECT_EQ(number(context->getError(ctx())), GL_NO_ERROR);
        // Replaces layer 1 alone: zoffset 1 and depth 1 is one 8-byte block.
        context->compressedTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, 1, 4, 4, 1, GL_COMPRESSED_RGB8_ETC2, 8,
                                         blocks.data());
        EXPECT_EQ(number(context->getError(ctx())), GL_NO_ERROR);
        context->compressedTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_COMPRESSED_RGB8_ETC2, 4, 4, 2, 0, 15,
                                      blocks.data());
        EXPECT_EQ(number(context->getError(ctx())), GL_INVALID_VALUE);
        // From the multisampled drawing buffer, resolved first, into layer 1.
        const GLuint copied = boundTexture(GL_TEXTURE_2D_ARRAY);
        // 4 × 4 × 2 storage, so layer 1 exists for the copy into zoffset 1.
        context->texStorage3D(GL_TEXTURE_2D_ARRAY, 1, GL_RGBA8, 4, 4, 2);
        context->clearColor(0, 1, 0, 1);
        context->clear(GL_COLOR_BUFFER_BIT);
        // Copies the cleared 4 × 4 drawing buffer from (0, 0) into layer 1 at (0, 0).
        context->copyTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, 1, 0, 0, 4, 4);
        EXPECT_EQ(number(context->getError(ctx())), GL_NO_ERROR);
        // Reading one pixel of layer 1 checks the green the clear wrote.
        EXPECT_THAT(readTexture<uint8_t>(copied, 1, 1, 1, GL_UNSIGNED_BYTE), ElementsAre(0, 255, 0, 255));
        EXPECT_NE(copied, texture);
    });
}

TEST_F(VLWebGL2UploadTest, ReadPixelsTakesThePackStoreOffsetsAndPackBuffers) {
    onJSThread([&] {
        make2();
        context->clearColor(1, 0, 0, 1);
        context->clear(GL_COLOR_BUFFER_BIT);
        // Rows of 8 pixels, 2 rows and 1 pixel skipped: (2 + 2 - 1) × 32 + (1 + 2) × 4 = 108 bytes.
        context->pixelStorei(GL_PACK_ROW_LENGTH, 8);
        context->pixelStorei(GL_PACK_SKIP_ROWS, 2);
        context->pixelStorei(GL_PACK_SKIP_PIXELS, 1);
        // Stored on globalThis so that the script given to apply below can reach exact by name.
        JSValueRef exact = evaluate("globalThis.exact = new Uint8Array(110)");
        // The view is 110 bytes, and the layout starting at source offset 2 ends exactly at its
        // last byte, 2 + 108 = 110.
        context->readPixels2(ctx(), 0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, exact, 2);
        EXPECT_THAT(takeConsole(), ElementsAre());
        // Row 2 starts at byte 64, and the skipped pixel leaves 64 to 67 untouched, so byte 67 is
        // 0 and writing starts at 68. Bytes 104 to 107 are the last pixel's red and alpha bytes,
        // ending the layout.
        EXPECT_EQ(
            apply("(value => [exact[2 + 67], exact[2 + 68], exact[2 + 71], exact[2 + 72], exact[2 + 104], "
                  "exact[2 + 107]].join())",
                  nullptr),
            "0,255,255,255,255,255");
        // 3 + 108 = 111 is one past the view's end. 2^32 must not wrap to 0.
        for (uint64_t offset : {uint64_t(3), uint64_t(1) << 32})
            context->readPixels2(ctx(), 0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, exact, offset);
        // A 107-byte view is one short of the 108 bytes the pack store needs. This call and the
        // two above give three warnings.
        context->readPixels2(ctx(), 0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, evaluate("new Uint8Array(107)"),
                             0);
        EXPECT_THAT(
            takeConsole(),
            ElementsAre(
                "warn: `WebGL2RenderingContext.readPixels` ArrayBufferView not large enough for pixels",
                "warn: `WebGL2RenderingContext.readPixels` ArrayBufferView not large enough for pixels",
                "warn: `WebGL2RenderingContext.readPixels` ArrayBufferView not large enough for "
                "pixels"));
        // Into a pack buffer at an offset.
        context->pixelStorei(GL_PACK_ROW_LENGTH, 0);
        context->pixelStorei(GL_PACK_SKIP_ROWS, 0);
        context->pixelStorei(GL_PACK_SKIP_PIXELS, 0);
        JSValueRef buffer = context->createBuffer(ctx());
        context->bindBuffer(ctx(), GL_PIXEL_PACK_BUFFER, buffer);
        context->bufferData(ctx(), GL_PIXEL_PACK_BUFFER, GL_STATIC_READ, 8, nullptr, true);
        // With a PIXEL_PACK_BUFFER bound, the number 4 is a byte offset into it, so the pixel
        // fills bytes 4 to 7 of the 8.
        context->readPixels2(ctx(), 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, evaluate("4"), 0);
        JSValueRef packed = evaluate("new Uint8Array(4)");
        // Reads back from source offset 4, where the red clear colour was written.
        context->getBufferSubData(ctx(), GL_PIXEL_PACK_BUFFER, 4, packed, 0, 0);
        EXPECT_EQ(elements(packed), "[255,0,0,255]");
        EXPECT_THAT(takeConsole(), ElementsAre());
        EXPECT_EQ(number(context->getError(ctx())), GL_NO_ERROR);
    });
}

} // namespace
