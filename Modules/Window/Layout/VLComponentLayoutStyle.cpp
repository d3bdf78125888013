/*
 * Applies the layout keys of a style dictionary to a Yoga node through VLYGLayout. LayoutValues
 * scans the style once: each layout entry becomes a key index through a hash map built on first
 * use, with a pointer to its value and a bit in a mask of keys to apply. kProperties holds one
 * setter per key, in key order as checked when compiling; each setter converts the value or takes
 * the key's fallback. applyValues calls the setters of the masked keys. apply masks every key,
 * applyChange masks only the keys named by either style, and defaultNode holds the empty style
 * applied once.
 */
#include "Modules/Window/Layout/VLComponentLayoutStyle.h"

#include "Modules/Window/Layout/VLYGLayout.h"
#include "Modules/Window/Style/VLComponentStyle.h"
#include "Modules/Window/Style/VLComponentStyleConvertUtil.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>
#include <unordered_map>

namespace {

// The layout keys, in the order in which they are applied.
constexpr std::span<const std::string_view, VLComponentLayoutKeyCount>
    kKeyNames(VLComponentStyleNameList.data(), VLComponentLayoutKeyCount);

// The key's place among the layout keys, found when compiling.
consteval size_t key(std::string_view name) {
    // Runs only when compiling: a name that is no layout key reaches the throw, so a misspelled
    // name in kProperties is a compile error.
    for (size_t i = 0; i < kKeyNames.size(); ++i) {
        if (kKeyNames[i] == name)
            return i;
    }
    throw "not a layout key";
}

// The style's value for every layout key, nil when absent, and which keys to apply: one pass over the
// style's few entries rather than a search of them for each of the 43 keys.
class LayoutValues {
public:
    // Every key is applied.
    explicit LayoutValues(const VLDictionary& style) : _applied(~uint64_t(0)) { find(style, true); }
    // Only the keys that either style names.
    LayoutValues(const VLDictionary& style, const VLDictionary& previous) {
        // The previous style adds bits but no values, so a key that only it names is set from nil
        // and returns to its fallback. For example, with previous {width: 10} and new {height: 5},
        // both keys are applied and width gets nil.
        find(style, true);
        find(previous, false);
    }

    const VLValue& operator[](size_t key) const { return _values[key] ? *_values[key] : VLValue::nil(); }
    // One bit per key in 64 bits, room for the 43 keys; the explicit constructor sets all 64, and
    // only the first 43 are ever read.
    bool isApplied(size_t key) const { return (_applied >> key) & 1; }

private:
    void find(const VLDictionary& style, bool withValues) {
        // Built on first call under the language's thread-safe static initialization and never
        // freed, so it stays valid during static destruction.
        static const auto* keys = [] {
            auto* made = new std::unordered_map<std::string_view, size_t>(kKeyNames.size());
            for (size_t i = 0; i < kKeyNames.size(); ++i)
                made->emplace(kKeyNames[i], i);
            return made;
        }();
        // Entries that are no layout keys are skipped. The stored pointers point into the
        // dictionary, so a LayoutValues must not outlive the styles it was built from.
        for (const auto& [name, value] : style) {
            if (auto found = keys->find(name); found != keys->end()) {
                _applied |= uint64_t(1) << found->second;
                if (withValues)
                    _values[found->second] = &value;
            }
        }
    }

    std::array<const VLValue*, kKeyNames.size()> _values{};
    uint64_t _applied = 0;
};

// The value whose Yoga name the string is, among the first Count values of the enumeration.
template <typename Enum, size_t Count>
Enum enumeration(const VLValue& value, const char* (*name)(Enum), Enum fallback) {
    // Only strings match, and only Yoga's exact names. For YGFlexDirection with Count 4,
    // "row-reverse" matches at i = 3, while "Row", a number or nil gives the fallback. The cast
    // relies on Yoga numbering its first Count values from 0 to Count - 1.
    if (!value.isString())
        return fallback;
    for (size_t i = 0; i < Count; ++i) {
        if (value.stringValue() == name(Enum(i)))
            return Enum(i);
    }
    return fallback;
}

// The finite check is made on the narrowed float, the value Yoga will store, so NaN and infinities
// take the fallback.
double number(const VLValue& value, double fallback) {
    const double converted = VLComponentStyleConvertUtil::flexCGFloat(value);
    return std::isfinite(float(converted)) ? converted : fallback;
}

// Only an undefined unit is replaced; auto, points and percent pass through as converted.
YGValue length(const VLValue& value, YGValue fallback) {
    const YGValue converted = VLComponentStyleConvertUtil::toYGValue(value);
    return converted.unit == YGUnitUndefined ? fallback : converted;
}

// As a fallback, NaN leaves flex, flexGrow and aspectRatio undefined in Yoga.
constexpr double kUndefinedNumber = NAN;

// How each layout key is set on the node, the value being nil for an absent key.
struct Property {
    size_t key;
    // A plain function pointer, to which the macros' captureless lambdas convert, keeps the table
    // constexpr.
    void (*set)(VLYGLayout& layout, const VLValue& value);
};

// The enumerations, each with its Yoga names and default.
#define VL_ENUMERATION(name, setter, Enum, count, toString, fallback)                                        \
    {                                                                                                        \
        key(name), [](VLYGLayout& layout, const VLValue& value) {                                            \
            layout.setter(enumeration<Enum, count>(value, toString, fallback));                              \
        }                                                                                                    \
    }
// Numbers and lengths, with their defaults.
#define VL_NUMBER(name, setter, fallback)                                                                    \
    {                                                                                                        \
        key(name), [](VLYGLayout& layout, const VLValue& value) { layout.setter(number(value, fallback)); }  \
    }
// Width, height and flexBasis go to setters that ignore an undefined value, so their fallback is
// auto; the other lengths go to setters that reset the property on undefined.
#define VL_LENGTH(name, setter, fallback)                                                                    \
    {                                                                                                        \
        key(name), [](VLYGLayout& layout, const VLValue& value) { layout.setter(length(value, fallback)); }  \
    }
// Gaps pass undefined on as it comes.
#define VL_GAP(name, gutter)                                                                                 \
    {                                                                                                        \
        key(name), [](VLYGLayout& layout, const VLValue& value) {                                            \
            layout.setGapForGutter(VLComponentStyleConvertUtil::toYGValue(value), gutter);                   \
        }                                                                                                    \
    }

// Entries must follow kKeyNames exactly. The gaps skip the fallback and pass the converted value
// on, so an undefined rowGap resets to undefined and Yoga falls back to gap.
constexpr Property kProperties[] = {
    VL_ENUMERATION("position", setPosition, YGPositionType, 3, YGPositionTypeToString,
                   YGPositionTypeRelative),
    VL_ENUMERATION("display", setDisplay, YGDisplay, 3, YGDisplayToString, YGDisplayFlex),
    VL_ENUMERATION("overflow", setOverflow, YGOverflow, 3, YGOverflowToString, YGOverflowHidden),
    VL_ENUMERATION("direction", setDirection, YGDirection, 3, YGDirectionToString, YGDirectionLTR),
    VL_ENUMERATION("flexDirection", setFlexDirection, YGFlexDirection, 4, YGFlexDirectionToString,
                   YGFlexDirectionRow),
    VL_ENUMERATION("justifyContent", setJustifyContent, YGJustify, 6, YGJustifyToString, YGJustifyFlexStart),
    VL_ENUMERATION("alignContent", setAlignContent, YGAlign, 9, YGAlignToString, YGAlignStretch),
    VL_ENUMERATION("alignItems", setAlignItems, YGAlign, 9, YGAlignToString, YGAlignStretch),
    VL_ENUMERATION("alignSelf", setAlignSelf, YGAlign, 9, YGAlignToString, YGAlignAuto),
    VL_ENUMERATION("flexWrap", setFlexWrap, YGWrap, 3, YGWrapToString, YGWrapNoWrap),
    VL_ENUMERATION("boxSizing", setBoxSizing, YGBoxSizing, 2, YGBoxSizingToString, YGBoxSizingBorderBox),
    VL_NUMBER("flex", setFlex, kUndefinedNumber),
    VL_NUMBER("flexGrow", setFlexGrow, kUndefinedNumber),
    VL_NUMBER("flexShrink", setFlexShrink, 1.0),
    VL_LENGTH("flexBasis", setFlexBasis, YGValueAuto),
    VL_LENGTH("left", setLeft, YGValueUndefined),
    VL_LENGTH("top", setTop, YGValueUndefined),
    VL_LENGTH("right", setRight, YGValueUndefined),
    VL_LENGTH("bottom", setBottom, YGValueUndefined),
    VL_LENGTH("start", setStart, YGValueUndefined),
    VL_LENGTH("end", setEnd, YGValueUndefined),
    VL_LENGTH("marginLeft", setMarginLeft, YGValueUndefined),
    VL_LENGTH("marginTop", setMarginTop, YGValueUndefined),
    VL_LENGTH("marginRight", setMarginRight, YGValueUndefined),
    VL_LENGTH("marginBottom", setMarginBottom, YGValueUndefined),
    VL_LENGTH("marginStart", setMarginStart, YGValueUndefined),
    VL_LENGTH("marginEnd", setMarginEnd, YGValueUndefined),
    VL_LENGTH("paddingLeft", setPaddingLeft, YGValueUndefined),
    VL_LENGTH("paddingTop", setPaddingTop, YGValueUndefined),
    VL_LENGTH("paddingRight", setPaddingRight, YGValueUndefined),
    VL_LENGTH("paddingBottom", setPaddingBottom, YGValueUndefined),
    VL_LENGTH("paddingStart", setPaddingStart, YGValueUndefined),
    VL_LENGTH("paddingEnd", setPaddingEnd, YGValueUndefined),
    VL_LENGTH("width", setWidth, YGValueAuto),
    VL_LENGTH("height", setHeight, YGValueAuto),
    VL_LENGTH("minWidth", setMinWidth, YGValueUndefined),
    VL_LENGTH("minHeight", setMinHeight, YGValueUndefined),
    VL_LENGTH("maxWidth", setMaxWidth, YGValueUndefined),
    VL_LENGTH("maxHeight", setMaxHeight, YGValueUndefined),
    VL_NUMBER("aspectRatio", setAspectRatio, kUndefinedNumber),
    VL_GAP("gap", YGGutterAll),
    VL_GAP("rowGap", YGGutterRow),
    VL_GAP("columnGap", YGGutterColumn),
};

#undef VL_ENUMERATION
#undef VL_NUMBER
#undef VL_LENGTH
#undef VL_GAP

// Every key has its property, in the keys' order, which is the order of application.
consteval bool followsTheKeys() {
    // Each entry's key must equal its position and the counts must match, so a name added without
    // a property, or a property out of order, fails to compile.
    for (size_t i = 0; i < std::size(kProperties); ++i) {
        if (kProperties[i].key != i)
            return false;
    }
    return std::size(kProperties) == kKeyNames.size();
}
static_assert(followsTheKeys());

void applyValues(VLYGLayout& layout, const LayoutValues& values) {
    for (const Property& property : kProperties) {
        if (values.isApplied(property.key))
            property.set(layout, values[property.key]);
    }
}

} // namespace

// With every bit set, each of the 43 properties is set, and the absent ones are set from nil.
void VLComponentLayoutStyle::apply(VLYGLayout& layout, const VLDictionary& style) {
    applyValues(layout, LayoutValues(style));
}

// Correct only when the node holds the previous style as applied here; keys that neither style
// names keep their current values.
void VLComponentLayoutStyle::applyChange(VLYGLayout& layout, const VLDictionary& style,
                                         const VLDictionary& previous) {
    applyValues(layout, LayoutValues(style, previous));
}

// Built once on first call, with no layoutable, and never freed, so the node it answers stays
// valid for the process.
YGNodeConstRef VLComponentLayoutStyle::defaultNode() {
    static const auto* node = [] {
        auto* layout = new VLYGLayout(nullptr);
        apply(*layout, VLDictionary());
        return layout;
    }();
    return node->node();
}
