#include "Modules/Window/Layout/VLComponentLayoutStyle.h"

#include "Modules/Window/Layout/VLYGLayout.h"
#include "Modules/Window/Style/VLComponentStyle.h"
#include "Modules/Window/Style/VLComponentStyleConvertUtil.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <span>
#include <string_view>
#include <unordered_map>

namespace {

// The layout keys, in the order in which they are applied.
constexpr std::span<const std::string_view, VLComponentLayoutKeyCount>
    kKeyNames(VLComponentStyleNameList.data(), VLComponentLayoutKeyCount);

// The key's place among the layout keys, found when compiling.
consteval size_t key(std::string_view name) {
    for (size_t i = 0; i < kKeyNames.size(); ++i) {
        if (kKeyNames[i] == name)
            return i;
    }
    throw "not a layout key";
}

// The style's value for every layout key, nil when absent: one pass over the style's few entries
// rather than a search of them for each of the 43 keys.
class LayoutValues {
public:
    explicit LayoutValues(const VLDictionary& style) {
        static const auto* keys = [] {
            auto* made = new std::unordered_map<std::string_view, size_t>(kKeyNames.size());
            for (size_t i = 0; i < kKeyNames.size(); ++i)
                made->emplace(kKeyNames[i], i);
            return made;
        }();
        for (const auto& [name, value] : style) {
            if (auto found = keys->find(name); found != keys->end())
                _values[found->second] = &value;
        }
    }

    const VLValue& operator[](size_t key) const { return _values[key] ? *_values[key] : VLValue::nil(); }

private:
    std::array<const VLValue*, kKeyNames.size()> _values{};
};

// The value whose Yoga name the string is, among the first Count values of the enumeration.
template <typename Enum, size_t Count>
Enum enumeration(const VLValue& value, const char* (*name)(Enum), Enum fallback) {
    if (!value.isString())
        return fallback;
    for (size_t i = 0; i < Count; ++i) {
        if (value.stringValue() == name(Enum(i)))
            return Enum(i);
    }
    return fallback;
}

double number(const VLValue& value, double fallback) {
    const double converted = VLComponentStyleConvertUtil::flexCGFloat(value);
    return std::isfinite(float(converted)) ? converted : fallback;
}

YGValue length(const VLValue& value, YGValue fallback) {
    const YGValue converted = VLComponentStyleConvertUtil::toYGValue(value);
    return converted.unit == YGUnitUndefined ? fallback : converted;
}

constexpr double kUndefinedNumber = NAN;

} // namespace

void VLComponentLayoutStyle::apply(VLYGLayout& layout, const VLDictionary& style) {
    const LayoutValues values(style);
    layout.setPosition(enumeration<YGPositionType, 3>(values[key("position")], YGPositionTypeToString,
                                                      YGPositionTypeRelative));
    layout.setDisplay(enumeration<YGDisplay, 3>(values[key("display")], YGDisplayToString, YGDisplayFlex));
    layout.setOverflow(
        enumeration<YGOverflow, 3>(values[key("overflow")], YGOverflowToString, YGOverflowHidden));
    layout.setDirection(
        enumeration<YGDirection, 3>(values[key("direction")], YGDirectionToString, YGDirectionLTR));
    layout.setFlexDirection(enumeration<YGFlexDirection, 4>(values[key("flexDirection")],
                                                            YGFlexDirectionToString, YGFlexDirectionRow));
    layout.setJustifyContent(
        enumeration<YGJustify, 6>(values[key("justifyContent")], YGJustifyToString, YGJustifyFlexStart));
    layout.setAlignContent(
        enumeration<YGAlign, 9>(values[key("alignContent")], YGAlignToString, YGAlignStretch));
    layout.setAlignItems(enumeration<YGAlign, 9>(values[key("alignItems")], YGAlignToString, YGAlignStretch));
    layout.setAlignSelf(enumeration<YGAlign, 9>(values[key("alignSelf")], YGAlignToString, YGAlignAuto));
    layout.setFlexWrap(enumeration<YGWrap, 3>(values[key("flexWrap")], YGWrapToString, YGWrapNoWrap));
    layout.setBoxSizing(
        enumeration<YGBoxSizing, 2>(values[key("boxSizing")], YGBoxSizingToString, YGBoxSizingBorderBox));

    layout.setFlex(number(values[key("flex")], kUndefinedNumber));
    layout.setFlexGrow(number(values[key("flexGrow")], kUndefinedNumber));
    layout.setFlexShrink(number(values[key("flexShrink")], 1.0));
    layout.setFlexBasis(length(values[key("flexBasis")], YGValueAuto));

    layout.setLeft(length(values[key("left")], YGValueUndefined));
    layout.setTop(length(values[key("top")], YGValueUndefined));
    layout.setRight(length(values[key("right")], YGValueUndefined));
    layout.setBottom(length(values[key("bottom")], YGValueUndefined));
    layout.setStart(length(values[key("start")], YGValueUndefined));
    layout.setEnd(length(values[key("end")], YGValueUndefined));

    layout.setMarginLeft(length(values[key("marginLeft")], YGValueUndefined));
    layout.setMarginTop(length(values[key("marginTop")], YGValueUndefined));
    layout.setMarginRight(length(values[key("marginRight")], YGValueUndefined));
    layout.setMarginBottom(length(values[key("marginBottom")], YGValueUndefined));
    layout.setMarginStart(length(values[key("marginStart")], YGValueUndefined));
    layout.setMarginEnd(length(values[key("marginEnd")], YGValueUndefined));

    layout.setPaddingLeft(length(values[key("paddingLeft")], YGValueUndefined));
    layout.setPaddingTop(length(values[key("paddingTop")], YGValueUndefined));
    layout.setPaddingRight(length(values[key("paddingRight")], YGValueUndefined));
    layout.setPaddingBottom(length(values[key("paddingBottom")], YGValueUndefined));
    layout.setPaddingStart(length(values[key("paddingStart")], YGValueUndefined));
    layout.setPaddingEnd(length(values[key("paddingEnd")], YGValueUndefined));

    layout.setWidth(length(values[key("width")], YGValueAuto));
    layout.setHeight(length(values[key("height")], YGValueAuto));
    layout.setMinWidth(length(values[key("minWidth")], YGValueUndefined));
    layout.setMinHeight(length(values[key("minHeight")], YGValueUndefined));
    layout.setMaxWidth(length(values[key("maxWidth")], YGValueUndefined));
    layout.setMaxHeight(length(values[key("maxHeight")], YGValueUndefined));
    layout.setAspectRatio(number(values[key("aspectRatio")], kUndefinedNumber));

    // Undefined passes on as it comes.
    layout.setGapForGutter(VLComponentStyleConvertUtil::toYGValue(values[key("gap")]), YGGutterAll);
    layout.setGapForGutter(VLComponentStyleConvertUtil::toYGValue(values[key("rowGap")]), YGGutterRow);
    layout.setGapForGutter(VLComponentStyleConvertUtil::toYGValue(values[key("columnGap")]), YGGutterColumn);
}
