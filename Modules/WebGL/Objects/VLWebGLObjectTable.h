#pragma once

#include "Platform/Graphics/VLGLFunctions.h"

#include <JavaScriptCore/JavaScript.h>

#include <memory>
#include <unordered_map>
#include <vector>

class VLWebGLObjectJSBindingBase;

// The wrappers of one kind of GL object of a WebGL context, by GL name. Entries never keep a wrapper
// alive, and a lookup answers only a wrapper whose script object still lives: one collected but not
// yet told (its collection reaches the JavaScript thread later) answers nothing, so no lookup hands out
// a freed object. JavaScript thread only.
class VLWebGLObjectTable {
public:
    void add(GLuint name, VLWebGLObjectJSBindingBase& wrapper);
    bool contains(GLuint name) const { return _entries.contains(name); }
    // Whether the name was there.
    bool remove(GLuint name) { return _entries.erase(name) != 0; }
    // Removes the name only when it is the wrapper's; whether it did.
    bool forget(GLuint name, const VLWebGLObjectJSBindingBase* wrapper);
    // Removes the name only when its wrapper's script object is gone.
    void forgetIfCollected(GLuint name);
    // The entry of one name moves to another, replacing what that held.
    void rename(GLuint from, GLuint to);

    // The live script object of the name's wrapper, or nullptr (name 0 never has one).
    JSObjectRef jsObject(GLuint name) const;
    // The wrapper, while something else keeps it.
    std::shared_ptr<VLWebGLObjectJSBindingBase> wrapper(GLuint name) const;
    // Every name held, in no particular order.
    std::vector<GLuint> names() const;
    size_t size() const { return _entries.size(); }

private:
    struct Entry {
        std::weak_ptr<VLWebGLObjectJSBindingBase> wrapper;
        // Compared while the weak link lives, so that adding a wrapper again costs no reference count.
        const VLWebGLObjectJSBindingBase* address = nullptr;
    };

    std::unordered_map<GLuint, Entry> _entries;
};

// The script object of the name in the table, else null.
JSValueRef VLWebGLObjectOrNull(JSContextRef ctx, const VLWebGLObjectTable& table, GLuint name);
