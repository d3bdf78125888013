#include "Modules/Window/Window/VLWindowModule.h"

#include "Core/Engine/Parts/VLDynamicPartsDescriptor.h"
#include "Core/Runtime/VLRuntimeModule.h"

std::optional<std::string> VLWindowModule::polyfillScript() {
    // One statement that declares nothing needs no function around it.
    return "Velto.Window = VeltoRuntime.Window;";
}

std::vector<VLPart> VLWindowModule::exports() {
    return {VLRuntimeModulePart<VLWindowModule>()};
}

VL_EXPORT_PARTS(VLWindowModule);
