/*
 * Checks composite operations and blend modes on 20 × 20 offscreen 2D contexts, always on the
 * JavaScript thread through onJSThread. make builds a context with the target's options, and
 * operation turns an operation name into the index the context takes. paint resets the canvas to
 * one colour before each case, and expectNear compares single pixels within a tolerance. Most
 * cases run on upright, upside-down and multisampled targets. A second fixture installs a manual
 * clock and scheduler, so the layer test can step time and watch the layer framebuffers go and
 * come back.
 */
#include "Modules/Canvas/Context2D/VLCanvas2DRenderingContext.h"

#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Modules/Canvas/Context2D/VLCanvasState.h"
#include "Modules/Canvas/GL/VLGLFrameBufferObject.h"
#include "Platform/Foundation/VLClock.h"
#include "Platform/Foundation/VLManualDelayScheduler.h"
#include "Tests/Support/VLCanvasRuntimeTest.h"
#include "Tests/Support/VLOffscreenCanvas2DContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace {

using CompositePixel = std::array<int, 4>;

constexpr CompositePixel kCompositeClear = {0, 0, 0, 0};
constexpr CompositePixel kCompositeBlue = {0, 0, 255, 255};

// Three kinds of target: the layer's rows must line up with the canvas's whichever way up it is drawn,
// and the canvas under a blend must be read through the multisample resolve.
struct Target {
    const char* name;
    VLOffscreenCanvas2DContext::Options options;
};
// Designated initialisers leave every other option at its default.
constexpr Target kTargets[] = {
    {"upright", {}},
    {"upside down", {.upsideDown = true}},
    {"multisampled", {.samples = 4}},
};

// Composite operations on a 20 × 20 offscreen canvas, read back pixel by pixel.
class VLCanvas2DCompositeTest : public VLCanvasRuntimeTest {
protected:
    std::shared_ptr<VLOffscreenCanvas2DContext> make(VLOffscreenCanvas2DContext::Options options = {}) {
        return VLOffscreenCanvas2DContext::make(bindingContext(), 20, 20, options);
    }

    // Gives the name's position in VLCompositeOperationEnumNames; a name not in the list gives the
    // list's size.
    static int32_t operation(std::string_view name) {
        const auto& names = VLCompositeOperationEnumNames;
        return int32_t(std::find(names.begin(), names.end(), name) - names.begin());
    }

    // The whole canvas in a colour, drawn source-over.
    static void paint(VLCanvas2DRenderingContext& context, VLColorRGBA color) {
        // Reset first, since the previous case may have left a clearing or blending operation set.
        context.setGlobalCompositeOperation(0);
        // Clearing first means the canvas ends up exactly `color`, whatever the previous case
        // left.
        context.clearRectX(0, 0, 20, 20);
        context.state()->fillColor = color;
        context.fillRectX(0, 0, 20, 20);
    }

    // Widened to int so that expectNear's differences can go negative.
    static CompositePixel pixel(VLOffscreenCanvas2DContext& context, int x, int y) {
        const std::array<uint8_t, 4> bytes = context.pixel(x, y);
        return {bytes[0], bytes[1], bytes[2], bytes[3]};
    }

    // Each channel must be within `tolerance`, inclusive. The message prints both colours.
    static void expectNear(VLOffscreenCanvas2DContext& context, int x, int y, CompositePixel expected,
                           int tolerance) {
        const CompositePixel actual = pixel(context, x, y);
        bool near = true;
        for (size_t i = 0; i < 4; ++i)
            near = near && std::abs(actual[i] - expected[i]) <= tolerance;
        EXPECT_TRUE(near) << "(" << x << ", " << y << ") is (" << actual[0] << ", " << actual[1] << ", "
                          << actual[2] << ", " << actual[3] << "), not (" << expected[0] << ", "
                          << expected[1] << ", " << expected[2] << ", " << expected[3] << ")";
    }
};

// The shape of every test: rows 2 to 7, off centre, so that a layer composited upside down shows.
constexpr float kShapeX = 4, kShapeY = 2, kShapeW = 8, kShapeH = 6;
// (8, 5) lies inside the shape, which spans x 4–12 and y 2–8. (8, 15) lies in rows 12–18, where
// the shape's rows would land if a layer were turned upside down.
constexpr int kInsideX = 8, kInsideY = 5;
constexpr int kOutsideX = 8, kOutsideY = 15;

// Half red over blue, source-over: red stays 128, and blue becomes 255 × (1 - 128/255) = 127 at
// alpha 255, giving (128, 0, 127, 255). Under destination-out the blue keeps the same 127 in both
// colour and alpha.
TEST_F(VLCanvas2DCompositeTest, PorterDuffOperationsOfOpaqueAndHalfRedOverBlue) {
    struct Case {
        const char* name;
        CompositePixel opaqueInside;
        CompositePixel halfInside;
        // Whether the canvas outside the shape goes too.
        bool clearsOutside;
    };
    // Half red is premultiplied (128, 0, 0, 128): its alpha is 128 / 255.
    const Case cases[] = {
        {"source-over", {255, 0, 0, 255}, {128, 0, 127, 255}, false},
        {"lighter", {255, 0, 255, 255}, {128, 0, 255, 255}, false},
        {"destination-out", kCompositeClear, {0, 0, 127, 127}, false},
        {"destination-over", kCompositeBlue, kCompositeBlue, false},
        {"source-atop", {255, 0, 0, 255}, {128, 0, 127, 255}, false},
        {"xor", kCompositeClear, {0, 0, 127, 127}, false},
        {"copy", {255, 0, 0, 255}, {128, 0, 0, 128}, true},
        {"source-in", {255, 0, 0, 255}, {128, 0, 0, 128}, true},
        {"destination-in", kCompositeBlue, {0, 0, 128, 128}, true},
        {"source-out", kCompositeClear, kCompositeClear, true},
        {"destination-atop", kCompositeBlue, {0, 0, 128, 128}, true},
    };
    onJSThread([&] {
        for (const Target& target : kTargets) {
            auto context = make(target.options);
            for (const Case& c : cases) {
                for (const bool half : {false, true}) {
                    SCOPED_TRACE(std::string(target.name) + ", " + c.name + (half ? ", half red" : ", red"));
                    // Repainted blue before every draw, so no case sees the previous case's
                    // result.
                    paint(*context, {0, 0, 255, 255});
                    context->setGlobalCompositeOperation(operation(c.name));
                    context->state()->fillColor = {255, 0, 0, uint8_t(half ? 128 : 255)};
                    context->fillRectX(kShapeX, kShapeY, kShapeW, kShapeH);
                    // Tolerance 1 allows for rounding of premultiplied colour.
                    expectNear(*context, kInsideX, kInsideY, half ? c.halfInside : c.opaqueInside, 1);
                    expectNear(*context, kOutsideX, kOutsideY,
                               c.clearsOutside ? kCompositeClear : kCompositeBlue, 1);
                }
            }
        }
    });
}

// Screen of 100 over 200 gives 255 - 55 × 155 / 255 ≈ 222, and likewise 161 and 130. Multiply with
// half black keeps half the canvas: 200 × 0.5 = 100. Difference with white gives 255 - 200 = 55.
TEST_F(VLCanvas2DCompositeTest, BlendModesOverAnOrangeCanvas) {
    struct Case {
        const char* name;
        VLColorRGBA source;
        CompositePixel inside;
    };
    // Over rgb(200, 100, 50), blended on un-premultiplied colour.
    const Case cases[] = {
        {"multiply", {255, 255, 255, 255}, {200, 100, 50, 255}},
        {"multiply", {0, 0, 0, 255}, {0, 0, 0, 255}},
        // Half black leaves half of the canvas showing through.
        {"multiply", {0, 0, 0, 128}, {100, 50, 25, 255}},
        {"screen", {100, 100, 100, 255}, {222, 161, 130, 255}},
        {"lighten", {100, 150, 0, 255}, {200, 150, 50, 255}},
        {"darken", {100, 150, 0, 255}, {100, 100, 0, 255}},
        {"darker", {100, 150, 0, 255}, {100, 100, 0, 255}},
        {"difference", {255, 255, 255, 255}, {55, 155, 205, 255}},
        // The canvas's colour at blue's luminosity, clipped back into range.
        {"luminosity", {0, 0, 255, 255}, {56, 19, 0, 255}},
        // The other modes, with channels of both colours on both sides of the modes' branches.
        {"overlay", {64, 192, 128, 255}, {173, 151, 50, 255}},
        {"color-dodge", {64, 192, 128, 255}, {255, 255, 100, 255}},
        {"color-burn", {64, 192, 128, 255}, {36, 49, 0, 255}},
        {"hard-light", {64, 192, 128, 255}, {100, 178, 51, 255}},
        {"soft-light", {64, 192, 128, 255}, {179, 130, 50, 255}},
        {"exclusion", {64, 192, 128, 255}, {164, 141, 128, 255}},
        {"hue", {64, 192, 128, 255}, {28, 178, 103, 255}},
        {"saturation", {64, 192, 128, 255}, {189, 104, 61, 255}},
        {"color", {64, 192, 128, 255}, {42, 170, 106, 255}},
    };
    const CompositePixel orange = {200, 100, 50, 255};
    onJSThread([&] {
        for (const Target& target : kTargets) {
            auto context = make(target.options);
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(target.name) + ", " + c.name);
                paint(*context, {200, 100, 50, 255});
                context->setGlobalCompositeOperation(operation(c.name));
                context->state()->fillColor = c.source;
                context->beginPath();
                context->rectX(kShapeX, kShapeY, kShapeW, kShapeH);
                // Fills a path here, where the Porter-Duff test uses fillRectX.
                context->fill(bindingContext()->globalCtx(), nullptr);
                expectNear(*context, kInsideX, kInsideY, c.inside, 2);
                // The pixel around the shape that is composited too, and the canvas beyond it.
                expectNear(*context, kInsideX, int(kShapeY + kShapeH), orange, 2);
                // Far from the shape the canvas must be exactly orange, with tolerance 0.
                expectNear(*context, kOutsideX, kOutsideY, orange, 0);
            }
        }
    });
}

// Over a clear canvas, multiply has no backdrop to blend with, so half red shows as its
// premultiplied (128, 0, 0, 128).
TEST_F(VLCanvas2DCompositeTest, ABlendModeOverNothingShowsTheSourceAsItIs) {
    onJSThread([&] {
        auto context = make();
        context->setGlobalCompositeOperation(operation("multiply"));
        context->state()->fillColor = {255, 0, 0, 128};
        context->fillRectX(kShapeX, kShapeY, kShapeW, kShapeH);
        expectNear(*context, kInsideX, kInsideY, {128, 0, 0, 128}, 2);
        expectNear(*context, kOutsideX, kOutsideY, kCompositeClear, 0);
    });
}

// Neither an empty path nor a rectangle at (-50, -50), wholly off the canvas, covers a pixel.
// Three spread points must keep the orange exactly.
TEST_F(VLCanvas2DCompositeTest, BlendModeDrawsThatCoverNoPixelLeaveTheCanvasAlone) {
    onJSThread([&] {
        auto context = make();
        paint(*context, {200, 100, 50, 255});
        context->setGlobalCompositeOperation(operation("multiply"));
        context->state()->fillColor = {0, 0, 0, 255};
        context->beginPath();
        context->fill(bindingContext()->globalCtx(), nullptr);
        context->fillRectX(-50, -50, 10, 10);
        for (const auto& [x, y] : {std::pair{0, 0}, {10, 10}, {19, 19}})
            expectNear(*context, x, y, {200, 100, 50, 255}, 0);
    });
}

// The clip spans x 0–10 and the shape spans 5–15. (7, 10) is in both, so it turns red. (2, 2) is
// in the clip but outside the shape, so copy clears it. (12, 10) and (17, 2) lie past the clip and
// stay blue.
TEST_F(VLCanvas2DCompositeTest, CopyUnderAClipReplacesTheCanvasOnlyInsideTheClip) {
    onJSThread([&] {
        auto context = make();
        paint(*context, {0, 0, 255, 255});
        context->beginPath();
        context->rectX(0, 0, 10, 20);
        context->clip(bindingContext()->globalCtx(), nullptr);
        context->setGlobalCompositeOperation(operation("copy"));
        context->state()->fillColor = {255, 0, 0, 255};
        context->fillRectX(5, 5, 10, 10);
        expectNear(*context, 7, 10, {255, 0, 0, 255}, 0);
        expectNear(*context, 2, 2, kCompositeClear, 0);
        // Past the clip the canvas stays, inside the shape too.
        expectNear(*context, 12, 10, kCompositeBlue, 0);
        expectNear(*context, 17, 2, kCompositeBlue, 0);
    });
}

TEST_F(VLCanvas2DCompositeTest, DrawingsInsideALayeredDrawingGoStraightIntoItsLayer) {
    onJSThread([&] {
        auto context = make();
        paint(*context, {0, 0, 255, 255});
        context->setGlobalCompositeOperation(operation("copy"));
        context->state()->fillColor = {255, 0, 0, 255};
        // Composited each on its own, the second copy would take the first away.
        context->drawComposited([&] {
            context->fillRectX(0, 0, 5, 5);
            context->fillRectX(10, 10, 5, 5);
        });
        expectNear(*context, 2, 2, {255, 0, 0, 255}, 0);
        expectNear(*context, 12, 12, {255, 0, 0, 255}, 0);
        // (7, 7) lies between the two rectangles; it is cleared by the one copy over the whole
        // group.
        expectNear(*context, 7, 7, kCompositeClear, 0);
    });
}

// Manual time in place of the process's clock and scheduler.
class VLCanvas2DLayerReleaseTest : public VLCanvas2DCompositeTest {
protected:
    // Installs the scheduler's clock and the scheduler itself as the shared ones, so that
    // `advance` is what moves time; TearDown clears them in reverse order.
    void SetUp() override {
        VLCanvas2DCompositeTest::SetUp();
        VLClock::setShared(_scheduler->clock());
        VLDelayScheduler::setShared(_scheduler);
    }
    void TearDown() override {
        VLDelayScheduler::setShared(nullptr);
        VLClock::setShared(nullptr);
        VLCanvas2DCompositeTest::TearDown();
    }

    // gtest makes a new fixture for each test, so each test starts with a fresh scheduler.
    std::shared_ptr<VLManualDelayScheduler> _scheduler = std::make_shared<VLManualDelayScheduler>();
};

// Used at 0 s and again at 1.5 s, the layers must still exist at 2.5 s and be gone at 3.5 s, 2 s
// after their last use.
TEST_F(VLCanvas2DLayerReleaseTest, LayersGoTwoSecondsAfterTheirLastUseAndComeBackWhenNeeded) {
    // Fired on the JavaScript thread, where the context's run loop is.
    onJSThread([&] {
        auto context = make();
        const auto multiply = [&] {
            paint(*context, {200, 100, 50, 255});
            context->setGlobalCompositeOperation(operation("multiply"));
            context->state()->fillColor = {0, 0, 0, 255};
            context->fillRectX(kShapeX, kShapeY, kShapeW, kShapeH);
        };
        multiply();
        // Kept to compare identity: reuse must return this same framebuffer object.
        const VLGLFrameBufferObject* layer = context->layerFbo();
        ASSERT_NE(layer, nullptr);
        ASSERT_NE(context->destinationFbo(), nullptr);

        // Used again at 1.5 s, they outlive the first 2 s and go 2 s after that use.
        _scheduler->advance(1.5);
        multiply();
        EXPECT_EQ(context->layerFbo(), layer);
        _scheduler->advance(1);
        EXPECT_EQ(context->layerFbo(), layer);
        _scheduler->advance(1);
        // At 3.5 s both the layer and the destination framebuffer must have been released.
        EXPECT_EQ(context->layerFbo(), nullptr);
        EXPECT_EQ(context->destinationFbo(), nullptr);

        multiply();
        EXPECT_NE(context->layerFbo(), nullptr);
        EXPECT_NE(context->destinationFbo(), nullptr);
        // Recreated layers must still draw correctly: black multiplied inside the shape, orange
        // left outside.
        expectNear(*context, kInsideX, kInsideY, {0, 0, 0, 255}, 0);
        expectNear(*context, kOutsideX, kOutsideY, {200, 100, 50, 255}, 0);

        // A context that goes away takes its release with it.
        context.reset();
        // Advances past the release time with the context already destroyed, so a release still
        // scheduled for it would run here.
        _scheduler->advance(3);
    });
}

} // namespace
