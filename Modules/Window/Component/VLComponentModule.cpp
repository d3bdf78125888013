#include "Modules/Window/Component/VLComponentModule.h"

#include "Core/Engine/Parts/VLDynamicPartsDescriptor.h"
#include "Core/Runtime/VLRuntimeModule.h"

std::optional<std::string> VLComponentModule::polyfillScript() {
    // One statement that declares nothing needs no function around it.
    return "Velto.Component = VeltoRuntime.Component;";
}

std::vector<VLPart> VLComponentModule::exports() {
    return {VLRuntimeModulePart<VLComponentModule>()};
}

VL_EXPORT_PARTS(VLComponentModule);
