/*
 * Checks how a component reads its style dictionary into a Yoga node, and how layout passes turn
 * that node into frames, frame events and view frames. Tests build trees with VLComponent::create
 * or Tracked::make and addComponent, change them with updateStyle, and lay them out with
 * setNeedsLayout or layoutIfNeeded before reading frame(), needsLayout() or a view. Recorder, set
 * as a component's event delegate, keeps each fired event so that counts and parameters can be
 * compared. Tracked keeps every rectangle passed to frameDidChange and can answer isTopLevel as
 * true. points builds point lengths and also wraps enum values, so every table case compares as a
 * YGValue.
 */
#include "Modules/Window/Component/VLComponent.h"

#include "Modules/Window/Component/VLComponentEventDelegate.h"
#include "Platform/WindowServer/VLWSView.h"
#include "Tests/Support/VLGeometryPrinter.h"
#include "Tests/Support/VLValuePrinter.h"
#include "Tests/Support/VLYGValuePrinter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

// The test thread is the main thread, so the screen updates of a pass run as soon as it ends.

namespace {

// One delegate call as Recorder stores it: the event name and its parameter dictionary.
struct Fired {
    std::string name;
    VLDictionary params;
};

class Recorder final : public VLComponentEventDelegate {
public:
    // Appends each call in arrival order; the component argument is not kept, so tests tell events
    // apart only by name and parameters.
    void component(VLComponent&, const std::string& name, const VLDictionary& params) override {
        fired.push_back({name, params});
    }
    std::vector<Fired> fired;
};

// A component subclass that counts frameDidChange; `topLevel` makes it stand in for a window.
class Tracked final : public VLComponent {
public:
    // The constructor is private, so a Tracked exists only through make. make builds the object
    // first and then calls initWithStyle, so the style is read by an object whose isTopLevel
    // override already answers; OnlyAPlainComponentKeepsDisplayContents shows that this answer
    // changes how display is read.
    static std::shared_ptr<Tracked> make(const VLDictionary& style, bool topLevel = false) {
        std::shared_ptr<Tracked> tracked(new Tracked(topLevel));
        tracked->initWithStyle(style, {}, {});
        return tracked;
    }
    bool isTopLevel() const override { return _topLevel; }
    // Every rectangle frameDidChange received, oldest first; tests compare its size with the
    // number of passes that reported a frame.
    std::vector<VLRect> changes;

private:
    explicit Tracked(bool topLevel) : _topLevel(topLevel) {}
    void frameDidChange(const VLRect& frame) override { changes.push_back(frame); }
    const bool _topLevel;
};

// Point-unit length; the style table also uses it to wrap enum values as floats so they compare
// with YGValue equality.
YGValue points(float value) {
    return {value, YGUnitPoint};
}

} // namespace

// Overflow defaults to hidden, flex and aspectRatio read back as NaN, and flexShrink is 1 while
// flex is NaN.
TEST(VLComponentLayout, AnEmptyStyleGivesTheDefaults) {
    const std::shared_ptr<VLComponent> component = VLComponent::create();
    const VLYGLayout& node = component->yoga();
    EXPECT_EQ(node.position(), YGPositionTypeRelative);
    EXPECT_EQ(node.display(), YGDisplayFlex);
    EXPECT_EQ(node.overflow(), YGOverflowHidden);
    EXPECT_EQ(node.direction(), YGDirectionLTR);
    EXPECT_EQ(node.flexDirection(), YGFlexDirectionRow);
    EXPECT_EQ(node.justifyContent(), YGJustifyFlexStart);
    EXPECT_EQ(node.alignContent(), YGAlignStretch);
    EXPECT_EQ(node.alignItems(), YGAlignStretch);
    EXPECT_EQ(node.alignSelf(), YGAlignAuto);
    EXPECT_EQ(node.flexWrap(), YGWrapNoWrap);
    EXPECT_EQ(node.boxSizing(), YGBoxSizingBorderBox);
    EXPECT_TRUE(std::isnan(node.flex()));
    EXPECT_TRUE(std::isnan(node.aspectRatio()));
    EXPECT_EQ(node.flexShrink(), 1.0);
    EXPECT_EQ(node.flexBasis(), YGValueAuto);
    EXPECT_EQ(node.width(), YGValueAuto);
    EXPECT_EQ(node.height(), YGValueAuto);
    EXPECT_EQ(node.left(), YGValueUndefined);
    EXPECT_EQ(node.gapForGutter(YGGutterAll), YGValueUndefined);
}

// Each case holds a one-key style, a reader that turns the node's property into a YGValue, and the
// expected value. An unreadable value falls back to the key's default rather than to undefined:
// "wide" and true give auto width, "Column" is matched case-sensitively and gives the default row,
// and the number 3 gives alignSelf auto rather than an enum picked by index. A px unit is also
// accepted for a plain number key such as flexGrow.
TEST(VLComponentLayout, StyleValuesTakeTheirFormOrTheKeysDefault) {
    using Read = YGValue (*)(const VLYGLayout&);
    const Read width = [](const VLYGLayout& node) { return node.width(); };
    const Read flexGrow = [](const VLYGLayout& node) { return YGValue{float(node.flexGrow()), YGUnitPoint}; };
    const Read flexDirection = [](const VLYGLayout& node) { return points(float(node.flexDirection())); };
    const Read alignSelf = [](const VLYGLayout& node) { return points(float(node.alignSelf())); };
    const struct {
        VLDictionary style;
        Read read;
        YGValue expected;
    } cases[] = {
        {{{"width", "50%"}}, width, {50, YGUnitPercent}},
        {{{"width", "10px"}}, width, points(10)},
        {{{"width", 12.5}}, width, points(12.5)},
        {{{"width", "wide"}}, width, YGValueAuto},
        {{{"width", "auto"}}, width, YGValueAuto},
        {{{"width", true}}, width, YGValueAuto},
        {{{"flexGrow", "2px"}}, flexGrow, points(2)},
        {{{"flexDirection", "column"}}, flexDirection, points(YGFlexDirectionColumn)},
        {{{"flexDirection", "Column"}}, flexDirection, points(YGFlexDirectionRow)},
        {{{"alignSelf", 3}}, alignSelf, points(YGAlignAuto)},
        {{{"alignSelf", "space-evenly"}}, alignSelf, points(YGAlignSpaceEvenly)},
    };
    for (const auto& test : cases) {
        // Each style has exactly one entry, so its first key and value name the failing case.
        SCOPED_TRACE(test.style.begin()->first + " " + test.style.begin()->second.description());
        EXPECT_EQ(test.read(VLComponent::create(test.style)->yoga()), test.expected);
    }
}

// Yoga reads an unset grow as 0, so whether it is unset shows only in layout: an unset grow leaves
// the flex shorthand in charge.
TEST(VLComponentLayout, AGrowWithoutANumberLeavesTheGrowUnset) {
    // The root is 100 × 10 and the child has flex 1 plus the given grow. "2em" is no number, so
    // grow stays unset and flex 1 stretches the child to 100; a grow of 0 counts as set and wins,
    // leaving the width at 0.
    const auto grownWidth = [](const VLValue& flexGrow) {
        auto root = VLComponent::create({{"width", 100}, {"height", 10}});
        auto child = VLComponent::create({{"flex", 1}, {"flexGrow", flexGrow}});
        root->addComponent(child, -1);
        // setNeedsLayout has laid the tree out by the time it returns, so the frame can be read at
        // once.
        root->setNeedsLayout();
        return child->frame().size.width;
    };
    EXPECT_EQ(grownWidth("2em"), 100);
    EXPECT_EQ(grownWidth(0), 0);
}

// updateStyle replaces the whole style: a key missing from the new dictionary returns to the
// default shown in AnEmptyStyleGivesTheDefaults, not to its previous value.
TEST(VLComponentLayout, AKeyThatLeavesTheStyleReturnsToItsDefault) {
    auto component = VLComponent::create({{"left", 10}, {"flexShrink", 0}, {"display", "none"}});
    EXPECT_EQ(component->yoga().left(), points(10));
    component->updateStyle({});
    EXPECT_EQ(component->yoga().left(), YGValueUndefined);
    EXPECT_EQ(component->yoga().flexShrink(), 1.0);
    EXPECT_EQ(component->yoga().display(), YGDisplayFlex);
    // A key kept with another value, one added and one left out at once.
    component->updateStyle({{"left", 4}, {"display", "none"}});
    // Compared with the previous style, left changes from 4 to 5, top is new and display is
    // dropped, so display is flex again instead of staying none.
    component->updateStyle({{"left", 5}, {"top", 6}});
    EXPECT_EQ(component->yoga().left(), points(5));
    EXPECT_EQ(component->yoga().top(), points(6));
    EXPECT_EQ(component->yoga().display(), YGDisplayFlex);
}

// The same display "contents" survives only on a plain component; a top-level Tracked reads it as
// flex and any other Tracked as none.
TEST(VLComponentLayout, OnlyAPlainComponentKeepsDisplayContents) {
    const VLDictionary contents{{"display", "contents"}};
    EXPECT_EQ(VLComponent::create(contents)->yoga().display(), YGDisplayContents);
    EXPECT_EQ(Tracked::make(contents, true)->yoga().display(), YGDisplayFlex);
    EXPECT_EQ(Tracked::make(contents)->yoga().display(), YGDisplayNone);
}

// In a column with gap 8, children 10 and 10.5 tall (10.3 rounds up on the half-point grid) give a
// root height of 10 + 8 + 10.5 = 28.5. The root takes the widest child's width, 30, and "20px"
// reads as 20 points.
TEST(VLComponentLayout, ARootIsSizedByItsContentWithGapsBetweenRows) {
    auto root = VLComponent::create({{"flexDirection", "column"}, {"gap", 8}});
    auto first = VLComponent::create({{"width", 30}, {"height", 10}});
    auto second = VLComponent::create({{"width", "20px"}, {"height", 10.3}});
    root->addComponent(first, -1);
    root->addComponent(second, -1);
    root->setNeedsLayout();
    EXPECT_EQ(root->frame(), VLRect(0, 0, 30, 28.5));
    EXPECT_EQ(second->frame(), VLRect(0, 18, 20, 10.5)); // 10.3 rounds to the half-point grid

    // rowGap 2 overrides gap between rows, so second moves to y 10 + 2 = 12. updateStyle only
    // marks the tree dirty; layoutIfNeeded runs the pass.
    root->updateStyle({{"flexDirection", "column"}, {"gap", 8}, {"rowGap", 2}});
    EXPECT_TRUE(root->needsLayout());
    root->layoutIfNeeded();
    EXPECT_EQ(second->frame().origin.y, 12);
}

TEST(VLComponentLayout, ADirtyMemberOfADetachedSubtreeLaysOutItsRoot) {
    auto root = VLComponent::create({{"width", 200}, {"flexDirection", "column"}});
    auto child = VLComponent::create({{"width", "50%"}, {"height", 10}});
    root->addComponent(child, -1);
    // Laying out the child lays out its whole detached tree from the root: 50% resolves against
    // the root's 200 to give 100, and the root is left clean.
    child->layoutIfNeeded();
    EXPECT_EQ(child->frame(), VLRect(0, 0, 100, 10));
    EXPECT_FALSE(root->needsLayout());
    // A separate check: style direction "rtl" makes isDirectionRTL true on a fresh component.
    EXPECT_TRUE(VLComponent::create({{"direction", "rtl"}})->isDirectionRTL());
}

TEST(VLComponentLayout, OnlyANewRectangleFiresFrameChange) {
    auto root = Tracked::make({{"width", 100}, {"height", 50}});
    auto recorder = std::make_shared<Recorder>();
    // addEvent registers framechange with the delegate; removeEvent below stops the event while
    // frameDidChange keeps running.
    root->setEventDelegate(recorder);
    root->addEvent("framechange");

    root->setNeedsLayout();
    // A second pass with nothing changed reports no frame: there is one frameDidChange and one
    // framechange, whose parameters are x, y, width and height as doubles.
    root->setNeedsLayout();
    ASSERT_EQ(root->changes.size(), 1u);
    ASSERT_EQ(recorder->fired.size(), 1u);
    EXPECT_EQ(recorder->fired[0].name, "framechange");
    EXPECT_EQ(recorder->fired[0].params,
              VLDictionary({{"x", 0.0}, {"y", 0.0}, {"width", 100.0}, {"height", 50.0}}));

    // Adding paddingLeft 5 triggers another frameDidChange, but under border-box sizing the frame
    // stays 100 × 50, so no second framechange fires. padding() holds the 5 in its second field,
    // the left one.
    root->updateStyle({{"width", 100}, {"height", 50}, {"paddingLeft", 5}});
    root->setNeedsLayout();
    EXPECT_EQ(root->changes.size(), 2u);
    EXPECT_EQ(recorder->fired.size(), 1u);
    EXPECT_EQ(root->padding(), (VLEdgeInsets{0, 5, 0, 0}));

    // Nobody listens any more: the frame still changes, but nothing is fired.
    root->removeEvent("framechange");
    // Width 90 gives a new rectangle, so frameDidChange runs a third time.
    root->updateStyle({{"width", 90}, {"height", 50}});
    root->setNeedsLayout();
    EXPECT_EQ(root->changes.size(), 3u);
    EXPECT_EQ(recorder->fired.size(), 1u);
}

// Laying out a plain tree that has no views sends its views nothing; a view made later shows the frame
// laid out meanwhile, and a listener hears of its frame without a view.
TEST(VLComponentLayout, APlainTreeLaidOutWithoutViewsShowsItsFramesOnceItHasThem) {
    const std::shared_ptr<VLComponent> root =
        VLComponent::create({{"width", 100}, {"height", 50}, {"flexDirection", "row"}});
    const std::shared_ptr<VLComponent> listening = VLComponent::create({{"width", 30}});
    const std::shared_ptr<VLComponent> quiet = VLComponent::create({{"flexGrow", 1}});
    root->addComponent(listening, -1);
    root->addComponent(quiet, -1);
    auto recorder = std::make_shared<Recorder>();
    listening->setEventDelegate(recorder);
    listening->addEvent("framechange");

    // The root is a 100 × 50 row. listening is 30 wide and stretched to 50 tall, and its event
    // fires while no view is loaded.
    root->setNeedsLayout();
    ASSERT_EQ(recorder->fired.size(), 1u);
    EXPECT_EQ(recorder->fired[0].params,
              VLDictionary({{"x", 0.0}, {"y", 0.0}, {"width", 30.0}, {"height", 50.0}}));
    for (const auto& component : {root, listening, quiet})
        EXPECT_FALSE(component->isViewLoaded());
    // Views loaded after the pass take the frames laid out earlier: quiet grows into the remaining
    // 100 − 30 = 70, starting at x 30.
    root->view();
    EXPECT_EQ(root->view()->frame(), VLRect(0, 0, 100, 50));
    EXPECT_EQ(listening->view()->frame(), VLRect(0, 0, 30, 50));
    EXPECT_EQ(quiet->view()->frame(), VLRect(30, 0, 70, 50));

    // With views, a new layout reaches them.
    root->updateStyle({{"width", 120}, {"height", 50}, {"flexDirection", "row"}});
    // Once the views are loaded, a new pass updates them directly: quiet becomes 120 − 30 = 90
    // wide.
    root->setNeedsLayout();
    EXPECT_EQ(quiet->view()->frame(), VLRect(30, 0, 90, 50));
}

// The null rectangle, a NaN width and an infinite x are each dropped: frame() stays the empty
// rectangle and frameDidChange never runs. A finite rectangle is stored and reported exactly once.
TEST(VLComponentLayout, AFrameThatIsNullInfiniteOrNaNIsIgnored) {
    auto component = Tracked::make({});
    constexpr double inf = std::numeric_limits<double>::infinity();
    for (const VLRect& frame : {VLRectNull, VLRect(0, 0, NAN, 1), VLRect(inf, 0, 1, 1)}) {
        component->setFrame(frame);
        EXPECT_EQ(component->frame(), VLRect());
    }
    EXPECT_TRUE(component->changes.empty());
    component->setFrame({1, 2, 3, 4});
    EXPECT_EQ(component->changes, std::vector<VLRect>({{1, 2, 3, 4}}));
}
