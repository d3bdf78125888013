#include "Modules/Video/VLVideoModule.h"

#include "Core/Engine/Parts/VLDynamicPartsDescriptor.h"
#include "Core/Runtime/VLRuntimeModule.h"

std::optional<std::string> VLVideoModule::polyfillScript() {
    // One statement that declares nothing needs no function around it.
    return "Velto.Video = VeltoRuntime.Video;";
}

std::vector<VLPart> VLVideoModule::exports() {
    return {VLRuntimeModulePart<VLVideoModule>()};
}

VL_EXPORT_PARTS(VLVideoModule);
