/*
 * Checks how the WebGL context handles pixel storage and pixel transfers: which pixelStorei names
 * reach GL in each version, how array sizes are checked against the pack and unpack alignment,
 * which typed-array kinds each pixel type accepts, byte offsets in views, null uploads, oversized
 * dimensions and texture parameters. The tests build a context with a texture bound to TEXTURE_2D
 * through makeWithTexture and feed it script values built by evaluate. They observe the results
 * three ways: VLGLCallCounter counts calls to one GL function after it is made, takeConsole drains
 * the script console, and texturePixels or raw glGet calls read GL state back. Console messages
 * pile up until taken, so each check takes them right after the calls it concerns.
 */
#include "Modules/Canvas/GL/VLEGLContext.h"
#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Modules/WebGL/Objects/VLWebGLTextureJSBinding.h"
#include "Tests/Modules/WebGL/VLGLGetterStandIn.h"
#include "Tests/Modules/WebGL/VLWebGLContextTest.h"
#include "Tests/Support/VLGLCallCounter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing::ElementsAre;
using Pixel = std::array<uint8_t, 4>;

// Fixture that adds a context with a texture bound and a way to reach the GL texture name behind a
// script texture.
class VLWebGLPixelStoreTest : public VLWebGLContextTest {
protected:
    // A context of the version with a texture bound to TEXTURE_2D on unit 0, and the console kept.
    JSValueRef makeWithTexture(uint64_t version = 1) {
        context = make({.version = version});
        keepConsole();
        JSValueRef texture = context->createTexture(ctx());
        context->bindTexture(ctx(), GL_TEXTURE_2D, texture);
        return texture;
    }

    // Resolves a script texture to its GL name, so raw reads such as texturePixels can inspect it.
    GLuint textureName(JSValueRef texture) const {
        return VLGetTextureFromJSValue(ctx(), texture)->textureId();
    }
};

TEST_F(VLWebGLPixelStoreTest, PixelStoreiKeepsTheWebGLFlagsAndPassesWhatEachVersionTakes) {
    struct Row {
        uint64_t version;
        GLenum pname;
        GLint param;
        bool passed;         // reaches GL
        std::string console; // what the script's console says, or ""
    };
    // Version 1 warns, naming the parameter in hex, for ES 3 names such as row length, which
    // version 2 passes on to GL. The WebGL flags never reach GL and are stored by the context
    // instead.
    const std::vector<Row> rows = {
        {1, GL_UNPACK_ALIGNMENT, 8, true, ""},
        {1, GL_PACK_ALIGNMENT, 2, true, ""},
        {1, GL_UNPACK_ROW_LENGTH, 4, false,
         "warn: `WebGLRenderingContext.pixelStorei` doesn't support 0x0CF2"},
        {1, GL_UNPACK_SKIP_ROWS, 1, false,
         "warn: `WebGLRenderingContext.pixelStorei` doesn't support 0x0CF3"},
        {1, 0x1234, 1, false, "warn: `WebGLRenderingContext.pixelStorei` doesn't support 0x1234"},
        {2, GL_UNPACK_ROW_LENGTH, 4, true, ""},
        {2, GL_PACK_SKIP_PIXELS, 1, true, ""},
        {1, kVLWebGLUnpackFlipY, 7, false, ""},
        {2, kVLWebGLUnpackPremultiplyAlpha, 256, false, ""},
        {1, kVLWebGLUnpackColorspaceConversion, 0, false, ""},
        {1, kVLWebGLUnpackColorspaceConversion, 0x9244, false,
         "warn: `UNPACK_COLORSPACE_CONVERSION_WEBGL` is unsupported"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pname);
        onJSThread([&] {
            makeWithTexture(row.version);
            // The counter is made after setup, so it counts only a glPixelStorei from the
            // context's call below.
            VLGLCallCounter<glPixelStorei> calls;
            context->pixelStorei(row.pname, row.param);
            EXPECT_EQ(calls.calls(), row.passed ? 1 : 0);
            // pixelStoreMayDiffer is set exactly when a value went to GL.
            EXPECT_EQ(context->glContext()->pixelStoreMayDiffer(), row.passed);
            if (row.passed) {
                GLint value = 0;
                // GL itself now holds the passed value, so the call was applied and not only
                // counted.
                glGetIntegerv(row.pname, &value);
                EXPECT_EQ(value, row.param);
            }
            const std::vector<std::string> console = takeConsole();
            // Only the first console message is compared, and rows with "" expect none.
            EXPECT_EQ(console.empty() ? "" : console.front(), row.console);
            if (row.pname == kVLWebGLUnpackFlipY) {
                // Flip Y is stored as the raw integer, so 7 stays 7 and is not turned into a
                // boolean.
                EXPECT_EQ(context->unpackFlipY(), uint32_t(row.param));
            }
            if (row.pname == kVLWebGLUnpackPremultiplyAlpha) {
                EXPECT_EQ(context->premultiplyAlpha(), uint32_t(row.param));
                // Yet getParameter reports premultiply alpha as a boolean, so the stored 256 reads
                // as true.
                EXPECT_EQ(json(context->getParameter(ctx(), row.pname)), "true");
            }
        });
    }
}

// A 3 × 2 RGBA upload needs (2 − 1) × stride + 12 bytes, the stride being 12 rounded up to the alignment.
TEST_F(VLWebGLPixelStoreTest, ArrayUploadsNeedTheirRowsAtTheAlignment) {
    struct Row {
        GLint alignment;
        size_t needed;
    };
    // Worked: each row is 12 bytes. Alignments 1 and 4 keep the stride at 12, so 12 + 12 = 24;
    // alignment 8 rounds it to 16, so 16 + 12 = 28.
    for (const Row& row : {Row{1, 24}, Row{4, 24}, Row{8, 28}}) {
        SCOPED_TRACE(row.alignment);
        onJSThread([&] {
            JSValueRef texture = makeWithTexture();
            context->pixelStorei(GL_UNPACK_ALIGNMENT, row.alignment);
            // The exact length uploads, and one byte less is refused with a warning.
            for (size_t length : {row.needed, row.needed - 1}) {
                const std::string array = "new Uint8Array(" + std::to_string(length) + ").fill(200)";
                context->texImage2DWithArgc9(ctx(), GL_TEXTURE_2D, 0, GL_RGBA, 3, 2, 0, GL_RGBA,
                                             GL_UNSIGNED_BYTE, evaluate(array), nullptr);
                const std::vector<std::string> console = takeConsole();
                if (length == row.needed) {
                    EXPECT_TRUE(console.empty());
                    // The last texel reads back as 200s only if the final row, whose bytes end at
                    // the array's end, was uploaded.
                    EXPECT_EQ(texturePixels(textureName(texture), 3, 2).back(), (Pixel{200, 200, 200, 200}));
                } else {
                    EXPECT_THAT(console,
                                ElementsAre("warn: `WebGLRenderingContext.texImage2D` ArrayBufferView not "
                                            "big enough for request"));
                }
            }
            // texSubImage2D counts alike.
            context->texSubImage2DWithArgc9(
                ctx(), GL_TEXTURE_2D, 0, 0, 0, 3, 2, GL_RGBA, GL_UNSIGNED_BYTE,
                evaluate("new Uint8Array(" + std::to_string(row.needed - 1) + ")"));
            EXPECT_THAT(takeConsole(),
                        ElementsAre("warn: `WebGLRenderingContext.texSubImage2D` ArrayBufferView not "
                                    "big enough for request"));
            // Short arrays cause console warnings but leave the GL error state at NO_ERROR.
            EXPECT_EQ(number(context->getError(ctx())), GL_NO_ERROR);
        });
    }
}

TEST_F(VLWebGLPixelStoreTest, AnArrayOfTheWrongKindIsDroppedSilently) {
    struct Row {
        GLenum type;
        GLenum format;
        std::string array;
        bool uploads;
    };
    // UNSIGNED_BYTE accepts Uint8Array and Uint8ClampedArray, FLOAT accepts Float32Array, the
    // packed 16-bit types accept Uint16Array, and UNSIGNED_INT and UNSIGNED_INT_24_8 accept
    // Uint32Array. The mismatched kinds listed here, and a bare ArrayBuffer, make no GL call and
    // log nothing.
    const std::vector<Row> rows = {
        {GL_UNSIGNED_BYTE, GL_RGBA, "new Uint8Array(16)", true},
        {GL_UNSIGNED_BYTE, GL_RGBA, "new Uint8ClampedArray(16)", true},
        {GL_UNSIGNED_BYTE, GL_RGBA, "new Float32Array(16)", false},
        {GL_UNSIGNED_BYTE, GL_RGBA, "new Int8Array(16)", false},
        {GL_UNSIGNED_BYTE, GL_RGBA, "new ArrayBuffer(16)", false},
        {GL_FLOAT, GL_RGBA, "new Float32Array(16)", true},
        {GL_FLOAT, GL_RGBA, "new Uint8Array(64)", false},
        {GL_UNSIGNED_SHORT_5_6_5, GL_RGB, "new Uint16Array(4)", true},
        {GL_UNSIGNED_SHORT_4_4_4_4, GL_RGBA, "new Uint16Array(4)", true},
        {0x8D61, GL_RGBA, "new Uint16Array(16)", true}, // HALF_FLOAT_OES: GL's error, not ours
        {GL_UNSIGNED_SHORT_5_6_5, GL_RGB, "new Uint8Array(8)", false},
        {GL_UNSIGNED_INT, GL_DEPTH_COMPONENT, "new Uint32Array(4)", true},
        {GL_UNSIGNED_INT_24_8, GL_DEPTH_STENCIL, "new Uint32Array(4)", true},
        {GL_UNSIGNED_INT, GL_DEPTH_COMPONENT, "new Int32Array(4)", false},
    };
    onJSThread([&] {
        makeWithTexture();
        for (const Row& row : rows) {
            SCOPED_TRACE(row.array + " " + std::to_string(row.type));
            VLGLCallCounter<glTexImage2D> uploads;
            // The internal format is the row's format, so the depth rows upload depth textures.
            context->texImage2DWithArgc9(ctx(), GL_TEXTURE_2D, 0, GLint(row.format), 2, 2, 0, row.format,
                                         row.type, evaluate(row.array), nullptr);
            EXPECT_EQ(uploads.calls(), row.uploads ? 1 : 0);
            EXPECT_TRUE(takeConsole().empty());
            // Reading the error clears it, so a GL error from one row, such as the half-float
            // upload, does not carry into the next.
            context->getError(ctx());
        }
        // What is neither pixels nor a picture.
        VLGLCallCounter<glTexImage2D> uploads;
        // Numbers, strings and undefined are dropped with no message; only the plain object below
        // logs the error, as the single console entry shows.
        for (const char* value : {"7", "'pixels'", "undefined"})
            context->texImage2DWithArgc9(ctx(), GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                                         evaluate(value), nullptr);
        context->texImage2DWithArgc9(ctx(), GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                                     evaluate("({})"), nullptr);
        // Neither those values nor the plain object reach glTexImage2D.
        EXPECT_EQ(uploads.calls(), 0);
        EXPECT_THAT(takeConsole(), ElementsAre("error: `WebGLRenderingContext.texImage2D` image is not an "
                                               "ArrayBufferView, Image, ImageData or Canvas element"));
    });
}

TEST_F(VLWebGLPixelStoreTest, AViewWithAByteOffsetUploadsAndReadsItsOwnBytes) {
    onJSThread([&] {
        JSValueRef texture = makeWithTexture();
        // The view starts 4 bytes into an 8-byte buffer, so the texel must be 1, 2, 3, 4 and not
        // the leading 9s.
        context->texImage2DWithArgc9(
            ctx(), GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE,
            evaluate("new Uint8Array(new Uint8Array([9, 9, 9, 9, 1, 2, 3, 4]).buffer, 4)"), nullptr);
        EXPECT_THAT(texturePixels(textureName(texture), 1, 1), ElementsAre(Pixel{1, 2, 3, 4}));
        // Read back into the second half of a buffer: the first stays.
        context->clearColor(0.2f, 0.4f, 0.6f, 0.8f);
        // The clear values 0.2, 0.4, 0.6 and 0.8 times 255 give 51, 102, 153 and 204 in the
        // read-back.
        context->clear(GL_COLOR_BUFFER_BIT);
        JSValueRef view =
            evaluate("globalThis.whole = new Uint8Array(8).fill(7); new Uint8Array(whole.buffer, 4)");
        // readPixels writes at the view's offset, into bytes 4 to 7 of whole, and leaves the first
        // four at 7.
        context->readPixels(ctx(), 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, view);
        EXPECT_EQ(elements(evaluate("whole")), "[7,7,7,7,51,102,153,204]");
    });
}

TEST_F(VLWebGLPixelStoreTest, ReadPixelsNeedsAViewOfItsKindThatHoldsThemAll) {
    onJSThread([&] {
        makeWithTexture();
        // Pack alignment 8 rounds each 12-byte row of the 3 × 2 read up to 16.
        context->pixelStorei(GL_PACK_ALIGNMENT, 8);
        VLGLCallCounter<glReadPixels> reads;
        // 3 × 2 at 8: 16 + 12 bytes.
        context->readPixels(ctx(), 0, 0, 3, 2, GL_RGBA, GL_UNSIGNED_BYTE, evaluate("new Uint8Array(28)"));
        EXPECT_EQ(reads.calls(), 1);
        EXPECT_TRUE(takeConsole().empty());
        // One byte short, so it is warned about and not read.
        context->readPixels(ctx(), 0, 0, 3, 2, GL_RGBA, GL_UNSIGNED_BYTE, evaluate("new Uint8Array(27)"));
        // The 65536 × 65537 rectangle needs exactly 262,144 bytes in 32 bits, 17 GB in fact.
        context->readPixels(ctx(), 0, 0, 65536, 65537, GL_RGBA, GL_UNSIGNED_BYTE,
                            evaluate("globalThis.small = new Uint8Array(262144); small"));
        // A huge float rectangle is refused against the 16-byte view, which gives the third
        // warning.
        context->readPixels(ctx(), 0, 0, 0x7FFFFFFF, 0x7FFFFFFF, GL_RGBA, GL_FLOAT,
                            evaluate("new Float32Array(4)"));
        // The wrong kind says nothing.
        context->readPixels(ctx(), 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, evaluate("new Float32Array(4)"));
        context->readPixels(ctx(), 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, evaluate("new ArrayBuffer(4)"));
        // Only the 28-byte read reached glReadPixels; all the others stopped before GL.
        EXPECT_EQ(reads.calls(), 1);
        const std::string short_ =
            "warn: `WebGLRenderingContext.readPixels` ArrayBufferView not large enough for pixels";
        // The three warnings come from the 27-byte view, the wrapping rectangle and the huge float
        // one, while the two wrong kinds add none.
        EXPECT_THAT(takeConsole(), ElementsAre(short_, short_, short_));
        // The 262,144-byte view stays all zeros, so nothing was written into it when the real need
        // was far larger.
        EXPECT_EQ(json(evaluate("small.every(byte => byte === 0)")), "true");
        // Negative sizes need nothing and go to GL, which refuses them.
        context->readPixels(ctx(), 0, 0, -1, 1, GL_RGBA, GL_UNSIGNED_BYTE, evaluate("new Uint8Array(4)"));
        // The negative width is passed on, and GL reports INVALID_VALUE.
        EXPECT_EQ(number(context->getError(ctx())), GL_INVALID_VALUE);
    });
}

TEST_F(VLWebGLPixelStoreTest, NullUploadsZerosAndScriptSizesAllocateOnlyWhatATextureCanHold) {
    onJSThread([&] {
        JSValueRef texture = makeWithTexture();
        context->texImage2DWithArgc9(ctx(), GL_TEXTURE_2D, 0, GL_RGBA, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                                     evaluate("new Uint8Array([1, 2, 3, 4, 5, 6, 7, 8])"), nullptr);
        // A null source to texSubImage2D writes zeros into the second texel and leaves the first.
        context->texSubImage2DWithArgc9(ctx(), GL_TEXTURE_2D, 0, 1, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                                        JSValueMakeNull(ctx()));
        EXPECT_THAT(texturePixels(textureName(texture), 2, 1),
                    ElementsAre(Pixel{1, 2, 3, 4}, Pixel{0, 0, 0, 0}));
        // Beyond the largest texture: nothing allocated, GL refuses the size.
        for (auto [width, height] :
             {std::pair{0x7FFFFFFF, 0x7FFFFFFF}, std::pair{1 << 20, 1}, std::pair{-1, 4}}) {
            // GL refuses each size with INVALID_VALUE: both sides at 2^31 − 1, a width of 2^20,
            // and a negative width.
            context->texImage2DWithArgc9(ctx(), GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA,
                                         GL_UNSIGNED_BYTE, JSValueMakeNull(ctx()), nullptr);
            EXPECT_EQ(number(context->getError(ctx())), GL_INVALID_VALUE) << width;
        }
        // Without a texture bound there is nothing to upload into.
        context->bindTexture(ctx(), GL_TEXTURE_2D, JSValueMakeNull(ctx()));
        VLGLCallCounter<glTexImage2D> uploads;
        // With TEXTURE_2D unbound, the context reports INVALID_OPERATION and makes no glTexImage2D
        // call.
        context->texImage2DWithArgc9(ctx(), GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                                     JSValueMakeNull(ctx()), nullptr);
        EXPECT_EQ(uploads.calls(), 0);
        EXPECT_EQ(number(context->getError(ctx())), GL_INVALID_OPERATION);
    });
}

TEST_F(VLWebGLPixelStoreTest, ParametersAreKeptReadBackAndOthersGoToGL) {
    onJSThread([&] {
        JSValueRef texture = makeWithTexture(2);
        VLCanvasWebGLRenderingContext& gl = *context;
        // The texture's initial minification filter and wrap read back through the context as
        // LINEAR and REPEAT.
        EXPECT_EQ(json(gl.getTexParameter(ctx(), GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER)),
                  std::to_string(GL_LINEAR));
        EXPECT_EQ(json(gl.getTexParameter(ctx(), GL_TEXTURE_2D, GL_TEXTURE_WRAP_S)),
                  std::to_string(GL_REPEAT));
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        // A float given for an enum value is truncated, so CLAMP_TO_EDGE + 0.75 reads back as
        // CLAMP_TO_EDGE.
        gl.texParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, float(GL_CLAMP_TO_EDGE) + 0.75f);
        EXPECT_EQ(json(gl.getTexParameter(ctx(), GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER)),
                  std::to_string(GL_NEAREST));
        EXPECT_EQ(json(gl.getTexParameter(ctx(), GL_TEXTURE_2D, GL_TEXTURE_WRAP_T)),
                  std::to_string(GL_CLAMP_TO_EDGE));
        // In GL at once, for the texture bound.
        GLint filter = 0;
        // The new filter is already in GL for the bound texture, not just recorded by the context.
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
        EXPECT_EQ(filter, GL_NEAREST);
        gl.texParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_LOD, 4.5f);
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 2);
        // Float parameters keep their fraction, as 4.5 here, while integer ones read as whole
        // numbers.
        EXPECT_EQ(json(gl.getTexParameter(ctx(), GL_TEXTURE_2D, GL_TEXTURE_MAX_LOD)), "4.5");
        EXPECT_EQ(json(gl.getTexParameter(ctx(), GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL)), "2");
        EXPECT_EQ(json(gl.getTexParameter(ctx(), GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_FORMAT)), "false");
        // Nothing is bound to the cube-map target, so the query answers null.
        EXPECT_EQ(json(gl.getTexParameter(ctx(), GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER)), "null");
        {
            // OpenGL ES 3.2 writes four values for the border colour.
            VLGLGetterStandIn<glGetTexParameteriv> border(GL_TEXTURE_BORDER_COLOR, {9, 8, 7, 6});
            // Only the first of the four values reaches the script: 9.
            EXPECT_EQ(json(gl.getTexParameter(ctx(), GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR)), "9");
        }
        // The base level goes back to 0, so mipmaps are built from the 4 × 4 level 0 allocated
        // next.
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        gl.texImage2DWithArgc9(ctx(), GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                               JSValueMakeNull(ctx()), nullptr);
        gl.generateMipmap(GL_TEXTURE_2D);
        // Allocating from null and then generating mipmaps leave no GL error.
        EXPECT_EQ(number(gl.getError(ctx())), GL_NO_ERROR);
        EXPECT_NE(textureName(texture), 0u);
    });
}

} // namespace
