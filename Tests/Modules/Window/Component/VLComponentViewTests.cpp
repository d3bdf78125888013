/*
 * Checks that a component's view tree follows its subcomponents and its style, on one thread and
 * across threads, and that laid-out frames reach the compositor and the window-server transaction
 * log. Each test runs under the VLWindowServerTest fixture. subviewsOf and viewsOf turn a parent's
 * subviews and a list of components into raw view pointers. Comparing the two lists checks that
 * the same view objects appear in the same order. Both helpers call view(), which can load a view
 * that was not loaded yet.
 */
#include "Modules/Window/Component/VLComponent.h"

#include "Modules/Window/Component/VLComponentView.h"
#include "Platform/Graphics/VLCompositor.h"
#include "Platform/WindowServer/VLWSLayer.h"
#include "Platform/WindowServer/VLWSTransaction.h"
#include "Tests/Support/VLColorPrinter.h"
#include "Tests/Support/VLTestBitmap.h"
#include "Tests/Support/VLWindowServerTest.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <memory>
#include <thread>
#include <vector>

// The test thread is the main thread and the component thread at once: queued view work runs inline.

namespace {

using VLComponentViewTest = VLWindowServerTest;

// Subviews of the component's view, in order, as raw pointers for identity comparison.
std::vector<VLWSView*> subviewsOf(VLComponent& component) {
    std::vector<VLWSView*> views;
    for (const auto& view : component.view()->subviews())
        views.push_back(view.get());
    return views;
}

// Each component's view in the list's order; calling view() may load views for components that had
// none.
std::vector<VLWSView*> viewsOf(const std::vector<std::shared_ptr<VLComponent>>& components) {
    std::vector<VLWSView*> views;
    for (const auto& component : components)
        views.push_back(component->view().get());
    return views;
}

} // namespace

TEST_F(VLComponentViewTest, ViewsMirrorTheSubcomponentsInOrder) {
    auto root = VLComponent::create();
    auto a = VLComponent::create(), b = VLComponent::create(), c = VLComponent::create(),
         other = VLComponent::create();
    EXPECT_FALSE(root->isViewLoaded());
    root->addComponent(a, -1);
    // The root's view is loaded on first request; it is a VLComponentView that is flipped and
    // accepts the first mouse click.
    ASSERT_NE(std::dynamic_pointer_cast<VLComponentView>(root->view()), nullptr);
    EXPECT_TRUE(root->view()->isFlipped());
    EXPECT_TRUE(root->view()->acceptsFirstMouse(nullptr));
    EXPECT_EQ(subviewsOf(*root), viewsOf({a}));

    root->addComponent(b, -1);
    root->addComponent(c, 0);
    // Index -1 appends and any other index inserts; adding a child that is already present moves
    // it. From [a, b], c at 0 gives [c, a, b]; then a at 1 is first removed, leaving [c, b], and
    // inserted at 1, giving [c, a, b].
    root->addComponent(a, 1);
    EXPECT_EQ(subviewsOf(*root), viewsOf({c, a, b}));
    root->addComponent(c, -1);
    // c at -1 moves to the end, giving [a, b, c]. Adding a to other takes it out of root, leaving
    // [b, c], and the layers follow the same order.
    other->addComponent(a, -1);
    EXPECT_EQ(subviewsOf(*root), viewsOf({b, c}));
    EXPECT_EQ(subviewsOf(*other), viewsOf({a}));
    EXPECT_EQ(root->view()->layer()->sublayers(),
              (VLWSLayer::Layers{b->view()->layer(), c->view()->layer()}));

    // removeFromParent drops c's view from root's subviews.
    c->removeFromParent();
    EXPECT_EQ(subviewsOf(*root), viewsOf({b}));
}

// Changes made on another thread reach the views later, all at once: appends, inserts at indices and
// moves still end in the subcomponents' order, views and layers alike.
TEST_F(VLComponentViewTest, ViewsFollowABurstOfChangesFromAnotherThreadInOrder) {
    auto root = VLComponent::create();
    // The root's view is loaded before the changes, so the changes have views to reach.
    root->view();
    std::vector<std::shared_ptr<VLComponent>> made;
    for (int i = 0; i < 7; ++i)
        made.push_back(VLComponent::create());
    // Traced with -1 as append: [0], [0,1], [2,0,1], [2,0,3,1]; then 0 moves to the end,
    // [2,3,1,0]; then [2,3,1,0,4], [2,5,3,1,0,4], [2,5,3,1,0,4,6]; finally 2 leaves index 0 and
    // goes to 3, giving [5,3,1,2,0,4,6], the order asserted below.
    std::thread([&] {
        const struct {
            int child;
            int64_t index;
        } changes[] = {{0, -1}, {1, -1}, {2, 0}, {3, 2}, {0, -1}, {4, -1}, {5, 1}, {6, 6}, {2, 3}};
        for (const auto& change : changes)
            root->addComponent(made[size_t(change.child)], change.index);
    }).join();
    // Runs pending default main-context work without blocking until none is left, so the queued
    // view changes land before the checks.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    const std::vector<std::shared_ptr<VLComponent>> order = root->subcomponents();
    ASSERT_EQ(order, (std::vector<std::shared_ptr<VLComponent>>{made[5], made[3], made[1], made[2], made[0],
                                                                made[4], made[6]}));
    EXPECT_EQ(subviewsOf(*root), viewsOf(order));
    VLWSLayer::Layers layers;
    for (const auto& component : order)
        layers.push_back(component->view()->layer());
    EXPECT_EQ(root->view()->layer()->sublayers(), layers);
}

TEST_F(VLComponentViewTest, AReleasedComponentsViewLeavesItsSuperview) {
    auto host = std::make_shared<VLWSView>();
    auto component = VLComponent::create();
    host->addSubview(component->view());
    std::weak_ptr<VLWSView> view = component->view();
    // After the last reference to the component is released, the host has no subviews and the view
    // is gone.
    component.reset();
    EXPECT_TRUE(host->subviews().empty());
    EXPECT_TRUE(view.expired());
}

// display contents clears background, opacity and masking even when they are given. overflow
// visible turns masking off, while scroll keeps it. display none hides both the view and the layer
// but keeps the background.
TEST_F(VLComponentViewTest, TheStyleReachesTheViewAndItsLayer) {
    const VLColor red = VLColor::redColor();
    const struct {
        VLDictionary style;
        bool hidden;
        bool displaysContents;
        VLColor background;
        float opacity;
        bool masks;
    } cases[] = {
        {{{"backgroundColor", "red"}, {"opacity", 0.5}}, false, false, red, 0.5f, true},
        {{{"overflow", "visible"}}, false, false, VLColor::clearColor(), 1, false},
        {{{"overflow", "scroll"}}, false, false, VLColor::clearColor(), 1, true},
        {{{"display", "contents"}, {"backgroundColor", "red"}, {"opacity", 0.5}, {"overflow", "hidden"}},
         false,
         true,
         VLColor::clearColor(),
         1,
         false},
        {{{"display", "none"}, {"backgroundColor", "red"}}, true, false, red, 1, true},
    };
    // The component starts at display none with its view loaded. Each updateStyle replaces the
    // whole style, so any key a case leaves out is back at its default.
    auto component = VLComponent::create({{"display", "none"}});
    component->view();
    for (const auto& test : cases) {
        SCOPED_TRACE(test.style.begin()->second.description());
        component->updateStyle(test.style);
        const auto& view = static_cast<VLComponentView&>(*component->view());
        const VLWSLayer& layer = *component->view()->layer();
        EXPECT_EQ(view.isHidden(), test.hidden);
        EXPECT_EQ(layer.isHidden(), test.hidden);
        EXPECT_EQ(view.displaysContents(), test.displaysContents);
        EXPECT_EQ(layer.backgroundColor(), test.background);
        EXPECT_EQ(layer.opacity(), test.opacity);
        EXPECT_EQ(layer.masksToBounds(), test.masks);
    }
}

// Padding of 10 and 5 places the 10 × 10 child at (10, 5).
TEST_F(VLComponentViewTest, TheCompositorShowsAChildAtItsLaidOutPlace) {
    auto root = VLComponent::create({{"width", 40}, {"height", 30}, {"paddingLeft", 10}, {"paddingTop", 5}});
    auto child = VLComponent::create({{"width", 10}, {"height", 10}, {"backgroundColor", "#00ff00"}});
    root->addComponent(child, -1);
    root->setNeedsLayout();
    EXPECT_EQ(child->view()->frame(), VLRect(10, 5, 10, 10));

    // The compositor draws a layer y up, so the flipped root goes into an unflipped host of its size.
    auto host = std::make_shared<VLWSView>(VLRect(0, 0, 40, 30));
    host->addSubview(root->view());
    // Pixels are read with y growing down, like the flipped root: green fills columns 10–19 and
    // rows 5–14. The checks cover corner pixels inside the square and one pixel past its left,
    // bottom and right edges.
    VLTestBitmap target(40, 30);
    ASSERT_TRUE(VLCompositor::renderLayer(*host->layer(), target.mutablePixels(), 1, {}));
    const VLTestRGBA green{0, 255, 0, 255};
    const VLTestRGBA clear;
    EXPECT_EQ(target.pixel(10, 5), green);
    EXPECT_EQ(target.pixel(19, 14), green);
    EXPECT_EQ(target.pixel(9, 5), clear);
    EXPECT_EQ(target.pixel(10, 15), clear);
    EXPECT_EQ(target.pixel(20, 14), clear);
}

TEST_F(VLComponentViewTest, OneLayoutPassIsOneCommit) {
    auto root = VLComponent::create({{"width", 40}, {"flexDirection", "column"}});
    std::vector<std::shared_ptr<VLComponent>> children;
    root->view();
    for (int i = 0; i < 5; ++i) {
        children.push_back(VLComponent::create({{"height", 4 + i}}));
        root->addComponent(children.back(), -1);
    }
    // Commits are recorded only between these calls. Clearing first drops commits from view
    // loading and addComponent, and turning recording off afterwards keeps the setting from
    // carrying into later tests.
    VLWSTransaction::setRecordsCommits(true);
    VLWSTransaction::clearCommitLog();
    root->setNeedsLayout();
    const std::vector<VLWSTransactionCommit> log = VLWSTransaction::commitLog();
    VLWSTransaction::setRecordsCommits(false);
    // One pass over five children gives one commit, explicit and with actions disabled. The last
    // child sits below 4 + 5 + 6 + 7 = 22 points of siblings and is 8 tall.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].isExplicit);
    EXPECT_TRUE(log[0].disablesActions);
    EXPECT_EQ(children[4]->view()->frame(), VLRect(0, 4 + 5 + 6 + 7, 40, 8));
}
