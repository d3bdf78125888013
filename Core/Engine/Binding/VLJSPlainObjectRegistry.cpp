#include "Core/Engine/Binding/VLJSPlainObjectRegistry.h"

#include "Core/Engine/Binding/VLJSBindingBase.h"
#include "Core/Engine/Binding/VLJSBindingObjectCache.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// JavaScriptCore's private entry points; looked up at run time, never linked. A weak reference reads
// null from the end of the collection that found its object dead, before the object's cell can be
// reused; a heap finalizer runs at the end of every collection of its heap.
using VLJSWeakRef = const struct VLJSOpaqueWeak*;
using VLJSHeapFinalizer = void (*)(JSContextGroupRef group, void* userData);

struct VLJSPlainObjectEngineFunctions {
    VLJSWeakRef (*weakCreate)(JSContextGroupRef, JSObjectRef) = nullptr;
    void (*weakRelease)(JSContextGroupRef, VLJSWeakRef) = nullptr;
    JSObjectRef (*weakGetObject)(VLJSWeakRef) = nullptr;
    void (*addHeapFinalizer)(JSContextGroupRef, VLJSHeapFinalizer, void*) = nullptr;

    bool complete() const { return weakCreate && weakRelease && weakGetObject && addHeapFinalizer; }
};

template <typename Function>
void lookUpPlainEngineFunction(Function& function, const char* name) {
    function = reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

const VLJSPlainObjectEngineFunctions& plainEngineFunctions() {
    static const VLJSPlainObjectEngineFunctions functions = [] {
        VLJSPlainObjectEngineFunctions found;
        lookUpPlainEngineFunction(found.weakCreate, "JSWeakCreate");
        lookUpPlainEngineFunction(found.weakRelease, "JSWeakRelease");
        lookUpPlainEngineFunction(found.weakGetObject, "JSWeakGetObject");
        lookUpPlainEngineFunction(found.addHeapFinalizer, "JSContextGroupAddHeapFinalizer");
        return found.complete() ? found : VLJSPlainObjectEngineFunctions{};
    }();
    return functions;
}

// One heap with registered objects. Made with the heap's first one, freed when the heap goes.
struct VLJSPlainObjectHeap {
    JSContextGroupRef group;
    // References of dead objects, released on the heap's JavaScript thread: releasing one takes the
    // engine's lock, which a heap finalizer must not.
    std::vector<VLJSWeakRef> unreleased;
    // Instances of dead objects that would retire at once (their binding context is gone), which they
    // must not do during a collection: handed over on the JavaScript thread.
    std::vector<VLJSBindingBase*> unretired;
};

struct VLJSPlainObjectEntry {
    VLJSBindingBase* instance;
    VLJSWeakRef weak;
    VLJSPlainObjectHeap* heap;
};

// An object whose instance goes to its collector, with the reference that found it dead.
using VLJSPlainObjectDeath = std::pair<VLJSBindingBase*, VLJSWeakRef>;

// The count of registered objects, read without the lock: most processes have none.
std::atomic<size_t> plainRegisteredCount{0};
std::mutex plainRegistryLock; // guards everything below
std::unordered_map<JSObjectRef, VLJSPlainObjectEntry>& plainRegistryEntries() {
    static auto* entries = new std::unordered_map<JSObjectRef, VLJSPlainObjectEntry>();
    return *entries;
}
std::unordered_map<JSContextGroupRef, VLJSPlainObjectHeap*>& plainRegistryHeaps() {
    static auto* heaps = new std::unordered_map<JSContextGroupRef, VLJSPlainObjectHeap*>();
    return *heaps;
}

// Takes out the heap's entries that `dead` picks. Under plainRegistryLock.
template <typename Dead>
std::vector<VLJSPlainObjectDeath> takePlainEntries(const VLJSPlainObjectHeap* heap, Dead dead) {
    std::vector<VLJSPlainObjectDeath> taken;
    auto& entries = plainRegistryEntries();
    for (auto entry = entries.begin(); entry != entries.end();) {
        if (entry->second.heap == heap && dead(entry->second)) {
            taken.emplace_back(entry->second.instance, entry->second.weak);
            entry = entries.erase(entry);
            plainRegisteredCount.fetch_sub(1, std::memory_order_relaxed);
        } else {
            ++entry;
        }
    }
    return taken;
}

void handOverPlainDeaths(const std::vector<VLJSPlainObjectDeath>& deaths) {
    for (const VLJSPlainObjectDeath& death : deaths)
        VLJSBindingBaseObjectCollected(death.first);
}

// At the end of each collection of the heap, wherever it runs.
void plainHeapDidCollect(JSContextGroupRef, void* userData) {
    auto* heap = static_cast<VLJSPlainObjectHeap*>(userData);
    // Addresses of the objects that died may be reused from now on: the cached lookups go.
    VLJSBindingObjectCache::objectWillFinalize();
    std::vector<VLJSPlainObjectDeath> deaths;
    {
        const std::lock_guard lock(plainRegistryLock);
        deaths = takePlainEntries(heap, [](const VLJSPlainObjectEntry& entry) {
            return !plainEngineFunctions().weakGetObject(entry.weak);
        });
        for (const VLJSPlainObjectDeath& death : deaths)
            heap->unreleased.push_back(death.second);
    }
    std::vector<VLJSBindingBase*> unretired;
    for (const VLJSPlainObjectDeath& death : deaths) {
        if (!VLJSBindingBaseObjectCollectedLater(death.first))
            unretired.push_back(death.first);
    }
    if (unretired.empty())
        return;
    const std::lock_guard lock(plainRegistryLock);
    heap->unretired.insert(heap->unretired.end(), unretired.begin(), unretired.end());
}

void retirePlainInstances(const std::vector<VLJSBindingBase*>& instances) {
    for (VLJSBindingBase* instance : instances)
        VLJSBindingBaseObjectCollected(instance);
}

// The finalizer of the heap's token, which lives as long as the heap: every object dies with it.
void plainHeapWillEnd(JSObjectRef token) {
    auto* heap = static_cast<VLJSPlainObjectHeap*>(JSObjectGetPrivate(token));
    std::vector<VLJSPlainObjectDeath> deaths;
    std::vector<VLJSBindingBase*> unretired;
    {
        const std::lock_guard lock(plainRegistryLock);
        deaths = takePlainEntries(heap, [](const VLJSPlainObjectEntry&) { return true; });
        auto mapped = plainRegistryHeaps().find(heap->group);
        if (mapped != plainRegistryHeaps().end() && mapped->second == heap)
            plainRegistryHeaps().erase(mapped);
        unretired.swap(heap->unretired);
    }
    // The references go with the heap's memory; releasing them now would take the lock of a heap
    // being torn down.
    handOverPlainDeaths(deaths);
    retirePlainInstances(unretired);
    delete heap;
}

JSClassRef plainHeapTokenClass() {
    static const JSClassRef jsClass = [] {
        JSClassDefinition definition = kJSClassDefinitionEmpty;
        definition.className = "BindingHeap";
        definition.attributes = kJSClassAttributeNoAutomaticPrototype;
        definition.finalize = plainHeapWillEnd;
        return JSClassCreate(&definition);
    }();
    return jsClass;
}

// The record of ctx's heap, made with a finalizer and a token on first use. JavaScript thread.
VLJSPlainObjectHeap* plainHeapOf(JSContextRef ctx) {
    JSContextGroupRef group = JSContextGetGroup(ctx);
    {
        const std::lock_guard lock(plainRegistryLock);
        auto found = plainRegistryHeaps().find(group);
        if (found != plainRegistryHeaps().end())
            return found->second;
    }
    auto* heap = new VLJSPlainObjectHeap{group, {}, {}};
    plainEngineFunctions().addHeapFinalizer(group, plainHeapDidCollect, heap);
    // Protected, so finalized only when the heap itself goes.
    JSValueProtect(ctx, JSObjectMake(ctx, plainHeapTokenClass(), heap));
    const std::lock_guard lock(plainRegistryLock);
    plainRegistryHeaps().emplace(group, heap);
    return heap;
}

} // namespace

bool VLJSPlainObjectRegistry::available() {
    return plainEngineFunctions().complete();
}

void VLJSPlainObjectRegistry::add(JSContextRef ctx, JSObjectRef object, VLJSBindingBase* instance) {
    VLJSPlainObjectHeap* heap = plainHeapOf(ctx);
    VLJSWeakRef weak = plainEngineFunctions().weakCreate(heap->group, object);
    std::vector<VLJSWeakRef> unreleased;
    std::vector<VLJSBindingBase*> unretired;
    std::vector<VLJSPlainObjectDeath> replaced;
    {
        const std::lock_guard lock(plainRegistryLock);
        unreleased.swap(heap->unreleased);
        unretired.swap(heap->unretired);
        auto [entry, added] =
            plainRegistryEntries().try_emplace(object, VLJSPlainObjectEntry{instance, weak, heap});
        if (added) {
            plainRegisteredCount.fetch_add(1, std::memory_order_relaxed);
        } else {
            // The address held an object that died in a collection whose end had not yet seen it dead.
            replaced.emplace_back(entry->second.instance, entry->second.weak);
            entry->second = {instance, weak, heap};
        }
    }
    for (const VLJSPlainObjectDeath& death : replaced)
        unreleased.push_back(death.second);
    for (VLJSWeakRef dead : unreleased)
        plainEngineFunctions().weakRelease(heap->group, dead);
    handOverPlainDeaths(replaced);
    retirePlainInstances(unretired);
}

VLJSBindingBase* VLJSPlainObjectRegistry::find(JSValueRef value) {
    if (plainRegisteredCount.load(std::memory_order_relaxed) == 0)
        return nullptr;
    const std::lock_guard lock(plainRegistryLock);
    auto found = plainRegistryEntries().find(const_cast<JSObjectRef>(value));
    if (found == plainRegistryEntries().end() ||
        plainEngineFunctions().weakGetObject(found->second.weak) != value)
        return nullptr;
    return found->second.instance;
}
