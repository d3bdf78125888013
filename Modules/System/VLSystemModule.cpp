#include "Modules/System/VLSystemModule.h"

#include "Core/Engine/Parts/VLDynamicPartsDescriptor.h"
#include "Core/Runtime/VLRuntimeModule.h"

std::optional<std::string> VLSystemModule::polyfillScript() {
    // One statement that declares nothing needs no function around it.
    return "Velto.system = new VeltoRuntime.System();";
}

std::vector<VLPart> VLSystemModule::exports() {
    return {VLRuntimeModulePart<VLSystemModule>()};
}

VL_EXPORT_PARTS(VLSystemModule);
