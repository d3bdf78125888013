/*
 * Holds one binding class's member tables and turns them into a JavaScriptCore class. The
 * constructor copies the superclass's tables, name kinds and ancestor chain. The add methods then
 * register members, each checked by checkKind. finish() converts the tables into a static value
 * array plus function, accessor and constant definitions, and creates the class. After that,
 * defineConstants and definePrototypeFunctions install members on objects, and the destructor
 * releases the strings and class that finish() created.
 */
#include "Core/Engine/Binding/VLJSClassInfo.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Indexed by Kind's underlying value, so this array must follow the enumerator order function,
// property, eventProperty, constant.
const char* kindName(int kind) {
    static const char* const names[] = {"function", "property", "event handler property", "constant"};
    return names[kind];
}

} // namespace

// Inheriting the tables keeps each inherited member at its superclass slot. Copying _kinds means a
// subclass that reuses an inherited name as another kind also aborts in checkKind.
VLJSClassInfo::VLJSClassInfo(std::type_index type, std::string name, const VLJSClassInfo* superclass,
                             Construction construction)
    : _type(type), _name(std::move(name)), _superclass(superclass), _construction(construction) {
    if (superclass) {
        _ancestors = superclass->_ancestors;
        _functions.inherit(superclass->_functions);
        _properties.inherit(superclass->_properties);
        _eventProperties.inherit(superclass->_eventProperties);
        _constants.inherit(superclass->_constants);
        _kinds = superclass->_kinds;
    }
    // Depth is the index this class takes in its own chain. A root gets depth 0 and chain [root];
    // its subclass gets depth 1 and chain [root, subclass]. isKindOf compares these values.
    _depth = _ancestors.size();
    _ancestors.push_back(this);
}

// Releases only what finish() created; a class that was never finished has empty definition
// vectors and a null _jsClass.
VLJSClassInfo::~VLJSClassInfo() {
    for (const ConstantDefinition& constant : _constantDefinitions) {
        JSStringRelease(constant.name);
        if (constant.string)
            JSStringRelease(constant.string);
    }
    for (const FunctionDefinition& function : _functionDefinitions)
        JSStringRelease(function.name);
    for (const AccessorDefinition& accessor : _accessorDefinitions)
        JSStringRelease(accessor.name);
    if (_jsClass)
        JSClassRelease(_jsClass);
}

void VLJSClassInfo::defineConstants(JSContextRef ctx, JSObjectRef object) const {
    const JSPropertyAttributes attributes = kJSPropertyAttributeReadOnly | kJSPropertyAttributeDontDelete;
    for (const ConstantDefinition& constant : _constantDefinitions) {
        JSValueRef value = constant.string ? JSValueMakeString(ctx, constant.string)
                                           : JSValueMakeNumber(ctx, constant.number);
        JSObjectSetProperty(ctx, object, constant.name, value, attributes, nullptr);
    }
}

namespace {

// The prototype's own properties alone are seen while it lives: a script may have given every object a
// name of the class's, and with the chain in place the name would be found up there, or assigned there.
class VLJSPrototypeChainCut {
public:
    // Saves the prototype's current prototype before nulling it, so the destructor restores
    // exactly that link when the scope ends.
    VLJSPrototypeChainCut(JSContextRef ctx, JSObjectRef prototype)
        : _ctx(ctx), _prototype(prototype), _above(JSObjectGetPrototype(ctx, prototype)) {
        JSObjectSetPrototype(ctx, prototype, JSValueMakeNull(ctx));
    }
    ~VLJSPrototypeChainCut() { JSObjectSetPrototype(_ctx, _prototype, _above); }
    VLJSPrototypeChainCut(const VLJSPrototypeChainCut&) = delete;
    VLJSPrototypeChainCut& operator=(const VLJSPrototypeChainCut&) = delete;

private:
    JSContextRef _ctx;
    JSObjectRef _prototype;
    JSValueRef _above;
};

} // namespace

// Only the first function's name is tested, because defineFunctions sets all of them in one pass.
// The caller ensures _functionDefinitions is not empty before front() is read.
bool VLJSClassInfo::prototypeHoldsFunctions(JSContextRef ctx, JSObjectRef prototype) const {
    JSStringRef first = _functionDefinitions.front().name;
    if (!JSObjectHasProperty(ctx, prototype, first))
        return false;
    // If the name is found but not on the object above, it must be the prototype's own property.
    // Only when the name exists both here and above is the chain cut to test for an own property.
    JSValueRef above = JSObjectGetPrototype(ctx, prototype);
    if (!JSValueIsObject(ctx, above) ||
        !JSObjectHasProperty(ctx, JSValueToObject(ctx, above, nullptr), first))
        return true;
    const VLJSPrototypeChainCut cut(ctx, prototype);
    return JSObjectHasProperty(ctx, prototype, first);
}

void VLJSClassInfo::definePrototypeFunctions(JSContextRef ctx, JSObjectRef object) const {
    if (_functionDefinitions.empty())
        return;
    JSValueRef prototypeValue = JSObjectGetPrototype(ctx, object);
    JSObjectRef prototype =
        JSValueIsObject(ctx, prototypeValue) ? JSValueToObject(ctx, prototypeValue, nullptr) : nullptr;
    // Made once per global context, held by the engine while any object of the class lives.
    if (!prototype || prototypeHoldsFunctions(ctx, prototype))
        return;
    // Defining the functions with the chain cut keeps a name higher up the chain from taking these
    // assignments.
    const VLJSPrototypeChainCut cut(ctx, prototype);
    defineFunctions(ctx, prototype);
}

void VLJSClassInfo::defineFunctions(JSContextRef ctx, JSObjectRef prototype) const {
    for (const FunctionDefinition& function : _functionDefinitions)
        JSObjectSetProperty(ctx, prototype, function.name,
                            JSObjectMakeFunctionWithCallback(ctx, function.name, function.callback),
                            kJSPropertyAttributeDontDelete, nullptr);
}

// A repeat of the same kind passes here and is left to the table's add, which rejects the
// duplicate. Only a different kind prints both kinds and aborts.
void VLJSClassInfo::checkKind(std::string_view name, Kind kind) {
    auto [known, added] = _kinds.try_emplace(std::string(name), kind);
    if (added || known->second == kind)
        return;
    // A script would see only one of the two: a mistake in the class's declarations.
    std::fprintf(stderr, "Velto: binding class %s declares `%.*s` as a %s and as a %s\n", _name.c_str(),
                 int(name.size()), name.data(), kindName(int(known->second)), kindName(int(kind)));
    std::abort();
}

std::optional<uint32_t> VLJSClassInfo::addFunction(std::string_view name, Function function) {
    checkKind(name, Kind::function);
    return _functions.add(name, function);
}

std::optional<uint32_t> VLJSClassInfo::addProperty(std::string_view name, Property property) {
    checkKind(name, Kind::property);
    return _properties.add(name, property);
}

void VLJSClassInfo::addEventProperty(std::string_view name, EventProperty property) {
    checkKind(name, Kind::eventProperty);
    _eventProperties.add(name, property);
}

void VLJSClassInfo::addConstant(std::string_view name, const VLValue& value) {
    checkKind(name, Kind::constant);
    // Every constant records doubleValue(). A string value also keeps its text, and
    // defineConstants then exposes the text instead of the number.
    Constant constant{value.doubleValue(), std::nullopt};
    if (value.isString())
        constant.string = value.stringValue();
    _constants.add(name, std::move(constant));
}

void VLJSClassInfo::reserveConstants(size_t count) {
    _constants.reserve(count);
    // Each constant also adds one name to _kinds, so that map grows by the same count.
    _kinds.reserve(_kinds.size() + count);
}

// Must run once, after every add call: the definition vectors are appended to, not rebuilt, and
// the tables are read only at this point.
void VLJSClassInfo::finish(JSClassRef parentClass, JSObjectFinalizeCallback finalize) {
    std::vector<JSStaticValue> values;
    for (uint32_t slot : _properties.order()) {
        const Property& property = _properties[slot];
        JSPropertyAttributes attributes = kJSPropertyAttributeDontDelete;
        // A property without a setter callback becomes read-only in the static table.
        if (!property.setter)
            attributes |= kJSPropertyAttributeReadOnly;
        // Every property also gets an accessor definition with its own JS string, kept for plain
        // objects and released by the destructor.
        values.push_back({_properties.nameAt(slot).c_str(), property.getter, property.setter, attributes});
        _accessorDefinitions.push_back({JSStringCreateWithUTF8CString(_properties.nameAt(slot).c_str()),
                                        property.getFunction, property.setFunction});
    }
    // This check runs before the handler properties are appended, so a plain-object class with any
    // of them never reaches JSClassCreate.
    if (_construction.plainObjects && !_eventProperties.order().empty()) {
        // A handler property's callbacks need the object of a class.
        std::fprintf(stderr, "Velto: binding class %s has handler properties and plain objects\n",
                     _name.c_str());
        std::abort();
    }
    for (uint32_t slot : _eventProperties.order()) {
        const EventProperty& property = _eventProperties[slot];
        values.push_back({_eventProperties.nameAt(slot).c_str(), property.getter, property.setter,
                          kJSPropertyAttributeDontDelete});
    }
    // The static value array of a JSClassDefinition must end with an all-null entry.
    values.push_back({nullptr, nullptr, nullptr, 0});

    // Implemented functions first, then the ones that are only listed.
    const std::vector<uint32_t> functionOrder = _functions.order();
    // Two passes over one order: the first keeps functions that have an invoke, the second those
    // without. With an order of a (listed only) and b (implemented), the definitions become b,
    // then a.
    for (bool implemented : {true, false}) {
        for (uint32_t slot : functionOrder) {
            const Function& function = _functions[slot];
            if ((function.invoke != nullptr) == implemented)
                _functionDefinitions.push_back(
                    {JSStringCreateWithUTF8CString(_functions.nameAt(slot).c_str()), function.callback});
        }
    }

    for (uint32_t slot : _constants.order()) {
        const Constant& constant = _constants[slot];
        _constantDefinitions.push_back(
            {JSStringCreateWithUTF8CString(_constants.nameAt(slot).c_str()), constant.number,
             constant.string ? JSStringCreateWithUTF8CString(constant.string->c_str()) : nullptr});
    }

    // The name pointers in values point into the member tables and _name, which live as long as
    // this object.
    JSClassDefinition definition = kJSClassDefinitionEmpty;
    definition.className = _name.c_str();
    definition.parentClass = parentClass;
    definition.staticValues = values.data();
    definition.finalize = finalize;
    _jsClass = JSClassCreate(&definition);
}
