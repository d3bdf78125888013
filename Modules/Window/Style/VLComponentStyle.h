#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <unordered_set>

// Every style name: first the layout keys, in the order in which layout applies them, then the names
// that components read themselves.
inline constexpr std::array<std::string_view, 46> VLComponentStyleNameList = {
    "position",      "display",         "overflow",   "direction",      "flexDirection", "justifyContent",
    "alignContent",  "alignItems",      "alignSelf",  "flexWrap",       "boxSizing",     "flex",
    "flexGrow",      "flexShrink",      "flexBasis",  "left",           "top",           "right",
    "bottom",        "start",           "end",        "marginLeft",     "marginTop",     "marginRight",
    "marginBottom",  "marginStart",     "marginEnd",  "paddingLeft",    "paddingTop",    "paddingRight",
    "paddingBottom", "paddingStart",    "paddingEnd", "width",          "height",        "minWidth",
    "minHeight",     "maxWidth",        "maxHeight",  "aspectRatio",    "gap",           "rowGap",
    "columnGap",     "backgroundColor", "opacity",    "imageRendering",
};
inline constexpr size_t VLComponentLayoutKeyCount = 43;

// A component's style is a dictionary from these names to numbers or strings, replaced whole on every
// change and converted when applied. There are no shorthand names. Made once; any thread.
const std::unordered_set<std::string_view>& VLComponentStyleNames();

// The decimal number that the whole text holds, white space around it allowed; NaN for anything else
// ("12px", "0x10", "inf").
double VLComponentStyleNumberFromString(std::string_view text);
