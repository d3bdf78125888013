#include "Modules/Window/Image/VLImageModule.h"

#include "Core/Engine/Parts/VLDynamicPartsDescriptor.h"
#include "Core/Runtime/VLRuntimeModule.h"

std::optional<std::string> VLImageModule::polyfillScript() {
    // One statement that declares nothing needs no function around it.
    return "Velto.Image = VeltoRuntime.Image;";
}

std::vector<VLPart> VLImageModule::exports() {
    return {VLRuntimeModulePart<VLImageModule>()};
}

VL_EXPORT_PARTS(VLImageModule);
