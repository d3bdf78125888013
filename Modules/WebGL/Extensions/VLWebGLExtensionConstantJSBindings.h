/*
 * Defines each extension whose script object carries only constants through a single X-macro list.
 * Each row names the extension and gives its constants. The declaring macro below expands the list
 * into one binding class per row. The makers table expands the same list again to register a maker
 * for each class, so one new row both declares and registers an extension. A row's name must also
 * appear in the extension table, because getExtension finds the binding class through that table's
 * "VLWebGLExtensionJSBinding" plus WebGL name.
 */
#pragma once

#include "Modules/WebGL/Extensions/VLWebGLExtensionsJSBindingBase.h"

#include <initializer_list>
#include <string>
#include <utility>

// The extensions whose script objects only carry constants, each written once: X(WebGL name, its
// constants as {name, value} pairs). Each becomes the class VLWebGLExtensionJSBinding and the name, whose
// script class is the WebGL name.
#define VL_WEBGL_CONSTANT_EXTENSIONS(X)                                                                      \
    X(EXT_texture_filter_anisotropic, {"MAX_TEXTURE_MAX_ANISOTROPY_EXT", 0x84FF},                            \
      {"TEXTURE_MAX_ANISOTROPY_EXT", 0x84FE})                                                                \
    X(OES_texture_float)                                                                                     \
    X(OES_texture_half_float, {"HALF_FLOAT_OES", 0x8D61})                                                    \
    X(OES_texture_half_float_linear)                                                                         \
    X(OES_standard_derivatives)                                                                              \
    X(OES_element_index_uint)                                                                                \
    X(WEBGL_compressed_texture_pvrtc, {"COMPRESSED_RGB_PVRTC_4BPPV1_IMG", 0x8C00},                           \
      {"COMPRESSED_RGB_PVRTC_2BPPV1_IMG", 0x8C01}, {"COMPRESSED_RGBA_PVRTC_4BPPV1_IMG", 0x8C02},             \
      {"COMPRESSED_RGBA_PVRTC_2BPPV1_IMG", 0x8C03})                                                          \
    X(WEBGL_depth_texture, {"UNSIGNED_INT_24_8_WEBGL", 0x84FA})                                              \
    X(EXT_blend_minmax, {"MIN_EXT", 0x8007}, {"MAX_EXT", 0x8008})                                            \
    X(OES_texture_float_linear)                                                                              \
    X(EXT_color_buffer_float)                                                                                \
    X(EXT_color_buffer_half_float, {"RGBA16F_EXT", 0x881A}, {"RGB16F_EXT", 0x881B},                          \
      {"FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE_EXT", 0x8211}, {"UNSIGNED_NORMALIZED_EXT", 0x8C17})            \
    X(EXT_float_blend)                                                                                       \
    X(EXT_texture_norm16, {"R16_EXT", 0x822A}, {"RG16_EXT", 0x822C}, {"RGB16_EXT", 0x8054},                  \
      {"RGBA16_EXT", 0x805B}, {"R16_SNORM_EXT", 0x8F98}, {"RG16_SNORM_EXT", 0x8F99},                         \
      {"RGB16_SNORM_EXT", 0x8F9A}, {"RGBA16_SNORM_EXT", 0x8F9B})                                             \
    X(WEBGL_compressed_texture_s3tc, {"COMPRESSED_RGB_S3TC_DXT1_EXT", 0x83F0},                               \
      {"COMPRESSED_RGBA_S3TC_DXT1_EXT", 0x83F1}, {"COMPRESSED_RGBA_S3TC_DXT3_EXT", 0x83F2},                  \
      {"COMPRESSED_RGBA_S3TC_DXT5_EXT", 0x83F3})                                                             \
    X(EXT_texture_compression_bptc, {"COMPRESSED_RGBA_BPTC_UNORM_EXT", 0x8E8C},                              \
      {"COMPRESSED_SRGB_ALPHA_BPTC_UNORM_EXT", 0x8E8D}, {"COMPRESSED_RGB_BPTC_SIGNED_FLOAT_EXT", 0x8E8E},    \
      {"COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT_EXT", 0x8E8F})                                                    \
    X(EXT_texture_compression_rgtc, {"COMPRESSED_RED_RGTC1_EXT", 0x8DBB},                                    \
      {"COMPRESSED_SIGNED_RED_RGTC1_EXT", 0x8DBC}, {"COMPRESSED_RED_GREEN_RGTC2_EXT", 0x8DBD},               \
      {"COMPRESSED_SIGNED_RED_GREEN_RGTC2_EXT", 0x8DBE})                                                     \
    X(WEBGL_compressed_texture_etc, {"COMPRESSED_R11_EAC", 0x9270}, {"COMPRESSED_SIGNED_R11_EAC", 0x9271},   \
      {"COMPRESSED_RG11_EAC", 0x9272}, {"COMPRESSED_SIGNED_RG11_EAC", 0x9273},                               \
      {"COMPRESSED_RGB8_ETC2", 0x9274}, {"COMPRESSED_SRGB8_ETC2", 0x9275},                                   \
      {"COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2", 0x9276},                                                  \
      {"COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2", 0x9277}, {"COMPRESSED_RGBA8_ETC2_EAC", 0x9278},          \
      {"COMPRESSED_SRGB8_ALPHA8_ETC2_EAC", 0x9279})

// Expands one row. For example, X(EXT_blend_minmax, {"MIN_EXT", 0x8007}, {"MAX_EXT", 0x8008})
// becomes the class VLWebGLExtensionJSBindingEXT_blend_minmax. Its script class is
// "EXT_blend_minmax", and every object of it carries MIN_EXT = 0x8007 and MAX_EXT = 0x8008, given
// as doubles. A row with no pairs, such as X(OES_texture_float), passes an empty list, so its
// objects carry no constants.
#define VL_WEBGL_DECLARE_CONSTANT_EXTENSION(name, ...)                                                       \
    class VLWebGLExtensionJSBinding##name final                                                              \
        : public VLJSBinding<VLWebGLExtensionJSBinding##name, VLWebGLExtensionsJSBindingBase> {              \
    public:                                                                                                  \
        static std::string bindingClassName() { return #name; }                                              \
        static void describe(VLJSClassBuilder<VLWebGLExtensionJSBinding##name>& b) {                         \
            b.constants(std::initializer_list<std::pair<const char*, double>>{__VA_ARGS__});                 \
        }                                                                                                    \
    };
// Declares every row's class here. The #undef removes only the declaring macro, so the makers file
// can expand the list with its own.
VL_WEBGL_CONSTANT_EXTENSIONS(VL_WEBGL_DECLARE_CONSTANT_EXTENSION)
#undef VL_WEBGL_DECLARE_CONSTANT_EXTENSION
