#pragma once

#include "Platform/Foundation/VLValue.h"

#include <string>

// How the picture fits the view: 0 "fill" (stretched), 1 "contain" (whole, aspect kept), 2 "cover" (filled,
// aspect kept), 3 "none" (as contain, the view showing the natural size, centred).
enum VLAVVideoGravity : unsigned {
    VLAVVideoGravityFill = 0,
    VLAVVideoGravityContain = 1,
    VLAVVideoGravityCover = 2,
    VLAVVideoGravityNone = 3,
};

// The four names, exact; anything else (not a string, empty, unknown) is contain.
VLAVVideoGravity VLAVVideoGravityFromString(const VLValue& value);
// Any code outside 0...3 is "contain".
std::string VLAVVideoGravityToString(unsigned gravity);
