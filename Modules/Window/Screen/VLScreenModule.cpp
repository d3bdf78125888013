#include "Modules/Window/Screen/VLScreenModule.h"

#include "Core/Engine/Parts/VLDynamicPartsDescriptor.h"
#include "Core/Runtime/VLRuntimeModule.h"

std::optional<std::string> VLScreenModule::polyfillScript() {
    // One statement that declares nothing needs no function around it.
    return "Velto.ScreenManager = new VeltoRuntime.ScreenManager();";
}

std::vector<VLPart> VLScreenModule::exports() {
    return {VLRuntimeModulePart<VLScreenModule>()};
}

VL_EXPORT_PARTS(VLScreenModule);
