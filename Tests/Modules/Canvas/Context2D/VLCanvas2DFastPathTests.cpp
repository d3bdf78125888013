#include "Modules/Canvas/Context2D/VLCanvasGradient.h"
#include "Modules/Canvas/Context2D/VLCanvasImageData.h"
#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Tests/Modules/Canvas/Context2D/VLCanvas2DPathTest.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <numbers>
#include <span>
#include <utility>
#include <vector>

namespace {

// Each fast way of drawing is checked by drawing the same scenes with it and without it, every pixel
// compared, on each kind of canvas.
class VLCanvas2DFastPathTest : public VLCanvas2DPathTest {
protected:
    using Scene = std::function<void(VLOffscreenCanvas2DContext&)>;

    struct Kind {
        const char* name;
        VLOffscreenCanvas2DContext::Options options;
    };
    static constexpr Kind kKinds[] = {
        {"plain", {}}, {"multisampled", {.samples = 4}}, {"upside down", {.upsideDown = true}}};
    static constexpr int16_t kSide = 96;

    std::vector<uint8_t> drawn(const Scene& scene, const Kind& kind, bool fast) {
        auto context = make(kSide, kind.options);
        context->setFastPathsEnabled(fast);
        scene(*context);
        return context->imageDataWithSx(0, 0, kSide, kSide)->pixels();
    }

    void expectSamePixels(const Scene& scene) {
        for (const Kind& kind : kKinds) {
            SCOPED_TRACE(kind.name);
            const std::vector<uint8_t> fast = drawn(scene, kind, true);
            const std::vector<uint8_t> general = drawn(scene, kind, false);
            ASSERT_EQ(fast.size(), general.size());
            size_t differing = 0;
            for (size_t i = 0; i < fast.size(); ++i)
                differing += fast[i] != general[i];
            EXPECT_EQ(differing, 0u) << "bytes that differ";
            size_t drawnBytes = 0;
            for (uint8_t byte : fast)
                drawnBytes += byte != 0;
            EXPECT_GT(drawnBytes, 0u) << "the scene draws something";
        }
    }

    static void circle(VLCanvas2DRenderingContext& c, float x, float y, float r) {
        c.beginPath();
        c.arcX(x, y, r, 0, 2 * std::numbers::pi_v<float>, false);
    }
};

TEST_F(VLCanvas2DFastPathTest, ConvexFillsDrawTheSamePixelsAsTheirStencilledFills) {
    struct Case {
        const char* name;
        Scene scene;
    };
    const float pi = std::numbers::pi_v<float>;
    const Case cases[] = {
        {"overlapping translucent circles, rects and ellipses",
         [&](VLOffscreenCanvas2DContext& c) {
             c.state()->fillColor = {200, 40, 90, 140};
             for (int i = 0; i < 12; ++i) {
                 circle(c, 10 + 7.3f * float(i), 20 + 3.1f * float(i), 4 + float(i % 5) * 3.7f);
                 c.fill(ctx(), nullptr);
             }
             c.state()->fillColor = {20, 140, 190, 200};
             c.beginPath();
             c.ellipseX(48, 60, 30, 11, pi / 7, 0, 2 * pi, false);
             c.fill(ctx(), evenOdd());
             c.beginPath();
             c.rectX(5.5f, 70.25f, 40, 17);
             c.fill(ctx(), nullptr);
             c.beginPath();
             const VLVector2 radii[4] = {{6, 6}, {0, 0}, {12, 4}, {3, 9}};
             c.roundRectX(60, 68, -22, 20, radii);
             c.fill(ctx(), nullptr);
         }},
        {"turned, scaled and tiny shapes, half off the canvas",
         [&](VLOffscreenCanvas2DContext& c) {
             c.translateX(40, 40);
             c.rotate(0.4f);
             c.scaleX(1.5f, 0.8f);
             c.beginPath();
             c.rectX(-20, -10, 30, 25);
             c.fill(ctx(), nullptr);
             c.state()->fillColor = {0, 0, 255, 128};
             circle(c, 40, 30, 0.6f);
             c.fill(ctx(), nullptr);
             circle(c, 45, -40, 25);
             c.fill(ctx(), nullptr);
             // A triangle, and a concave star between the convex fills, which takes the stencil.
             c.beginPath();
             polygon(c, {{-30, 20}, {10, 35}, {-5, 45}});
             c.fill(ctx(), nullptr);
             c.beginPath();
             for (int i = 0; i < 10; ++i) {
                 const float angle = float(i) * pi / 5;
                 const float radius = i % 2 ? 8 : 20;
                 c.lineToX(radius * std::cos(angle), 10 + radius * std::sin(angle));
             }
             c.closePath();
             c.fill(ctx(), nullptr);
         }},
        {"under a clip, a blend mode, a layered operation and shadows",
         [&](VLOffscreenCanvas2DContext& c) {
             c.state()->fillColor = {10, 200, 30, 255};
             c.fillRectX(0, 0, 96, 96);
             circle(c, 48, 48, 40);
             c.clip(ctx(), nullptr);
             c.state()->fillColor = {250, 200, 0, 180};
             circle(c, 30, 30, 25);
             c.fill(ctx(), nullptr);
             c.setGlobalCompositeOperation(14); // multiply
             circle(c, 60, 40, 20);
             c.fill(ctx(), nullptr);
             c.setGlobalCompositeOperation(10); // source-in
             c.beginPath();
             c.rectX(50, 50, 30, 30);
             c.fill(ctx(), nullptr);
             c.setGlobalCompositeOperation(0);
             c.resetClip();
             c.state()->shadowColor = {0, 0, 0, 160};
             c.setShadowOffsetX(4);
             c.setShadowOffsetY(-3);
             circle(c, 20, 75, 10);
             c.fill(ctx(), nullptr);
             c.setShadowBlur(6);
             circle(c, 75, 75, 12);
             c.fill(ctx(), nullptr);
         }},
    };
    onJSThread([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            expectSamePixels(c.scene);
        }
    });
}

// Shadows and layers one after another at other places and sizes: each framebuffer must be as clear
// where the next one reads it as a whole clear would leave it.
TEST_F(VLCanvas2DFastPathTest, ShadowsAndLayersDrawTheSamePixelsAsWithWholeClears) {
    struct Case {
        const char* name;
        Scene scene;
    };
    const Case cases[] = {
        {"blurred shadows of rects, paths, strokes and text-like quads",
         [&](VLOffscreenCanvas2DContext& c) {
             c.state()->shadowColor = {20, 0, 120, 200};
             for (int i = 0; i < 8; ++i) {
                 c.setShadowBlur(float(2 + i * 3));
                 c.setShadowOffsetX(float(i % 3) * 4 - 4);
                 c.setShadowOffsetY(float(i % 2) * 6 - 2);
                 c.state()->fillColor = {uint8_t(30 * i), 180, 60, uint8_t(120 + 15 * i)};
                 c.fillRectX(float(i * 11 % 80), float(i * 17 % 70), 10 + float(i), 8 + float(i * 2 % 9));
             }
             c.setShadowBlur(9);
             circle(c, 70, 70, 14);
             c.fill(ctx(), nullptr);
             c.state()->lineWidth = 3;
             c.state()->strokeColor = {200, 100, 0, 150};
             c.beginPath();
             c.moveToX(5, 90);
             c.lineToX(40, 60);
             c.lineToX(60, 92);
             c.stroke();
             // Off the canvas, then a large blur.
             c.fillRectX(-40, 20, 20, 20);
             c.setShadowBlur(60);
             c.fillRectX(30, 30, 6, 6);
         }},
        {"blurred shadows of rectangles in many places, colours, transforms and fills",
         [&](VLOffscreenCanvas2DContext& c) {
             c.state()->shadowColor = {20, 0, 120, 200};
             c.setShadowBlur(6);
             c.setShadowOffsetX(3);
             c.setShadowOffsetY(-2);
             // The same rectangle across the canvas and past its edges, where the blur's taps clamp.
             for (int i = 0; i < 14; ++i) {
                 c.state()->fillColor = {uint8_t(18 * i), 160, 60, 255};
                 c.fillRectX(float(i * 8 - 10), float(i * 29 % 110 - 10), 14, 10);
             }
             // Another colour and another alpha of the same shadow.
             c.state()->shadowColor = {200, 0, 0, 255};
             c.fillRectX(20, 20, 14, 10);
             c.setGlobalAlpha(0.5f);
             c.fillRectX(40, 60, 14, 10);
             c.setGlobalAlpha(1);
             // Edges between texel centres and on them, and scaled, flipped and turned transforms.
             c.fillRectX(10.25f, 70.75f, 12.5f, 9.3f);
             c.fillRectX(60.5f, 10, 10, 10.5f);
             c.save();
             c.translateX(70, 50);
             c.scaleX(-1.5f, 2);
             c.fillRectX(0, 0, 10, 8);
             c.rotate(0.3f);
             c.fillRectX(0, 0, 10, 8);
             c.restore();
             // Fills over the shadow in a gradient and through a layered operation, then another shape.
             auto gradient = VLCanvasGradient::initLinearGradientWithP1({0, 0}, {96, 0});
             gradient->addStopWithColor({255, 200, 0, 255}, 0);
             gradient->addStopWithColor({0, 90, 255, 200}, 1);
             c.state()->fillObject = gradient;
             c.fillRectX(50, 70, 20, 12);
             c.state()->fillObject = nullptr;
             c.setGlobalCompositeOperation(14); // multiply
             c.fillRectX(70, 70, 16, 16);
             c.setGlobalCompositeOperation(0);
             circle(c, 20, 40, 8);
             c.fill(ctx(), nullptr);
             // A large blur, at reduced resolution.
             c.setShadowBlur(40);
             c.fillRectX(30, 30, 20, 20);
         }},
        {"layered operations and a shadow drawn into a layer",
         [&](VLOffscreenCanvas2DContext& c) {
             c.state()->fillColor = {40, 90, 200, 255};
             c.fillRectX(0, 0, 96, 60);
             c.state()->fillColor = {250, 120, 30, 200};
             c.setGlobalCompositeOperation(15); // screen
             c.fillRectX(5, 5, 30, 30);
             c.fillRectX(50, 40, 40, 20);
             c.setGlobalCompositeOperation(11); // destination-in
             circle(c, 40, 40, 35);
             c.fill(ctx(), nullptr);
             c.setGlobalCompositeOperation(14); // multiply, with a shadow in the layer
             c.state()->shadowColor = {0, 80, 0, 255};
             c.setShadowBlur(5);
             c.setShadowOffsetX(3);
             c.fillRectX(60, 10, 20, 50);
             c.setShadowBlur(0);
             c.fillRectX(10, 70, 15, 15);
             c.setGlobalCompositeOperation(9); // copy
             c.fillRectX(70, 70, 10, 10);
         }},
    };
    onJSThread([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            expectSamePixels(c.scene);
        }
    });
}

// Fills and translucent strokes one after another, more strokes than the stencil has bits, under a clip
// and out of it, with the stencil left uncleared between them.
TEST_F(VLCanvas2DFastPathTest, StencilledDrawingNeedsNoClearBetweenShapes) {
    const Scene scene = [&](VLOffscreenCanvas2DContext& c) {
        const float pi = std::numbers::pi_v<float>;
        auto gradient = VLCanvasGradient::initLinearGradientWithP1({0, 0}, {96, 96});
        gradient->addStopWithColor({255, 0, 0, 255}, 0);
        gradient->addStopWithColor({0, 0, 255, 160}, 1);
        c.state()->lineWidth = 5;
        c.state()->lineJoin = 1;
        for (int i = 0; i < 20; ++i) {
            if (i == 8) {
                circle(c, 48, 48, 36);
                c.clip(ctx(), nullptr);
            }
            if (i == 15)
                c.resetClip();
            c.state()->strokeColor = {uint8_t(i * 12), 90, 200, uint8_t(90 + i * 7)};
            c.state()->strokeObject = i % 5 == 4 ? gradient : nullptr;
            c.beginPath();
            c.moveToX(float(i * 4), 4);
            c.lineToX(92 - float(i * 3), 90);
            c.lineToX(float(i * 5 % 96), 50);
            c.stroke();
            if (i % 3 == 0) {
                // A concave star, which the stencil counts.
                c.state()->fillColor = {40, 200, uint8_t(i * 10), 150};
                c.beginPath();
                for (int k = 0; k < 10; ++k) {
                    const float angle = float(k) * pi / 5;
                    const float radius = k % 2 ? 6 : 16;
                    c.lineToX(float(10 + i * 4) + radius * std::cos(angle), 40 + radius * std::sin(angle));
                }
                c.closePath();
                c.fill(ctx(), i % 2 ? evenOdd() : nullptr);
            }
        }
    };
    onJSThread([&] { expectSamePixels(scene); });
}

// Images drawn texel for texel at whole pixels, cropped, past their edges and translated, between draws of
// the same image scaled, shifted by half a pixel and rotated, which stay filtered; opaque and translucent,
// and over a shadow.
TEST_F(VLCanvas2DFastPathTest, ImagesDrawnTexelForTexelDrawTheSamePixelsUnfiltered) {
    const Scene scene = [&](VLOffscreenCanvas2DContext& c) {
        constexpr int32_t side = 13;
        std::vector<uint8_t> texels(size_t(side * side * 4));
        for (size_t i = 0; i < texels.size(); ++i)
            texels[i] = uint8_t(i * 37 % 251);
        const std::shared_ptr<VLGLTexture> image =
            VLGLTexture::createWithWidth(side, side, std::span<const uint8_t>(texels));
        const auto draw = [&](float sx, float sy, float sw, float sh, float dx, float dy, float dw,
                              float dh) { c.drawImage(image, sx, sy, sw, sh, dx, dy, dw, dh); };
        draw(0, 0, side, side, 3, 4, side, side);
        draw(0, 0, side, side, 20, 4, 30, 20);
        draw(2, 3, 7, 5, 55, 6, 7, 5);
        draw(0, 0, side, side, 70.5f, 4, side, side);
        draw(-4, 5, 20, 12, 2, 30, 20, 12);
        c.state()->globalAlpha = 0.6f;
        c.state()->transform = VLAffineTransform::translation(40, 35);
        draw(0, 0, side, side, 1, 2, side, side);
        c.state()->transform = VLAffineTransform::translation(60.25, 35);
        draw(0, 0, side, side, 0, 0, side, side);
        c.state()->transform = VLAffineTransform::rotation(0.3);
        draw(0, 0, side, side, 40, 50, side, side);
        c.state()->transform = VLAffineTransform::identity();
        draw(1, 1, 11, 11, 80, 80, 11, 11);
        // Opaque again, over an opaque white shadow: the image's shape in white, not the image.
        c.state()->globalAlpha = 1;
        c.state()->shadowColor = {255, 255, 255, 255};
        c.setShadowOffsetX(3);
        c.setShadowOffsetY(2);
        draw(0, 0, side, side, 60, 70, side, side);
    };
    onJSThread([&] { expectSamePixels(scene); });
}

// An opaque image replaces what is under it; the draws after it, of a translucent image, a shape and the
// opaque image under another operation or opacity, blend again.
TEST_F(VLCanvas2DFastPathTest, OpaqueImagesDrawTheSamePixelsAsWhenBlended) {
    const Scene scene = [&](VLOffscreenCanvas2DContext& c) {
        constexpr int32_t side = 16;
        std::vector<uint8_t> opaqueTexels(size_t(side * side * 4));
        std::vector<uint8_t> translucentTexels(opaqueTexels.size());
        for (size_t i = 0; i < opaqueTexels.size(); ++i) {
            opaqueTexels[i] = i % 4 == 3 ? 255 : uint8_t(i * 29 % 256);
            translucentTexels[i] = uint8_t(i % 4 == 3 ? 90 + i % 120 : i * 13 % 90);
        }
        const std::shared_ptr<VLGLTexture> opaque =
            VLGLTexture::createWithWidth(side, side, std::span<const uint8_t>(opaqueTexels));
        opaque->setOpaque(true);
        const std::shared_ptr<VLGLTexture> translucent =
            VLGLTexture::createWithWidth(side, side, std::span<const uint8_t>(translucentTexels));
        const auto draw = [&](const std::shared_ptr<VLGLTexture>& image, float dx, float dy, float dw,
                              float dh) { c.drawImage(image, 0, 0, side, side, dx, dy, dw, dh); };
        c.state()->fillColor = {30, 60, 200, 120};
        c.fillRectX(0, 0, 96, 96);
        draw(opaque, 4, 4, side, side);
        draw(translucent, 10, 10, side, side);
        draw(opaque, 30, 6, 40, 25);
        c.state()->fillColor = {250, 10, 10, 100};
        c.fillRectX(20, 20, 30, 30);
        draw(opaque, 50, 40, side, side);
        c.setGlobalCompositeOperation(1); // lighter
        draw(opaque, 55, 45, side, side);
        c.setGlobalCompositeOperation(0);
        draw(opaque, 60, 60, side, side);
        c.state()->globalAlpha = 0.5f;
        draw(opaque, 66, 66, side, side);
        c.state()->globalAlpha = 1;
        c.state()->transform = VLAffineTransform::rotation(0.4);
        draw(opaque, 40, 0, side, side);
        c.state()->transform = VLAffineTransform::identity();
        draw(translucent, 72, 20, side, side);
    };
    onJSThread([&] { expectSamePixels(scene); });
}

// An opaque fill replaces what is under it; the draws after it blend again: a translucent fill, an opaque
// one under another operation, at half opacity or with shadows, a stencilled star, a stroke and a clear.
TEST_F(VLCanvas2DFastPathTest, OpaqueFillsDrawTheSamePixelsAsWhenBlended) {
    const Scene scene = [&](VLOffscreenCanvas2DContext& c) {
        const auto disc = [&](VLColorRGBA color, float x, float y, float r) {
            c.state()->fillColor = color;
            circle(c, x, y, r);
            c.fill(ctx(), nullptr);
        };
        c.state()->fillColor = {30, 60, 200, 120};
        c.fillRectX(0, 0, 96, 96);
        disc({200, 30, 40, 255}, 20, 20, 15);
        disc({20, 200, 40, 255}, 30, 25, 12);
        disc({250, 250, 0, 100}, 35, 30, 14);
        c.setGlobalCompositeOperation(1); // lighter
        disc({100, 100, 100, 255}, 60, 30, 15);
        c.setGlobalCompositeOperation(14); // multiply
        disc({100, 200, 250, 255}, 70, 35, 15);
        c.setGlobalCompositeOperation(0);
        c.state()->globalAlpha = 0.5f;
        disc({255, 0, 255, 255}, 70, 60, 12);
        c.state()->globalAlpha = 1;
        disc({0, 0, 0, 255}, 50, 55, 9);
        c.state()->fillColor = {0, 150, 150, 255};
        c.beginPath();
        polygon(c, {{10, 50}, {40, 60}, {15, 65}, {40, 90}, {5, 85}});
        c.fill(ctx(), nullptr);
        disc({240, 240, 240, 90}, 25, 70, 10);
        disc({10, 10, 120, 255}, 80, 80, 8);
        c.state()->lineWidth = 3;
        c.state()->strokeColor = {200, 100, 0, 150};
        c.beginPath();
        c.moveToX(60, 90);
        c.lineToX(90, 60);
        c.stroke();
        c.clearRectX(85, 0, 11, 20);
        c.state()->shadowColor = {0, 0, 0, 255};
        c.setShadowOffsetX(4);
        disc({255, 128, 0, 255}, 55, 80, 7);
        c.setShadowBlur(4);
        c.state()->shadowColor = {0, 90, 0, 200};
        disc({255, 255, 255, 255}, 80, 12, 7);
    };
    onJSThread([&] { expectSamePixels(scene); });
}

TEST_F(VLCanvas2DFastPathTest, ImageDataRoundTripsDrawTheSamePixelsAsFreshReadsAndTextures) {
    const Scene scene = [&](VLOffscreenCanvas2DContext& c) {
        const auto fill = [&](VLColorRGBA color, float x, float y, float w, float h) {
            c.state()->fillColor = color;
            c.fillRectX(x, y, w, h);
        };
        const auto whole = [&] { return c.imageDataWithSx(0, 0, kSide, kSide); };
        fill({200, 30, 30, 255}, 0, 0, 60, 40);
        fill({30, 30, 200, 128}, 30, 20, 50, 60);
        // Put back whole, the pixels become the canvas's picture, which the next read is.
        c.setImageData(*whole(), 0, 0);
        std::shared_ptr<VLCanvasImageData> kept = whole();
        // Drawn over since, the kept read still holds the pixels of its time.
        fill({20, 180, 40, 255}, 10, 50, 70, 30);
        c.setImageData(*kept, 12, 7);
        const std::vector<uint8_t> keptBytes = std::as_const(*kept).pixels();
        kept.reset();
        // Changed pixels put again and again, over the texture of the put before once no one holds it.
        const std::shared_ptr<VLCanvasImageData> changed = whole();
        for (const size_t band : {size_t(20), size_t(60)}) {
            std::fill_n(changed->pixels().begin() + std::ptrdiff_t(band * kSide * 4), 8 * kSide * 4, 0);
            c.setImageData(*changed, 0, 0);
        }
        // A picture someone holds stays as it is under the next put.
        const std::shared_ptr<VLGLTexture> held = c.cachedTexture();
        std::fill_n(changed->pixels().begin(), 4 * kSide * 4, 255);
        c.setImageData(*changed, 0, 0);
        if (held)
            c.setImageData(VLCanvasImageData(held), 40, 40);
        c.setImageData(VLCanvasImageData(kSide, kSide, keptBytes), -30, 50);
    };
    onJSThread([&] { expectSamePixels(scene); });
}

} // namespace
