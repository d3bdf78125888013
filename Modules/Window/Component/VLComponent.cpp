/*
 * A node of a component tree, holding its style, attributes, listened events, frame and a layout
 * node, and creating a window-server view for itself only when one is needed. The component thread
 * changes the tree, style and attributes under _propertyLock; view work goes to the main queue in
 * blocks that hold the component weakly, so a block queued for a destroyed component does nothing.
 * Layout runs from the root: setFrame stores each computed frame and hands it, through a screen
 * update, to frameDidChange and to "framechange" listeners. Parent, child and layout node lists
 * are kept in step by _insertSubcomponent and _removeFromParent, and a component's views are
 * inserted in the order of its subcomponents.
 */
#include "Modules/Window/Component/VLComponent.h"

#include "Core/Engine/KeyValue/VLKVObject.h"
#include "Core/Engine/Log/VLSystemLog.h"
#include "Core/Engine/RunLoop/VLQueueSupport.h"
#include "Core/Engine/RunLoop/VLRunLoopThread.h"
#include "Core/Runtime/Rendering/VLScreenUpdate.h"
#include "Core/Runtime/VLRuntime.h"
#include "Modules/Window/Component/VLComponentView.h"
#include "Modules/Window/Layout/VLComponentLayoutStyle.h"
#include "Modules/Window/Style/VLComponentStyleConvertUtil.h"
#include "Platform/Foundation/VLStringWithFormat.h"
#include "Platform/WindowServer/VLWSLayer.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <typeinfo>

std::shared_ptr<VLComponent> VLComponent::create(const VLDictionary& style, const VLDictionary& attributes,
                                                 const VLArray& events) {
    // Setup runs only once the object is owned by a shared_ptr, so that its weak and shared
    // self-references are valid from the start.
    const std::shared_ptr<VLComponent> component = std::make_shared<VLComponent>(CreationKey());
    component->initWithStyle(style, attributes, events);
    return component;
}

VLComponent::VLComponent()
    : // Holding the empty style, as the stored one.
      _yoga(std::make_unique<VLYGLayout>(this, VLComponentLayoutStyle::defaultNode())),
      _thread(VLRunLoopThread::current()) {
    _yoga->setEnabled(true);
}

VLComponent::~VLComponent() {
    // The view is moved into the block, so it is taken out of its superview and released on the
    // main queue.
    if (_view)
        VLExecuteOnMainQueue([view = std::move(_view)] { view->removeFromSuperview(); });
    // The layout node was given this component at construction and is told to drop it before the
    // component is gone.
    _yoga->forgetLayoutable();
    // A main-queue block may have held the last reference; the node tree is the component thread's.
    std::shared_ptr<VLRunLoopThread> thread = _thread.lock();
    // Destroyed on another thread, the layout node is moved into an empty block posted to the
    // component thread; the block's copy is the last owner, so the node tree is freed there when
    // the block is.
    if (thread && !thread->isCurrent()) {
        std::shared_ptr<VLYGLayout> layout = std::move(_yoga);
        thread->post([layout] {});
    }
}

void VLComponent::initWithStyle(const VLDictionary& style, const VLDictionary& attributes,
                                const VLArray& events) {
    // Events that are not strings, or are empty strings, are skipped; duplicates are kept.
    for (const VLValue& event : events)
        if (event.isString() && !event.stringValue().empty())
            _addEventOnComponentThread(event.stringValue());
    _updateAttributesOnComponentThread(attributes);
    _updateStyleOnComponentThread(style);
}

std::string VLComponent::identifier() const {
    // The component's address, so it is unique only among components alive at the same time.
    return VLStringWithFormat("%p", static_cast<const void*>(this));
}

std::string VLComponent::className() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free; when demangling fails,
    // status is nonzero and the mangled name is returned.
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

template <typename Block>
void VLComponent::performOnMainQueue(Block block) {
    // The component is held weakly while queued and strongly only while the block runs.
    VLExecuteOnMainQueue([weakSelf = weak_from_this(), block = std::move(block)] {
        if (std::shared_ptr<VLComponent> self = weakSelf.lock())
            block(*self);
    });
}

template <typename Block>
void VLComponent::performOnMainQueueForView(Block block) {
    // Without a loaded view there is nothing to update: view() applies the stored state when it
    // loads.
    if (isViewLoaded())
        performOnMainQueue(std::move(block));
}

template <typename Block>
void VLComponent::performScreenUpdate(Block block) {
    VLScreenUpdatePerform([weakSelf = weak_from_this(), block = std::move(block)] {
        if (std::shared_ptr<VLComponent> self = weakSelf.lock())
            block(*self);
    });
}

VLDictionary VLComponent::style() const {
    std::lock_guard lock(_propertyLock);
    return _style;
}

VLDictionary VLComponent::attributes() const {
    std::lock_guard lock(_propertyLock);
    return _attributes;
}

std::vector<std::shared_ptr<VLComponent>> VLComponent::subcomponents() const {
    std::lock_guard lock(_propertyLock);
    return _subcomponents;
}

size_t VLComponent::subcomponentCount() const {
    std::lock_guard lock(_propertyLock);
    return _subcomponents.size();
}

std::vector<std::string> VLComponent::events() const {
    std::lock_guard lock(_propertyLock);
    return _events;
}

bool VLComponent::listensTo(std::string_view name) const {
    std::lock_guard lock(_propertyLock);
    // hasEvent reads _events unlocked, so its callers hold _propertyLock.
    return hasEvent(name);
}

bool VLComponent::hasEvent(std::string_view name) const {
    return std::find(_events.begin(), _events.end(), name) != _events.end();
}

std::optional<VLColor> VLComponent::backgroundColor() const {
    std::lock_guard lock(_propertyLock);
    return _backgroundColor;
}

float VLComponent::opacity() const {
    std::lock_guard lock(_propertyLock);
    return _opacity;
}

VLEdgeInsets VLComponent::padding() const {
    std::lock_guard lock(_propertyLock);
    return _padding;
}

std::shared_ptr<VLJSBindingBase> VLComponent::instance() const {
    std::lock_guard lock(_propertyLock);
    return _instance.lock();
}

void VLComponent::setInstance(const std::shared_ptr<VLJSBindingBase>& instance) {
    std::lock_guard lock(_propertyLock);
    _instance = instance;
}

std::shared_ptr<VLComponentEventDelegate> VLComponent::eventDelegate() const {
    std::lock_guard lock(_propertyLock);
    return _eventDelegate.lock();
}

void VLComponent::setEventDelegate(const std::shared_ptr<VLComponentEventDelegate>& delegate) {
    std::lock_guard lock(_propertyLock);
    _eventDelegate = delegate;
}

// Tree

bool VLComponent::canBecomeSubcomponent(const VLComponent* proposedParent) const {
    // The base accepts any parent that exists.
    return proposedParent != nullptr;
}

std::shared_ptr<VLComponent> VLComponent::parent() const {
    std::lock_guard lock(_propertyLock);
    return _parent.lock();
}

std::shared_ptr<VLComponent> VLComponent::root() {
    std::shared_ptr<VLComponent> root = shared_from_this();
    // Each step takes the lock of one component at a time, never two at once.
    while (std::shared_ptr<VLComponent> parent = root->parent())
        root = std::move(parent);
    return root;
}

// In the base, a component is in a window only through its parent, so a root with no parent gives
// false.
bool VLComponent::isInWindow() const {
    std::shared_ptr<VLComponent> parent = this->parent();
    return parent && parent->isInWindow();
}

bool VLComponent::isAncestorOrSelf(const VLComponent* component) const {
    if (component == this)
        return true;
    for (std::shared_ptr<VLComponent> ancestor = parent(); ancestor; ancestor = ancestor->parent())
        if (ancestor.get() == component)
            return true;
    return false;
}

bool VLComponent::canNestWithinMaximumDepth(const VLComponent& component) const {
    // Counts this component and each ancestor: a root gives 1.
    size_t levels = 1;
    for (std::shared_ptr<VLComponent> ancestor = parent(); ancestor; ancestor = ancestor->parent())
        ++levels;
    // The subtree's levels, one at a time, only as far as the levels left allow; no recursion, which
    // is what the limit guards.
    std::vector<std::shared_ptr<VLComponent>> level = component.subcomponents();
    // The first increment is the added component's own level, each later one the level of the next
    // generation below it. With a maximum of 3 and this component a root, a child with a
    // grandchild passes at 2 and 3 and fails at 4; a component already at level 3 leaves no room
    // even for a childless child.
    for (++levels; levels <= kMaximumDepth; ++levels) {
        if (level.empty())
            return true;
        std::vector<std::shared_ptr<VLComponent>> next;
        for (const std::shared_ptr<VLComponent>& member : level) {
            std::vector<std::shared_ptr<VLComponent>> children = member->subcomponents();
            next.insert(next.end(), children.begin(), children.end());
        }
        level = std::move(next);
    }
    return false;
}

void VLComponent::addComponent(const std::shared_ptr<VLComponent>& component, int64_t index) {
    // Refusals are silent: a null component, one that refuses this parent, this component or one
    // of its ancestors (which would make a cycle), or one whose subtree would go too deep.
    if (!component || !component->canBecomeSubcomponent(this) || isAncestorOrSelf(component.get()) ||
        !canNestWithinMaximumDepth(*component))
        return;
    // A component moving within this same parent is taken out first, so count below is the count
    // without it.
    if (component->parent())
        component->removeFromParent();
    const int64_t count = int64_t(subcomponentCount());
    // -1 means the end; any other index outside 0 to count is refused, with a log entry, in
    // _insertSubcomponent.
    if (index == -1)
        index = count;
    if (!_insertSubcomponent(component, index))
        return;
    // Checked after the insertion: a view loading meanwhile on the main thread places the child itself.
    performOnMainQueueForView(
        [weakChild = std::weak_ptr(component), appended = index == count](VLComponent& self) {
            if (std::shared_ptr<VLComponent> child = weakChild.lock())
                self._insertSubview(child, appended);
        });
}

bool VLComponent::_insertSubcomponent(const std::shared_ptr<VLComponent>& child, int64_t index) {
    {
        std::unique_lock lock(_propertyLock);
        const size_t count = _subcomponents.size();
        // The index is checked under the same lock as the insertion; the lock is released before
        // writing to the log.
        if (index < 0 || uint64_t(index) > count) {
            lock.unlock();
            VLSystemLogWrite(VLStringWithFormat(
                "the index of inserted %ld is out of range as the current is %lu", index, count));
            return false;
        }
        _subcomponents.insert(_subcomponents.begin() + index, child);
    }
    // The parent is set outside the lock, as setParent calls isInWindow and virtual hooks that
    // take locks of their own.
    child->setParent(shared_from_this());
    // The stored style itself, not a copy: only this thread writes it.
    child->_updateStyleOnComponentThread(child->_style);
    // The layout node takes the same index, keeping layout children in the order of
    // _subcomponents.
    _yoga->insertChild(child->yoga(), size_t(index));
    return true;
}

void VLComponent::removeFromParent() {
    // The parent is read once, so both steps below act on the same one.
    const std::shared_ptr<VLComponent> parent = this->parent();
    if (!parent)
        return;
    // The tree and layout change at once on this thread; the view follows on the main queue.
    _removeFromParent(parent);
    // Read once out of the tree: a parent's view loading from now on no longer places this one's, so
    // without either view there is nothing to take out.
    if (isViewLoaded() || parent->isViewLoaded())
        performOnMainQueue([](VLComponent& self) { self._removeFromSuperview(); });
}

void VLComponent::_removeFromParent(const std::shared_ptr<VLComponent>& parent) {
    // The child leaves its parent's list first and the parent's layout node second.
    parent->_removeSubcomponent(shared_from_this());
    parent->yoga().removeChild(*_yoga);
}

void VLComponent::_removeSubcomponent(const std::shared_ptr<VLComponent>& child) {
    // Read before the child leaves, to know whether the subtree left a window.
    const bool wasInWindow = isInWindow();
    {
        std::lock_guard lock(_propertyLock);
        std::erase(_subcomponents, child);
    }
    child->setParent(nullptr);
    // A subtree holding large media that leaves a window asks the runtime of this tree's root for
    // a garbage collection.
    if (wasInWindow && child->_holdsLargeMedia()) {
        if (std::shared_ptr<VLRuntime> runtime = root()->runtime())
            runtime->setNeedsGarbageCollection();
    }
}

void VLComponent::setParent(const std::shared_ptr<VLComponent>& parent) {
    // Read before and after the new parent is stored; the subtree is told only when being in a
    // window actually changes.
    const bool wasInWindow = isInWindow();
    {
        std::lock_guard lock(_propertyLock);
        _parent = parent;
    }
    didMoveToParent(parent);
    const bool inWindow = isInWindow();
    if (inWindow != wasInWindow)
        _notifyInWindow(inWindow);
}

void VLComponent::_notifyInWindow(bool inWindow) {
    // This component is told before its children, each child list being a copy taken under its own
    // lock.
    inWindowDidChange(inWindow);
    for (const std::shared_ptr<VLComponent>& child : subcomponents())
        child->_notifyInWindow(inWindow);
}

bool VLComponent::_holdsLargeMedia() const {
    // In the base, large media are held only through descendants, so a tree without overrides
    // gives false at every leaf.
    const std::vector<std::shared_ptr<VLComponent>> children = subcomponents();
    return std::any_of(children.begin(), children.end(),
                       [](const auto& child) { return child->_holdsLargeMedia(); });
}

// Style, attributes and events

void VLComponent::updateStyle(const VLDictionary& style) {
    // The comparison is with a copy taken under the lock; an equal style changes nothing on either
    // thread.
    if (style == this->style())
        return;
    _updateStyleOnComponentThread(style);
    // The main-thread half reads the stored values, not this argument, so it shows the latest
    // style whenever it runs.
    performOnMainQueueForView([](VLComponent& self) { self._updateStyleOnMainThread(); });
}

void VLComponent::_updateStyleOnComponentThread(const VLDictionary& style) {
    // The stored style again (a child placed in a tree): its colour, opacity and layout were taken when
    // it was stored, and nothing else writes them.
    if (&style == &_style)
        return;
    const std::optional<VLColor> color =
        VLComponentStyleConvertUtil::colorValue(style.get("backgroundColor"));
    // A missing opacity defaults to 1, and NaN or infinity is replaced by 1; finite values are not
    // clamped.
    float opacity = float(VLKVObject(style.get("opacity")).doubleValueWithDefault(1.0));
    if (!std::isfinite(opacity))
        opacity = 1;
    // The layout is updated while _style still holds the previous style, which applyChange
    // compares against.
    updateYogaLayoutFromStyle(style);
    std::lock_guard lock(_propertyLock);
    // Style, colour and opacity change together under one lock, so the main thread reads them as a
    // set.
    _style = style;
    _backgroundColor = color;
    _opacity = opacity;
}

void VLComponent::updateAttributes(const VLDictionary& attributes) {
    if (attributes == this->attributes())
        return;
    _updateAttributesOnComponentThread(attributes);
    performOnMainQueueForView([](VLComponent& self) { self._updateAttributesOnMainThread(); });
}

void VLComponent::_updateAttributesOnComponentThread(const VLDictionary& attributes) {
    std::lock_guard lock(_propertyLock);
    // Attributes are merged: keys absent from the new dictionary keep their values, so a partial
    // dictionary always counts as a change.
    for (const auto& [key, value] : attributes)
        _attributes.set(key, value);
}

void VLComponent::_addEventOnComponentThread(const std::string& name) {
    std::lock_guard lock(_propertyLock);
    // A name added twice is listed twice, and removeEvent removes one copy at a time.
    _events.push_back(name);
}

void VLComponent::addEvent(const std::string& name) {
    _addEventOnComponentThread(name);
    performOnMainQueueForView([name](VLComponent& self) { self._addEventOnMainThread(name); });
}

void VLComponent::removeEvent(const std::string& name) {
    {
        std::lock_guard lock(_propertyLock);
        // Only the first copy of the name is removed.
        auto found = std::find(_events.begin(), _events.end(), name);
        if (found != _events.end())
            _events.erase(found);
    }
    performOnMainQueueForView([name](VLComponent& self) { self._removeEventOnMainThread(name); });
}

void VLComponent::_addEventOnMainThread(const std::string& name) {
    // Views that are not component views take no event delegates.
    auto* view = dynamic_cast<VLComponentView*>(loadedView().get());
    if (!view)
        return;
    // A name counted as a click event sets only the click delegate, even if it is a mouse event
    // too.
    if (VLComponentView::isClickEvent(name))
        view->setClickEventDelegate(weak_from_this());
    else if (VLComponentView::isMouseEvent(name))
        view->setMouseEventDelegate(weak_from_this());
}

void VLComponent::_removeEventOnMainThread(const std::string& name) {
    auto* view = dynamic_cast<VLComponentView*>(loadedView().get());
    const std::vector<std::string> listened = events();
    // A name still listened to, through a second copy, keeps its delegate.
    if (!view || std::find(listened.begin(), listened.end(), name) != listened.end())
        return;
    // A delegate is cleared only when no remaining event of its kind needs it.
    if (VLComponentView::isClickEvent(name) &&
        std::none_of(listened.begin(), listened.end(), VLComponentView::isClickEvent))
        view->setClickEventDelegate({});
    else if (VLComponentView::isMouseEvent(name) &&
             std::none_of(listened.begin(), listened.end(), VLComponentView::isMouseEvent))
        view->setMouseEventDelegate({});
}

void VLComponent::componentView(VLComponentView&, const std::string& type, const VLDictionary& payload) {
    _fireEvent(type, payload);
}

void VLComponent::_fireEvent(const std::string& name, const VLDictionary& params) {
    if (std::shared_ptr<VLComponentEventDelegate> delegate = eventDelegate())
        delegate->component(*this, name, params);
}

// Layout

std::vector<std::shared_ptr<VLYGLayoutable>> VLComponent::children() const {
    std::lock_guard lock(_propertyLock);
    return {_subcomponents.begin(), _subcomponents.end()};
}

std::vector<VLYGLayout*> VLComponent::childLayouts() const {
    std::vector<VLYGLayout*> layouts;
    std::lock_guard lock(_propertyLock);
    layouts.reserve(_subcomponents.size());
    for (const std::shared_ptr<VLComponent>& child : _subcomponents)
        layouts.push_back(child->_yoga.get());
    return layouts;
}

VLRect VLComponent::frame() const {
    std::lock_guard lock(_propertyLock);
    return _frame;
}

void VLComponent::updateYogaLayoutFromStyle(const VLDictionary& style) {
    VLComponentLayoutStyle::applyChange(*_yoga, style, _style);
    // Only a plain box may leave its children to its parent; a window shows its box, and images,
    // canvases and videos with "contents" are hidden.
    if (_yoga->display() == YGDisplayContents && typeid(*this) != typeid(VLComponent))
        _yoga->setDisplay(isTopLevel() ? YGDisplayFlex : YGDisplayNone);
    std::lock_guard lock(_propertyLock);
    // Cached under the lock for _updateStyleOnMainThread, which does not read the layout node.
    _display = _yoga->display();
    _overflow = _yoga->overflow();
}

bool VLComponent::needsLayout() const {
    return _yoga->isDirty();
}

void VLComponent::setNeedsLayout() {
    // A root that measures itself (a detached image) is marked too, or its last measurement would be
    // reused by the layout below.
    _yoga->markDirty();
    // Components below the root are only marked; layoutIfNeeded sends the layout to the root.
    if (!isRoot())
        return;
    VLScreenUpdateBeginLayout();
    // Lays out the whole tree from the root, keeping its origin and letting width and height
    // follow content.
    _yoga->applyLayoutPreservingOrigin(false, VLYGDimensionFlexibilityFlexibleWidth |
                                                  VLYGDimensionFlexibilityFlexibleHeight);
    VLScreenUpdateEndLayout();
}

void VLComponent::layoutIfNeeded() {
    // A dirty component lays out its entire tree, not only itself.
    if (needsLayout())
        root()->setNeedsLayout();
}

bool VLComponent::isDirectionRTL() const {
    return _yoga->direction() == YGDirectionRTL;
}

namespace {

double paddingOf(YGNodeConstRef node, YGEdge edge) {
    const double padding = YGNodeLayoutGetPadding(node, edge);
    // Padding not yet computed reads as NaN and counts as 0.
    return std::isnan(padding) ? 0 : padding;
}

} // namespace

void VLComponent::setFrame(const VLRect& frame) {
    const YGNodeConstRef node = _yoga->node();
    // Insets in the order top, left, bottom, right.
    const VLEdgeInsets insets{paddingOf(node, YGEdgeTop), paddingOf(node, YGEdgeLeft),
                              paddingOf(node, YGEdgeBottom), paddingOf(node, YGEdgeRight)};
    bool moved;
    bool followed;
    {
        std::lock_guard lock(_propertyLock);
        // An unchanged frame with unchanged padding does nothing.
        if (frame == _frame && insets == _padding)
            return;
        // Null or non-finite frames are dropped, and the padding read with them is not stored
        // either.
        if (frame.isNull() || !frame.isFinite())
            return;
        // A change of padding alone is not a move and fires no "framechange".
        moved = frame != _frame;
        _frame = frame;
        _padding = insets;
        // Read with the frame stored: a view loading meanwhile takes the new frame itself.
        followed = _view || (moved && hasEvent("framechange"));
    }
    // A plain component's main-thread half only shows the frame on its view and tells listeners, so
    // without either a tree laid out outside every window sends nothing; other kinds follow their frame
    // without a view.
    if (!followed && typeid(*this) == typeid(VLComponent))
        return;
    performScreenUpdate([frame, moved](VLComponent& self) {
        // Done for every kind of component, whether it has listeners or not.
        self.frameDidChange(frame);
        // Most components have no listener: a tree laid out anew then posts nothing to its scripts.
        if (moved && !self.isTopLevel() && self.listensTo("framechange")) {
            self._fireEvent("framechange", {{"x", frame.origin.x},
                                            {"y", frame.origin.y},
                                            {"width", frame.size.width},
                                            {"height", frame.size.height}});
        }
    });
}

void VLComponent::setPadding(const VLEdgeInsets& padding) {
    std::lock_guard lock(_propertyLock);
    _padding = padding;
}

// Views

std::shared_ptr<VLWSView> VLComponent::loadedView() const {
    std::lock_guard lock(_propertyLock);
    return _view;
}

bool VLComponent::isViewLoaded() const {
    std::lock_guard lock(_propertyLock);
    return _view != nullptr;
}

std::shared_ptr<VLWSView> VLComponent::view() {
    // A view already loaded is returned as it is; loading happens once.
    if (std::shared_ptr<VLWSView> view = loadedView())
        return view;
    viewWillLoad();
    std::shared_ptr<VLWSView> view = loadView();
    {
        std::lock_guard lock(_propertyLock);
        // Stored before the state is applied: from now on each change queues its own main-thread
        // block, and every earlier change is already in the values read below.
        _view = view;
    }
    view->setFrame(frame());
    // Each listened event is applied as if just added, so delegates are set once for each kind.
    for (const std::string& event : events())
        _addEventOnMainThread(event);
    _updateAttributesOnMainThread();
    _updateStyleOnMainThread();
    viewDidLoad();
    // Views are made for a tree only once it needs them (shown, or asked for): then for all of it.
    for (const std::shared_ptr<VLComponent>& child : subcomponents())
        _insertSubview(child, true);
    return view;
}

std::shared_ptr<VLWSView> VLComponent::loadView() {
    return std::make_shared<VLComponentView>();
}

void VLComponent::_insertSubview(const std::shared_ptr<VLComponent>& child, bool appended) {
    // Loads this component's view first if it has none.
    const std::shared_ptr<VLWSView> parentView = view();
    // A child moved elsewhere while the block waited is left alone.
    if (child->parent().get() != this)
        return;
    // Already placed by this view's loading, which saw the child; a move takes the view out first.
    if (const std::shared_ptr<VLWSView> childView = child->loadedView();
        childView && childView->superview() == parentView.get())
        return;
    // Every sibling whose view is in place came before an appended child: a sibling moved after it
    // since has its view taken out and put back later, in order. So appending costs the same however
    // many siblings there are, even when many appends wait for the main thread.
    if (appended) {
        parentView->addSubview(child->view());
        return;
    }
    // The siblings after the child only, found from the end.
    std::vector<std::shared_ptr<VLComponent>> later;
    {
        std::lock_guard lock(_propertyLock);
        auto found = std::find(_subcomponents.rbegin(), _subcomponents.rend(), child);
        if (found == _subcomponents.rend())
            return;
        // The reverse iterator's base is one past the child in forward order, so later holds
        // exactly the siblings after it.
        later.assign(found.base(), _subcomponents.end());
    }
    for (auto next = later.begin(); next != later.end(); ++next) {
        const std::shared_ptr<VLWSView> nextView = (*next)->loadedView();
        // The first later sibling already shown decides the place: with children A, B, C and only
        // A and C shown, B goes below C.
        if (nextView && nextView->superview() == parentView.get()) {
            parentView->addSubview(child->view(), VLWSWindowOrderingMode::Below, nextView.get());
            return;
        }
    }
    // No later sibling is shown, so the child's view is appended.
    parentView->addSubview(child->view());
}

void VLComponent::_removeFromSuperview() {
    if (std::shared_ptr<VLWSView> view = loadedView())
        view->removeFromSuperview();
}

void VLComponent::frameDidChange(const VLRect& frame) {
    if (std::shared_ptr<VLWSView> view = loadedView())
        view->setFrame(frame);
}

void VLComponent::_updateStyleOnMainThread() {
    const std::shared_ptr<VLWSView> view = loadedView();
    if (!view)
        return;
    YGDisplay display;
    YGOverflow overflow;
    std::optional<VLColor> backgroundColor;
    float opacity;
    {
        std::lock_guard lock(_propertyLock);
        display = _display;
        overflow = _overflow;
        backgroundColor = _backgroundColor;
        opacity = _opacity;
    }
    // display none hides the view; other displays leave it visible.
    view->setHidden(display == YGDisplayNone);
    if (auto* componentView = dynamic_cast<VLComponentView*>(view.get()))
        componentView->setDisplaysContents(display == YGDisplayContents);
    VLWSLayer& layer = *view->layer();
    // A "contents" box resets background, opacity and clipping instead of leaving the earlier ones
    // in place.
    if (display == YGDisplayContents) {
        // The box draws nothing, so its children show as if they were its parent's.
        layer.setBackgroundColor(VLColor::clearColor());
        layer.setOpacity(1);
        layer.setMasksToBounds(false);
        return;
    }
    // No background colour in the style means a clear one.
    layer.setBackgroundColor(backgroundColor.value_or(VLColor::clearColor()));
    layer.setOpacity(opacity);
    // Any overflow other than visible clips the children to the view's bounds.
    layer.setMasksToBounds(overflow != YGOverflowVisible);
}
