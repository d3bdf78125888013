/*
 * Maps each extension binding class name to the function that makes its script object. The map is
 * built once from the constant-extension list and the three classes with methods.
 * VLWebGLExtensionMakerNamed looks up the name that getExtension takes from the extension table.
 */
#include "Modules/WebGL/Extensions/VLWebGLExtensionMakers.h"

#include "Modules/WebGL/Extensions/VLWebGLExtensionConstantJSBindings.h"
#include "Modules/WebGL/Extensions/VLWebGLExtensionJSBindingANGLE_instanced_arrays.h"
#include "Modules/WebGL/Extensions/VLWebGLExtensionJSBindingOES_vertex_array_object.h"
#include "Modules/WebGL/Extensions/VLWebGLExtensionJSBindingWEBGL_compressed_texture_astc.h"

#include <map>
#include <string>

namespace {

// The binding holds the rendering context only weakly, through initWithContext, and the script
// object it makes keeps the binding.
template <typename Extension>
JSObjectRef makeExtension(JSContextRef ctx, const std::shared_ptr<VLJSBindingContext>& bindingContext,
                          const std::shared_ptr<VLCanvasWebGLRenderingContext>& renderingContext) {
    auto binding = std::make_shared<Extension>();
    binding->initWithContext(ctx, renderingContext);
    return Extension::createJSObjectWithContext(ctx, bindingContext, binding);
}

// The key is "VLWebGLExtensionJSBinding" joined to the name, the same text the extension table
// stores as bindingClassName.
#define VL_WEBGL_EXTENSION_MAKER(name, ...)                                                                  \
    {"VLWebGLExtensionJSBinding" #name, &makeExtension<VLWebGLExtensionJSBinding##name>},

const std::map<std::string, VLWebGLExtensionMaker, std::less<>>& extensionMakers() {
    // A function-local static, built once on first call; C++ makes that first build safe under
    // concurrent callers.
    static const std::map<std::string, VLWebGLExtensionMaker, std::less<>> makers = {
        VL_WEBGL_CONSTANT_EXTENSIONS(VL_WEBGL_EXTENSION_MAKER)
            VL_WEBGL_EXTENSION_MAKER(OES_vertex_array_object) VL_WEBGL_EXTENSION_MAKER(ANGLE_instanced_arrays)
                VL_WEBGL_EXTENSION_MAKER(WEBGL_compressed_texture_astc)};
    return makers;
}

#undef VL_WEBGL_EXTENSION_MAKER

} // namespace

// With std::less<>, find compares directly against the string_view, so no std::string is built.
VLWebGLExtensionMaker VLWebGLExtensionMakerNamed(std::string_view className) {
    const auto& makers = extensionMakers();
    const auto found = makers.find(className);
    // An unknown class name yields nullptr, and getExtension then answers null.
    return found != makers.end() ? found->second : nullptr;
}
