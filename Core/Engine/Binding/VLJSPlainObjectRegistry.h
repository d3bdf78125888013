#pragma once

#include <JavaScriptCore/JavaScript.h>

class VLJSBindingBase;

// The binding instances whose script objects are ordinary objects of the engine rather than objects of
// a JavaScript class: the engine caches where it found a name on an ordinary object, never on an object
// of a class, so a script calling methods through one runs much shorter. Such an object has neither
// private data nor a finalizer, and this registry stands in for both: it maps each object to its
// instance, holding a weak reference to the object, and at the end of every garbage collection of the
// object's heap it hands the instances whose objects died to their collector, as a finalizer would.
// When a heap goes away, the instances it still held are handed over then.
//
// Needs the engine's weak references and heap finalizers, private entry points looked up at run time;
// without them available() is false and every class keeps objects of its JavaScript class.
// Any thread: one lock guards the registry, never held while calling the engine (a collection may run
// in any engine call, and ends by calling the registry).
class VLJSPlainObjectRegistry {
public:
    VLJSPlainObjectRegistry() = delete;

    static bool available();
    // Registers an object just made for the instance, which the object holds as its finalizer would
    // (VLJSBindingBaseFinalizeCallback). On the context's JavaScript thread.
    static void add(JSContextRef ctx, JSObjectRef object, VLJSBindingBase* instance);
    // The instance of a registered object that is still alive; nullptr for any other value.
    static VLJSBindingBase* find(JSValueRef value);
};
