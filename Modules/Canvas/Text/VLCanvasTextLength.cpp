/*
 * Converts the text spacing settings between text, a unit index and CSS pixels. The parser stores
 * each unit as its position in VLCanvasTextLengthUnits, and the converter maps that position back
 * to a factor, so both depend on the order of that list.
 */
#include "Modules/Canvas/Text/VLCanvasTextLength.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <regex>

const std::array<std::string_view, 9> VLCanvasTextLengthUnits = {"px", "em", "rem", "pt", "pc",
                                                                 "in", "cm", "mm",  "q"};

float VLCanvasTextLengthInPixels(const VLCanvasLength& length, float pointSize) {
    // Pixels per unit, by index. The em and rem slots stay 0 because the switch handles them.
    // Example: {3, 3} (3pt) gives 3 × 4/3 = 4 px, and an index outside 0 to 8 returns the value
    // unchanged.
    static constexpr double kPerUnit[] = {1, 0, 0, 4.0 / 3, 16, 96, 96 / 2.54, 96 / 25.4, 96 / 101.6};
    const double value = length.value;
    switch (length.unit) {
    case 1:
    case 2:
        return float(value * double(pointSize));
    default:
        return length.unit >= 0 && length.unit < 9 ? float(value * kPerUnit[length.unit]) : float(value);
    }
}

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

} // namespace

std::optional<VLCanvasLength> VLCanvasTextLengthFromString(std::string_view text) {
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    // Lowercasing first lets "e" serve as both exponent and unit. In "1em" no digit follows the e,
    // so the exponent part fails and "em" becomes the unit. "1E999PX" matches, but strtod gives
    // infinity, so it is refused below.
    static const std::regex pattern("^([+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:e[+-]?[0-9]+)?)([a-z]*)$");
    std::smatch match;
    if (!std::regex_match(lowered, match, pattern))
        return std::nullopt;
    const double value = std::strtod(match[1].str().c_str(), nullptr);
    if (!std::isfinite(value))
        return std::nullopt;
    const std::string unit = match[2].str();
    if (unit.empty())
        return value == 0 ? std::optional<VLCanvasLength>(VLCanvasLength{value, 0}) : std::nullopt;
    const auto found = std::find(VLCanvasTextLengthUnits.begin(), VLCanvasTextLengthUnits.end(), unit);
    if (found == VLCanvasTextLengthUnits.end())
        return std::nullopt;
    return VLCanvasLength{value, int32_t(found - VLCanvasTextLengthUnits.begin())};
}
