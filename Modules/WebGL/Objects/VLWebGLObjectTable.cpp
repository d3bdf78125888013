/*
 * Maps GL names to weak links to their wrappers for one kind of object, so the table never keeps a
 * wrapper alive. A lookup by name answers a script object only while the wrapper and that object
 * both live. Entries arrive through add and leave through forget at collection, through
 * forgetIfCollected, through remove, or move through rename.
 */
#include "Modules/WebGL/Objects/VLWebGLObjectTable.h"

#include "Modules/WebGL/Objects/VLWebGLObjectJSBindingBase.h"

void VLWebGLObjectTable::add(GLuint name, VLWebGLObjectJSBindingBase& wrapper) {
    Entry& entry = _entries[name];
    // The same wrapper is still alive, so shared_from_this is not taken again. An expired entry
    // whose address was reused is replaced.
    if (entry.address == &wrapper && !entry.wrapper.expired())
        return;
    entry.wrapper = std::static_pointer_cast<VLWebGLObjectJSBindingBase>(wrapper.shared_from_this());
    entry.address = &wrapper;
}

bool VLWebGLObjectTable::forget(GLuint name, const VLWebGLObjectJSBindingBase* wrapper) {
    auto entry = _entries.find(name);
    // A name that a newer wrapper now holds is left alone, so a late collection of the old wrapper
    // cannot erase it.
    if (entry == _entries.end() || entry->second.wrapper.lock().get() != wrapper)
        return false;
    _entries.erase(entry);
    return true;
}

void VLWebGLObjectTable::forgetIfCollected(GLuint name) {
    auto entry = _entries.find(name);
    if (entry == _entries.end())
        return;
    std::shared_ptr<VLWebGLObjectJSBindingBase> wrapper = entry->second.wrapper.lock();
    // The entry stays while its wrapper's script object still exists.
    if (!wrapper || !wrapper->jsObject())
        _entries.erase(entry);
}

void VLWebGLObjectTable::rename(GLuint from, GLuint to) {
    auto entry = _entries.find(from);
    if (entry == _entries.end() || from == to)
        return;
    Entry moved = std::move(entry->second);
    _entries.erase(entry);
    // Renaming to 0 simply drops the entry.
    if (to != 0)
        _entries[to] = std::move(moved);
}

std::shared_ptr<VLWebGLObjectJSBindingBase> VLWebGLObjectTable::wrapper(GLuint name) const {
    auto entry = _entries.find(name);
    return entry == _entries.end() ? nullptr : entry->second.wrapper.lock();
}

JSObjectRef VLWebGLObjectTable::jsObject(GLuint name) const {
    if (name == 0)
        return nullptr;
    std::shared_ptr<VLWebGLObjectJSBindingBase> found = wrapper(name);
    return found ? found->jsObject() : nullptr;
}

// Copies the keys out, so callers may change the table while walking the result.
std::vector<GLuint> VLWebGLObjectTable::names() const {
    std::vector<GLuint> names;
    names.reserve(_entries.size());
    for (const auto& entry : _entries)
        names.push_back(entry.first);
    return names;
}

JSValueRef VLWebGLObjectOrNull(JSContextRef ctx, const VLWebGLObjectTable& table, GLuint name) {
    JSObjectRef object = table.jsObject(name);
    return object ? JSValueRef(object) : JSValueMakeNull(ctx);
}
