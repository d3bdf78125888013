/*
 * Builds the network polyfill: the bundled network scripts are joined in a fixed order, with the
 * web-streams loader ahead of the streams script, and wrapped in one function that shares a lazily
 * made native Network object. The result is built once per process and answered only while the
 * process-wide flag set by setIncludesPolyfillScript is on.
 */
#include "Modules/Network/VLNetworkModule.h"

#include "Core/Engine/Parts/VLDynamicPartsDescriptor.h"
#include "Core/Runtime/VLRuntimeModule.h"
#include "Core/Runtime/VLRuntimeModuleScripts.h"
#include "Platform/Foundation/VLStringWithFormat.h"

#include <atomic>

namespace {

// Any thread.
std::atomic<bool> networkPreludeIncluded{true};

} // namespace

std::optional<std::string> VLNetworkModule::polyfillScript() {
    if (!networkPreludeIncluded.load())
        return std::nullopt;
    // Built by the first call that finds the flag on and kept for the process; turning the flag
    // off later only hides it.
    static const std::string prelude = polyfillScriptWithScripts(VLRuntimeModuleScripts::shared());
    return prelude;
}

std::string VLNetworkModule::polyfillScriptWithScripts(VLRuntimeModuleScripts& scripts) {
    std::optional<std::string> streams = scripts.resourceScript("web-streams-polyfill");
    // Any missing script gives an empty string, not nothing, so polyfillScript then answers an
    // empty prelude.
    if (!streams)
        return {};
    std::string body;
    for (const char* name : {"network-events", "streams", "encoding", "url", "blob", "form-data", "network",
                             "websocket", "xhr", "messaging", "file-reader"}) {
        std::optional<std::string> script = scripts.resourceScript(name);
        if (!script)
            return {};
        if (!body.empty())
            body += '\n';
        // The loader gives internal.streams and the names of its classes.
        if (std::string_view(name) == "streams")
            body += *streams + '\n';
        body += *script;
    }
    return scripts.moduleScriptWithSource(
        // The native object is made by the first script that needs it, not at launch.
        VLStringWithFormat(
            "!function (global) {\n'use strict';\nlet native = null;\nconst internal = { get "
            "native() { return native || (native = new VeltoRuntime.Network()); } };\n%@\n}(this);\n",
            body));
}

void VLNetworkModule::setIncludesPolyfillScript(bool includes) {
    networkPreludeIncluded.store(includes);
}

std::vector<VLPart> VLNetworkModule::exports() {
    return {VLRuntimeModulePart<VLNetworkModule>()};
}

VL_EXPORT_PARTS(VLNetworkModule);
