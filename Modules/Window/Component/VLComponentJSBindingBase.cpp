/*
 * The binding gives script a component object. Construction reads the style, events and attribute
 * options from the constructor's arguments, makes the native component through makeComponent and
 * registers itself as the component's instance and event delegate. The tree functions check their
 * arguments and throw script exceptions before handing the work to VLComponent, and they keep a
 * child's JS object protected for as long as it has a parent. Listener and callback changes keep
 * the component's native events in step with the handlers, tracked in _nativeEvents. Native events
 * are posted back to the binding context's thread with the binding held weakly.
 */
#include "Modules/Window/Component/VLComponentJSBindingBase.h"

#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/Binding/VLJSBindingFunctions.h"
#include "Core/Engine/JS/VLJSException.h"
#include "Core/Engine/JS/VLJSString.h"
#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Modules/Window/Component/VLComponent.h"
#include "Modules/Window/Component/VLComponentOptions.h"
#include "Modules/Window/Style/VLComponentStyleJSBinding.h"
#include "Modules/Window/Style/VLComponentStyleJSValue.h"
#include "Modules/Window/Style/VLComponentStyleReader.h"
#include "Platform/Foundation/VLNumberFormat.h"
#include "Platform/Foundation/VLStringWithFormat.h"

#include <cmath>

// Each script name maps to a member below, and VL_COMPONENT_EVENTS adds its entries through
// VL_COMPONENT_DESCRIBE_EVENT.
void VLComponentJSBindingBase::describe(VLJSClassBuilder<VLComponentJSBindingBase>& b) {
    b.getter<"identifier", &VLComponentJSBindingBase::identifier>();
    b.property<"style", &VLComponentJSBindingBase::style, &VLComponentJSBindingBase::setStyle>();
    b.getter<"width", &VLComponentJSBindingBase::width>();
    b.getter<"height", &VLComponentJSBindingBase::height>();
    b.getter<"children", &VLComponentJSBindingBase::children>();
    b.function<"appendChild", &VLComponentJSBindingBase::appendChild>();
    b.function<"removeChild", &VLComponentJSBindingBase::removeChild>();
    b.function<"remove", &VLComponentJSBindingBase::remove>();
    b.function<"destroy", &VLComponentJSBindingBase::destroy>();
    VL_COMPONENT_EVENTS(VL_COMPONENT_DESCRIBE_EVENT)
}

// Construction and lifetime

bool VLComponentJSBindingBase::initWithContext(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                               JSValueRef* exception) {
    static const VLJSString styleName("style"), eventsName("events");
    // Every option is read before thrown is checked, so one bad option still makes the whole
    // construction fail, even after the others converted.
    JSValueRef thrown = nullptr;
    // A missing or unconvertible style becomes an empty dictionary rather than an error.
    const VLDictionary style =
        styleFromJSValue(ctx, VLComponentGetOption(ctx, argc, argv, styleName, &thrown))
            .value_or(VLDictionary());
    const VLValue events = VLComponentConvertedOption(ctx, argc, argv, eventsName, &thrown);
    VLDictionary attributes;
    // Only options that are present (non-nil) are stored, so an absent option leaves the
    // component's own default in place.
    for (const char* name : attributeOptionNames()) {
        VLValue option = VLComponentConvertedOption(ctx, argc, argv, name, &thrown);
        if (!option.isNil())
            attributes.set(name, std::move(option));
    }
    // On any exception no component is made and false is returned.
    if (thrown) {
        if (exception)
            *exception = thrown;
        return false;
    }
    // An events option that is not an array counts as no events.
    _component = makeComponent(style, attributes, events.isArray() ? events.arrayValue() : VLArray());
    // The component holds the binding weakly as both instance and delegate, so the binding's
    // _component reference forms no cycle.
    const std::shared_ptr<VLComponentJSBindingBase> self = sharedFromThis();
    _component->setInstance(self);
    _component->setEventDelegate(self);
    return true;
}

// Subclasses override this to make their own kind of component; the default is a plain
// VLComponent.
std::shared_ptr<VLComponent> VLComponentJSBindingBase::makeComponent(const VLDictionary& style,
                                                                     const VLDictionary& attributes,
                                                                     const VLArray& events) const {
    return VLComponent::create(style, attributes, events);
}

// Before collection the binding unprotects the style object so it can be collected too, then
// detaches every child (each releasing its own protection) and leaves its parent.
void VLComponentJSBindingBase::willCollectGarbage() {
    Super::willCollectGarbage();
    if (_styleBinding) {
        if (std::shared_ptr<VLJSBindingContext> bindingContext = this->bindingContext())
            VLJSValueUnprotect(bindingContext->globalCtx(), _styleBinding->jsObject());
        _styleBinding.reset();
    }
    removeAllSubcomponents();
    removeFromParent();
}

void VLComponentJSBindingBase::protectJSObject(bool protect) const {
    VLJSBindingProtectJSObject(this, protect);
}

// Children whose instance is gone or is not a component binding are skipped, so the result can be
// shorter than the subcomponent count.
std::vector<std::shared_ptr<VLComponentJSBindingBase>>
VLComponentJSBindingBase::subcomponentBindings() const {
    std::vector<std::shared_ptr<VLComponentJSBindingBase>> bindings;
    for (const std::shared_ptr<VLComponent>& child : _component->subcomponents()) {
        if (auto binding = std::dynamic_pointer_cast<VLComponentJSBindingBase>(child->instance()))
            bindings.push_back(std::move(binding));
    }
    return bindings;
}

// Script face

JSValueRef VLComponentJSBindingBase::identifier(JSContextRef ctx) {
    return VLJSValueFromNSString(ctx, _component->identifier());
}

// Without a binding context no style object is made and null is returned; the object stays
// protected until willCollectGarbage unprotects it.
JSValueRef VLComponentJSBindingBase::style(JSContextRef) {
    // Made on first read, as most components are never asked; kept for the component's life.
    if (!_styleBinding && _component) {
        const std::shared_ptr<VLJSBindingContext> bindingContext = this->bindingContext();
        if (!bindingContext)
            return nullptr;
        _styleBinding = std::make_shared<VLComponentStyleJSBinding>(sharedFromThis());
        JSGlobalContextRef ctx = bindingContext->globalCtx();
        VLJSValueProtect(ctx, createJSObjectWithContext(ctx, bindingContext, _styleBinding));
    }
    return _styleBinding ? _styleBinding->jsObject() : nullptr;
}

// A value that does not convert to a style is ignored and throws nothing.
void VLComponentJSBindingBase::setStyle(JSContextRef ctx, JSValueRef value) {
    if (std::optional<VLDictionary> style = styleFromJSValue(ctx, value))
        _component->updateStyle(*style);
}

// The style reader comes from the context's attachment; with no context, a null reader is passed.
std::optional<VLDictionary> VLComponentJSBindingBase::styleFromJSValue(JSContextRef ctx,
                                                                       JSValueRef value) const {
    const std::shared_ptr<VLJSBindingContext> bindingContext = this->bindingContext();
    return VLComponentStyleFromJSValue(
        ctx, value, bindingContext ? bindingContext->attachment<VLComponentStyleReader>() : nullptr);
}

// The frame is brought up to date first, so script reads the size after any pending style changes;
// layout runs only if the node is dirty.
JSValueRef VLComponentJSBindingBase::width(JSContextRef ctx) {
    _component->layoutIfNeeded();
    return JSValueMakeNumber(ctx, _component->frame().size.width);
}

JSValueRef VLComponentJSBindingBase::height(JSContextRef ctx) {
    _component->layoutIfNeeded();
    return JSValueMakeNumber(ctx, _component->frame().size.height);
}

// Children whose binding has no JS object are left out of the array.
JSValueRef VLComponentJSBindingBase::children(JSContextRef ctx) {
    std::vector<JSValueRef> objects;
    for (const std::shared_ptr<VLComponentJSBindingBase>& child : subcomponentBindings()) {
        if (JSObjectRef object = child->jsObject())
            objects.push_back(object);
    }
    return JSObjectMakeArray(ctx, objects.size(), objects.data(), nullptr);
}

namespace {

// "<VLComponent: 0x…>": the native class and the address.
std::string descriptionOf(const VLComponent& component) {
    return VLStringWithFormat("<%@: %p>", component.className(), static_cast<const void*>(&component));
}

} // namespace

// A missing or non-object argument returns null without an exception; a non-component object or
// the binding itself throws, and null is returned in both cases.
VLComponentJSBindingBase* VLComponentJSBindingBase::childArgument(JSContextRef ctx, size_t argc,
                                                                  const JSValueRef argv[],
                                                                  const char* function,
                                                                  JSValueRef* exception) {
    if (argc < 1 || !JSValueIsObject(ctx, argv[0]))
        return nullptr;
    VLComponentJSBindingBase* child = VLJSBindingGetObjectOfClass<VLComponentJSBindingBase>(ctx, argv[0]);
    if (!child) {
        VLJSThrowException(
            ctx, exception,
            VLStringWithFormat("CALL FUNCTION '%@', first parameter must be a component", function));
    } else if (child == this) {
        VLJSThrowException(
            ctx, exception,
            VLStringWithFormat("CALL FUNCTION '%@', first parameter must not be self", function));
        return nullptr;
    }
    return child;
}

JSValueRef VLComponentJSBindingBase::appendChild(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                                 JSValueRef* exception) {
    VLComponentJSBindingBase* child = childArgument(ctx, argc, argv, "appendChild", exception);
    if (!child)
        return nullptr;
    const std::shared_ptr<VLComponent>& childComponent = child->component();
    // This check runs here so that script gets an exception, where addComponent would ignore the
    // child without a word.
    if (!childComponent->canBecomeSubcomponent(_component.get())) {
        VLJSThrowException(ctx, exception,
                           VLStringWithFormat("CALL FUNCTION 'appendChild', %@ can't add %@",
                                              classInfo().name(), child->classInfo().name()));
        return nullptr;
    }
    // The depth check also throws here rather than being silently ignored by addComponent.
    if (!_component->canNestWithinMaximumDepth(*childComponent)) {
        VLJSThrowException(
            ctx, exception,
            VLStringWithFormat("RangeError: appendChild would nest components deeper than %lu levels",
                               VLComponent::kMaximumDepth));
        return nullptr;
    }
    // A missing or non-number second argument keeps -1, which appends.
    int64_t index = -1;
    if (argc > 1 && JSValueIsNumber(ctx, argv[1])) {
        const double position = JSValueToNumber(ctx, argv[1], nullptr);
        // A child moving within this component leaves its own place first.
        const size_t count = _component->subcomponentCount() - (childComponent->parent() == _component);
        // Example: with three subcomponents, moving one of them gives count 2, so 0, 1, 2 and -1
        // pass, while 3 or 1.5 throws a RangeError.
        if (position != -1 &&
            !(position >= 0 && position <= double(count) && std::trunc(position) == position)) {
            VLJSThrowException(ctx, exception,
                               VLStringWithFormat("RangeError: appendChild index %@ is out of range 0...%lu",
                                                  VLNumberFormat::shortest(position), count));
            return nullptr;
        }
        index = int64_t(position);
    }
    // Protection is added only on first attachment, so a move between or within parents keeps
    // exactly one protect, matched by the unprotect in removeFromParent.
    const bool hadParent = childComponent->parent() != nullptr;
    _component->addComponent(childComponent, index);
    // Held for the parent once attached; an ancestor refused as a child stays as it was.
    if (!hadParent && childComponent->parent())
        child->protectJSObject(true);
    return nullptr;
}

JSValueRef VLComponentJSBindingBase::removeChild(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                                 JSValueRef* exception) {
    VLComponentJSBindingBase* child = childArgument(ctx, argc, argv, "removeChild", exception);
    if (!child)
        return nullptr;
    // Only a direct child can be removed; a grandchild or a detached component throws.
    if (child->component()->parent() != _component) {
        VLJSThrowException(ctx, exception,
                           VLStringWithFormat("CALL FUNCTION 'removeChild', %@ is not %@ children",
                                              descriptionOf(*child->component()),
                                              descriptionOf(*_component)));
        return nullptr;
    }
    // Going through the child's binding releases its protection as well as detaching it.
    child->removeFromParent();
    return nullptr;
}

JSValueRef VLComponentJSBindingBase::remove(JSContextRef, size_t, const JSValueRef[], JSValueRef*) {
    removeFromParent();
    return nullptr;
}

// With no parent nothing happens, so calling remove twice cannot unprotect twice.
void VLComponentJSBindingBase::removeFromParent() {
    if (!_component->parent())
        return;
    protectJSObject(false);
    _component->removeFromParent();
}

void VLComponentJSBindingBase::removeAllSubcomponents() {
    for (const std::shared_ptr<VLComponentJSBindingBase>& child : subcomponentBindings())
        child->removeFromParent();
}

JSValueRef VLComponentJSBindingBase::destroy(JSContextRef, size_t, const JSValueRef[], JSValueRef*) {
    destroySubtree();
    return nullptr;
}

// Children are cleared before the parent and the tree is left attached; the recursion is bounded
// by kMaximumDepth.
void VLComponentJSBindingBase::destroySubtree() {
    for (const std::shared_ptr<VLComponentJSBindingBase>& child : subcomponentBindings())
        child->destroySubtree();
    removeAllListeners();
    removeAllCallbacks();
}

// Events

void VLComponentJSBindingBase::addListenerForType(std::string_view type, JSContextRef ctx,
                                                  JSValueRef listener, JSValueRef* exception) {
    Super::addListenerForType(type, ctx, listener, exception);
    _updateNativeEventForType(type);
}

void VLComponentJSBindingBase::removeListenerForType(std::string_view type, JSContextRef ctx,
                                                     JSObjectRef listener) {
    Super::removeListenerForType(type, ctx, listener);
    _updateNativeEventForType(type);
}

void VLComponentJSBindingBase::setCallbackForType(std::string_view type, JSContextRef ctx,
                                                  JSValueRef callback, JSValueRef* exception) {
    Super::setCallbackForType(type, ctx, callback, exception);
    _updateNativeEventForType(type);
}

void VLComponentJSBindingBase::removeCallbackForType(std::string_view type, JSContextRef ctx) {
    Super::removeCallbackForType(type, ctx);
    _updateNativeEventForType(type);
}

// An empty event name means the type has no native event. _nativeEvents allows at most one
// addEvent per name, because the component counts each addEvent. Example: two click listeners add
// the event once; removing one leaves it; removing the last calls removeEvent.
void VLComponentJSBindingBase::_updateNativeEventForType(std::string_view type) {
    const std::string event = eventFromType(type);
    if (event.empty())
        return;
    const bool has = hasHandlersForType(event);
    const bool on = _nativeEvents.contains(event);
    if (has && !on) {
        _nativeEvents.insert(event);
        _component->addEvent(event);
    } else if (!has && on) {
        _nativeEvents.erase(event);
        _component->removeEvent(event);
    }
}

// The argument decision and a copy of params are taken before the hop, and a binding collected in
// the meantime simply drops the event.
void VLComponentJSBindingBase::component(VLComponent&, const std::string& name, const VLDictionary& params) {
    std::shared_ptr<VLJSBindingContext> bindingContext = this->bindingContext();
    if (!bindingContext)
        return;
    std::weak_ptr<VLComponentJSBindingBase> weakSelf = sharedFromThis();
    const bool passesArgument = !params.empty() || passesEmptyDetails(name);
    VLJSBindingPerformBlockOnThread(bindingContext, [weakSelf, name, params, passesArgument] {
        std::shared_ptr<VLComponentJSBindingBase> self = weakSelf.lock();
        std::shared_ptr<VLJSBindingContext> bindingContext = self ? self->bindingContext() : nullptr;
        JSGlobalContextRef ctx = bindingContext ? bindingContext->globalCtx() : nullptr;
        if (!ctx)
            return;
        // An event with empty params is triggered with no argument unless passesEmptyDetails asks
        // for an empty object.
        if (!passesArgument) {
            self->triggerEvent(name);
            return;
        }
        JSValueRef argument = VLJSValueFromNSObject(ctx, params);
        self->triggerEvent(name, 1, &argument);
    });
}

// The style object's side

VLDictionary VLComponentJSBindingBase::componentStyle() const {
    return _component->style();
}

void VLComponentJSBindingBase::componentStyleUpdate(const VLDictionary& style) {
    _component->updateStyle(style);
}
