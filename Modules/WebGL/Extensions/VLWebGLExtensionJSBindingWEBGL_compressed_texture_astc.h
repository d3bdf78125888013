#pragma once

#include "Modules/WebGL/Extensions/VLWebGLExtensionsJSBindingBase.h"

#include <string>

// "WEBGL_compressed_texture_astc": the ASTC formats' constants and the profiles the GL decodes.
class VLWebGLExtensionJSBindingWEBGL_compressed_texture_astc final
    : public VLJSBinding<VLWebGLExtensionJSBindingWEBGL_compressed_texture_astc,
                         VLWebGLExtensionsJSBindingBase> {
public:
    static std::string bindingClassName() { return "WEBGL_compressed_texture_astc"; }
    static void describe(VLJSClassBuilder<VLWebGLExtensionJSBindingWEBGL_compressed_texture_astc>& b);

    // ["ldr"], and "hdr" where the GL reports the HDR profile.
    JSValueRef getSupportedProfiles(JSContextRef ctx);
};
