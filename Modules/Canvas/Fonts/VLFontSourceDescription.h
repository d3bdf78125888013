#pragma once

#include <string>
#include <string_view>

// A font source as messages show it: a text of 65 UTF-16 units or more becomes its first 64 units and
// "…". A surrogate pair is never split: a lone half at the cut is dropped.
std::string VLFontSourceDescription(std::string_view text);
