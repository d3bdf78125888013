#include "Modules/Audio/Binding/VLAudioModule.h"

#include "Core/Engine/Parts/VLDynamicPartsDescriptor.h"
#include "Core/Runtime/VLRuntimeModule.h"
#include "Core/Runtime/VLRuntimeModuleScripts.h"
#include "Platform/Foundation/VLStringWithFormat.h"

std::optional<std::string> VLAudioModule::polyfillScript() {
    static const std::string prelude = polyfillScriptWithScripts(VLRuntimeModuleScripts::shared());
    return prelude;
}

// The scripts share one scope, in which nativeAudio() makes the runtime's one native object at its first
// call, whichever class asks first, of the native class as the prelude found it. They define the globals;
// the code of the classes waits in deferred scripts until a widget first reads one.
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
        "(function () {\n'use strict';\nconst NativeAudio = typeof VeltoRuntime === 'object' "
        "&& VeltoRuntime !== null ? VeltoRuntime.Audio : undefined;\nlet audioNative;\nconst "
        "nativeAudio = () => audioNative ?\?= new NativeAudio();\n%@}).call(this);\n",
        body));
}

std::vector<VLPart> VLAudioModule::exports() {
    return {VLRuntimeModulePart<VLAudioModule>()};
}

VL_EXPORT_PARTS(VLAudioModule);
