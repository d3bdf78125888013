/*
 * Drives script components in a test widget and checks their native side. It covers the native
 * events a component subscribes as handlers and listeners change, and how long native components
 * live under collection. It also covers how often building many components wakes the main thread,
 * and which trees get views. componentsOf maps an expression's components to weak pointers, so the
 * tests can watch native lifetimes without extending them.
 */
#include "Modules/Window/Component/VLComponentJSBindingBase.h"

#include "Core/Engine/Binding/VLJSBindingFunctions.h"
#include "Modules/Window/Component/VLComponent.h"
#include "Platform/Foundation/VLMainQueue.h"
#include "Platform/WindowServer/VLWSView.h"
#include "Platform/WindowServer/VLWindowServer.h"
#include "Tests/Support/VLTestWidget.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The native components of the script components that the expression gives (one, or an array).
std::vector<std::weak_ptr<VLComponent>> componentsOf(VLTestWidget& widget, const std::string& expression) {
    std::vector<std::weak_ptr<VLComponent>> components;
    // Wrapping the expression in [].concat turns a single component into a one-element array.
    widget.inspect("[].concat(" + expression + ")", [&components](JSContextRef ctx, JSValueRef value) {
        JSObjectRef array = value ? JSValueToObject(ctx, value, nullptr) : nullptr;
        // Stops at the first element that is not a component, which includes the end of the array,
        // and reads at most 64 elements.
        for (unsigned i = 0; array && i < 64; ++i) {
            auto* binding = VLJSBindingGetObjectOfClass<VLComponentJSBindingBase>(
                ctx, JSObjectGetPropertyAtIndex(ctx, array, i, nullptr));
            if (!binding)
                break;
            components.push_back(binding->component());
        }
    });
    return components;
}

std::vector<std::string> eventsAfter(VLTestWidget& widget, const std::string& statements) {
    const std::vector<std::weak_ptr<VLComponent>> components =
        componentsOf(widget, "(() => {" + statements + "; return c; })()");
    // Any count other than one gives "(none)", so the comparison fails instead of picking a
    // component; the one component stays alive because the global `c` holds it.
    return components.size() == 1 ? components[0].lock()->events() : std::vector<std::string>{"(none)"};
}

size_t aliveCount(const std::vector<std::weak_ptr<VLComponent>>& components) {
    size_t alive = 0;
    for (const auto& component : components)
        alive += !component.expired();
    return alive;
}

using Events = std::vector<std::string>;

} // namespace

TEST(VLComponentJSBinding, HandlersAndListenersSwitchTheNativeEventOnceEach) {
    // The component's events option includes "wheel", and that entry appears in every expected
    // list below.
    VLTestWidget widget(std::map<std::string, std::string>{
        {"index.js", "globalThis.c = new Velto.Component({ events: ['wheel', 3] });"}});
    ASSERT_TRUE(widget.runtime());
    const struct {
        const char* statements;
        Events events;
    } steps[] = {
        {"c.onclick = () => {}; c.onclick = () => {}", {"wheel", "click"}},
        {"c.onclick = null", {"wheel"}},
        {"globalThis.f = () => {}; c.addEventListener('click', f); c.addEventListener('click', () => {})",
         {"wheel", "click"}},
        {"c.removeEventListener('click', f)", {"wheel", "click"}},
        {"c.removeEventListener('click', {})", {"wheel"}},
        {"c.onwheel = f; c.addEventListener('onwheel', f)", {"wheel", "wheel"}},
        {"c.offwheel(); c.removeEventListener('wheel', f)", {"wheel"}},
        {"c.onframechange = f; c.destroy()", {"wheel", "framechange"}},
    };
    // The steps act on the same `c` in order, so each expected list is the state after all the
    // steps so far.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.statements);
        EXPECT_EQ(eventsAfter(widget, step.statements), step.events);
    }
}

TEST(VLComponentJSBinding, AttachedComponentsLiveAsLongAsTheirRootAndDetachedOnesGo) {
    // After this script, root's children are the width-3, width-1 and width-2 components plus
    // `other`, which holds the width-0 one; the width-1 child keeps its own child.
    VLTestWidget widget(std::map<std::string, std::string>{{"index.js", R"(
        const C = Velto.Component;
        globalThis.root = new C();
        (() => {
            for (let i = 0; i < 4; ++i)
                root.appendChild(new C({ style: { width: i } }));
            root.children[1].appendChild(new C());
            const other = new C();
            root.appendChild(other);
            other.appendChild(root.children[0]);
            root.appendChild(root.children[2], 0);
        })();
    )"}});
    ASSERT_TRUE(widget.runtime());
    // Four children of root, one child of the width-1 component and one of `other`: six in all.
    const auto attached =
        componentsOf(widget, "root.children.concat(root.children[1].children, root.children[3].children)");
    ASSERT_EQ(attached.size(), 6u);
    widget.collectGarbage();
    // The global `root` reaches every one of them, so the collection frees none.
    EXPECT_EQ(aliveCount(attached), 6u);
    widget.inspect("root.children.map((c) => c.style.width).join()", [](JSContextRef ctx, JSValueRef value) {
        JSStringRef text = JSValueToStringCopy(ctx, value, nullptr);
        char buffer[64] = {};
        JSStringGetUTF8CString(text, buffer, sizeof buffer);
        JSStringRelease(text);
        // `other` has no width, so it adds an empty last entry.
        EXPECT_STREQ(buffer, "3,1,2,");
    });

    // The width-1 and width-2 components and `other`, without their children.
    const auto dropped = componentsOf(widget, "root.children.slice(1)");
    // root.children[1] is removed three times, once by removeChild and twice by remove, which
    // detaches all three and leaves only the width-3 child.
    widget.inspect("root.removeChild(root.children[1]); root.children[1].remove(); root.children[1].remove()",
                   [](JSContextRef, JSValueRef) {});
    widget.collectGarbage();
    widget.collectGarbage();
    // Only these weak pointers still refer to the detached components, so all three are gone.
    EXPECT_EQ(aliveCount(dropped), 0u);
    EXPECT_EQ(aliveCount(componentsOf(widget, "root.children")), 1u);
}

TEST(VLComponentJSBinding, ATurnThatBuildsAThousandComponentsWakesTheMainThreadAtMostTwice) {
    VLTestWidget widget(std::map<std::string, std::string>{{"index.js", ""}});
    ASSERT_TRUE(widget.runtime());
    // Each block the main queue runs is at most one wake-up of the main thread.
    const auto blocksFor = [&](const std::string& statements) {
        // blocksRun is a running total, so the difference counts the blocks this evaluation
        // caused.
        const uint64_t before = VLMainQueue::blocksRun();
        EXPECT_EQ("done", widget.evaluate("(() => {" + statements + "; return 'done'; })()"));
        return VLMainQueue::blocksRun() - before;
    };
    // What evaluating and settling cost by themselves.
    const uint64_t bare = blocksFor("");
    const uint64_t built = blocksFor(R"(
        const C = Velto.Component;
        globalThis.root = new C();
        for (let i = 0; i < 1000; ++i)
            root.appendChild(new C({ style: { width: 10, height: 10 } })))");
    // Building 1000 components may add at most two blocks over the bare baseline, not one per
    // component.
    EXPECT_LE(built, bare + 2);
}

// A tree gets views when a shown window holds it or when its view is asked for, and then all of it,
// nested as the tree is; a tree outside every window has none.
TEST(VLComponentJSBinding, ViewsAreMadeOnlyForTreesInAShownWindowOrAskedFor) {
    // The shared server is installed before the widget is made, and it is removed only after the
    // inner scope has destroyed the widget.
    const auto server = std::make_shared<VLWindowServer>();
    VLWindowServer::setShared(server);
    {
        VLTestWidget widget(std::map<std::string, std::string>{{"index.js", R"(
            const C = Velto.Component;
            const tree = () => {
                const root = new C(), row = new C();
                row.appendChild(new C());
                root.appendChild(row);
                root.appendChild(new C());
                return root;
            };
            const members = (root) => [root, ...root.children, ...root.children[0].children];
            globalThis.loose = members(tree());
            globalThis.asked = members(tree());
            globalThis.shown = members(tree());
            const w = new Velto.Window();
            w.show();
            w.appendChild(shown[0]);
        )"}});
        ASSERT_TRUE(widget.runtime());
        const struct {
            const char* tree;
            bool asksForTheView;
            bool hasViews;
        } cases[] = {{"loose", false, false}, {"asked", true, true}, {"shown", false, true}};
        for (const auto& each : cases) {
            SCOPED_TRACE(each.tree);
            // The members come in the order root, row, the root's second child, then the row's
            // child.
            const auto members = componentsOf(widget, each.tree);
            ASSERT_EQ(members.size(), 4u);
            std::vector<std::shared_ptr<VLComponent>> tree;
            for (const auto& member : members)
                tree.push_back(member.lock());
            // Asking only the root for its view is expected to load views for all four members.
            if (each.asksForTheView)
                tree[0]->view();
            // Checked before any view() call below, since calling view() can itself load a view.
            for (const auto& component : tree)
                EXPECT_EQ(component->isViewLoaded(), each.hasViews);
            if (!each.hasViews)
                continue;
            // Root, its two children in order, the first child's child.
            const std::vector<std::shared_ptr<VLWSView>> expected[] = {
                {tree[1]->view(), tree[2]->view()}, {tree[3]->view()}, {}, {}};
            // The root holds the row and its second child, the row holds its own child, and the
            // two leaves hold nothing.
            for (size_t i = 0; i < tree.size(); ++i)
                EXPECT_EQ(tree[i]->view()->subviews(), expected[i]);
        }
    }
    VLWindowServer::setShared(nullptr);
}
