/*
 * Forwards a nonzero extra-memory cost for a non-null context to the engine's reporting function,
 * when the running process offers one.
 */
#include "Core/Engine/JS/VLJSExtraMemory.h"

#include <dlfcn.h>

namespace {

using ExtraMemoryReport = void (*)(JSContextRef, size_t);

ExtraMemoryReport extraMemoryReport() {
    // Looked up once; a null result stays null.
    static const ExtraMemoryReport function =
        reinterpret_cast<ExtraMemoryReport>(::dlsym(RTLD_DEFAULT, "JSReportExtraMemoryCost"));
    return function;
}

} // namespace

void VLJSReportExtraMemoryCost(JSContextRef ctx, size_t bytes) {
    if (!ctx || bytes == 0)
        return;
    if (const ExtraMemoryReport report = extraMemoryReport())
        report(ctx, bytes);
}
