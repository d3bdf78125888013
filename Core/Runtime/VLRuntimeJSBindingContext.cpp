/*
 * Supplies a runtime's script scope from the runtime modules that the dynamic parts loader
 * reports: the module list, their polyfill preludes keyed by short name, the shared events head,
 * their binding classes and deferred resource scripts. The module list, the class table and the
 * events head are each built once per process in function-local statics, so every runtime's
 * binding context shares them. The polyfill map and deferred scripts are fetched again on each
 * call.
 */
#include "Core/Runtime/VLRuntimeJSBindingContext.h"

#include "Core/Engine/Binding/VLJSClassTable.h"
#include "Core/Engine/Log/VLLog.h"
#include "Core/Engine/Parts/VLDynamicPartsLoader.h"
#include "Core/Runtime/VLRuntimeModule.h"
#include "Core/Runtime/VLRuntimeModuleScripts.h"
#include "Platform/Foundation/VLStringWithFormat.h"

namespace {

// Dereferences without a check because moduleClasses keeps only parts whose class side yields a
// VLRuntimeModule.
const VLRuntimeModule& moduleOf(const VLPart& part) {
    return *part.partClass()->classSide<VLRuntimeModule>();
}

// "VLAnimationFrameModule" gives "AnimationFrame".
std::string moduleKey(std::string_view className) {
    // Each affix is dropped on its own, so "VLAudio" gives "Audio" and "FooModule" gives "Foo".
    if (className.starts_with("VL"))
        className.remove_prefix(2);
    if (className.ends_with("Module"))
        className.remove_suffix(6);
    return std::string(className);
}

} // namespace

const std::vector<VLPart>& VLRuntimeJSBindingContext::moduleClasses() {
    static const std::vector<VLPart> classes = [] {
        std::vector<VLPart> classes;
        VLArray names;
        for (const VLPart& part :
             VLDynamicPartsLoader::shared().partsConformingToProtocol<VLRuntimeModule>()) {
            // A conforming part is kept only when it is a class whose class side actually yields
            // the module; other parts are skipped without a log.
            if (part.isClass() && part.partClass()->classSide<VLRuntimeModule>()) {
                classes.push_back(part);
                names.push_back(part.description());
            }
        }
        VLLogDebug("VLRuntimeJSBindingContext", "Registered runtime modules: %@", VLValue(names));
        return classes;
    }();
    return classes;
}

std::map<std::string, std::string> VLRuntimeJSBindingContext::polyfillScripts() const {
    std::map<std::string, std::string> scripts;
    for (const VLPart& part : moduleClasses()) {
        // Modules whose polyfillScript answers nothing get no entry; if two class names reduce to
        // the same key, the later module's script replaces the earlier one.
        if (std::optional<std::string> script = moduleOf(part).polyfillScript())
            scripts[moduleKey(part.partClass()->name())] = std::move(*script);
    }
    return scripts;
}

const std::string& VLRuntimeJSBindingContext::sharedPreludeHead() const {
    static const std::string head = [] {
        const std::optional<std::string> events = VLRuntimeModuleScripts::shared().resourceScript("events");
        // Without an events resource the head is empty rather than a lone line feed.
        return events ? *events + '\n' : std::string();
    }();
    return head;
}

const VLJSClassInfo* VLRuntimeJSBindingContext::bindingClassForName(std::string_view name) const {
    // Built on the first lookup from every module's binding class, in registration order; later
    // lookups only search it.
    static const VLJSClassTable classes = [] {
        VLJSClassTable classes;
        for (const VLPart& part : moduleClasses())
            classes.add(moduleOf(part).bindingClass());
        return classes;
    }();
    return classes.find(name);
}

std::optional<std::string> VLRuntimeJSBindingContext::deferredScript(std::string_view name) const {
    return VLRuntimeResourceScript(VLStringWithFormat("Deferred/%@", name));
}
