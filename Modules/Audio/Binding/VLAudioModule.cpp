#include "Modules/Audio/Binding/VLAudioModule.h"

#include "Core/Engine/Parts/VLDynamicPartsDescriptor.h"
#include "Core/Runtime/VLRuntimeModule.h"
#include "Core/Runtime/VLRuntimeModuleScripts.h"

std::optional<std::string> VLAudioModule::polyfillScript() {
    return VLRuntimeModuleScript("audio");
}

std::vector<VLPart> VLAudioModule::exports() {
    return {VLRuntimeModulePart<VLAudioModule>()};
}

VL_EXPORT_PARTS(VLAudioModule);
