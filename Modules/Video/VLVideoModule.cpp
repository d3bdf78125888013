#include "Modules/Video/VLVideoModule.h"

#include "Core/Engine/Parts/VLDynamicPartsDescriptor.h"
#include "Core/Runtime/VLRuntimeModule.h"

std::optional<std::string> VLVideoModule::polyfillScript() {
    return "!function(global) { Velto.Video = VeltoRuntime.Video; }(this);";
}

std::vector<VLPart> VLVideoModule::exports() {
    return {VLRuntimeModulePart<VLVideoModule>()};
}

VL_EXPORT_PARTS(VLVideoModule);
