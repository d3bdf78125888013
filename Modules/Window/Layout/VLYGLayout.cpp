/*
 * Wraps one Yoga node per layoutable. Every node shares one configuration and holds its wrapper as
 * context, through which the static measure callback reaches the layoutable's measure block.
 * Before each calculation, attachNodes rebuilds node children from the layoutable's enabled and
 * included children, only where they differ, and turns nodes without such children into measured
 * leaves. calculateLayoutWithSize then runs Yoga, and applyFrames writes rounded frames back down
 * the tree, stopping at leaves.
 */
#include "Modules/Window/Layout/VLYGLayout.h"

#include "Modules/Window/Layout/VLYGLayoutable.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace {

int silentLogger(YGConfigConstRef, YGNodeConstRef, YGLogLevel, const char*, va_list) {
    return 0;
}

// Made once, never changed, shared by every node of the process.
YGConfigRef sharedConfig() {
    // Made on first call under thread-safe static initialization. The scale of 2 makes Yoga round
    // layouts to half points, the same grid that YGRoundPixelValue uses.
    static const YGConfigRef config = [] {
        YGConfigRef made = YGConfigNew();
        YGConfigSetLogger(made, silentLogger);
        YGConfigSetPointScaleFactor(made, 2.0f);
        YGConfigSetUseWebDefaults(made, true);
        return made;
    }();
    return config;
}

// A dimension handed to Yoga: NaN and what does not fit a float count as undefined.
float availableDimension(double value) {
    const float dimension = float(value);
    return std::isfinite(dimension) ? dimension : YGUndefined;
}

// A measured value as Yoga takes it: what is not finite, or stands for "unconstrained", is 0.
float measuredDimension(double value) {
    // DBL_MAX is what measure passes for an unconstrained dimension; a block that answers it back
    // gives 0 rather than an unbounded size.
    const float dimension = float(value);
    if (!std::isfinite(dimension) || std::fabs(value - DBL_MAX) <= DBL_EPSILON)
        return 0;
    return dimension;
}

// Exactly keeps Yoga's size, and AtMost caps the measurement (given 100 and measured 140 gives
// 100); with no constraint the measurement is used.
float constrainedDimension(float given, YGMeasureMode mode, float measured) {
    switch (mode) {
    case YGMeasureModeExactly:
        return given;
    case YGMeasureModeAtMost:
        return std::min(given, measured);
    default:
        return measured;
    }
}

} // namespace

VLYGLayout::VLYGLayout(VLYGLayoutable* layoutable)
    : _layoutable(layoutable), _node(YGNodeNewWithConfig(sharedConfig())) {
    YGNodeSetContext(_node, this);
}

VLYGLayout::VLYGLayout(VLYGLayoutable* layoutable, YGNodeConstRef model)
    : _layoutable(layoutable), _node(YGNodeClone(model)) {
    YGNodeSetContext(_node, this);
}

VLYGLayout::~VLYGLayout() {
    // Leaves the parent's node and frees the children's nodes of their owner.
    YGNodeFree(_node);
}

// Undefined modes reach the block as DBL_MAX. Without a layoutable or a measure block, the
// default-constructed VLSize is what gets measured.
YGSize VLYGLayout::measure(YGNodeConstRef node, float width, YGMeasureMode widthMode, float height,
                           YGMeasureMode heightMode) {
    const double constrainedWidth = widthMode == YGMeasureModeUndefined ? DBL_MAX : width;
    const double constrainedHeight = heightMode == YGMeasureModeUndefined ? DBL_MAX : height;
    VLSize measured;
    const auto* layout = static_cast<const VLYGLayout*>(YGNodeGetContext(node));
    if (VLYGLayoutable* layoutable = layout ? layout->_layoutable : nullptr) {
        if (VLYGLayoutable::MeasureBlock block = layoutable->measureBlock())
            measured = block(constrainedWidth, constrainedHeight);
    }
    return {constrainedDimension(width, widthMode, measuredDimension(measured.width)),
            constrainedDimension(height, heightMode, measuredDimension(measured.height))};
}

std::vector<VLYGLayout*> VLYGLayout::countedChildren(Children children) {
    std::erase_if(children, [](const VLYGLayout* child) { return !child->counts(); });
    return children;
}

bool VLYGLayout::isLeafWithChildren(const Children& children) const {
    // A disabled node is a leaf whatever its children.
    return !_enabled || std::none_of(children.begin(), children.end(),
                                     [](const VLYGLayout* child) { return child->counts(); });
}

bool VLYGLayout::isLeaf() const {
    return !_layoutable || isLeafWithChildren(_layoutable->childLayouts());
}

// A node measures only without node children, so they go first.
void VLYGLayout::becomeLeaf() {
    YGNodeRemoveAllChildren(_node);
    if (!YGNodeHasMeasureFunc(_node))
        YGNodeSetMeasureFunc(_node, measure);
}

// Yoga accepts marking a node dirty only when it has a measure function, so the node becomes a
// leaf first; an already dirty node, or one with counted children, is left alone.
void VLYGLayout::markDirty() {
    if (YGNodeIsDirty(_node) || !isLeaf())
        return;
    becomeLeaf();
    YGNodeMarkDirty(_node);
}

void VLYGLayout::takeOffOwner(YGNodeRef node) {
    if (YGNodeRef owner = YGNodeGetOwner(node))
        YGNodeRemoveChild(owner, node);
}

void VLYGLayout::insertChild(VLYGLayout& child, size_t index) {
    // Yoga refuses a child that still has an owner, and a node with a measure function cannot take
    // children, so both are cleared before inserting.
    takeOffOwner(child._node);
    YGNodeSetMeasureFunc(_node, nullptr);
    YGNodeInsertChild(_node, child._node, std::min(index, YGNodeGetChildCount(_node)));
}

void VLYGLayout::removeChild(VLYGLayout& child) {
    YGNodeRemoveChild(_node, child._node);
}

void VLYGLayout::attachNodes() {
    const std::vector<VLYGLayout*> counted =
        _enabled && _layoutable ? countedChildren(_layoutable->childLayouts()) : std::vector<VLYGLayout*>();
    if (counted.empty()) {
        becomeLeaf();
        return;
    }
    YGNodeSetMeasureFunc(_node, nullptr);
    // The children are rebuilt only when they differ from the counted list, because removing and
    // inserting mark the node dirty.
    bool inStep = YGNodeGetChildCount(_node) == counted.size();
    for (size_t i = 0; inStep && i < counted.size(); ++i)
        inStep = YGNodeGetChild(_node, i) == counted[i]->_node;
    if (!inStep) {
        YGNodeRemoveAllChildren(_node);
        for (size_t i = 0; i < counted.size(); ++i) {
            takeOffOwner(counted[i]->_node);
            YGNodeInsertChild(_node, counted[i]->_node, i);
        }
    }
    for (VLYGLayout* child : counted)
        child->attachNodes();
}

VLSize VLYGLayout::calculateLayoutWithSize(VLSize size) {
    // Attaching first lets Yoga see the current tree and leaves.
    attachNodes();
    YGNodeCalculateLayout(_node, availableDimension(size.width), availableDimension(size.height),
                          YGNodeStyleGetDirection(_node));
    return {YGNodeLayoutGetWidth(_node), YGNodeLayoutGetHeight(_node)};
}

VLSize VLYGLayout::intrinsicSize() {
    constexpr double undefined = std::numeric_limits<double>::quiet_NaN();
    return calculateLayoutWithSize({undefined, undefined});
}

void VLYGLayout::applyLayoutPreservingOrigin(bool preserveOrigin, uint32_t dimensionFlexibility) {
    VLSize size = _layoutable ? _layoutable->frame().size : VLSize();
    // A flexible dimension becomes NaN, which is undefined to Yoga. A 300 by 200 frame with
    // FlexibleWidth is laid out within undefined by 200, so the width comes from the style and
    // content.
    if (dimensionFlexibility & VLYGDimensionFlexibilityFlexibleWidth)
        size.width = std::numeric_limits<double>::quiet_NaN();
    if (dimensionFlexibility & VLYGDimensionFlexibilityFlexibleHeight)
        size.height = std::numeric_limits<double>::quiet_NaN();
    calculateLayoutWithSize(size);
    applyFrames(preserveOrigin);
}

void VLYGLayout::applyFrames(bool preserveOrigin) {
    // A node left out of layout keeps its frame, and its subtree is not visited.
    if (!_includedInLayout || !_layoutable)
        return;
    const double left = YGRoundPixelValue(YGNodeLayoutGetLeft(_node));
    const double top = YGRoundPixelValue(YGNodeLayoutGetTop(_node));
    const double width = YGRoundPixelValue(YGNodeLayoutGetWidth(_node));
    const double height = YGRoundPixelValue(YGNodeLayoutGetHeight(_node));
    // Only the root can keep its origin; children are called with false, so their frames are
    // relative to the parent.
    const VLPoint origin = preserveOrigin ? _layoutable->frame().origin : VLPoint();
    _layoutable->setFrame({origin.x + left, origin.y + top, (left + width) - left, (top + height) - top});

    const Children children = _layoutable->childLayouts();
    // A leaf's children are not attached beneath its node, so they get no frames from here.
    if (isLeafWithChildren(children))
        return;
    for (VLYGLayout* child : children)
        child->applyFrames(false);
}

double YGRoundPixelValue(double value) {
    // The scale is read once from the shared configuration: 3.3 becomes 6.6, rounds to 7, and
    // gives 3.5.
    static const double scale = YGConfigGetPointScaleFactor(sharedConfig());
    const float scaled = float(value * scale);
    if (!std::isfinite(scaled))
        return 0;
    return double(std::round(scaled)) / scale;
}
