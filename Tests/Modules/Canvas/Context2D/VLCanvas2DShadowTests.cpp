/*
 * Tests canvas shadows: when a shadow is drawn at all, that every drawing kind casts one in the
 * shadow colour under the shape, and how global alpha, the transform, the clip, clearRect and a
 * throw during drawing affect it, with blurred shadows on upright, upside-down and multisampled
 * targets. The last cases test VLCanvasShadowBlur directly: how forBlur picks the deviation,
 * reduction scale, kernel radius and framebuffer size, which texels a rectangle covers, the
 * kernel's weights, and the CPU blur. Canvas cases run on the JavaScript thread through onJSThread
 * and read pixels back as premultiplied bytes.
 */
#include "Modules/Canvas/Context2D/VLCanvasShadowBlur.h"
#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Tests/Modules/Canvas/Context2D/VLCanvas2DPathTest.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

class VLCanvas2DShadowTest : public VLCanvas2DPathTest {
protected:
    // Blue at alpha 128, premultiplied, as the shadow colour lands on a clear canvas.
    static constexpr Pixel kHalfBlue = {0, 0, 128, 128};

    // The blur's framebuffers must keep the canvas's rows, however its target runs.
    struct Target {
        const char* name;
        VLOffscreenCanvas2DContext::Options options;
    };
    // Each blur case runs on every target, so a shadow whose rows came out flipped would show out
    // of place on one of them.
    static constexpr Target kTargets[] = {
        {"upright", {}}, {"upside down", {.upsideDown = true}}, {"multisampled", {.samples = 4}}};

    // Sets every part of the shadow at once, so nothing is left over from a previous case.
    static void setShadow(VLCanvas2DRenderingContext& context, VLColorRGBA color, float x, float y,
                          float blur = 0) {
        context.state()->shadowColor = color;
        context.setShadowBlur(blur);
        context.setShadowOffsetX(x);
        context.setShadowOffsetY(y);
    }
};

TEST_F(VLCanvas2DShadowTest, AShadowNeedsAColourAndAnOffsetOrABlur) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        uint8_t alpha;
        float x, y, blur;
        bool drawn;
    };
    // An offset or blur under 0.01 casts nothing even at full alpha, and a transparent colour
    // casts nothing whatever its offset and blur. A NaN blur still draws, unlike a negative one,
    // which here with no offset draws nothing.
    const Case cases[] = {
        {"transparent colour", 0, 5, 5, 10, false},  {"offset of 0.005", 255, 0.005f, -0.005f, 0, false},
        {"offset of 0.01", 255, 0.01f, 0, 0, true},  {"offset of -0.01 down", 255, 0, -0.01f, 0, true},
        {"blur of 0.009", 255, 0, 0, 0.009f, false}, {"blur of 0.01", 255, 0, 0, 0.01f, true},
        {"NaN blur", 255, 0, 0, nan, true},          {"negative blur", 255, 0, 0, -4, false},
    };
    onJSThread([&] {
        auto context = make();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            setShadow(*context, {0, 0, 0, c.alpha}, c.x, c.y, c.blur);
            // Only the decision is checked; nothing is drawn.
            EXPECT_EQ(context->shouldDrawShadow(), c.drawn);
        }
    });
}

// A red square over (20, 20)-(50, 50) with a half-transparent blue shadow offset by (10, 5): the shape
// covers its shadow, which shows to the right and below.
TEST_F(VLCanvas2DShadowTest, EveryKindOfDrawingCastsAHardShadowInTheShadowColourUnderIt) {
    struct Case {
        const char* name;
        std::function<void(VLCanvas2DRenderingContext&, JSContextRef)> draw;
    };
    // Each case draws the same 30 × 30 red square from (20, 20): the stroke is 30 wide along y =
    // 35, the stroked rectangle 10 wide about (25, 25)-(45, 45), the image 30 × 30 red pixels.
    const Case cases[] = {
        {"fillRect", [](auto& c, auto) { c.fillRectX(20, 20, 30, 30); }},
        {"fill",
         [](auto& c, auto ctx) {
             c.beginPath();
             c.rectX(20, 20, 30, 30);
             c.fill(ctx, nullptr);
         }},
        {"stroke",
         [](auto& c, auto) {
             c.state()->lineWidth = 30;
             c.beginPath();
             c.moveToX(20, 35);
             c.lineToX(50, 35);
             c.stroke();
         }},
        {"strokeRect",
         [](auto& c, auto) {
             c.state()->lineWidth = 10;
             c.strokeRectX(25, 25, 20, 20);
         }},
        {"gradient fill",
         [](auto& c, auto ctx) {
             // A red gradient: its shadow still takes the shadow colour.
             JSValueRef gradient = c.createLinearGradient(ctx, 0, 0, 100, 0);
             JSObjectRef global = JSContextGetGlobalObject(ctx);
             JSStringRef name = JSStringCreateWithUTF8CString("gradient");
             JSObjectSetProperty(ctx, global, name, gradient, kJSPropertyAttributeNone, nullptr);
             JSStringRelease(name);
             JSStringRef script = JSStringCreateWithUTF8CString(
                 "gradient.addColorStop(0, 'red'); gradient.addColorStop(1, 'red')");
             JSEvaluateScript(ctx, script, nullptr, nullptr, 0, nullptr);
             JSStringRelease(script);
             c.setFillStyleWith(ctx, gradient);
             c.fillRectX(20, 20, 30, 30);
         }},
        {"drawImage",
         [](auto& c, auto) {
             std::vector<uint8_t> pixels(30 * 30 * 4, 255);
             for (size_t i = 0; i < pixels.size(); i += 4)
                 pixels[i + 1] = pixels[i + 2] = 0;
             c.drawImage(VLGLTexture::createWithWidth(30, 30, pixels), 0, 0, 30, 30, 20, 20, 30, 30);
         }},
    };
    onJSThread([&] {
        auto context = make();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The state is reset and the canvas cleared before each case, so no colour, shadow or
            // path carries over.
            context->resetCurrentState();
            context->state()->fillColor = {255, 0, 0, 255};
            context->state()->strokeColor = {255, 0, 0, 255};
            context->clearRectX(0, 0, 100, 100);
            setShadow(*context, {0, 0, 255, 128}, 10, 5);
            c.draw(*context, ctx());
            // Points inside the shape show it in red, the shadow under it hidden.
            EXPECT_EQ(context->pixel(22, 22), kRed);
            EXPECT_EQ(context->pixel(47, 47), kRed);
            // The shadow covers (30, 25)-(60, 55); these points lie in it but outside the shape.
            EXPECT_EQ(context->pixel(57, 40), kHalfBlue);
            EXPECT_EQ(context->pixel(45, 53), kHalfBlue);
            // Points just left of, above, right of and below both shape and shadow.
            expectCovered(*context, {}, {{18, 40}, {40, 18}, {62, 40}, {40, 57}});
        }
    });
}

TEST_F(VLCanvas2DShadowTest, TheShadowsAlphaIsScaledByTheGlobalAlpha) {
    onJSThread([&] {
        auto context = make();
        context->setGlobalAlpha(0.5f);
        setShadow(*context, {0, 0, 255, 128}, 40, 0);
        context->fillRectX(10, 10, 20, 20);
        // Shadow alpha 128 times global alpha 0.5 is 64, and the premultiplied blue the same.
        EXPECT_EQ(context->pixel(60, 20), (Pixel{0, 0, 64, 64}));
    });
}

// A square of 10 × 10 in user space about the centre (50, 50), its shadow offset by 20 canvas pixels to
// the right, whatever the transform turns or scales.
TEST_F(VLCanvas2DShadowTest, TheOffsetMovesTheShadowAlongTheCanvasAxesUnderAnyTransform) {
    // Angles in radians: a quarter turn, and below a third of one.
    const float quarter = std::numbers::pi_v<float> / 2;
    struct Case {
        const char* name;
        float angle, scale;
    };
    const Case cases[] = {{"a quarter turn", quarter, 1},
                          {"scaled by 2", 0, 2},
                          {"turned 30° and scaled by 2", quarter / 3, 2}};
    onJSThread([&] {
        auto context = make();
        for (const Case& c : cases) {
            for (const bool path : {false, true}) {
                SCOPED_TRACE(testing::Message() << c.name << (path ? ", path" : ", fillRect"));
                context->resetCurrentState();
                context->state()->fillColor = {255, 0, 0, 255};
                context->clearRectX(0, 0, 100, 100);
                setShadow(*context, {0, 0, 255, 128}, 20, 0);
                // The transform places the square while the offset stays in canvas pixels: at
                // scale 2 the square spans 40 to 60 and its shadow 60 to 80, so (71, 50) lies in
                // the shadow in every case.
                context->translateX(50, 50);
                context->rotate(c.angle);
                context->scaleX(c.scale, c.scale);
                if (path) {
                    context->rectX(-5, -5, 10, 10);
                    context->fill(ctx(), nullptr);
                } else {
                    context->fillRectX(-5, -5, 10, 10);
                }
                EXPECT_EQ(context->pixel(50, 50), kRed);
                EXPECT_EQ(context->pixel(71, 50), kHalfBlue);
                // No shadow shows below, above or left of the square, so the offset was not turned
                // with the transform.
                expectCovered(*context, {}, {{50, 71}, {50, 29}, {29, 50}});
            }
        }
    });
}

TEST_F(VLCanvas2DShadowTest, ClearRectCastsNoShadow) {
    onJSThread([&] {
        auto context = make();
        // The whole canvas is drawn first, so any shadow of the clear would show on it.
        context->fillRectX(0, 0, 100, 100);
        setShadow(*context, {0, 0, 255, 255}, 10, 10, 4);
        context->clearRectX(20, 20, 20, 20);
        EXPECT_EQ(context->pixel(30, 30), kClear);
        // (45, 45) and (35, 45) lie where an offset shadow of the cleared square would fall, and
        // keep the fill.
        EXPECT_EQ(context->pixel(45, 45), kRed);
        EXPECT_EQ(context->pixel(35, 45), kRed);
    });
}

// The shadow takes the whole current path and the offset in force when it is drawn.
TEST_F(VLCanvas2DShadowTest, APathBuiltBeforeTheShadowOrItsOffsetChangedCastsItAtTheLatestOffset) {
    onJSThread([&] {
        auto context = make();
        context->beginPath();
        // This rectangle is added before any shadow is set and still casts one.
        context->rectX(20, 20, 20, 20);
        setShadow(*context, {0, 0, 255, 128}, 10, 5);
        // The offset changes to 40 before the fill, so the first rectangle's shadow spans 60 to 80
        // across and, with the y offset of 5, 25 to 45 down.
        context->setShadowOffsetX(40);
        context->rectX(20, 60, 10, 10);
        context->fill(ctx(), nullptr);
        // (70, 35) and (65, 70) lie in the two rectangles' shadows at offset 40; (45, 35) would be
        // in the first one's at offset 10 and stays clear.
        EXPECT_EQ(context->pixel(70, 35), kHalfBlue);
        EXPECT_EQ(context->pixel(65, 70), kHalfBlue);
        EXPECT_EQ(context->pixel(45, 35), kClear);
        EXPECT_EQ(context->pixel(25, 25), kRed);
    });
}

TEST_F(VLCanvas2DShadowTest, TheStateIsPutBackWhenTheShadowsDrawingThrows) {
    onJSThread([&] {
        auto context = make();
        // Both the hard and the blurred shadow paths must put the state back.
        for (const float blur : {0.0f, 4.0f}) {
            SCOPED_TRACE(blur);
            context->clearRectX(0, 0, 100, 100);
            setShadow(*context, {0, 0, 255, 255}, 30, 0, blur);
            // The lambda draws a rectangle and then throws while the shadow is being drawn.
            EXPECT_THROW(context->drawShadow([&] {
                context->setProgram(context->programFlat());
                context->pushRectX(0, 0, 10, 10, context->vertexColor(context->state()->fillColor),
                                   context->state()->transform);
                throw std::runtime_error("drawing failed");
            }),
                         std::runtime_error);
            // The fill colour is red again and the transform the identity, as before the call,
            // though the exception went through drawShadow.
            EXPECT_EQ(context->state()->fillColor, VLColorRGBA(255, 0, 0, 255));
            EXPECT_TRUE(context->state()->transform.isIdentity());
            // The canvas is the target again.
            setShadow(*context, {0, 0, 0, 0}, 0, 0);
            context->fillRectX(50, 50, 10, 10);
            EXPECT_EQ(context->pixel(55, 55), kRed);
        }
    });
}

// A 20 × 20 square drawn off the canvas, its shadow blurred by 10 (a deviation of 5) brought onto it at
// (40, 20)-(60, 40), above the middle so that a flip would show.
TEST_F(VLCanvas2DShadowTest, ABlurredShadowSpreadsBySigmaAndNoFurther) {
    onJSThread([&] {
        for (const Target& target : kTargets) {
            SCOPED_TRACE(target.name);
            auto context = make(100, target.options);
            // Blur 10 is a deviation of 5; the offset of 240 takes the square at −200 to 40-60
            // across and 20-40 down.
            setShadow(*context, {0, 0, 255, 255}, 240, 0, 10);
            context->fillRectX(-200, 20, 20, 20);
            const Pixel centre = context->pixel(50, 30);
            // At the centre the blurred alpha stays near full, and the blue equals it, being
            // premultiplied.
            EXPECT_GE(centre[3], 215);
            EXPECT_NEAR(centre[2], centre[3], 1);
            EXPECT_EQ(centre[0], 0);
            // Each edge's midpoint lies between two pixels.
            const auto alpha = [&](int x, int y) { return int(context->pixel(x, y)[3]); };
            // Each edge value averages the two pixels either side of the edge, since edges lie on
            // pixel boundaries.
            const int left = (alpha(39, 30) + alpha(40, 30)) / 2;
            const int right = (alpha(59, 30) + alpha(60, 30)) / 2;
            const int top = (alpha(50, 19) + alpha(50, 20)) / 2;
            const int bottom = (alpha(50, 39) + alpha(50, 40)) / 2;
            for (const int side : {left, right, top, bottom})
                EXPECT_NEAR(side, 122, 12);
            EXPECT_LE(std::abs(left - right), 3);
            EXPECT_LE(std::abs(top - bottom), 3);
            EXPECT_LE(std::abs(left - top), 3);
            // (30, 30) is 10 pixels left of the square and still gets some blur.
            EXPECT_GT(context->pixel(30, 30)[3], 0);
            // 3σ + 2 pixels past every edge.
            expectCovered(*context, {}, {{22, 30}, {77, 30}, {50, 2}, {50, 57}, {22, 57}, {77, 2}});
        }
    });
}

TEST_F(VLCanvas2DShadowTest, ALargeBlurAtReducedResolutionStaysCentredOnTheShape) {
    onJSThread([&] {
        for (const Target& target : kTargets) {
            SCOPED_TRACE(target.name);
            auto context = make(100, target.options);
            // A deviation of 20 on 100 × 100 blurs at half resolution.
            setShadow(*context, {0, 0, 0, 255}, 300, 0, 40);
            // Blur 40 is a deviation of 20; the square at −280 moves by 300 to 20-60 across and
            // 10-50 down, centred at (40, 30).
            context->fillRectX(-280, 10, 40, 40);
            // The Gaussian over the square: 119 at its centre, 69 at 25 pixels out.
            const int centre = context->pixel(40, 30)[3];
            EXPECT_NEAR(centre, 119, 8);
            const int d = 25;
            const int left = context->pixel(40 - d, 30)[3];
            // 39 + d and 29 + d mirror 40 − d and 30 − d about the square's centre, which lies
            // between pixels 39 and 40 and between 29 and 30.
            const int right = context->pixel(39 + d, 30)[3];
            const int top = context->pixel(40, 30 - d)[3];
            const int bottom = context->pixel(40, 29 + d)[3];
            EXPECT_NEAR(left, 69, 8);
            EXPECT_LE(std::abs(left - right), 4);
            EXPECT_LE(std::abs(top - bottom), 4);
        }
    });
}

// The clip cuts the shadow where it is drawn onto the canvas, not its silhouette before the blur.
TEST_F(VLCanvas2DShadowTest, TheClipCutsTheShadowWhereItMeetsTheCanvas) {
    onJSThread([&] {
        for (const float blur : {0.0f, 4.0f}) {
            SCOPED_TRACE(blur);
            auto context = make();
            context->beginPath();
            // The clip keeps the left 50 pixels; the second beginPath empties the path while the
            // clip stays.
            context->rectX(0, 0, 50, 100);
            context->clip(ctx(), nullptr);
            context->beginPath();
            setShadow(*context, {0, 0, 255, 255}, 20, 0, blur);
            // The square spans 20 to 40 and its shadow 40 to 60, so the clip cuts the shadow at
            // 50.
            context->fillRectX(20, 40, 20, 20);
            EXPECT_EQ(context->pixel(30, 50), kRed);
            const Pixel shadow = context->pixel(45, 50);
            EXPECT_GE(shadow[3], 250);
            EXPECT_NEAR(shadow[2], shadow[3], 1);
            // (52, 50) is 2 pixels past the clip: a clipped silhouette blurred afterwards would
            // spread there, while clipping on the canvas leaves it clear.
            expectCovered(*context, {}, {{52, 50}, {70, 50}});
        }
    });
}

TEST_F(VLCanvas2DShadowTest, AShadowOffTheCanvasDrawsNothingAndTheShapeStillDraws) {
    onJSThread([&] {
        auto context = make();
        // An offset of −500 puts the shadow far off the canvas's left edge, blur included.
        setShadow(*context, {0, 0, 255, 255}, -500, 0, 6);
        context->fillRectX(40, 40, 20, 20);
        EXPECT_EQ(context->pixel(50, 50), kRed);
        // Nothing of the shadow reaches the canvas, and the square, drawn at 40 to 60, leaves 38
        // and 95 clear.
        expectCovered(*context, {}, {{5, 50}, {38, 50}, {95, 50}});
    });
}

TEST(VLCanvasShadowBlur, TheReductionKeepsTheRadiusAndTheWorkWithinBounds) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float blur;
        int32_t bufferWidth, bufferHeight;
        double sigma;
        int32_t scale, radius, width, height;
    };
    // The deviation is half the blur, the radius 3σ over the scale rounded up, and width and
    // height the buffer over the scale, rounded up, plus the radius on both sides. Blur 511 gives
    // σ 255.5, radius ⌈766.5 / 32⌉ = 24 and width ⌈300 / 32⌉ + 48 = 58; larger blurs and NaN take
    // the same values. An empty buffer counts as one pixel: 1 + 6 = 7.
    const Case cases[] = {
        {"blur 2", 2, 300, 150, 1, 1, 3, 306, 156},
        {"smallest blur", 0.01f, 300, 150, 0.005, 1, 1, 302, 152},
        {"blur 511", 511, 300, 150, 255.5, 32, 24, 58, 53},
        {"above 511", 1e9f, 300, 150, 255.5, 32, 24, 58, 53},
        {"NaN", nan, 300, 150, 255.5, 32, 24, 58, 53},
        {"the largest buffer", 10, 32767, 32767, 5, 8, 2, 4100, 4100},
        {"an empty buffer", 2, 0, 0, 1, 1, 3, 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VLCanvasShadowBlur blur = VLCanvasShadowBlur::forBlur(c.blur, c.bufferWidth, c.bufferHeight);
        EXPECT_FLOAT_EQ(blur.sigma, c.sigma);
        EXPECT_EQ(blur.scale, c.scale);
        EXPECT_EQ(blur.radius, c.radius);
        EXPECT_EQ(blur.width, c.width);
        EXPECT_EQ(blur.height, c.height);
    }
}

// A buffer of 10 × 8 with a margin of 2 on every side (a framebuffer of 14 × 12), and one of 20 × 16 at
// half resolution, its margin of 2 one texel.
TEST(VLCanvasShadowBlur, ARectangleCoversTheTexelsWhoseCentresItHoldsUnlessAnEdgeNearsACentre) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    using Texels = VLCanvasShadowBlur::Texels;
    struct Case {
        const char* name;
        int32_t scale;
        VLRect rect;
        bool upsideDown;
        std::optional<Texels> covered;
    };
    // (1, 2, 3, 2) moves by the margin of 2 to x 3, y 4; upside down, y counts from the bottom, 12
    // − 4 − 2 = 6. Edges at 1.25 and 3.75 hold the centres 1.5, 2.5 and 3.5, three texels, while
    // an edge on a centre or 0.005 from one gives nothing. The rectangle past the framebuffer runs
    // from −8 to 5 across, cut to 0-5, and down covers all 12 rows. At half resolution (2, 2, 4,
    // 6) halves to (1, 1, 2, 3), and the margin of 1 makes it (2, 2, 2, 3).
    const Case cases[] = {
        {"whole pixels", 1, {1, 2, 3, 2}, false, Texels{3, 4, 3, 2}},
        {"upside down", 1, {1, 2, 3, 2}, true, Texels{3, 6, 3, 2}},
        {"edges between centres", 1, {1.25, 2, 2.5, 1.75}, false, Texels{3, 4, 3, 2}},
        {"an edge on a centre", 1, {1.5, 2, 3, 2}, false, std::nullopt},
        {"an edge too near a centre", 1, {1, 2, 3, 2.495}, false, std::nullopt},
        {"past the framebuffer", 1, {-10, -10, 13, 40}, false, Texels{0, 0, 5, 12}},
        {"no width", 1, {2, 2, 0, 3}, false, Texels{4, 4, 0, 3}},
        {"a NaN corner", 1, {nan, 2, 3, 3}, false, std::nullopt},
        {"an infinite side", 1, {2, 2, 3, infinity}, false, std::nullopt},
        {"half resolution", 2, {2, 2, 4, 6}, false, Texels{2, 2, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VLCanvasShadowBlur blur;
        blur.scale = c.scale;
        // At scale 1 the margin is 2 texels and at scale 2 it is 1, the same 2 buffer pixels.
        blur.radius = 2 / c.scale;
        blur.width = 10 + 2 * blur.radius;
        blur.height = 8 + 2 * blur.radius;
        const int32_t bufferWidth = 10 * c.scale;
        const int32_t bufferHeight = 8 * c.scale;
        // The rectangle is in buffer pixels; the result is in framebuffer texels, divided by the
        // scale and shifted by the margin.
        const std::optional<Texels> covered =
            blur.coveredTexels(c.rect, bufferWidth, bufferHeight, c.upsideDown);
        ASSERT_EQ(covered.has_value(), c.covered.has_value());
        if (covered) {
            EXPECT_EQ(covered->x, c.covered->x);
            EXPECT_EQ(covered->y, c.covered->y);
            EXPECT_EQ(covered->width, c.covered->width);
            EXPECT_EQ(covered->height, c.covered->height);
        }
    }
}

TEST(VLCanvasShadowBlur, TheKernelSumsToOneWithItsSidesCountedTwice) {
    // Radius 3 gives the centre weight and one per side, four in all; the ratio three texels out
    // is e^(−9/2), a Gaussian of deviation 1.
    const std::vector<float> weights = VLCanvasShadowBlur::weights(3, 1);
    ASSERT_EQ(weights.size(), 4u);
    // Only one side is stored, so each side weight counts twice in the sum.
    double sum = weights[0];
    for (size_t i = 1; i < weights.size(); ++i)
        sum += 2 * double(weights[i]);
    EXPECT_NEAR(sum, 1, 1e-6);
    // 0.39905 lies just above 1/√(2π), about 0.39894, the centre of a unit Gaussian, since the
    // normalised weights stop at the radius.
    EXPECT_NEAR(weights[0], 0.39905, 1e-5);
    EXPECT_NEAR(weights[3] / weights[0], std::exp(-4.5), 1e-6);
}

// A kernel of weights 1/2 and 1/4 on an 8 x 8 framebuffer: each pass gives bytes (0.25 is 64, its
// half 32 after the second pass), rows outside those read are clear, and taps past an edge take the edge
// texel (in the corner, 3/4 across, 191, then 3/4 of that down).
TEST(VLCanvasShadowBlur, TheCPUBlurSpreadsByTheKernelAcrossThenDownAndClampsAtTheEdges) {
    struct Texel {
        int32_t x, y;
        uint8_t alpha;
    };
    struct Case {
        const char* name;
        VLCanvasShadowBlur::Texels read;
        Texel opaque;
        std::vector<Texel> expected;
    };
    // Inside, the first pass gives 128 at (3, 3) and 64 beside it; the second halves the centre to
    // 64 and gives a quarter of 128, 32, above and below. In the corner the tap at −1 reads the
    // edge texel, so across it is 0.75 × 255, 191, and down 0.75 × 191 = 143; (1, 0) is 0.25 × 255
    // = 64 across, then 48 down.
    const Case cases[] = {
        {"one texel inside",
         {0, 3, 8, 1},
         {3, 3, 255},
         {{3, 3, 64}, {2, 3, 32}, {3, 2, 32}, {3, 4, 32}, {2, 2, 16}, {4, 4, 16}, {1, 3, 0}, {3, 5, 0}}},
        {"one texel in the corner",
         {0, 0, 8, 2},
         {0, 0, 255},
         {{0, 0, 143}, {1, 0, 48}, {0, 1, 48}, {1, 1, 16}, {2, 0, 0}}},
    };
    // A bare blur with radius 1 on an 8 × 8 framebuffer, its weights given directly rather than
    // from weights().
    VLCanvasShadowBlur blur;
    blur.radius = 1;
    blur.width = 8;
    blur.height = 8;
    const std::vector<float> weights = {0.5f, 0.25f};
    const VLCanvasShadowBlur::Texels all{0, 0, 8, 8};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The silhouette holds only the rows read, four bytes a texel, all clear but one opaque
        // alpha.
        std::vector<uint8_t> silhouette(size_t(c.read.width * c.read.height) * 4);
        // The opaque texel's place within the read rectangle: its row offset times the read width
        // plus its column offset, then the alpha byte.
        silhouette[size_t((c.opaque.y - c.read.y) * c.read.width + c.opaque.x - c.read.x) * 4 + 3] = 255;
        // The whole framebuffer comes back, so texels in rows outside those read come out clear;
        // 255, 0, 0 is the shadow colour, red.
        const std::vector<uint8_t> out = blur.blurredTexels(weights, silhouette, c.read, all, 255, 0, 0);
        ASSERT_EQ(out.size(), 8u * 8 * 4);
        for (const Texel& texel : c.expected) {
            SCOPED_TRACE(testing::Message() << texel.x << ", " << texel.y);
            const uint8_t* pixel = &out[size_t(texel.y * 8 + texel.x) * 4];
            EXPECT_EQ(pixel[3], texel.alpha);
            EXPECT_EQ(pixel[0], texel.alpha) << "red, premultiplied";
            EXPECT_EQ(pixel[1], 0);
        }
    }
}

} // namespace
