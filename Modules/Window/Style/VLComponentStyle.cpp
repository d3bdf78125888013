/*
 * Builds the lookup set of style names once and parses style numbers that fill the whole text.
 */
#include "Modules/Window/Style/VLComponentStyle.h"

#include "Platform/Foundation/VLScanner.h"

#include <limits>

const std::unordered_set<std::string_view>& VLComponentStyleNames() {
    // Never freed, so the set outlives static destruction, and its views point at the list's
    // string literals.
    static const auto* names = new std::unordered_set<std::string_view>(VLComponentStyleNameList.begin(),
                                                                        VLComponentStyleNameList.end());
    return *names;
}

double VLComponentStyleNumberFromString(std::string_view text) {
    VLScanner scanner(text);
    double value = 0;
    if (scanner.scanDouble(value) && scanner.isAtEnd())
        return value;
    return std::numeric_limits<double>::quiet_NaN();
}
