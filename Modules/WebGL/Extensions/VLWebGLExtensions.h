#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// One extension a WebGL context may offer: its WebGL name, the OpenGL ES extension whose name in GL's
// extension string makes it present, the binding class of its script object, and the versions that offer
// it (bit 1 << version: 2 for WebGL 1 only, 4 for WebGL 2 only, 6 for both).
struct VLWebGLExtension {
    const char* webGLName;
    const char* glesName;
    const char* bindingClassName;
    uint32_t versionMask;
};

constexpr size_t VLWebGLExtensionsCount = 21;
extern const VLWebGLExtension VLWebGLExtensions[VLWebGLExtensionsCount];

// The row of that exact WebGL name, or nullptr.
const VLWebGLExtension* VLWebGLExtensionNamed(std::string_view webGLName);

// Whether a context of the version offers the extension on a GL with these strings: the version's bit,
// and the GLES name anywhere in the extension string (a plain substring search; no string, nothing). Mesa
// reports no ANGLE names: ANGLE_instanced_arrays and WEBGL_compressed_texture_etc, whose features OpenGL ES
// 3.0 has in core, count as present from OpenGL ES 3.0 on, by the version string.
bool VLWebGLExtensionIsOffered(const VLWebGLExtension& extension, uint64_t version,
                               const std::optional<std::string_view>& extensionString,
                               std::string_view glVersionString);
