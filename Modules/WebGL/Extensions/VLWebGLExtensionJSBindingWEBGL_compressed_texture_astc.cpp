/*
 * Builds the ASTC extension's constants from one table of block sizes. getSupportedProfiles reads
 * the context's GL extension string to say which profiles it decodes.
 */
#include "Modules/WebGL/Extensions/VLWebGLExtensionJSBindingWEBGL_compressed_texture_astc.h"

#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Modules/WebGL/Context/VLCanvasWebGLRenderingContext.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

void VLWebGLExtensionJSBindingWEBGL_compressed_texture_astc::describe(
    VLJSClassBuilder<VLWebGLExtensionJSBindingWEBGL_compressed_texture_astc>& b) {
    // The 14 block sizes, in order, for the linear formats from 0x93B0 and the sRGB ones from 0x93D0.
    static constexpr std::array<const char*, 14> blocks = {"4x4",  "5x4",   "5x5",   "6x5",  "6x6",
                                                           "8x5",  "8x6",   "8x8",   "10x5", "10x6",
                                                           "10x8", "10x10", "12x10", "12x12"};
    // Index 2 gives COMPRESSED_RGBA_ASTC_5x5_KHR = 0x93B2 and COMPRESSED_SRGB8_ALPHA8_ASTC_5x5_KHR
    // = 0x93D2. The last index, 13, gives 0x93BD and 0x93DD.
    for (size_t index = 0; index < blocks.size(); ++index) {
        b.constant("COMPRESSED_RGBA_ASTC_" + std::string(blocks[index]) + "_KHR", double(0x93B0 + index));
        b.constant("COMPRESSED_SRGB8_ALPHA8_ASTC_" + std::string(blocks[index]) + "_KHR",
                   double(0x93D0 + index));
    }
    b.method<"getSupportedProfiles",
             &VLWebGLExtensionJSBindingWEBGL_compressed_texture_astc::getSupportedProfiles>();
}

JSValueRef VLWebGLExtensionJSBindingWEBGL_compressed_texture_astc::getSupportedProfiles(JSContextRef ctx) {
    std::shared_ptr<VLCanvasWebGLRenderingContext> context = renderingContext();
    // Once the context is gone, the script gets nullptr rather than an empty list.
    if (!context)
        return nullptr;
    // "ldr" is always listed, because the extension is offered only where GL names its LDR
    // extension.
    std::vector<JSValueRef> profiles = {VLJSValueFromUTF8String(ctx, "ldr")};
    const std::optional<std::string> extensions = context->glExtensionString();
    // A plain substring search. With no extension string, only "ldr" is listed.
    if (extensions && extensions->find("GL_KHR_texture_compression_astc_hdr") != std::string::npos)
        profiles.push_back(VLJSValueFromUTF8String(ctx, "hdr"));
    return JSObjectMakeArray(ctx, profiles.size(), profiles.data(), nullptr);
}
