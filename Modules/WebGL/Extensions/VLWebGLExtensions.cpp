/*
 * Holds the table of the extensions a WebGL context may offer and decides, for a context version
 * and GL's strings, whether one is offered. The WebGL name is matched exactly. The GLES name is
 * searched for in the extension string. ANGLE_instanced_arrays and WEBGL_compressed_texture_etc
 * can also count as present through the OpenGL ES major version parsed from the version string.
 */
#include "Modules/WebGL/Extensions/VLWebGLExtensions.h"

#include <cstring>

// The WebGL name is stringized once and reused with a prefix for the binding class name, so the
// two cannot drift apart.
#define VL_WEBGL_EXTENSION(name, gles, mask)                                                                 \
    { #name, gles, "VLWebGLExtensionJSBinding" #name, mask }

// The masks are 2 = 1 << 1 (WebGL 1), 4 = 1 << 2 (WebGL 2), and 6 for both. The count in the
// header must equal the number of rows.
const VLWebGLExtension VLWebGLExtensions[VLWebGLExtensionsCount] = {
    VL_WEBGL_EXTENSION(EXT_texture_filter_anisotropic, "GL_EXT_texture_filter_anisotropic", 6),
    VL_WEBGL_EXTENSION(OES_texture_float, "GL_OES_texture_float", 2),
    VL_WEBGL_EXTENSION(OES_texture_half_float, "GL_OES_texture_half_float", 2),
    VL_WEBGL_EXTENSION(OES_texture_half_float_linear, "GL_OES_texture_half_float_linear", 2),
    VL_WEBGL_EXTENSION(OES_standard_derivatives, "GL_OES_standard_derivatives", 2),
    VL_WEBGL_EXTENSION(OES_vertex_array_object, "GL_OES_vertex_array_object", 2),
    VL_WEBGL_EXTENSION(ANGLE_instanced_arrays, "GL_EXT_instanced_arrays", 2),
    VL_WEBGL_EXTENSION(OES_element_index_uint, "GL_OES_element_index_uint", 2),
    VL_WEBGL_EXTENSION(WEBGL_compressed_texture_pvrtc, "GL_IMG_texture_compression_pvrtc", 6),
    VL_WEBGL_EXTENSION(WEBGL_compressed_texture_astc, "GL_KHR_texture_compression_astc_ldr", 6),
    VL_WEBGL_EXTENSION(WEBGL_depth_texture, "GL_OES_depth_texture", 2),
    VL_WEBGL_EXTENSION(EXT_blend_minmax, "GL_EXT_blend_minmax", 2),
    VL_WEBGL_EXTENSION(OES_texture_float_linear, "GL_OES_texture_float_linear", 4),
    VL_WEBGL_EXTENSION(EXT_color_buffer_float, "GL_EXT_color_buffer_float", 4),
    VL_WEBGL_EXTENSION(EXT_color_buffer_half_float, "GL_EXT_color_buffer_half_float", 4),
    VL_WEBGL_EXTENSION(EXT_float_blend, "GL_EXT_float_blend", 4),
    VL_WEBGL_EXTENSION(EXT_texture_norm16, "GL_EXT_texture_norm16", 4),
    VL_WEBGL_EXTENSION(WEBGL_compressed_texture_s3tc, "GL_EXT_texture_compression_dxt1", 4),
    VL_WEBGL_EXTENSION(EXT_texture_compression_bptc, "GL_EXT_texture_compression_bptc", 4),
    VL_WEBGL_EXTENSION(EXT_texture_compression_rgtc, "GL_EXT_texture_compression_rgtc", 4),
    VL_WEBGL_EXTENSION(WEBGL_compressed_texture_etc, "GL_ANGLE_compressed_texture_etc", 4),
};

#undef VL_WEBGL_EXTENSION

namespace {

// The major version of an OpenGL ES version string ("OpenGL ES 3.2 Mesa 22.3.6"), or 0.
int glesMajorVersion(std::string_view versionString) {
    // Searched anywhere in the string, so text before the prefix does no harm. A desktop "4.6"
    // string has no prefix and gives 0.
    constexpr std::string_view prefix = "OpenGL ES ";
    const size_t start = versionString.find(prefix);
    if (start == std::string_view::npos)
        return 0;
    int major = 0;
    // For "OpenGL ES 3.2 Mesa 22.3.6" the digit '3' gives 3, and '.' stops the loop. A prefix
    // followed by no digit gives 0.
    for (size_t index = start + prefix.size(); index < versionString.size(); ++index) {
        const char digit = versionString[index];
        // Stops once major passes 1000, so major can reach at most 10009 and an int never
        // overflows.
        if (digit < '0' || digit > '9' || major > 1000)
            break;
        major = major * 10 + (digit - '0');
    }
    return major;
}

// The rows whose ANGLE extension names Mesa never reports, for what OpenGL ES 3.0 has in core.
bool isCoreInOpenGLES3(const VLWebGLExtension& extension) {
    // Matched by the exact WebGL name, because the table rows carry no flag for this.
    return std::strcmp(extension.webGLName, "ANGLE_instanced_arrays") == 0 ||
           std::strcmp(extension.webGLName, "WEBGL_compressed_texture_etc") == 0;
}

} // namespace

// A linear search over the 21 rows. The string_view is compared with the C string's contents, so
// case and length must match exactly.
const VLWebGLExtension* VLWebGLExtensionNamed(std::string_view webGLName) {
    for (const VLWebGLExtension& extension : VLWebGLExtensions) {
        if (webGLName == extension.webGLName)
            return &extension;
    }
    return nullptr;
}

bool VLWebGLExtensionIsOffered(const VLWebGLExtension& extension, uint64_t version,
                               const std::optional<std::string_view>& extensionString,
                               std::string_view glVersionString) {
    // The version >= 32 test keeps the shift within 32 bits. Version 2 with mask 2 gives 4 & 2 =
    // 0, so the answer is false. No mask has bit 0, so version 0 never offers anything. With no
    // extension string, even the core-feature rows are refused.
    if (version >= 32 || (extension.versionMask & (uint32_t(1) << version)) == 0 || !extensionString)
        return false;
    // For example, a WebGL 2 context on "OpenGL ES 3.0" whose extension string lacks
    // GL_ANGLE_compressed_texture_etc still offers WEBGL_compressed_texture_etc, because the major
    // version 3 is at least 3.
    return extensionString->find(extension.glesName) != std::string_view::npos ||
           (isCoreInOpenGLES3(extension) && glesMajorVersion(glVersionString) >= 3);
}
