#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <atomic>
#include <cstdint>

class VLJSBindingBase;

// The binding objects a thread looked up last, found again by their script object without asking the
// engine: every engine call from inside a callback takes the virtual machine's lock anew, which costs
// more than a whole typed call, and scripts call through the same few objects call after call.
//
// An entry stands only while no binding object anywhere has been finalized since it was made: the
// engine reuses an object's address only after its finalizer ran, so until then the address is still
// that object. Each thread keeps its own entries; the count of finalizations is the process's, bumped
// by whichever thread finalizes.
class VLJSBindingObjectCache {
public:
    // The instance behind a value looked up lately on this thread, or nullptr when the thread has no
    // standing entry for it.
    static VLJSBindingBase* find(JSValueRef value);
    // The count of finalizations, read before looking a value up the slow way.
    static uint64_t stamp() { return finalizations.load(std::memory_order_acquire); }
    // Enters an object found to be the script object of a live instance, by a lookup that began at
    // `stamp`: should an object have been finalized since, the entry does not stand.
    static void remember(JSValueRef value, VLJSBindingBase* instance, uint64_t stamp);
    // Called by every binding object's finalizer, before its address can be reused.
    static void objectWillFinalize() { finalizations.fetch_add(1, std::memory_order_acq_rel); }

private:
    static inline std::atomic<uint64_t> finalizations{0};
};
