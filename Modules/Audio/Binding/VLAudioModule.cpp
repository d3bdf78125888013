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
// call, whichever class asks first, of the native class as the prelude found it.
std::string VLAudioModule::polyfillScriptWithScripts(VLRuntimeModuleScripts& scripts) {
    const std::optional<std::string> audio = scripts.resourceScript("audio");
    const std::optional<std::string> player = scripts.resourceScript("audio-player");
    if (!audio || !player)
        return {};
    return scripts.moduleScriptWithSource(VLStringWithFormat(
        "(function () {\n'use strict';\nconst NativeAudio = typeof VeltoRuntime === 'object' "
        "&& VeltoRuntime !== null ? VeltoRuntime.Audio : undefined;\nlet audioNative;\nconst "
        "nativeAudio = () => audioNative ?\?= new NativeAudio();\n%@\n%@\n}).call(this);\n",
        *audio, *player));
}

std::vector<VLPart> VLAudioModule::exports() {
    return {VLRuntimeModulePart<VLAudioModule>()};
}

VL_EXPORT_PARTS(VLAudioModule);
