/*
 * Checks VLGLSurfaceTexture, which turns a BGRA VLSurface into a GL texture of the current
 * context, and VLGLSurfaceTextureCanCopyTo, which says which internal format, format and type a
 * copy may write. Each fixture test makes a shared context current in SetUp and builds 2 × 2
 * frames with makeFrame. It copies them into fresh nearest-sampled textures from makeDestination
 * and reads them back through VLGLTestDrawTexture, reordered by drawnTopFirst and compared within
 * one step a channel by isNearFramePixel. Other tests follow the context's memory tracker across
 * full and sub copies, and check that bad destinations or no current context change nothing.
 */
#include "Modules/Canvas/GL/VLGLMemoryTracker.h"
#include "Modules/Canvas/GL/VLGLSurfaceTexture.h"
#include "Platform/Graphics/VLSurface.h"
#include "Tests/Support/VLGLTest.h"
#include "Tests/Support/VLGLTestTextureDrawing.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>

namespace {

using FrameRGBA = std::array<uint8_t, 4>;

// A frame of 2 × 2 BGRA pixels given as RGBA, rows top first.
std::shared_ptr<VLSurface> makeFrame(const std::array<FrameRGBA, 4>& rgba) {
    // Rows are addressed through the surface's own bytesPerRow rather than assuming 2 × 4 bytes a
    // row, since the stride is the surface's to choose.
    std::shared_ptr<VLSurface> surface = VLSurface::create(2, 2);
    for (size_t i = 0; i < 4; ++i) {
        // Index i walks the frame row by row: i = 3 is row 3 / 2 = 1, column 3 % 2 = 1, so its
        // bytes start at bytesPerRow + 4.
        uint8_t* pixel = surface->baseAddress() + (i / 2) * surface->bytesPerRow() + (i % 2) * 4;
        const FrameRGBA& c = rgba[i];
        // Stored B, G, R, A: the input's blue (c[2]) goes first and its red (c[0]) third, while
        // alpha stays last.
        pixel[0] = c[2];
        pixel[1] = c[1];
        pixel[2] = c[0];
        pixel[3] = c[3];
    }
    return surface;
}

// Channels are given R, G, B, A. Only 0 and 255 appear, so every format in the copy-table test can
// hold them exactly.
constexpr FrameRGBA kFrameRed{255, 0, 0, 255};
constexpr FrameRGBA kFrameGreen{0, 255, 0, 255};
constexpr FrameRGBA kFrameBlue{0, 0, 255, 255};
constexpr FrameRGBA kFrameClear{0, 0, 0, 0};

// A complete texture name, sampled nearest, of the current context.
GLuint makeDestination() {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Nearest filtering keeps each texel unblended when drawn. A minifying filter without mipmaps
    // also makes level 0 alone a complete texture; GL's default mipmapped filter would leave it
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Left unbound so that only the copy under test decides what gets bound.
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

// The texture's pixels as drawn, top row first.
std::vector<FrameRGBA> drawnTopFirst(GLuint texture) {
    std::vector<FrameRGBA> pixels = VLGLTestDrawTexture(texture, 2, 2);
    // VLGLTestDrawTexture gives GL row 0 first, and swapping the two rows puts row 1 first. For an
    // unflipped copy, whose row 0 holds the frame's top row, this yields the frame's bottom row
    // first.
    return {pixels[2], pixels[3], pixels[0], pixels[1]};
}

bool isNearFramePixel(const FrameRGBA& a, const FrameRGBA& b, int tolerance) {
    for (size_t c = 0; c < 4; ++c) {
        // The bytes are promoted to int before subtracting, so 0 − 255 is −255 and not a wrapped
        // value.
        if (std::abs(a[c] - b[c]) > tolerance)
            return false;
    }
    return true;
}

class VLGLSurfaceTextureTest : public VLGLTest {
protected:
    // Kept so tests can compare a texture's glContext with it, reach its memory tracker and make
    // it current again after clearing.
    void SetUp() override { context = makeCurrentSharedContext(3); }
    std::shared_ptr<VLEGLContext> context;
};

TEST_F(VLGLSurfaceTextureTest, ATextureNeedsAFrameAndACurrentContext) {
    // A null buffer is refused while a context is current. The same is then shown for a real frame
    // with no current context.
    EXPECT_FALSE(VLGLSurfaceTexture::textureWithPixelBuffer(nullptr));
    VLEGLContext::setCurrentContext(nullptr);
    EXPECT_FALSE(
        VLGLSurfaceTexture::textureWithPixelBuffer(makeFrame({kFrameRed, kFrameRed, kFrameRed, kFrameRed})));
}

TEST_F(VLGLSurfaceTextureTest, TheTextureShowsTheFrameAndGoesWithItsObject) {
    std::shared_ptr<VLGLSurfaceTexture> texture = VLGLSurfaceTexture::textureWithPixelBuffer(
        makeFrame({kFrameRed, kFrameGreen, kFrameBlue, kFrameClear}));
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width(), 2u);
    EXPECT_EQ(texture->target(), GLenum(GL_TEXTURE_2D));
    // The texture belongs to the context that was current when it was made.
    EXPECT_EQ(texture->glContext(), context);
    const GLuint name = texture->textureId();
    ASSERT_NE(name, 0u);
    // Asking twice gives the same name, so the texture is made once and not on each call.
    EXPECT_EQ(texture->textureId(), name);
    // GL's row 0 is the frame's top row.
    EXPECT_EQ(VLGLTestDrawTexture(name, 2, 2),
              (std::vector<FrameRGBA>{kFrameRed, kFrameGreen, kFrameBlue, kFrameClear}));
    // Once the texture is made, the surface is no longer held as in use.
    EXPECT_FALSE(texture->pixelBuffer()->isInUse());

    texture.reset();
    // Dropping the last reference deletes the GL texture name.
    EXPECT_FALSE(glIsTexture(name));
}

TEST_F(VLGLSurfaceTextureTest, CopiesFlipAndPremultiplyAsAsked) {
    // Full red at alpha 128 premultiplies to 255 × 128 / 255 = 128 red, as premultipliedRed says.
    const FrameRGBA halfRed{255, 0, 0, 128};
    std::shared_ptr<VLGLSurfaceTexture> texture = VLGLSurfaceTexture::textureWithPixelBuffer(
        makeFrame({halfRed, kFrameGreen, kFrameBlue, kFrameClear}));
    const FrameRGBA premultipliedRed{128, 0, 0, 128};
    struct Case {
        bool flipY;
        bool premultiply;
        std::vector<FrameRGBA> topFirst;
    };
    // Without flip, the frame's top row lands in GL row 0, so drawnTopFirst shows the bottom row
    // (blue, clear) first. With flip, the frame reads in its own order.
    for (const Case& c : {Case{false, false, {kFrameBlue, kFrameClear, halfRed, kFrameGreen}},
                          Case{true, false, {halfRed, kFrameGreen, kFrameBlue, kFrameClear}},
                          Case{false, true, {kFrameBlue, kFrameClear, premultipliedRed, kFrameGreen}},
                          Case{true, true, {premultipliedRed, kFrameGreen, kFrameBlue, kFrameClear}}}) {
        SCOPED_TRACE(testing::Message() << "flip " << c.flipY << ", premultiply " << c.premultiply);
        const GLuint destination = makeDestination();
        texture->copyToTexture(destination, GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, c.flipY,
                               c.premultiply);
        const std::vector<FrameRGBA> drawn = drawnTopFirst(destination);
        // A tolerance of 1 allows for rounding when premultiplying.
        for (size_t i = 0; i < 4; ++i)
            EXPECT_TRUE(isNearFramePixel(drawn[i], c.topFirst[i], 1)) << i;

        // A sub-copy writes the same rows into the existing level.
        texture->copyToTexture(destination, GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, !c.flipY, false);
        // The copy just before fills the level with the opposite flip and no premultiply. The
        // check below can therefore pass only if this sub-copy writes the expected rows itself.
        texture->copyToSubTexture(destination, GL_TEXTURE_2D, 0, 0, 0, c.flipY, c.premultiply);
        const std::vector<FrameRGBA> subDrawn = drawnTopFirst(destination);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_TRUE(isNearFramePixel(subDrawn[i], c.topFirst[i], 1)) << i;
        glDeleteTextures(1, &destination);
    }
    // GL errors stay set until read, so one check after the loop covers every copy above.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Rows of five pixels, which the copy takes four at a time and then one: a translucent pixel in either
// part has its row premultiplied, and an opaque row keeps its colours.
TEST_F(VLGLSurfaceTextureTest, ATranslucentPixelAnywhereInARowIsPremultiplied) {
    const FrameRGBA halfRed{255, 0, 0, 128}, premultipliedRed{128, 0, 0, 128};
    const std::vector<FrameRGBA> frame{
        kFrameRed, kFrameGreen, kFrameBlue, kFrameRed,   halfRed,     // the last one alone
        halfRed,   kFrameGreen, kFrameBlue, kFrameRed,   kFrameGreen, // among the first four
        kFrameRed, kFrameGreen, kFrameBlue, kFrameGreen, kFrameBlue,  // opaque
    };
    // Five pixels a row, three rows, in the same BGRA layout that makeFrame writes.
    std::shared_ptr<VLSurface> surface = VLSurface::create(5, 3);
    for (size_t i = 0; i < frame.size(); ++i) {
        uint8_t* pixel = surface->baseAddress() + (i / 5) * surface->bytesPerRow() + (i % 5) * 4;
        const FrameRGBA& c = frame[i];
        pixel[0] = c[2], pixel[1] = c[1], pixel[2] = c[0], pixel[3] = c[3];
    }
    std::shared_ptr<VLGLSurfaceTexture> texture = VLGLSurfaceTexture::textureWithPixelBuffer(surface);
    const GLuint destination = makeDestination();
    // With no flip, GL row 0 is the frame's top row, so VLGLTestDrawTexture returns pixels in
    // frame order.
    texture->copyToTexture(destination, GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, false, true);
    const std::vector<FrameRGBA> drawn = VLGLTestDrawTexture(destination, 5, 3);
    ASSERT_EQ(drawn.size(), frame.size());
    // Only the two half-red pixels change. Opaque pixels, and the whole opaque row, come back as
    // written.
    for (size_t i = 0; i < frame.size(); ++i)
        EXPECT_TRUE(isNearFramePixel(drawn[i], frame[i] == halfRed ? premultipliedRed : frame[i], 1)) << i;
    glDeleteTextures(1, &destination);
}

TEST_F(VLGLSurfaceTextureTest, EveryFormatOfTheCopyTableShowsTheFrame) {
    std::shared_ptr<VLGLSurfaceTexture> texture = VLGLSurfaceTexture::textureWithPixelBuffer(
        makeFrame({kFrameRed, kFrameGreen, kFrameBlue, kFrameClear}));
    struct Row {
        GLint internalFormat;
        GLenum format;
        GLenum type;
    };
    const Row rows[] = {
        {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE},
        {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE},
        {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
        {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
        {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
        {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE},
        {GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE},
        {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE},
        {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
        {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE},
        {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE},
        {GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE},
        {GL_R8, GL_RED, GL_UNSIGNED_BYTE},
        {GL_RG8, GL_RG, GL_UNSIGNED_BYTE},
        {GL_RGB565, GL_RGB, GL_UNSIGNED_BYTE},
        {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
        {GL_RGBA4, GL_RGBA, GL_UNSIGNED_BYTE},
        {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
        {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_BYTE},
        {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
        {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT},
        {GL_RGBA16F, GL_RGBA, GL_FLOAT},
        {GL_RGBA32F, GL_RGBA, GL_FLOAT},
        {GL_RGB16F, GL_RGB, GL_HALF_FLOAT},
        {GL_RGB16F, GL_RGB, GL_FLOAT},
        {GL_RGB32F, GL_RGB, GL_FLOAT},
        {GL_R11F_G11F_B10F, GL_RGB, GL_HALF_FLOAT},
        {GL_R11F_G11F_B10F, GL_RGB, GL_FLOAT},
        {GL_R16F, GL_RED, GL_HALF_FLOAT},
        {GL_R16F, GL_RED, GL_FLOAT},
        {GL_R32F, GL_RED, GL_FLOAT},
        {GL_RG16F, GL_RG, GL_HALF_FLOAT},
        {GL_RG16F, GL_RG, GL_FLOAT},
        {GL_RG32F, GL_RG, GL_FLOAT},
    };
    for (const Row& row : rows) {
        // GL enums are printed in hex so that a failing row names its format.
        SCOPED_TRACE(testing::Message() << std::hex << row.internalFormat << " " << row.type);
        // What sampling shows of the frame's pixel through the format's channels.
        const auto expected = [&](FrameRGBA c) -> FrameRGBA {
            switch (row.format) {
            case GL_RGB:
                return {c[0], c[1], c[2], 255};
            case GL_RG:
                return {c[0], c[1], 0, 255};
            case GL_RED:
                return {c[0], 0, 0, 255};
            case GL_LUMINANCE:
                return {c[0], c[0], c[0], 255};
            case GL_LUMINANCE_ALPHA:
                return {c[0], c[0], c[0], c[3]};
            case GL_ALPHA:
                return {0, 0, 0, c[3]};
            default:
                // RGBA formats keep all four channels.
                return c;
            }
        };
        const GLuint destination = makeDestination();
        // Only internalFormat and type go to the copy; row.format serves the expectation alone.
        // Flipping puts the frame's top row in GL row 1, so drawnTopFirst returns frame order.
        texture->copyToTexture(destination, GL_TEXTURE_2D, 0, row.internalFormat, row.type, true, false);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        const std::vector<FrameRGBA> drawn = drawnTopFirst(destination);
        const std::array<FrameRGBA, 4> frame{kFrameRed, kFrameGreen, kFrameBlue, kFrameClear};
        // Exact equality holds because the frame has only 0 and 255, which even 4- and 5-bit, sRGB
        // and float formats give back unchanged.
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(drawn[i], expected(frame[i])) << i;
        glDeleteTextures(1, &destination);
    }
}

TEST_F(VLGLSurfaceTextureTest, TheFullCopyIsRecordedAndBadDestinationsAreRefused) {
    std::shared_ptr<VLGLSurfaceTexture> texture = VLGLSurfaceTexture::textureWithPixelBuffer(
        makeFrame({kFrameRed, kFrameGreen, kFrameBlue, kFrameClear}));
    VLGLMemoryTracker* tracker = context->memoryTracker();
    // Measured as a difference, so other allocations in the shared context do not matter.
    const uint64_t before = tracker->renderingMemorySize();
    const GLuint destination = makeDestination();
    texture->copyToTexture(destination, GL_TEXTURE_2D, 0, GL_RGBA32F, GL_FLOAT, false, false);
    // RGBA32F is four 4-byte floats, 16 bytes a pixel: 2 × 2 × 16 = 64 bytes recorded.
    EXPECT_EQ(tracker->renderingMemorySize(), before + 2 * 2 * 16);
    // A sub-copy writes into the existing level, so the recorded size stays the same.
    texture->copyToSubTexture(destination, GL_TEXTURE_2D, 0, 0, 0, false, false);
    EXPECT_EQ(tracker->renderingMemorySize(), before + 2 * 2 * 16);

    // The caller's binding is kept.
    GLuint bound = makeDestination();
    glBindTexture(GL_TEXTURE_2D, bound);
    texture->copyToTexture(destination, GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, false, false);
    GLint binding = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &binding);
    EXPECT_EQ(GLuint(binding), bound);
    // Re-specifying the level as RGBA bytes leaves 2 × 2 × 4 = 16 bytes recorded in place of the
    // 64, rather than adding to them.
    EXPECT_EQ(tracker->renderingMemorySize(), before + 2 * 2 * 4);

    // Name 0, a pair the packer does not write, no current context: nothing happens.
    texture->copyToTexture(0, GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, false, false);
    // GL_INT is a type the copy refuses, and so is a 3D target. None of these three calls reaches
    // GL, since no error is raised.
    texture->copyToTexture(destination, GL_TEXTURE_2D, 0, GL_RGBA, GL_INT, false, false);
    texture->copyToTexture(destination, GL_TEXTURE_3D, 0, GL_RGBA, GL_UNSIGNED_BYTE, false, false);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // With no current context, the float copy would move the recorded size back to 64 if it ran.
    // The size read after restoring the context shows that it did not.
    VLEGLContext::setCurrentContext(nullptr);
    texture->copyToTexture(destination, GL_TEXTURE_2D, 0, GL_RGBA32F, GL_FLOAT, false, false);
    texture->copyToSubTexture(destination, GL_TEXTURE_2D, 0, 0, 0, false, false);
    // The context is made current again before the tracker is read and the textures are deleted.
    VLEGLContext::setCurrentContext(context);
    EXPECT_EQ(tracker->renderingMemorySize(), before + 2 * 2 * 4);
    glDeleteTextures(1, &destination);
    glDeleteTextures(1, &bound);
}

TEST(VLGLSurfaceTextureCanCopyToTests, UnsizedPairsAlwaysAndSizedOnesWhereAllowed) {
    // The fourth argument admits sized internal formats. GL_RGBA8 is refused without it and
    // accepted with it, while unsized RGBA with a float type is refused either way.
    EXPECT_FALSE(VLGLSurfaceTextureCanCopyTo(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false));
    EXPECT_TRUE(VLGLSurfaceTextureCanCopyTo(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, true));
    EXPECT_FALSE(VLGLSurfaceTextureCanCopyTo(GL_RGBA, GL_RGBA, GL_FLOAT, true));

    struct Case {
        GLint internalFormat;
        GLenum format;
        GLenum type;
        bool withoutSized;
        bool withSized;
    };
    // Each case gives the answer without and with the flag. The first four, unsized pairs, pass
    // both ways; sized ones pass only with the flag, and mismatched or integer pairs never pass.
    for (const Case& c : {
             Case{GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, true, true},
             Case{GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, true, true},
             Case{GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, true, true},
             Case{GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, true, true},
             Case{GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false, true},
             Case{GL_R11F_G11F_B10F, GL_RGB, GL_HALF_FLOAT, false, true},
             Case{GL_RG32F, GL_RG, GL_FLOAT, false, true},
             Case{GL_RG32F, GL_RG, GL_HALF_FLOAT, false, false},    // 32-bit floats only
             Case{GL_RGBA, GL_RGB, GL_UNSIGNED_BYTE, false, false}, // format and internal format differ
             Case{GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_4_4_4_4, false, false},
             Case{GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE, false, false},
         }) {
        SCOPED_TRACE(testing::Message() << std::hex << c.internalFormat << " " << c.format << " " << c.type);
        EXPECT_EQ(VLGLSurfaceTextureCanCopyTo(c.internalFormat, c.format, c.type, false), c.withoutSized);
        EXPECT_EQ(VLGLSurfaceTextureCanCopyTo(c.internalFormat, c.format, c.type, true), c.withSized);
    }
}

} // namespace
