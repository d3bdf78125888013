/*
 * Tests canvas 2D text: how spacing lengths parse, how font and spacing settings read back, how a
 * font picks up faces added to the registry, what measureText reports, and where filled, stroked,
 * gradient and shadowed text puts its ink. The fixture makes a 200 by 100 offscreen context on the
 * JS thread and passes C strings through JS values into the context's setters. inkOf scans the
 * alpha channel for the ink's bounding box, which tests compare with measured metrics or with
 * FreeType outline boxes. Other tests draw one line two ways into twin contexts and compare the
 * pixel buffers byte by byte.
 */
#include "Modules/Canvas/Context2D/VLCanvas2DRenderingContext.h"

#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Modules/Canvas/Context2D/VLCanvasGradientJSBinding.h"
#include "Modules/Canvas/Context2D/VLCanvasImageData.h"
#include "Modules/Canvas/Context2D/VLCanvasState.h"
#include "Modules/Canvas/Text/VLCanvasTextLength.h"
#include "Modules/Canvas/Text/VLCanvasTextMetricsJSBinding.h"
#include "Modules/Canvas/Text/VLFontCache.h"
#include "Modules/Canvas/Text/VLFontDescriptor.h"
#include "Modules/Canvas/Text/VLFontFaceRegistry.h"
#include "Modules/Canvas/VLCanvasServices.h"
#include "Platform/Text/VLFreeTypeFace.h"
#include "Platform/Text/VLPlatformFontDescriptor.h"
#include "Tests/Support/VLCanvasRuntimeTest.h"
#include "Tests/Support/VLOffscreenCanvas2DContext.h"
#include "Tests/Support/VLTestFonts.h"

#include <gtest/gtest.h>

#include FT_BBOX_H

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

// The rows and columns holding ink, inclusive.
struct Ink {
    // The bounds start inverted, so the first inked pixel sets every edge through min and max, and
    // left stays greater than right until one is found.
    int32_t left = INT32_MAX;
    int32_t right = INT32_MIN;
    int32_t top = INT32_MAX;
    int32_t bottom = INT32_MIN;
    // Only left and right are checked because inkOf sets all four edges together.
    bool any() const { return left <= right; }
};

class VLCanvas2DTextTest : public VLCanvasRuntimeTest {
protected:
    // These sizes bound inkOf's scan and the clearRectX calls, and fix coordinates that tests
    // depend on, such as x 100 as the middle of the canvas in the max-width test.
    static constexpr int16_t kWidth = 200;
    static constexpr int16_t kHeight = 100;

    std::shared_ptr<VLOffscreenCanvas2DContext> make() {
        return VLOffscreenCanvas2DContext::make(bindingContext(), kWidth, kHeight, {});
    }
    JSGlobalContextRef ctx() const { return bindingContext()->globalCtx(); }
    // The context's setters take JS values, so each test string goes through here first.
    JSValueRef string(const char* value) const { return VLJSValueFromNSString(ctx(), value); }
    std::string text(JSValueRef value) const {
        // A value that is not a string gives a fixed placeholder, so a comparison fails with a
        // readable message.
        return VLJSValueToNSString(ctx(), value).value_or("(not a string)");
    }

    // Visits all 20000 pixels row by row and counts any pixel with nonzero alpha as ink, whatever
    // its colour. Bounds are inclusive, so a single inked pixel at (5, 7) gives left = right = 5
    // and top = bottom = 7.
    static Ink inkOf(VLOffscreenCanvas2DContext& context) {
        Ink ink;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                if (context.pixel(x, y)[3] != 0) {
                    ink.left = std::min(ink.left, x);
                    ink.right = std::max(ink.right, x);
                    ink.top = std::min(ink.top, y);
                    ink.bottom = std::max(ink.bottom, y);
                }
        return ink;
    }

    // Fills with a gradient from red at the left edge to blue at the right.
    void fillWithRedToBlue(VLCanvas2DRenderingContext& context) {
        // The gradient runs along y 0 from x 0 to the canvas width, so a pixel's colour depends
        // only on its x.
        JSValueRef gradient = context.createLinearGradient(ctx(), 0, 0, kWidth, 0);
        auto* binding = VLJSBindingGetObjectOfClass<VLCanvasGradientJSBinding>(ctx(), gradient);
        // Inside a void helper a failed ASSERT returns only from the helper, and the calling test
        // keeps running.
        ASSERT_TRUE(binding);
        binding->addColorStop(ctx(), 0, string("red"));
        binding->addColorStop(ctx(), 1, string("blue"));
        context.setFillStyleWith(ctx(), gradient);
    }

    // Every pixel of the context, over an opaque background drawn first.
    static std::vector<uint8_t> pixelsOf(VLOffscreenCanvas2DContext& context) {
        // Two contexts can exist at once, as in the whole-line test, so this one is made current
        // before its pixels are read back.
        context.makeContextCurrent();
        // The bytes are RGBA, four per pixel, row after row, which is how
        // LinesOfTallFontsStillDraw indexes them.
        return context.imageDataWithSx(0, 0, context.width(), context.height())->pixels();
    }

    // The line as glyph quads one by one, the way a shadow's pass draws it, in the context's settings.
    void drawGlyphByGlyph(VLOffscreenCanvas2DContext& context, const std::u16string& line, float x, float y) {
        // Takes the font for the context's current descriptor from the runtime's shared font
        // cache.
        const VLFontRef font =
            VLCanvasServices::fontCache(bindingContext())->fontWithDescriptor(context.font(), 1);
        ASSERT_TRUE(font);
        context.makeContextCurrent();
        // Prepares the context and selects the alpha-texture program before any glyph quad is
        // queued, then flushes after drawString so the quads are drawn before a later readback.
        context.prepare();
        context.setProgram(context.programAlphaTexture());
        font->drawString(line, context, x, y, -1, true);
        context.flushBuffers();
    }

    // A missing binding records a non-fatal failure and returns default metrics, so the calling
    // test goes on with those values.
    VLTextMetrics measure(VLCanvas2DRenderingContext& context, const char* value) {
        JSValueRef object = context.measureText(ctx(), string(value));
        auto* binding = VLJSBindingGetObjectOfClass<VLCanvasTextMetricsJSBinding>(ctx(), object);
        EXPECT_TRUE(binding);
        return binding ? binding->metrics() : VLTextMetrics();
    }
};

} // namespace

TEST(VLCanvasTextLengthTests, SpacingStringsAndTheirUnits) {
    struct Case {
        const char* text;
        std::optional<double> value;
        int32_t unit;
    };
    // Each case pairs a string with its parsed number, or nullopt where parsing must fail, and its
    // unit index. Unit names are case-insensitive and padding is allowed. A bare number, an
    // overflowing exponent, a space before the unit, an unknown unit, an empty string and a unit
    // with no number are all rejected.
    const Case cases[] = {
        {"2PX", 2, 0},
        {" 0 ", 0, 0},
        {"1e1px", 10, 0},
        {"-.5em", -0.5, 1},
        {"1.5rem", 1.5, 2},
        {"3q", 3, 8},
        {"2", std::nullopt, 0},
        {"1e999px", std::nullopt, 0},
        {"1.5 em", std::nullopt, 0},
        {"1furlong", std::nullopt, 0},
        {"", std::nullopt, 0},
        {"px", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        const std::optional<VLCanvasLength> length = VLCanvasTextLengthFromString(c.text);
        ASSERT_EQ(c.value.has_value(), length.has_value()) << c.text;
        if (length) {
            EXPECT_EQ(*c.value, length->value) << c.text;
            EXPECT_EQ(c.unit, length->unit) << c.text;
        }
    }
    // Each unit in CSS pixels; "em" and "rem" count the font's size.
    const double pixels[] = {2, 40, 40, 8.0 / 3, 32, 192, 192 / 2.54, 192 / 25.4, 192 / 101.6};
    // The bound must match the length of the array above if a unit is added.
    for (int32_t unit = 0; unit < 9; ++unit)
        EXPECT_FLOAT_EQ(float(pixels[unit]), VLCanvasTextLengthInPixels({2, unit}, 20)) << unit;
}

TEST_F(VLCanvas2DTextTest, FontAndSpacingSettingsReadBack) {
    onJSThread([&] {
        auto context = make();
        EXPECT_EQ("10px Helvetica", context->font()->description());
        context->setFontWith(ctx(), string("bold 20px Arial"));
        EXPECT_EQ("bold 20px Arial", context->font()->description());
        // A font with no size and a number are both rejected, and the earlier font is kept.
        context->setFontWith(ctx(), string("bold"));
        context->setFontWith(ctx(), JSValueMakeNumber(ctx(), 12));
        EXPECT_EQ("bold 20px Arial", context->font()->description());

        // The boolean selects which of two spacings is read or set; false is the one the
        // whole-line test sets as letter spacing. It starts at 0px.
        EXPECT_EQ("0px", text(context->spacingByJSValue(ctx(), false)));
        context->setSpacingWith(ctx(), string("1.5EM"), false);
        // The unitless "2" is rejected, so this spacing stays at 0px. The other reads back
        // lower-cased as "1.5em".
        context->setSpacingWith(ctx(), string("2"), true);
        EXPECT_EQ("1.5em", text(context->spacingByJSValue(ctx(), false)));
        EXPECT_EQ("0px", text(context->spacingByJSValue(ctx(), true)));
        context->setSpacingWith(ctx(), string("1e1px"), true);
        // The value is written back from the parsed number, so "1e1px" reads as "10px".
        EXPECT_EQ("10px", text(context->spacingByJSValue(ctx(), true)));
    });
}

TEST_F(VLCanvas2DTextTest, TheFontResolvesAgainWhenTheScriptsFacesChange) {
    onJSThread([&] {
        auto context = make();
        context->setFontWith(ctx(), string("20px Brand"));
        // No face named Brand is registered yet, so the font resolves to no face.
        EXPECT_FALSE(context->font()->face());

        auto face = std::make_shared<VLFontFace>(1);
        face->setFamily("Brand");
        face->setFontDescriptor(
            VLPlatformFontDescriptor::createWithData(VLTestFontData("inter-latin-400-normal.woff2")));
        const std::shared_ptr<VLFontFaceRegistry> faces =
            VLCanvasServices::fontFaceRegistry(bindingContext());
        faces->addFace(face);
        // The font already set picks up the new face without another setFontWith call, and its
        // description does not change.
        EXPECT_EQ(face, context->font()->face());
        EXPECT_EQ("20px Brand", context->font()->description());
        faces->removeFace(face);
        EXPECT_FALSE(context->font()->face());
    });
}

TEST_F(VLCanvas2DTextTest, EmptyStringsMeasureTheFontsFiguresForEachBaseline) {
    onJSThread([&] {
        auto context = make();
        context->setFontWith(ctx(), string("20px Arial"));
        const VLTextMetrics alphabetic = measure(*context, "");
        EXPECT_EQ(0, alphabetic.width);
        EXPECT_EQ(0, alphabetic.alphabetic);
        const float ascent = alphabetic.fontAscent;
        const float descent = alphabetic.fontDescent;
        EXPECT_GT(ascent, descent);
        // Each shift is how far the chosen baseline lies from the alphabetic one. Middle truncates
        // half of ascent minus descent; with ascent 18.5 and descent 4 that is trunc(7.25) = 7.
        // Top and hanging shift by the whole ascent, and bottom and ideographic by minus the
        // descent.
        const std::pair<const char*, float> shifts[] = {{"middle", std::trunc((ascent - descent) * 0.5f)},
                                                        {"top", ascent},
                                                        {"hanging", ascent},
                                                        {"bottom", -descent},
                                                        {"ideographic", -descent}};
        for (const auto& [baseline, shift] : shifts) {
            context->setTextBaseLineWith(ctx(), string(baseline));
            const VLTextMetrics metrics = measure(*context, "");
            // Every vertical figure of the empty string moves by the same shift. For "top",
            // alphabetic becomes -ascent and fontAscent becomes 0.
            EXPECT_EQ(-shift, metrics.alphabetic) << baseline;
            EXPECT_EQ(ascent - shift, metrics.fontAscent) << baseline;
            EXPECT_EQ(descent + shift, metrics.fontDescent) << baseline;
            EXPECT_EQ(-descent - shift, metrics.ideographic) << baseline;
            EXPECT_EQ(-shift, metrics.ascent) << baseline;
        }
    });
}

TEST_F(VLCanvas2DTextTest, AlignmentShiftsTheInkBoxAndOneEmTracksLikeItsPixels) {
    onJSThread([&] {
        auto context = make();
        context->setFontWith(ctx(), string("20px Arial"));
        const VLTextMetrics start = measure(*context, "Hi");
        context->setTextAlignWith(ctx(), string("right"));
        const VLTextMetrics right = measure(*context, "Hi");
        // Right alignment puts the anchor at the run's end, so the ink reaches one full width
        // further left and one width less to the right.
        EXPECT_FLOAT_EQ(start.left + start.width, right.left);
        EXPECT_FLOAT_EQ(start.right - start.width, right.right);
        context->setTextAlignWith(ctx(), string("center"));
        // Centring moves the left extent by half the width.
        EXPECT_FLOAT_EQ(start.left + start.width / 2, measure(*context, "Hi").left);

        context->setSpacingWith(ctx(), string("20px"), false);
        const float pixels = measure(*context, "Hi").width;
        context->setSpacingWith(ctx(), string("1em"), false);
        // At a 20px font, 20px, 1em and 1rem of spacing all give the same width.
        EXPECT_FLOAT_EQ(pixels, measure(*context, "Hi").width);
        context->setSpacingWith(ctx(), string("1rem"), false);
        EXPECT_FLOAT_EQ(pixels, measure(*context, "Hi").width);
        // The spacing is added once for each of the two letters of "Hi": 2 × 20 = 40.
        EXPECT_FLOAT_EQ(start.width + 40, pixels);
    });
}

TEST_F(VLCanvas2DTextTest, InkLiesInTheMeasuredBoxInThePremultipliedFillColour) {
    onJSThread([&] {
        auto context = make();
        context->setFontWith(ctx(), string("30px Arial"));
        context->setFillStyleWith(ctx(), string("rgb(255, 128, 0)"));
        const VLTextMetrics metrics = measure(*context, "Hgj");
        context->fillText(ctx(), string("Hgj"), 20, 50, -1);
        const Ink ink = inkOf(*context);
        ASSERT_TRUE(ink.any());
        // The ink must lie in the measured box, allowing one pixel of antialiasing at each edge.
        // left counts leftward from the anchor x, and ascent counts upward from the baseline.
        EXPECT_GE(ink.left, std::floor(20 - metrics.left) - 1);
        EXPECT_LE(ink.right, std::ceil(20 + metrics.right) + 1);
        EXPECT_GE(ink.top, std::floor(50 - metrics.ascent) - 1);
        EXPECT_LE(ink.bottom, std::ceil(50 + metrics.descent) + 1);
        EXPECT_LE(ink.right - ink.left, metrics.left + metrics.right + 2);
        for (int32_t y = ink.top; y <= ink.bottom; ++y)
            for (int32_t x = ink.left; x <= ink.right; ++x) {
                const std::array<uint8_t, 4> pixel = context->pixel(x, y);
                // The colour is stored premultiplied, so red equals alpha, green is alpha × 128 /
                // 255 and blue is 0. A pixel with alpha 100 holds red 100 and green about 50.
                EXPECT_NEAR(pixel[3], pixel[0], 1) << x << ", " << y;
                EXPECT_NEAR(pixel[3] * 128 / 255.0, pixel[1], 1) << x << ", " << y;
                EXPECT_EQ(0, pixel[2]);
            }
    });
}

TEST_F(VLCanvas2DTextTest, MaxWidthSqueezesAboutTheFirstQuadAndMiddleMovesByTheTruncatedHalf) {
    onJSThread([&] {
        auto context = make();
        context->setFontWith(ctx(), string("30px Arial"));
        const float width = measure(*context, "HHHH").width;
        // Each call clears the canvas and draws centred on x 100, then returns the new ink box.
        const auto inkWith = [&](float maxWidth) {
            context->clearRectX(0, 0, kWidth, kHeight);
            context->fillText(ctx(), string("HHHH"), 100, 50, maxWidth);
            return inkOf(*context);
        };
        context->setTextAlignWith(ctx(), string("center"));
        const Ink full = inkWith(-1);
        // A maxWidth of 0 draws the same ink as no limit.
        EXPECT_EQ(full.left, inkWith(0).left);
        EXPECT_EQ(full.right, inkWith(0).right);
        // At half the natural width the run is squeezed to about half. Its left edge stays where
        // centring put it, so it ends left of the anchor.
        const Ink half = inkWith(width / 2);
        // The left edge stays where centring put it; the rest is squeezed towards it, off-centre.
        EXPECT_NEAR(full.left, half.left, 1);
        EXPECT_NEAR((full.right - full.left) / 2.0, half.right - half.left, 2);
        EXPECT_LT(half.right, 100);

        context->setTextAlignWith(ctx(), string("left"));
        const Ink alphabetic = inkWith(-1);
        context->setTextBaseLineWith(ctx(), string("middle"));
        const Ink middle = inkWith(-1);
        const VLTextMetrics figures = measure(*context, "");
        // Under the middle baseline fontAscent is ascent minus the shift and alphabetic is minus
        // the shift, so subtracting them recovers the font's ascent; the descent is found the same
        // way.
        const float ascent = figures.fontAscent - figures.alphabetic;
        const float descent = figures.fontDescent + figures.alphabetic;
        // Switching to the middle baseline lowers the ink by that truncated half.
        EXPECT_EQ(int32_t(std::trunc((ascent - descent) / 2)), middle.top - alphabetic.top);
    });
}

TEST_F(VLCanvas2DTextTest, StrokedTextDrawsOutlinesOnlyAndGradientTextShowsTheGradient) {
    onJSThread([&] {
        auto context = make();
        context->setFontWith(ctx(), string("80px Arial"));
        context->fillText(ctx(), string("I"), 20, 90, -1);
        const Ink filled = inkOf(*context);
        // The middle of the filled 80px "I" lies inside its wide stem, which is fully opaque
        // there.
        const int32_t stemX = (filled.left + filled.right) / 2;
        const int32_t stemY = (filled.top + filled.bottom) / 2;
        EXPECT_EQ(255, context->pixel(stemX, stemY)[3]);

        context->clearRectX(0, 0, kWidth, kHeight);
        context->setStrokeStyleWith(ctx(), string("blue"));
        context->strokeText(ctx(), string("I"), 20, 90, -1);
        EXPECT_EQ(0, context->pixel(stemX, stemY)[3]) << "the inside stays empty";
        // The filled glyph's left ink column lies on its outline, so the stroke covers it. Blue
        // stored premultiplied gives blue equal to alpha and red 0.
        const std::array<uint8_t, 4> edge = context->pixel(filled.left, stemY);
        EXPECT_GT(edge[3], 0);
        EXPECT_EQ(edge[3], edge[2]);
        EXPECT_EQ(0, edge[0]);

        // A red-to-blue gradient across the canvas colours each side of a wide glyph run differently.
        context->clearRectX(0, 0, kWidth, kHeight);
        fillWithRedToBlue(*context);
        context->fillText(ctx(), string("IIIIIIIIIIII"), 0, 90, -1);
        const Ink ink = inkOf(*context);
        // Walks from an edge inward, by step +1 or -1, to the first fully opaque pixel on the stem
        // row, so antialiased edges do not affect the colour test. If none is found it returns
        // zeros, which fails both comparisons.
        const auto solid = [&](int32_t from, int32_t step) {
            for (int32_t x = from; x != (step > 0 ? kWidth : -1); x += step)
                if (const auto pixel = context->pixel(x, stemY); pixel[3] == 255)
                    return pixel;
            return std::array<uint8_t, 4>{};
        };
        const std::array<uint8_t, 4> leftmost = solid(ink.left, 1);
        const std::array<uint8_t, 4> rightmost = solid(ink.right, -1);
        EXPECT_GT(leftmost[0], leftmost[2]);
        EXPECT_GT(rightmost[2], rightmost[0]);
    });
}

TEST_F(VLCanvas2DTextTest, GradientTextCastsItsShadowInThePlainShadowColour) {
    onJSThread([&] {
        auto context = make();
        context->setFontWith(ctx(), string("30px Arial"));
        fillWithRedToBlue(*context);
        context->setShadowColorWith(ctx(), string("lime"));
        // The text sits on baseline 35 with no descender, so from row 50 down only the shadow, 50
        // pixels lower, can leave ink.
        context->setShadowOffsetY(50);
        context->fillText(ctx(), string("HHHH"), 10, 35, -1);
        int32_t shadowPixels = 0;
        for (int32_t y = 50; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                if (const std::array<uint8_t, 4> pixel = context->pixel(x, y); pixel[3] != 0) {
                    ++shadowPixels;
                    // The shadow is lime stored premultiplied: green equals alpha, with no red or
                    // blue from the gradient.
                    EXPECT_EQ(0, pixel[0]) << x << ", " << y;
                    EXPECT_EQ(0, pixel[2]) << x << ", " << y;
                    EXPECT_NEAR(pixel[3], pixel[1], 1) << x << ", " << y;
                }
        EXPECT_GT(shadowPixels, 100);
        // The text itself still shows the gradient.
        const std::array<uint8_t, 4> text = context->pixel(12, 25);
        // A red-to-blue gradient has no green, while the shadow colour does, so green 0 here means
        // the gradient filled the text.
        EXPECT_EQ(0, text[1]);
    });
}

// Each glyph's ink lies where FreeType puts the glyph's own outline box, at the pen's position on the
// alphabetic baseline: the box's edges and the ink's agree within half a pixel once rounded, at a size
// whose glyphs are small and at one whose glyphs are large.
TEST_F(VLCanvas2DTextTest, GlyphInkLiesOnTheGlyphsOutlineBox) {
    // The tests checks the ink of "Arial" against these outlines, so it relies on the canvas
    // drawing Arial with this face.
    const std::shared_ptr<const VLPlatformFontDescriptor> liberation =
        VLPlatformFontDescriptor::createWithFile(
            "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 0);
    ASSERT_TRUE(liberation);
    std::unique_ptr<VLFreeTypeFace> face = liberation->openFace();
    ASSERT_TRUE(face);
    const float x = 20;
    const float y = 80;
    for (const int size : {18, 72}) {
        // The size is given in 26.6 fixed point (size × 64) at 72 dpi both ways, so the em is size
        // pixels.
        ASSERT_EQ(FT_Set_Char_Size(face->face(), 0, size * 64, 72, 72), 0);
        for (const char letter : std::string("Share")) {
            // Without hinting or bitmaps FreeType gives the plain scaled outline, whose box is in
            // 64ths of a pixel.
            ASSERT_EQ(FT_Load_Char(face->face(), FT_ULong(letter), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP),
                      0);
            FT_BBox box;
            ASSERT_EQ(FT_Outline_Get_BBox(&face->face()->glyph->outline, &box), 0);
            // The outline box on the canvas, whose y grows downward.
            const double left = x + box.xMin / 64.0;
            const double right = x + box.xMax / 64.0;
            // The outline's y grows upward, so its top is y minus yMax; a yMax of 832 puts the top
            // at 80 − 13 = 67.
            const double top = y - box.yMax / 64.0;
            const double bottom = y - box.yMin / 64.0;
            // Each letter is drawn on a fresh context inside onJSThread, while the FreeType calls
            // stay outside it.
            onJSThread([&] {
                auto context = make();
                context->setFontWith(ctx(), string((std::to_string(size) + "px Arial").c_str()));
                context->fillText(ctx(), string(std::string(1, letter).c_str()), x, y, -1);
                const Ink ink = inkOf(*context);
                ASSERT_TRUE(ink.any());
                EXPECT_EQ(ink.left, std::lround(std::floor(left))) << size << " " << letter;
                // ink.right is inclusive, so one past it must equal the rounded-up box edge: a
                // right of 31.3 rounds to 32, and the last inked column is 31.
                EXPECT_EQ(ink.right + 1, std::lround(std::ceil(right))) << size << " " << letter;
                EXPECT_EQ(ink.top, std::lround(std::floor(top))) << size << " " << letter;
                EXPECT_EQ(ink.bottom + 1, std::lround(std::ceil(bottom))) << size << " " << letter;
            });
        }
    }
}

// A line at whole pixels is drawn as one quad of its composed mask: the pixels are those its glyph quads
// give one by one, within a level, at fractional pen positions, where glyphs overlap (in a translucent
// colour too, which blends twice there), and for a line too wide for the masks' texture.
TEST_F(VLCanvas2DTextTest, WholeLinesDrawTheirGlyphsPixels) {
    struct Case {
        const char* font;
        const char* colour;
        const char* letterSpacing;
        const char* line;
    };
    const Case cases[] = {
        {"16px Arial", "rgb(20, 90, 200)", "0px", "Quick brown fox 0123"},
        {"13px Arial", "#222", "0px", "AVAWAY fj ff ffi"},
        {"13px Arial", "rgba(200, 30, 30, 0.7)", "0px", "AVAWAY fj ff ffi"},
        {"italic 15px Arial", "rgba(0, 0, 0, 0.5)", "0px", "AVAWAY fj ff ffi"},
        {"bold 13px Arial", "rgba(0, 128, 0, 0.5)", "-3px", "Overlapped WMW"},
        {"30px Arial", "black", "0px", "A line wider than the masks' texture, 0123456789"},
    };
    onJSThread([&] {
        for (const Case& c : cases) {
            // Two identical contexts: one draws the line with fillText, the other glyph by glyph.
            auto whole = VLOffscreenCanvas2DContext::make(bindingContext(), 700, 48, {});
            auto glyphs = VLOffscreenCanvas2DContext::make(bindingContext(), 700, 48, {});
            for (VLOffscreenCanvas2DContext* context : {whole.get(), glyphs.get()}) {
                // The opaque background makes translucent colours blend, so the two buffers are
                // compared over the same ground.
                context->setFillStyleWith(ctx(), string("#fdf6e3"));
                context->fillRectX(0, 0, 700, 48);
                context->setFontWith(ctx(), string(c.font));
                context->setFillStyleWith(ctx(), string(c.colour));
                context->setSpacingWith(ctx(), string(c.letterSpacing), false);
            }
            whole->fillText(ctx(), string(c.line), 7, 33, -1);
            const std::string line = c.line;
            // Widening each byte to a UTF-16 unit works only because every line here is ASCII.
            drawGlyphByGlyph(*glyphs, std::u16string(line.begin(), line.end()), 7, 33);
            const std::vector<uint8_t> expected = pixelsOf(*glyphs);
            const std::vector<uint8_t> actual = pixelsOf(*whole);
            ASSERT_EQ(expected.size(), actual.size());
            int32_t inked = 0;
            int32_t worst = 0;
            for (size_t i = 0; i < expected.size(); ++i) {
                worst = std::max(worst, std::abs(int32_t(expected[i]) - int32_t(actual[i])));
                // i % 4 picks the same channel of the first pixel, which is background because
                // text starts at x 7, so this counts bytes that the glyphs changed.
                inked += expected[i] != expected[i % 4] ? 1 : 0;
            }
            EXPECT_GT(inked, 100) << c.font << " " << c.colour;
            // The two buffers may differ by at most one level in any byte.
            EXPECT_LE(worst, 1) << c.font << " " << c.colour;
        }
    });
}

// Packing a mask into a full texture drops the others: quads batched before still draw what they held.
TEST_F(VLCanvas2DTextTest, MasksDroppedToMakeRoomStillDrawTheLinesBatchedBefore) {
    onJSThread([&] {
        const auto draw = [&](bool others) {
            auto context = VLOffscreenCanvas2DContext::make(bindingContext(), 200, 40, {});
            context->setFontWith(ctx(), string("16px Arial"));
            // Repeating fills the masks' texture, so packing later lines drops earlier masks while
            // the Label quads batched before still need theirs.
            for (int32_t i = 0; i < 1500; ++i) {
                context->fillText(ctx(), string("Label"), 10, 30, -1);
                // Off the canvas, each a mask of its own.
                if (others)
                    context->fillText(ctx(), string(("Other line " + std::to_string(i)).c_str()), -400, 30,
                                      -1);
            }
            return pixelsOf(*context);
        };
        EXPECT_EQ(draw(false), draw(true));
    });
}

// A font taller than 512 pixels gives its glyphs textures of their own and keeps no bitmaps for masks: its
// lines still draw, glyph by glyph.
TEST_F(VLCanvas2DTextTest, LinesOfTallFontsStillDraw) {
    onJSThread([&] {
        // The canvas is tall enough for a 600px glyph drawn on baseline 550.
        auto context = VLOffscreenCanvas2DContext::make(bindingContext(), 200, 600, {});
        context->setFontWith(ctx(), string("600px Arial"));
        context->fillText(ctx(), string("I"), 20, 550, -1);
        const std::vector<uint8_t> pixels = pixelsOf(*context);
        bool solid = false;
        for (int32_t x = 0; x < 200 && !solid; ++x)
            solid = pixels[size_t(400 * 200 + x) * 4 + 3] == 255;
        EXPECT_TRUE(solid);
    });
}
