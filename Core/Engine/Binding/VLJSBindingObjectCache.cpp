#include "Core/Engine/Binding/VLJSBindingObjectCache.h"

#include "Core/Engine/Binding/VLJSBindingBase.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace {

// A few entries: a script alternates between a context and the objects it passes to it.
struct VLJSBindingObjectCacheEntries {
    static constexpr size_t kCount = 4;
    // The values inverted: the collector scans the whole stack mapping of a thread for anything that
    // looks like a reference, static thread storage included, and a plain one here would keep the
    // object alive.
    std::array<uintptr_t, kCount> hiddenValues{};
    std::array<VLJSBindingBase*, kCount> instances{};
    // The process's count of finalizations when the entries were made.
    uint64_t finalizations = 0;
    size_t next = 0;
};

// Owned by its thread. Read by every binding call: initial-exec, as the library is loaded with its program,
// costs no call to find.
thread_local VLJSBindingObjectCacheEntries tBindingObjectCacheEntries
    __attribute__((tls_model("initial-exec")));

uintptr_t hiddenBindingObjectValue(JSValueRef value) {
    return ~reinterpret_cast<uintptr_t>(value);
}

} // namespace

VLJSBindingBase* VLJSBindingObjectCache::find(JSValueRef value) {
    VLJSBindingObjectCacheEntries& entries = tBindingObjectCacheEntries;
    if (!value || entries.finalizations != stamp())
        return nullptr;
    const uintptr_t hidden = hiddenBindingObjectValue(value);
    for (size_t index = 0; index < entries.hiddenValues.size(); ++index) {
        if (entries.hiddenValues[index] == hidden)
            return entries.instances[index];
    }
    return nullptr;
}

void VLJSBindingObjectCache::remember(JSValueRef value, VLJSBindingBase* instance, uint64_t stamp) {
    VLJSBindingObjectCacheEntries& entries = tBindingObjectCacheEntries;
    if (entries.finalizations != stamp) {
        entries = {};
        entries.finalizations = stamp;
    }
    entries.hiddenValues[entries.next] = hiddenBindingObjectValue(value);
    entries.instances[entries.next] = instance;
    entries.next = (entries.next + 1) % entries.hiddenValues.size();
}
