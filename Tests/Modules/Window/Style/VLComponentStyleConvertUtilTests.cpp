/*
 * Checks the list of style names and the VLComponentStyleConvertUtil readers that turn a VLValue
 * into a number, a Yoga length, a typed scalar, a string or a color. Each test feeds a reader
 * plain numbers, numeric text with and without units, NaN, infinity, values past float range,
 * booleans, null, the empty VLValue and an array. The expectations fix what each reader returns
 * for each of these inputs.
 */
#include "Modules/Window/Style/VLComponentStyle.h"
#include "Modules/Window/Style/VLComponentStyleConvertUtil.h"
#include "Tests/Support/VLColorPrinter.h"
#include "Tests/Support/VLLogCapture.h"
#include "Tests/Support/VLValuePrinter.h"
#include "Tests/Support/VLYGValuePrinter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// The expected result when no number can be read; the table comparison below treats two NaNs as
// equal.
constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinite = std::numeric_limits<double>::infinity();

// The 46 names are camelCase longhands; shorthands such as margin, hyphenated CSS names and
// wrongly cased names are absent.
TEST(VLComponentStyle, NamesAreTheLonghandStyleNames) {
    const auto& names = VLComponentStyleNames();
    EXPECT_EQ(names.size(), 46u);
    for (const char* name :
         {"position", "boxSizing", "marginStart", "paddingEnd", "rowGap", "imageRendering"})
        EXPECT_TRUE(names.contains(name)) << name;
    for (const char* name : {"margin", "padding", "border", "color", "flex-direction", "Width"})
        EXPECT_FALSE(names.contains(name)) << name;
}

// The whole text must be one decimal real number, with surrounding whitespace allowed. Units, two
// numbers, hex, hex floats, inf and nan all fail, and NumberFromString reads the same form.
TEST(VLComponentStyle, NumbersFromStringsMustFillTheWholeText) {
    for (const char* text : {"1.5", " -1.5e1\n", "+.5"})
        EXPECT_TRUE(VLComponentStyleConvertUtil::checkStringIsRealNum(text)) << text;
    for (const char* text : {"", "1.5px", "1 2", "0x10", "0x1p3", "inf", "nan", "px"})
        EXPECT_FALSE(VLComponentStyleConvertUtil::checkStringIsRealNum(text)) << text;
    EXPECT_EQ(VLComponentStyleNumberFromString(" -15e-1 "), -1.5);
}

// flexCGFloat returns numbers as they are, including NaN, infinity and 1e39, and reads text only
// as a plain or px number; percentages give NaN. toYGValue gives points for numbers and px,
// percent for "%" (spaces allowed before the sign), and undefined for everything else. That
// includes NaN, infinity and anything beyond float range, such as 1e39.
TEST(VLComponentStyleConvertUtil, NumbersAndLengths) {
    struct Case {
        VLValue value;
        double flex;
        YGValue length;
    };
    const YGValue undefined = YGValueUndefined;
    const std::vector<Case> cases = {
        {2, 2, {2, YGUnitPoint}},
        {-1.5, -1.5, {-1.5, YGUnitPoint}},
        {"2px", 2, {2, YGUnitPoint}},
        {" 2 ", 2, {2, YGUnitPoint}},
        {"50%", kNotANumber, {50, YGUnitPercent}},
        {" 12.5 %", kNotANumber, {12.5, YGUnitPercent}},
        {"2em", kNotANumber, undefined},
        {"2pxpx", kNotANumber, undefined},
        {"px", kNotANumber, undefined},
        {"%", kNotANumber, undefined},
        {"x%", kNotANumber, undefined},
        {"auto", kNotANumber, undefined},
        {"", kNotANumber, undefined},
        {kNotANumber, kNotANumber, undefined},
        {kInfinite, kInfinite, undefined},
        {1e39, 1e39, undefined}, // no float holds it
        {"1e39%", kNotANumber, undefined},
        {true, kNotANumber, undefined},
        {VLValue::null(), kNotANumber, undefined},
        {VLValue(), kNotANumber, undefined},
        {VLArray{1}, kNotANumber, undefined},
    };
    for (const Case& c : cases) {
        const double flex = VLComponentStyleConvertUtil::flexCGFloat(c.value);
        // NaN never equals NaN, so both values being NaN counts as a match.
        EXPECT_TRUE(flex == c.flex || (std::isnan(flex) && std::isnan(c.flex))) << c.value.description();
        EXPECT_EQ(VLComponentStyleConvertUtil::toYGValue(c.value), c.length) << c.value.description();
    }
}

TEST(VLComponentStyleConvertUtil, TypedReadsFollowTheKeyValueRules) {
    // doubleValue reads "50%" as the fraction 0.5 and "12px" as 0, while integerValue reads "12px"
    // as 12. floatValue overflows 1e300 to infinity, intValue keeps 5 from 2^40 | 5, and
    // unsignedIntegerValue wraps -1 to UINT64_MAX. The string "false" reads as true, while 0 and
    // null read as false.
    EXPECT_EQ(VLComponentStyleConvertUtil::doubleValue("50%"), 0.5);
    EXPECT_EQ(VLComponentStyleConvertUtil::doubleValue("12px"), 0);
    EXPECT_EQ(VLComponentStyleConvertUtil::doubleValue(VLValue()), 0);
    EXPECT_EQ(VLComponentStyleConvertUtil::floatValue(1e300), std::numeric_limits<float>::infinity());
    EXPECT_EQ(VLComponentStyleConvertUtil::integerValue("12px"), 12);
    EXPECT_EQ(VLComponentStyleConvertUtil::intValue(int64_t(1) << 40 | 5), 5);
    EXPECT_EQ(VLComponentStyleConvertUtil::unsignedIntegerValue(-1), UINT64_MAX);
    EXPECT_TRUE(VLComponentStyleConvertUtil::boolValue("false"));
    EXPECT_FALSE(VLComponentStyleConvertUtil::boolValue(0));
    EXPECT_FALSE(VLComponentStyleConvertUtil::boolValue(VLValue::null()));
}

TEST(VLComponentStyleConvertUtil, StringsLogWhatTheyCannotShow) {
    // Only null logs. Numbers are formatted, NaN as "nan" and negative infinity as "-inf". The
    // empty VLValue gives nullopt silently, while null gives nullopt plus one "Convert Error"
    // line.
    VLLogCapture log(0);
    EXPECT_EQ(VLComponentStyleConvertUtil::stringValue("row"), "row");
    EXPECT_EQ(VLComponentStyleConvertUtil::stringValue(3), "3");
    EXPECT_EQ(VLComponentStyleConvertUtil::stringValue(1.5), "1.5");
    EXPECT_EQ(VLComponentStyleConvertUtil::stringValue(kNotANumber), "nan");
    EXPECT_EQ(VLComponentStyleConvertUtil::stringValue(-kInfinite), "-inf");
    EXPECT_EQ(VLComponentStyleConvertUtil::stringValue(VLValue()), std::nullopt);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(VLComponentStyleConvertUtil::stringValue(VLValue::null()), std::nullopt);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Convert Error:<null> can not be converted to string"});
}

TEST(VLComponentStyleConvertUtil, Colors) {
    struct Case {
        VLValue value;
        std::optional<VLColor> color;
    };
    // Color names and hex strings parse; unknown names, NaN, infinity and the empty VLValue give
    // nullopt. Numbers are read as 0xRRGGBB after truncation: 16711680 is 0xFF0000, red, and 255.9
    // becomes 255, blue. -1, true, null and an array all give white.
    const std::vector<Case> cases = {
        {VLValue(), std::nullopt},
        {"red", VLColor::redColor()},
        {"#00f", VLColor::blueColor()},
        {"nonsense", std::nullopt},
        {16711680, VLColor::redColor()},
        {255.9, VLColor::blueColor()},
        {-1, VLColor::whiteColor()},
        {kNotANumber, std::nullopt},
        {kInfinite, std::nullopt},
        {true, VLColor::whiteColor()},
        {VLValue::null(), VLColor::whiteColor()},
        {VLArray{1}, VLColor::whiteColor()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VLComponentStyleConvertUtil::colorValue(c.value), c.color) << c.value.description();
}

} // namespace
