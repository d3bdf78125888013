#include "Modules/System/VLInputModule.h"

#include "Core/Engine/Parts/VLDynamicPartsDescriptor.h"
#include "Core/Runtime/VLRuntimeModule.h"

std::optional<std::string> VLInputModule::polyfillScript() {
    // One statement that declares nothing needs no function around it.
    return "Velto.input = new VeltoRuntime.Input();";
}

std::vector<VLPart> VLInputModule::exports() {
    return {VLRuntimeModulePart<VLInputModule>()};
}

VL_EXPORT_PARTS(VLInputModule);
