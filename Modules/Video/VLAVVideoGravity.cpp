/*
 * Converts between gravity codes and their names through one table indexed by code.
 */
#include "Modules/Video/VLAVVideoGravity.h"

#include <array>
#include <string_view>

namespace {

// Index equals code, which both functions below rely on.
constexpr std::array<std::string_view, 4> kGravityNames = {"fill", "contain", "cover", "none"};

} // namespace

VLAVVideoGravity VLAVVideoGravityFromString(const VLValue& value) {
    if (value.isString())
        for (unsigned code = 0; code < kGravityNames.size(); ++code)
            if (value.stringValue() == kGravityNames[code])
                return VLAVVideoGravity(code);
    return VLAVVideoGravityContain;
}

std::string VLAVVideoGravityToString(unsigned gravity) {
    return std::string(kGravityNames[gravity < kGravityNames.size() ? gravity : VLAVVideoGravityContain]);
}
