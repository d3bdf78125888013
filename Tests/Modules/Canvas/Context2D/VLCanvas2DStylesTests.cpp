/*
 * Tests the fill and stroke styles of the 2D canvas context and the pixels they paint. The styles
 * covered are colour strings and gradient and pattern objects set through the JS-facing setters,
 * the pixels of linear, radial and conic gradients and of patterns, and the gradient's sorting and
 * packing of stops. The fixture makes offscreen contexts and runs short scripts in the binding
 * context's global JS context. It binds a gradient to the global `g`, so stops are added through
 * the script class just as a page would add them. Drawing tests fill a rectangle or path and
 * compare pixels with colours computed in the test, within a tolerance for rounding. The two
 * gradient-stop tests drive VLCanvasGradient directly, off the JS thread.
 */
#include "Modules/Canvas/Context2D/VLCanvas2DRenderingContext.h"

#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Modules/Canvas/Context2D/VLCanvasGradient.h"
#include "Modules/Canvas/Context2D/VLCanvasGradientJSBinding.h"
#include "Modules/Canvas/Context2D/VLCanvasPattern.h"
#include "Modules/Canvas/Context2D/VLCanvasPatternJSBinding.h"
#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Tests/Support/VLCanvasRuntimeTest.h"
#include "Tests/Support/VLOffscreenCanvas2DContext.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <numbers>
#include <string>
#include <vector>

namespace {

using Pixel = std::array<uint8_t, 4>;

constexpr Pixel kTransparentPixel = {0, 0, 0, 0};
constexpr Pixel kRed = {255, 0, 0, 255};

// Red at t = 0 running to blue at t = 1, opaque.
Pixel redToBlue(double t) {
    // Both channels are rounded, so t = 0.5 gives (128, 0, 128) and t = 0.25 gives (191, 0, 64).
    return {uint8_t(std::lround(255 * (1 - t))), 0, uint8_t(std::lround(255 * t)), 255};
}

Pixel grey(double value) {
    // Rounded to the nearest level, so 127.5 becomes 128 and 63.75 becomes 64.
    const auto level = uint8_t(std::lround(value));
    return {level, level, level, 255};
}

// Each channel is checked on its own against the tolerance, and a failure prints the whole pixel
// so the other channels can be seen.
void expectNear(const Pixel& actual, const Pixel& expected, int tolerance) {
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance)
            << "channel " << i << " of (" << int(actual[0]) << ", " << int(actual[1]) << ", "
            << int(actual[2]) << ", " << int(actual[3]) << ")";
}

class VLCanvas2DStylesTest : public VLCanvasRuntimeTest {
protected:
    std::shared_ptr<VLOffscreenCanvas2DContext> make(int16_t width, int16_t height) {
        // Offscreen context of the given size with default options, bound to the test's binding
        // context.
        return VLOffscreenCanvas2DContext::make(bindingContext(), width, height, {});
    }

    JSGlobalContextRef ctx() const { return bindingContext()->globalCtx(); }

    // The script's value; an exception fails the test.
    JSValueRef evaluate(const std::string& script) const {
        // The script text is released after evaluation. On an exception the failure is recorded
        // along with the script, and the returned value is passed on as is.
        JSStringRef text = JSStringCreateWithUTF8CString(script.c_str());
        JSValueRef exception = nullptr;
        JSValueRef value = JSEvaluateScript(ctx(), text, nullptr, nullptr, 0, &exception);
        JSStringRelease(text);
        EXPECT_EQ(exception, nullptr) << script;
        return value;
    }

    void setGlobal(const char* name, JSValueRef value) const {
        JSStringRef text = JSStringCreateWithUTF8CString(name);
        // No property attributes and no exception out-parameter, so the global is simply
        // overwritten on each call.
        JSObjectSetProperty(ctx(), JSContextGetGlobalObject(ctx()), text, value, kJSPropertyAttributeNone,
                            nullptr);
        JSStringRelease(text);
    }

    // Runs the script with the gradient as `g`; stops are added through the script class.
    JSValueRef withGradient(JSValueRef gradient, const std::string& script) const {
        // Rebinding `g` on each call means the script always works on the gradient passed in,
        // never on one left over from an earlier case.
        setGlobal("g", gradient);
        return evaluate(script);
    }

    std::string text(JSValueRef value) const {
        // A value that is not a string yields a marker text, so a comparison fails rather than
        // reading an empty optional.
        return VLJSValueToNSString(ctx(), value).value_or("(not a string)");
    }

    // Red, lime, blue and white, opaque, in rows of two.
    static std::shared_ptr<VLGLTexture> fourColorImage() {
        // Four RGBA bytes per texel: the first row is red then lime, the second blue then white.
        const std::vector<uint8_t> texels = {255, 0, 0,   255, 0,   255, 0,   255,
                                             0,   0, 255, 255, 255, 255, 255, 255};
        return VLGLTexture::createWithWidth(2, 2, texels);
    }

    static std::shared_ptr<VLGLTexture> redImage(int32_t side) {
        std::vector<uint8_t> texels;
        // side × side opaque red texels, four bytes each.
        for (int32_t i = 0; i < side * side; ++i)
            texels.insert(texels.end(), {255, 0, 0, 255});
        return VLGLTexture::createWithWidth(side, side, texels);
    }

    JSValueRef string(const char* value) const { return VLJSValueFromNSString(ctx(), value); }
};

// The fill and stroke setters both start from opaque black. A colour string reads back as an rgba
// text with alpha to three places, so #ff000080 gives 128/255 = 0.502. A gradient or pattern reads
// back as the same JS object under strict equality, and any other value leaves the previous style.
TEST_F(VLCanvas2DStylesTest, StylesReadBackAsAColourTextOrTheVeryObjectAssigned) {
    struct Step {
        const char* assigned;
        const char* readBack;
    };
    // Objects that are neither kind and texts that are no colour change nothing.
    const Step steps[] = {
        {"'red'", "'rgba(255,0,0,1.000)'"},
        {"g", "g"},
        {"({})", "g"},
        {"'not a colour'", "g"},
        {"null", "g"},
        {"p", "p"},
        {"'#ff000080'", "'rgba(255,0,0,0.502)'"},
        {"[1]", "'rgba(255,0,0,0.502)'"},
    };
    struct Side {
        const char* name;
        void (VLCanvas2DRenderingContext::*set)(JSContextRef, JSValueRef);
        JSValueRef (VLCanvas2DRenderingContext::*get)(JSContextRef);
    };
    const Side sides[] = {
        {"fill", &VLCanvas2DRenderingContext::setFillStyleWith, &VLCanvas2DRenderingContext::fillStyle},
        {"stroke", &VLCanvas2DRenderingContext::setStrokeStyleWith, &VLCanvas2DRenderingContext::strokeStyle},
    };
    onJSThread([&] {
        auto context = make(2, 2);
        setGlobal("g", context->createLinearGradient(ctx(), 0, 0, 1, 0));
        setGlobal("p", context->createPattern(ctx(), fourColorImage(), nullptr));
        // The gradient and pattern objects are told apart by their script class: only the gradient
        // has addColorStop.
        EXPECT_TRUE(JSValueToBoolean(
            ctx(),
            evaluate("typeof g.addColorStop === 'function' && p.addColorStop === undefined && g !== p")));
        // Setter and getter are called through member pointers, so both sides share one table of
        // steps, each step building on the style the one before left.
        for (const Side& side : sides) {
            SCOPED_TRACE(side.name);
            EXPECT_EQ(text(((*context).*side.get)(ctx())), "rgba(0,0,0,1.000)");
            for (const Step& step : steps) {
                SCOPED_TRACE(step.assigned);
                ((*context).*side.set)(ctx(), evaluate(step.assigned));
                EXPECT_TRUE(
                    JSValueIsStrictEqual(ctx(), ((*context).*side.get)(ctx()), evaluate(step.readBack)));
            }
        }
        // A level saved with a gradient gives it back; the level below kept its colour.
        context->save();
        context->setFillStyleWith(ctx(), evaluate("g"));
        context->restore();
        // The fill side's last step left rgba(255,0,0,0.502), and restore returns exactly that,
        // with no gradient object attached.
        EXPECT_EQ(text(context->fillStyle(ctx())), "rgba(255,0,0,0.502)");
        EXPECT_EQ(context->state()->fillObject, nullptr);
    });
}

TEST(VLCanvasGradientTest, StopsSortByPositionThenByInsertionAndMakeHardStepsAtOnePosition) {
    auto gradient = VLCanvasGradient::initLinearGradientWithP1({0, 0}, {1, 0});
    const VLColorRGBA red(255, 0, 0, 255);
    const VLColorRGBA blue(0, 0, 255, 255);
    const VLColorRGBA lime(0, 255, 0, 128);
    gradient->addStopWithColor(blue, 0.5f);
    gradient->addStopWithColor(red, 0);
    gradient->addStopWithColor(lime, 0.5f);
    const std::vector<VLCanvasGradientStop>& sorted = gradient->sortedColorStops();
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0].color, red);
    EXPECT_EQ(sorted[1].color, blue);
    EXPECT_EQ(sorted[2].color, lime);
    EXPECT_EQ(sorted[2].index, 2u);

    const VLCanvasGradientStopArrays stops = gradient->stopArraysWithGlobalAlpha(0.5f);
    ASSERT_EQ(stops.count(), 2);
    EXPECT_EQ(stops.positions, (std::vector<float>{0, 0.5f}));
    EXPECT_EQ(stops.colorsBefore[1], (std::array<float, 4>{0, 0, 1, 0.5f}));
    EXPECT_EQ(stops.colors[1], (std::array<float, 4>{0, 1, 0, 128.0f / 255 * 0.5f}));

    // A stop added later joins the next sorting.
    gradient->addStopWithColor(red, 0.25f);
    EXPECT_EQ(gradient->sortedColorStops().size(), 4u);
    EXPECT_EQ(gradient->sortedColorStops()[1].position, 0.25f);
}

// 100 stops are more than the 64 positions the arrays hold, so they are resampled at i / 63. The
// first entry keeps red on both sides, and the last keeps blue before it. Each entry in between
// has no jump, and its red channel matches the ramp's grey at that position: at 1/63 ≈ 0.016 that
// is about 4 of 255.
TEST(VLCanvasGradientTest, MoreThanSixtyFourPositionsAreResampledEvenlyKeepingBothEndColours) {
    auto gradient = VLCanvasGradient::initLinearGradientWithP1({0, 0}, {1, 0});
    // A grey ramp between a red first stop and a blue last one.
    for (int i = 0; i < 100; ++i) {
        // Levels 0 to 255 are spread evenly over the 100 stops, so each stop's grey, taken as
        // 0..1, equals its position.
        const auto level = uint8_t(std::lround(i * 255.0 / 99));
        const VLColorRGBA color = i == 0    ? VLColorRGBA(255, 0, 0, 255)
                                  : i == 99 ? VLColorRGBA(0, 0, 255, 255)
                                            : VLColorRGBA(level, level, level, 255);
        gradient->addStopWithColor(color, float(i) / 99);
    }
    const VLCanvasGradientStopArrays stops = gradient->stopArraysWithGlobalAlpha(1);
    ASSERT_EQ(stops.count(), 64);
    EXPECT_EQ(stops.colorsBefore.front(), (std::array<float, 4>{1, 0, 0, 1}));
    EXPECT_EQ(stops.colors.front(), (std::array<float, 4>{1, 0, 0, 1}));
    EXPECT_EQ(stops.colorsBefore.back(), (std::array<float, 4>{0, 0, 1, 1}));
    EXPECT_EQ(stops.positions.front(), 0);
    EXPECT_EQ(stops.positions.back(), 1);
    for (int i = 1; i < 63; ++i) {
        SCOPED_TRACE(i);
        const float position = float(i) / 63;
        EXPECT_NEAR(stops.positions[size_t(i)], position, 1e-6);
        // Within the ramp: the grey of the position, within a byte.
        EXPECT_NEAR(stops.colors[size_t(i)][0], position, 1.0 / 255);
        EXPECT_EQ(stops.colors[size_t(i)], stops.colorsBefore[size_t(i)]);
    }
}

// Positions outside 0 to 1, NaN, texts that are no colour, non-string colours and missing
// arguments all return undefined and add no stop. Valid stops then sort by position whatever their
// order of insertion, and an alpha of 0.5 is stored as 128.
TEST_F(VLCanvas2DStylesTest, AddColorStopIgnoresBadStopsAndNeverThrows) {
    onJSThread([&] {
        auto context = make(2, 2);
        JSValueRef gradient = context->createLinearGradient(ctx(), 0, 0, 1, 0);
        JSValueRef result = withGradient(gradient, R"(
            [g.addColorStop(1.5, 'red'), g.addColorStop(-0.1, 'red'), g.addColorStop(NaN, 'red'),
             g.addColorStop(0.5, 'not a colour'), g.addColorStop(0.5, 5), g.addColorStop(0.5),
             g.addColorStop()].every(r => r === undefined))");
        EXPECT_TRUE(JSValueToBoolean(ctx(), result));
        EXPECT_TRUE(VLGetGradientFromJSValue(ctx(), gradient)->sortedColorStops().empty());
        withGradient(gradient, "g.addColorStop(1, 'blue'); g.addColorStop(0, 'rgba(255, 0, 0, 0.5)')");
        const std::vector<VLCanvasGradientStop>& stops =
            VLGetGradientFromJSValue(ctx(), gradient)->sortedColorStops();
        ASSERT_EQ(stops.size(), 2u);
        EXPECT_EQ(stops[0].color, VLColorRGBA(255, 0, 0, 128));
        EXPECT_EQ(stops[1].color, VLColorRGBA(0, 0, 255, 255));
        // The unwrappers give null for values of the other kind: a string is no gradient and a
        // gradient is no pattern.
        EXPECT_EQ(VLGetGradientFromJSValue(ctx(), string("g")), nullptr);
        EXPECT_EQ(VLGetPatternFromJSValue(ctx(), gradient), nullptr);
    });
}

TEST_F(VLCanvas2DStylesTest, LinearGradientsInterpolateStepAndExtendTheirEndColours) {
    struct Probe {
        int x;
        Pixel expected;
        int tolerance;
    };
    struct Case {
        const char* name;
        float x1;
        float x2;
        const char* stops;
        float globalAlpha;
        std::vector<Probe> probes;
    };
    const char* redBlue = "g.addColorStop(0, 'red'); g.addColorStop(1, 'blue')";
    // Pixel x has its centre at x + 0.5.
    const Case cases[] = {
        {"between the stops",
         0.5f,
         100.5f,
         redBlue,
         1,
         {{50, redToBlue(0.5), 3}, {25, redToBlue(0.25), 3}, {90, redToBlue(0.9), 3}}},
        {"hard step at 0.5",
         0,
         100,
         "g.addColorStop(0.5, 'red'); g.addColorStop(0.5, 'blue')",
         1,
         {{0, kRed, 1}, {49, kRed, 1}, {50, redToBlue(1), 1}, {99, redToBlue(1), 1}}},
        {"end colours extend",
         25,
         75,
         redBlue,
         1,
         {{5, kRed, 1}, {24, kRed, 1}, {75, redToBlue(1), 1}, {95, redToBlue(1), 1}}},
        // Resampled to 64: the ends keep their colours, the grey ramp between them stays a ramp.
        {"100 stops",
         25,
         75,
         "for (let i = 0; i < 100; ++i) {\n"
         "    const level = Math.round(i * 255 / 99);\n"
         "    g.addColorStop(i / 99, i == 0 ? 'red' : i == 99 ? 'blue' : `rgb(${level}, ${level}, "
         "${level})`);\n"
         "}",
         1,
         {{5, kRed, 1}, {95, redToBlue(1), 1}, {50, grey(130.05), 3}, {30, grey(28.05), 3}}},
        {"global alpha between the stops", 0.5f, 100.5f, redBlue, 0.5f, {{50, {64, 0, 64, 128}, 3}}},
        {"towards a transparent stop",
         0.5f,
         100.5f,
         "g.addColorStop(0, 'red'); g.addColorStop(1, 'rgba(0, 0, 255, 0)')",
         1,
         {{50, {64, 0, 64, 128}, 3}, {0, kRed, 1}}},
        {"global alpha at the ends",
         25,
         75,
         redBlue,
         0.5f,
         {{5, {128, 0, 0, 128}, 1}, {95, {0, 0, 128, 128}, 1}}},
        {"global alpha at a hard step",
         0,
         100,
         "g.addColorStop(0.5, 'red'); g.addColorStop(0.5, 'blue')",
         0.5f,
         {{49, {128, 0, 0, 128}, 1}, {50, {0, 0, 128, 128}, 1}}},
        {"eight stops",
         0,
         100,
         "for (let i = 0; i < 8; ++i) g.addColorStop(i / 7, i % 2 ? 'blue' : 'red')",
         1,
         {{50, redToBlue(1 - (0.505 - 3.0 / 7) * 7), 3}, {99, redToBlue((0.995 - 6.0 / 7) * 7), 3}}},
        // After the eight stops, so that fewer terms follow more in one program.
        {"steps at both ends and between",
         25,
         75,
         "g.addColorStop(0, 'red'); g.addColorStop(0, 'lime'); g.addColorStop(0.5, 'yellow');"
         "g.addColorStop(0.5, 'blue'); g.addColorStop(0.75, 'white'); g.addColorStop(1, 'white');"
         "g.addColorStop(1, 'black')",
         1,
         {{5, kRed, 1},
          {37, {128, 255, 0, 255}, 1},
          {49, {250, 255, 0, 255}, 1},
          {50, {10, 10, 255, 255}, 1},
          {70, {255, 255, 255, 255}, 1},
          {75, {0, 0, 0, 255}, 1},
          {95, {0, 0, 0, 255}, 1}}},
    };
    // Worked probes: with 100 stops from 25 to 75, pixel 50 is at t = 0.51, grey 130.05. Towards a
    // blue stop of alpha 0, pixel 50 mixes to (0.5, 0, 0.5) at alpha 0.5 before premultiplying,
    // hence (64, 0, 64, 128). Among eight stops at i / 7, pixel 50 (t = 0.505) lies 0.535 of the
    // way from blue at 3/7 to red at 4/7.
    onJSThread([&] {
        auto context = make(100, 2);
        // In the last case pixel 5 takes red, the first of the two stops at 0. Pixel 37 (t = 0.25)
        // is halfway from lime to yellow, giving (128, 255, 0). Pixel 50 (t = 0.51) is 0.04 of the
        // way from blue to white, giving 10. Pixel 75 (t = 1.01) takes black, the last stop at 1.
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            context->clearRectX(0, 0, 100, 2);
            JSValueRef gradient = context->createLinearGradient(ctx(), c.x1, 0, c.x2, 0);
            withGradient(gradient, c.stops);
            context->setFillStyleWith(ctx(), gradient);
            // Every case sets its own global alpha, so a half value from one case never carries
            // into the next.
            context->setGlobalAlpha(c.globalAlpha);
            context->fillRectX(0, 0, 100, 2);
            for (const Probe& probe : c.probes) {
                SCOPED_TRACE(probe.x);
                expectNear(context->pixel(probe.x, 1), probe.expected, probe.tolerance);
            }
        }
    });
}

// Each of the three kinds of gradient with no stops paints transparent black. So do a linear
// gradient whose ends coincide and a radial gradient between two identical circles. The check
// samples every third pixel of the filled 20 × 20 canvas.
TEST_F(VLCanvas2DStylesTest, GradientsWithoutAnythingToSpanDrawTransparentBlack) {
    struct Case {
        const char* name;
        std::function<JSValueRef(VLCanvas2DRenderingContext&, JSContextRef)> make;
        const char* stops;
    };
    const char* redBlue = "g.addColorStop(0, 'red'); g.addColorStop(1, 'blue')";
    const Case cases[] = {
        {"no stops", [](auto& c, JSContextRef js) { return c.createLinearGradient(js, 0, 0, 20, 0); }, ""},
        {"no stops, radial",
         [](auto& c, JSContextRef js) { return c.createRadialGradient(js, 10, 10, 0, 10, 10, 9); }, ""},
        {"no stops, conic", [](auto& c, JSContextRef js) { return c.createConicGradient(js, 0, 10, 10); },
         ""},
        {"zero-length line",
         [](auto& c, JSContextRef js) { return c.createLinearGradient(js, 10, 5, 10, 5); }, redBlue},
        {"identical circles",
         [](auto& c, JSContextRef js) { return c.createRadialGradient(js, 10, 10, 5, 10, 10, 5); }, redBlue},
    };
    onJSThread([&] {
        auto context = make(20, 20);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // A fresh gradient object per case, bound to `g` so the case's stop script adds to it
            // (the first three add none).
            JSValueRef gradient = c.make(*context, ctx());
            withGradient(gradient, c.stops);
            context->setFillStyleWith(ctx(), gradient);
            context->fillRectX(0, 0, 20, 20);
            for (int y = 0; y < 20; y += 3)
                for (int x = 0; x < 20; x += 3)
                    EXPECT_EQ(context->pixel(x, y), kTransparentPixel) << x << ", " << y;
        }
    });
}

// Black at t = 0 runs to white at t = 1, with centres at 50.5, so pixel n is n − 50 from the
// centre. For concentric circles of radius 10 and 50, pixel 80 is 30 out, t = (30 − 10) / 40 =
// 0.5, and pixel 70 below is t = 0.25; pixel 52, inside the small circle, gets black. For the
// moving circle, (50, 50) lies on the circles centred at 40.5 and 60.5. That is t = 1/3 and t =
// 2/3, and the later gives 2/3 of 255 = 170.
TEST_F(VLCanvas2DStylesTest, RadialAndConicGradientsGiveTheirValuesAtKnownPoints) {
    struct Probe {
        int x;
        int y;
        Pixel expected;
    };
    struct Case {
        const char* name;
        std::function<JSValueRef(VLCanvas2DRenderingContext&, JSContextRef)> make;
        std::vector<Probe> probes;
    };
    constexpr float pi = std::numbers::pi_v<float>;
    // Centres on pixel centres, black at t = 0 to white at t = 1.
    const Case cases[] = {
        {"concentric circles",
         [](auto& c, JSContextRef js) {
             return c.createRadialGradient(js, 50.5f, 50.5f, 10, 50.5f, 50.5f, 50);
         },
         {{80, 50, grey(127.5)},
          {50, 20, grey(127.5)},
          {50, 70, grey(63.75)},
          {52, 50, grey(0)},
          {99, 99, grey(255)}}},
        // The circle moves right: a point takes the last circle through it, and above the tube none.
        {"moving circle",
         [](auto& c, JSContextRef js) {
             return c.createRadialGradient(js, 20.5f, 50.5f, 10, 80.5f, 50.5f, 10);
         },
         {{50, 50, grey(170)},
          {90, 50, grey(255)},
          {50, 20, kTransparentPixel},
          {50, 80, kTransparentPixel}}},
        {"conic from the x axis",
         [](auto& c, JSContextRef js) { return c.createConicGradient(js, 0, 50.5f, 50.5f); },
         {{50, 80, grey(63.75)}, {20, 50, grey(127.5)}, {50, 20, grey(191.25)}, {70, 70, grey(31.875)}}},
        {"conic from straight down",
         [pi](auto& c, JSContextRef js) { return c.createConicGradient(js, pi / 2, 50.5f, 50.5f); },
         {{20, 50, grey(63.75)}, {50, 20, grey(127.5)}, {80, 50, grey(191.25)}}},
    };
    // For a conic gradient, t is the angle from the start direction over a full turn, clockwise on
    // screen. Straight below the centre is a quarter turn, 63.75; left is a half, up three
    // quarters, and (70, 70) an eighth, 31.875. Starting at π/2 moves each of these back by a
    // quarter turn.
    onJSThread([&] {
        auto context = make(100, 100);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            context->clearRectX(0, 0, 100, 100);
            JSValueRef gradient = c.make(*context, ctx());
            withGradient(gradient, "g.addColorStop(0, 'black'); g.addColorStop(1, 'white')");
            context->setFillStyleWith(ctx(), gradient);
            context->fillRectX(0, 0, 100, 100);
            for (const Probe& probe : c.probes) {
                SCOPED_TRACE(testing::Message() << probe.x << ", " << probe.y);
                expectNear(context->pixel(probe.x, probe.y), probe.expected, 3);
            }
        }
    });
}

// The gradient is given in user space and follows the transform. The first case's gradient ends at
// 50, but under scale 2 it spans the same 100 device pixels as the others. The circle and the
// stroked square must show the colour for their x, with pixels outside each shape left clear.
TEST_F(VLCanvas2DStylesTest, GradientsAreLaidOutInUserSpaceForRectanglesPathsAndStrokes) {
    struct Case {
        const char* name;
        float gradientEnd;
        std::function<void(VLCanvas2DRenderingContext&)> draw;
        std::vector<std::pair<int, int>> inside;
        std::vector<std::pair<int, int>> outside;
    };
    // Each maps canvas x to t = (x + 0.5) / 100.
    const Case cases[] = {
        {"rectangle under scale(2, 2)",
         50,
         [](VLCanvas2DRenderingContext& c) {
             c.scaleX(2, 2);
             c.fillRectX(0, 0, 50, 50);
         },
         {{1, 1}, {50, 99}, {98, 50}},
         {}},
        {"filled circle",
         100,
         [this](VLCanvas2DRenderingContext& c) {
             c.beginPath();
             c.arcX(50, 50, 30, 0, 2 * std::numbers::pi_v<float>, false);
             c.fill(ctx(), nullptr);
         },
         {{25, 50}, {50, 50}, {75, 50}},
         {{5, 5}, {50, 10}}},
        {"stroked square",
         100,
         [](VLCanvas2DRenderingContext& c) {
             c.state()->lineWidth = 10;
             c.strokeRectX(20, 20, 60, 60);
         },
         {{20, 50}, {50, 20}, {79, 50}},
         {{50, 50}, {5, 50}}},
    };
    onJSThread([&] {
        auto context = make(100, 100);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Resetting the state drops the previous case's scale and line width before the next
            // case draws.
            context->resetCurrentState();
            context->clearRectX(0, 0, 100, 100);
            // The same gradient serves both fill and stroke, so the stroked square shows it too.
            JSValueRef gradient = context->createLinearGradient(ctx(), 0, 0, c.gradientEnd, 0);
            withGradient(gradient, "g.addColorStop(0, 'red'); g.addColorStop(1, 'blue')");
            context->setFillStyleWith(ctx(), gradient);
            context->setStrokeStyleWith(ctx(), gradient);
            c.draw(*context);
            for (const auto& [x, y] : c.inside) {
                SCOPED_TRACE(testing::Message() << x << ", " << y);
                expectNear(context->pixel(x, y), redToBlue((x + 0.5) / 100), 3);
            }
            for (const auto& [x, y] : c.outside)
                EXPECT_EQ(context->pixel(x, y), kTransparentPixel) << x << ", " << y;
        }
    });
}

// The 2 × 2 image tiles from the user origin, so pixel (x, y) shows texel (y mod 2) × 2 + x mod 2.
// Translating by 1 moves the origin to pixel 1, so pixel 0 is user −1 and shows the second column
// and row. The fill from −1 to 8 covers the whole canvas either way.
TEST_F(VLCanvas2DStylesTest, APatternRepeatsItsImageTexelForTexelFromTheUserSpaceOrigin) {
    onJSThread([&] {
        auto context = make(8, 8);
        const std::vector<Pixel> texels = {
            {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
        context->setFillStyleWith(ctx(), context->createPattern(ctx(), fourColorImage(), string("repeat")));
        for (const int shift : {0, 1}) {
            SCOPED_TRACE(shift);
            context->setTransformM11(1, 0, 0, 1, float(shift), float(shift));
            context->fillRectX(-1, -1, 9, 9);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    EXPECT_EQ(context->pixel(x, y), texels[size_t((y + shift) % 2 * 2 + (x + shift) % 2)])
                        << x << ", " << y;
        }
        // The global alpha scales the image.
        context->clearRectX(-1, -1, 9, 9);
        context->setGlobalAlpha(0.5f);
        context->fillRectX(-1, -1, 9, 9);
        // The translation of 1 is still in force, so pixel (0, 0) shows white and (1, 1) red, each
        // at half strength and premultiplied to 127.
        EXPECT_EQ(context->pixel(0, 0), (Pixel{127, 127, 127, 127}));
        EXPECT_EQ(context->pixel(1, 1), (Pixel{127, 0, 0, 127}));
    });
}

// Without repeat along an axis, the image covers only its own 10 px band from the user origin;
// after translate(20, 20) that band is device 20–30. The filled rectangle still limits what shows.
// No-repeat from (−5, 3) leaves 0–10 by 3–10, and repeat-x translated by 20 stops at the
// rectangle's right edge, device 60.
TEST_F(VLCanvas2DStylesTest, PatternsRepeatAlongTheirAxesOnlyAndLeaveTheRestTransparent) {
    struct Case {
        const char* repetition;
        float translation;
        std::array<float, 4> rect;
        bool (*shows)(int x, int y);
    };
    // A 10 × 10 red image over a 100 × 100 canvas.
    const Case cases[] = {
        {"repeat-x", 0, {0, 0, 100, 100}, [](int, int y) { return y < 10; }},
        {"repeat-y", 0, {0, 0, 100, 100}, [](int x, int) { return x < 10; }},
        {"repeat", 0, {0, 0, 100, 100}, [](int, int) { return true; }},
        {"no-repeat",
         20,
         {-20, -20, 60, 60},
         [](int x, int y) { return x >= 20 && x < 30 && y >= 20 && y < 30; }},
        {"no-repeat", 0, {-5, 3, 100, 100}, [](int x, int y) { return x < 10 && y >= 3 && y < 10; }},
        {"repeat-x", 20, {-20, -20, 60, 60}, [](int x, int y) { return x < 60 && y >= 20 && y < 30; }},
        // Drawn from the far corner: the same area.
        {"repeat", 0, {10, 10, -10, -10}, [](int x, int y) { return x < 10 && y < 10; }},
    };
    // The samples straddle each boundary in the cases: 9/10, 19/20, 29/30 and 59/60.
    const int samples[] = {0, 5, 9, 10, 19, 20, 25, 29, 30, 45, 59, 60, 79, 99};
    onJSThread([&] {
        auto context = make(100, 100);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.repetition << " at " << c.translation << ", " << c.rect[0]);
            // Reset so that the previous case's translation does not add to this case's one.
            context->resetCurrentState();
            context->clearRectX(0, 0, 100, 100);
            context->setFillStyleWith(ctx(),
                                      context->createPattern(ctx(), redImage(10), string(c.repetition)));
            context->translateX(c.translation, c.translation);
            context->fillRectX(c.rect[0], c.rect[1], c.rect[2], c.rect[3]);
            for (const int y : samples)
                for (const int x : samples)
                    EXPECT_EQ(context->pixel(x, y), c.shows(x, y) ? kRed : kTransparentPixel)
                        << x << ", " << y;
        }
    });
}

// Only the four exact lower-case names select their repetition. An empty string, other
// capitalisation, undefined and a number all fall back to repeating both ways.
TEST_F(VLCanvas2DStylesTest, RepetitionNamesMatchExactlyAndAnImageWithoutPixelsPaintsNoBlack) {
    struct Case {
        const char* value;
        VLCanvasPattern::Repeat repeat;
    };
    const Case cases[] = {
        {"'repeat-x'", VLCanvasPattern::RepeatX},   {"'repeat-y'", VLCanvasPattern::RepeatY},
        {"'no-repeat'", VLCanvasPattern::NoRepeat}, {"'repeat'", VLCanvasPattern::RepeatBoth},
        {"''", VLCanvasPattern::RepeatBoth},        {"'Repeat-X'", VLCanvasPattern::RepeatBoth},
        {"undefined", VLCanvasPattern::RepeatBoth}, {"1", VLCanvasPattern::RepeatBoth},
    };
    onJSThread([&] {
        auto context = make(4, 4);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.value);
            JSValueRef pattern = context->createPattern(ctx(), fourColorImage(), evaluate(c.value));
            EXPECT_EQ(VLGetPatternFromJSValue(ctx(), pattern)->repeat(), c.repeat);
        }
        // A texture with no storage would sample as opaque black.
        context->setFillStyleWith(ctx(),
                                  context->createPattern(ctx(), VLGLTexture::createEmptyForWebGL(), nullptr));
        // Fills the whole 4 × 4 canvas with that pattern; the pixel read next must stay as clear
        // as before.
        context->fillRectX(0, 0, 4, 4);
        EXPECT_EQ(context->pixel(1, 1), kTransparentPixel);
    });
}

} // namespace
