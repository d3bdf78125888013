/*
 * Checks how an image bitmap binding hands out GL textures for its pixels. makeBitmap wraps a 2 ×
 * 3 bitmap of 0x7F bytes, and textureIn makes a context current before asking for the texture. The
 * tests expect one texture for every context of a share group, another for a context outside it,
 * none without a current context, and none once the bitmap is closed.
 */
#include "Modules/Canvas/Bitmap/VLCanvasImageBitmapJSBinding.h"
#include "Modules/Canvas/GL/VLEGLContext.h"
#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Platform/Graphics/VLBitmap.h"
#include "Tests/Support/VLGLTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

class VLCanvasImageBitmapTests : public VLGLTest {
protected:
    // No JavaScript context is passed; the premultipliedForWebGL flag is expected to reach the
    // texture, as the first test checks.
    static std::shared_ptr<VLCanvasImageBitmapJSBinding> makeBitmap(bool premultipliedForWebGL) {
        std::shared_ptr<VLBitmap> pixels = VLBitmap::make(2, 3);
        std::memset(pixels->mutableBytes(), 0x7F, pixels->byteCount());
        auto bitmap = std::make_shared<VLCanvasImageBitmapJSBinding>();
        bitmap->initWithContext(nullptr, pixels, 2, 3, premultipliedForWebGL);
        return bitmap;
    }

    // The bitmap's texture with the context current.
    static std::shared_ptr<VLGLTexture> textureIn(const std::shared_ptr<VLEGLContext>& context,
                                                  VLCanvasImageBitmapJSBinding& bitmap) {
        // EXPECT rather than ASSERT, since gtest's ASSERT macros can only be used in functions
        // returning void.
        EXPECT_TRUE(VLEGLContext::setCurrentContext(context));
        return bitmap.texture();
    }
};

} // namespace

TEST_F(VLCanvasImageBitmapTests, OneTextureServesEveryContextOfAShareGroup) {
    std::shared_ptr<VLEGLContext> first = sharedContext(2);
    // second joins first's share group, while elsewhere is made without one.
    std::shared_ptr<VLEGLContext> second = VLEGLContext::create(2, first->sharegroup());
    std::shared_ptr<VLEGLContext> elsewhere = VLEGLContext::create(2);
    auto bitmap = makeBitmap(false);

    std::shared_ptr<VLGLTexture> texture = textureIn(first, *bitmap);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width(), 2);
    EXPECT_EQ(texture->height(), 3);
    EXPECT_TRUE(texture->ignoresUnpackParameters());
    EXPECT_FALSE(texture->premultipliedForWebGL());
    // Asked in another context of the same group, the bitmap must return the very same texture
    // object.
    EXPECT_EQ(textureIn(second, *bitmap), texture);

    std::shared_ptr<VLGLTexture> other = textureIn(elsewhere, *bitmap);
    ASSERT_TRUE(other);
    EXPECT_NE(other, texture);
    // Asked again in the unrelated context, it returns the texture made there the first time.
    EXPECT_EQ(textureIn(elsewhere, *bitmap), other);
    VLEGLContext::setCurrentContext(nullptr);

    EXPECT_TRUE(makeBitmap(true)->texture() == nullptr) << "no texture without a current context";
    EXPECT_TRUE(textureIn(first, *makeBitmap(true))->premultipliedForWebGL());
}

TEST_F(VLCanvasImageBitmapTests, AClosedBitmapHasNoSizeAndNoTexture) {
    auto bitmap = makeBitmap(false);
    ASSERT_TRUE(textureIn(sharedContext(2), *bitmap));
    // Closed after a texture exists, so close must drop it as well as the size.
    bitmap->close();
    EXPECT_TRUE(bitmap->isClosed());
    EXPECT_EQ(bitmap->width(), 0);
    EXPECT_EQ(bitmap->height(), 0);
    EXPECT_EQ(bitmap->texture(), nullptr);
    VLEGLContext::setCurrentContext(nullptr);
}
