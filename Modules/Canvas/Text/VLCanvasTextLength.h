#pragma once

#include "Modules/Canvas/Context2D/VLCanvasState.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

// The units of the text spacing settings, in the order of VLCanvasLength's unit index.
extern const std::array<std::string_view, 9> VLCanvasTextLengthUnits;

// The length in CSS pixels, worked out in double precision: "em" and "rem" count the font's point size.
float VLCanvasTextLengthInPixels(const VLCanvasLength& length, float pointSize);

// Reads a spacing setting: a number and a unit, white space around them ignored and letters in any case;
// a bare number only when it is zero (as "px"). Nothing for any other text or a value that is not finite.
std::optional<VLCanvasLength> VLCanvasTextLengthFromString(std::string_view text);
