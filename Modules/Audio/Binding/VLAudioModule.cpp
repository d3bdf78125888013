#include "Modules/Audio/Binding/VLAudioModule.h"

#include "Core/Engine/Parts/VLDynamicPartsDescriptor.h"
#include "Core/Runtime/VLRuntimeModule.h"
#include "Core/Runtime/VLRuntimeModuleScripts.h"
#include "Platform/Foundation/VLStringWithFormat.h"

std::optional<std::string> VLAudioModule::polyfillScript() {
    static const std::string prelude = polyfillScriptWithScripts(VLRuntimeModuleScripts::shared());
    return prelude;
}

// The scripts are blocks of one function, in which nativeAudio() makes the runtime's one native object at
// its first call, whichever class asks first, of the native class as the prelude found it, and which takes
// the built-ins and the events' getter once for both. They define the globals; the code of the classes
// waits in deferred scripts until a widget first reads one.
std::string VLAudioModule::polyfillScriptWithScripts(VLRuntimeModuleScripts& scripts) {
    std::string body;
    for (const char* name : {"audio", "audio-player"}) {
        std::optional<std::string> script = scripts.resourceScript(name);
        if (!script)
            return {};
        body += *script;
        body += '\n';
    }
    return scripts.moduleScriptWithSource(VLStringWithFormat(
        "!function (global) {\n'use strict';\nconst NativeAudio = typeof VeltoRuntime === 'object' "
        "&& VeltoRuntime !== null ? VeltoRuntime.Audio : undefined;\nif (!NativeAudio)\n    return;\n"
        "let audioNative;\nconst nativeAudio = () => audioNative ?\?= new NativeAudio();\n"
        "const { defineProperty, freeze } = Object;\n"
        "// The events' getter, taken now: it makes their classes at its first call, whatever the global "
        "holds.\nconst events = Object.getOwnPropertyDescriptor(global, 'EventTarget');\n"
        "const eventTarget = events.get ?\? (() => events.value);\n%@}(this);\n",
        body));
}

std::vector<VLPart> VLAudioModule::exports() {
    return {VLRuntimeModulePart<VLAudioModule>()};
}

VL_EXPORT_PARTS(VLAudioModule);
