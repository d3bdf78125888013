/*
 * Registers the Fonts runtime module: its polyfill is the resource script named fonts, and it
 * exports a single runtime-module part of itself.
 */
#include "Modules/Canvas/Fonts/VLFontsModule.h"

#include "Core/Engine/Parts/VLDynamicPartsDescriptor.h"
#include "Core/Runtime/VLRuntimeModule.h"
#include "Core/Runtime/VLRuntimeModuleScripts.h"

std::optional<std::string> VLFontsModule::polyfillScript() {
    return VLRuntimeModuleScript("fonts");
}

std::vector<VLPart> VLFontsModule::exports() {
    return {VLRuntimeModulePart<VLFontsModule>()};
}

VL_EXPORT_PARTS(VLFontsModule);
