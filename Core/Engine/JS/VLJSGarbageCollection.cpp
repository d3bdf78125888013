/*
 * Collects at once through a function looked up by name at run time, else through
 * JSGarbageCollect; a null context does nothing.
 */
#include "Core/Engine/JS/VLJSGarbageCollection.h"

#include <dlfcn.h>

namespace {

using Collection = void (*)(JSContextRef);

Collection synchronousCollection() {
    // Looked up once per process.
    static const Collection function =
        reinterpret_cast<Collection>(::dlsym(RTLD_DEFAULT, "JSSynchronousGarbageCollectForDebugging"));
    return function;
}

} // namespace

void VLJSCollectGarbageNow(JSContextRef ctx) {
    if (!ctx)
        return;
    if (const Collection collect = synchronousCollection())
        collect(ctx);
    else
        JSGarbageCollect(ctx);
}
