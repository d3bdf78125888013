#pragma once

#include "Platform/Foundation/VLValue.h"

#include <yoga/Yoga.h>

class VLYGLayout;

// Feeds a component's style dictionary into its layout node: every one of the 43 layout keys ends up
// set on every update, so a key that leaves the style returns to its default. Keywords must be strings
// matching Yoga's names exactly; numbers and lengths go through the style converters; what does not
// convert takes the key's default. The gap keys pass undefined on, so a missing "rowGap" falls back to
// "gap".
//
// Runs on the thread that owns the node.
class VLComponentLayoutStyle {
public:
    VLComponentLayoutStyle() = delete;

    // Sets all 43 keys.
    static void apply(VLYGLayout& layout, const VLDictionary& style);
    // The same for a node that holds the previous style as applied here: the keys that neither style
    // names are at their defaults already, and are left alone.
    static void applyChange(VLYGLayout& layout, const VLDictionary& style, const VLDictionary& previous);
    // A node that holds the empty style as applied here, never changed afterwards: nodes can start as
    // copies of it. Any thread.
    static YGNodeConstRef defaultNode();
};
