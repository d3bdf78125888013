/*
 * Tests which rows of the VLWebGLExtensions table a WebGL context offers and what the objects it
 * hands out look like. A row is chosen by three things: the context's version bit, a substring
 * search of the GL extension string, and the GL version, which is set through
 * setGLStringsForTesting. getExtension and getSupportedExtensions must agree on every row. Each
 * row's binding class must be found in the maker registry with the right constants. An extension
 * object must live exactly as long as its context, and its methods must do nothing once the
 * context is gone.
 */
#include "Core/Engine/Binding/VLJSBindingFunctions.h"
#include "Core/Engine/JS/VLJSString.h"
#include "Modules/WebGL/Extensions/VLWebGLExtensionMakers.h"
#include "Modules/WebGL/Extensions/VLWebGLExtensions.h"
#include "Modules/WebGL/Extensions/VLWebGLExtensionsJSBindingBase.h"
#include "Tests/Modules/WebGL/VLWebGLContextTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace {

using VLWebGLExtensionTest = VLWebGLContextTest;

// A GL version string naming OpenGL ES 2.0, used where the version must not make any row core.
constexpr const char* kES2 = "OpenGL ES 2.0 Stand-in";
// A GL version string naming OpenGL ES 3.2, from which instancing and ETC count as core.
constexpr const char* kES3 = "OpenGL ES 3.2 Stand-in";

// `version` is the WebGL version whose bit picks the rows. An empty `extensions` means there is no
// extension string at all. `offered` lists the names in table order.
struct OfferCase {
    const char* what;
    uint64_t version;
    std::optional<std::string> extensions;
    const char* glVersion;
    const char* offered; // as JSON
};

} // namespace

// Which rows a context offers: the version's bit, a plain substring search of the extension string, and
// the two ANGLE rows from OpenGL ES 3.0 on.
TEST_F(VLWebGLExtensionTest, TheVersionsBitAndTheExtensionStringChooseTheRows) {
    // The substring search matches "GL_OES_texture_float" inside "GL_OES_texture_float_linear", so
    // in version 1 the linear name alone offers OES_texture_float. With no string, even ES 3.2
    // offers nothing. GL_EXT_instanced_arrays counts only in version 1, and dxt1 only in version
    // 2. Results follow table order, not string order, so anisotropic comes before float blend.
    const OfferCase cases[] = {
        {"float linear alone makes float count in version 1", 1, "GL_OES_texture_float_linear", kES2,
         R"(["OES_texture_float"])"},
        {"and is its own in version 2", 2, "GL_OES_texture_float_linear", kES2,
         R"(["OES_texture_float_linear"])"},
        {"no string", 1, std::nullopt, kES3, "[]"},
        {"no string, version 2", 2, std::nullopt, kES3, "[]"},
        {"an empty string on OpenGL ES 2", 1, "", kES2, "[]"},
        {"instancing and ETC are core in OpenGL ES 3", 1, "", kES3, R"(["ANGLE_instanced_arrays"])"},
        {"ETC in version 2", 2, "", kES3, R"(["WEBGL_compressed_texture_etc"])"},
        {"S3TC is version 2's", 1, "GL_EXT_texture_compression_dxt1 GL_EXT_instanced_arrays", kES2,
         R"(["ANGLE_instanced_arrays"])"},
        {"S3TC in version 2", 2, "GL_EXT_texture_compression_dxt1 GL_EXT_instanced_arrays", kES2,
         R"(["WEBGL_compressed_texture_s3tc"])"},
        {"both versions' row, in table order", 2, "GL_EXT_float_blend GL_EXT_texture_filter_anisotropic",
         kES2, R"(["EXT_texture_filter_anisotropic","EXT_float_blend"])"},
        {"names of a GL that has them all but PVRTC", 1,
         "GL_OES_texture_float GL_OES_texture_half_float_linear GL_OES_standard_derivatives "
         "GL_OES_vertex_array_object GL_OES_element_index_uint GL_KHR_texture_compression_astc_ldr "
         "GL_OES_depth_texture GL_EXT_blend_minmax",
         kES2,
         R"(["OES_texture_float","OES_texture_half_float","OES_texture_half_float_linear",)"
         R"("OES_standard_derivatives","OES_vertex_array_object","OES_element_index_uint",)"
         R"("WEBGL_compressed_texture_astc","WEBGL_depth_texture","EXT_blend_minmax"])"},
    };
    for (const OfferCase& offer : cases) {
        SCOPED_TRACE(offer.what);
        onJSThread([&] {
            context = make({.version = offer.version});
            context->setGLStringsForTesting(offer.extensions, offer.glVersion);
            EXPECT_EQ(json(context->getSupportedExtensions(ctx())), offer.offered);
            // getExtension asks the same question.
            for (const VLWebGLExtension& extension : VLWebGLExtensions) {
                // The name is searched with its quotes, so "OES_texture_float" does not match
                // inside "OES_texture_float_linear".
                const bool listed =
                    std::string(offer.offered).find('"' + std::string(extension.webGLName) + '"') !=
                    std::string::npos;
                // In version 1 this name answers with the OES_texture_float object, as the next
                // test shows, so it is not compared against the list.
                const bool substituted =
                    offer.version == 1 && std::string(extension.webGLName) == "OES_texture_float_linear";
                if (substituted)
                    continue;
                EXPECT_EQ(kind(context->getExtension(ctx(), string(extension.webGLName))),
                          listed ? extension.webGLName : "null")
                    << extension.webGLName;
            }
            // The context is released inside the block so it goes away on the JavaScript thread
            // before the next case.
            context = nullptr;
        });
    }
}

TEST_F(VLWebGLExtensionTest, VersionOneReadsFloatLinearAsFloat) {
    onJSThread([&] {
        context = make();
        context->setGLStringsForTesting("GL_OES_texture_float", kES2);
        // In version 1 the linear name is read as the float extension and returns that very
        // object.
        JSValueRef linear = context->getExtension(ctx(), string("OES_texture_float_linear"));
        EXPECT_EQ(kind(linear), "OES_texture_float");
        EXPECT_TRUE(
            JSValueIsStrictEqual(ctx(), linear, context->getExtension(ctx(), string("OES_texture_float"))));
        EXPECT_EQ(json(context->getSupportedExtensions(ctx())), R"(["OES_texture_float"])");
        // Only the exact string is accepted. A number, a lower-case name, null and an object whose
        // toString gives a valid name all answer null, so no conversion or case folding takes
        // place.
        for (JSValueRef name :
             {JSValueMakeNumber(ctx(), 7), string("oes_texture_float"), JSValueMakeNull(ctx()),
              evaluate("({ toString() { return 'OES_texture_float'; } })")})
            EXPECT_EQ(kind(context->getExtension(ctx(), name)), "null");
    });
}

// Each row's class is registered under its class name (a missing one would answer null without a word)
// and carries the constants of its extension.
TEST_F(VLWebGLExtensionTest, EveryRowsClassIsRegisteredWithItsConstants) {
    // These are the expected constants of each row in Object.keys order, where an empty string
    // means the object has none. Because at() throws for a missing name, a row added to the table
    // needs an entry here.
    const std::map<std::string, std::string> constants = {
        {"EXT_texture_filter_anisotropic",
         "MAX_TEXTURE_MAX_ANISOTROPY_EXT=34047 TEXTURE_MAX_ANISOTROPY_EXT=34046"},
        {"OES_texture_float", ""},
        {"OES_texture_half_float", "HALF_FLOAT_OES=36193"},
        {"OES_texture_half_float_linear", ""},
        {"OES_standard_derivatives", ""},
        {"OES_vertex_array_object", "VERTEX_ARRAY_BINDING_OES=34229"},
        {"ANGLE_instanced_arrays", "VERTEX_ATTRIB_ARRAY_DIVISOR_ANGLE=35070"},
        {"OES_element_index_uint", ""},
        {"WEBGL_compressed_texture_pvrtc",
         "COMPRESSED_RGB_PVRTC_4BPPV1_IMG=35840 COMPRESSED_RGB_PVRTC_2BPPV1_IMG=35841 "
         "COMPRESSED_RGBA_PVRTC_4BPPV1_IMG=35842 COMPRESSED_RGBA_PVRTC_2BPPV1_IMG=35843"},
        {"WEBGL_depth_texture", "UNSIGNED_INT_24_8_WEBGL=34042"},
        {"EXT_blend_minmax", "MIN_EXT=32775 MAX_EXT=32776"},
        {"OES_texture_float_linear", ""},
        {"EXT_color_buffer_float", ""},
        {"EXT_color_buffer_half_float",
         "RGBA16F_EXT=34842 RGB16F_EXT=34843 "
         "FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE_EXT=33297 UNSIGNED_NORMALIZED_EXT=35863"},
        {"EXT_float_blend", ""},
        {"EXT_texture_norm16",
         "R16_EXT=33322 RG16_EXT=33324 RGB16_EXT=32852 RGBA16_EXT=32859 R16_SNORM_EXT=36760 "
         "RG16_SNORM_EXT=36761 RGB16_SNORM_EXT=36762 RGBA16_SNORM_EXT=36763"},
        {"WEBGL_compressed_texture_s3tc",
         "COMPRESSED_RGB_S3TC_DXT1_EXT=33776 COMPRESSED_RGBA_S3TC_DXT1_EXT=33777 "
         "COMPRESSED_RGBA_S3TC_DXT3_EXT=33778 COMPRESSED_RGBA_S3TC_DXT5_EXT=33779"},
        {"EXT_texture_compression_bptc",
         "COMPRESSED_RGBA_BPTC_UNORM_EXT=36492 COMPRESSED_SRGB_ALPHA_BPTC_UNORM_EXT=36493 "
         "COMPRESSED_RGB_BPTC_SIGNED_FLOAT_EXT=36494 COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT_EXT=36495"},
        {"EXT_texture_compression_rgtc",
         "COMPRESSED_RED_RGTC1_EXT=36283 COMPRESSED_SIGNED_RED_RGTC1_EXT=36284 "
         "COMPRESSED_RED_GREEN_RGTC2_EXT=36285 COMPRESSED_SIGNED_RED_GREEN_RGTC2_EXT=36286"},
        {"WEBGL_compressed_texture_etc",
         "COMPRESSED_R11_EAC=37488 COMPRESSED_SIGNED_R11_EAC=37489 COMPRESSED_RG11_EAC=37490 "
         "COMPRESSED_SIGNED_RG11_EAC=37491 COMPRESSED_RGB8_ETC2=37492 COMPRESSED_SRGB8_ETC2=37493 "
         "COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2=37494 COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2=37495 "
         "COMPRESSED_RGBA8_ETC2_EAC=37496 COMPRESSED_SRGB8_ALPHA8_ETC2_EAC=37497"},
    };
    // A script function that lists an object's own enumerable keys as key=value, separated by
    // spaces.
    const std::string constantsOf =
        "(object => Object.keys(object).map(key => key + '=' + object[key]).join(' '))";
    onJSThread([&] {
        context = make();
        for (const VLWebGLExtension& extension : VLWebGLExtensions) {
            SCOPED_TRACE(extension.webGLName);
            // The maker is looked up by the row's binding class name. A row whose class is not
            // registered fails here, instead of quietly answering null later.
            const VLWebGLExtensionMaker make = VLWebGLExtensionMakerNamed(extension.bindingClassName);
            ASSERT_NE(make, nullptr);
            JSObjectRef object = make(ctx(), bindingContext(), context);
            EXPECT_EQ(kind(object), extension.webGLName);
            // ASTC's constants are too many to list in full, so the test checks that there are 28
            // of them and that five sampled ones are present.
            if (std::string(extension.webGLName) == "WEBGL_compressed_texture_astc") {
                const std::string astc = apply(constantsOf, object);
                EXPECT_EQ(std::count(astc.begin(), astc.end(), '='), 28);
                for (const char* constant :
                     {"COMPRESSED_RGBA_ASTC_4x4_KHR=37808", "COMPRESSED_RGBA_ASTC_12x12_KHR=37821",
                      "COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR=37840",
                      "COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR=37853", "COMPRESSED_RGBA_ASTC_10x10_KHR=37819"})
                    EXPECT_NE(astc.find(constant), std::string::npos) << constant;
            } else {
                EXPECT_EQ(apply(constantsOf, object), constants.at(extension.webGLName));
            }
        }
        // The lookup is exact. A name with extra letters finds nothing, and so does a WebGL name
        // that is not a class name.
        EXPECT_EQ(VLWebGLExtensionMakerNamed("VLWebGLExtensionJSBindingOES_texture_float_linearly"), nullptr);
        EXPECT_EQ(VLWebGLExtensionMakerNamed("OES_texture_float"), nullptr);
    });
}

// The context keeps each extension object for its life, and lets it go with its end.
TEST_F(VLWebGLExtensionTest, AnExtensionObjectLivesAsLongAsItsContext) {
    // The weak pointer watches the binding without keeping it alive.
    std::weak_ptr<VLJSBindingBase> binding;
    JSValueRef first = nullptr;
    onJSThread([&] {
        context = make();
        first = context->getExtension(ctx(), string("EXT_blend_minmax"));
        binding = VLJSBindingGetObject(ctx(), first)->shared_from_this();
        // The script value is dropped so that only the context can keep the object through the
        // collection.
        first = nullptr;
    });
    collectGarbage();
    onJSThread([&] {
        ASSERT_FALSE(binding.expired());
        JSValueRef again = context->getExtension(ctx(), string("EXT_blend_minmax"));
        // The context hands back the same binding it kept, not a new one.
        EXPECT_EQ(VLJSBindingGetObject(ctx(), again), binding.lock().get());
        context = nullptr;
    });
    collectGarbage();
    // Once the context is gone, the collection frees the extension object.
    EXPECT_TRUE(binding.expired());
}

// A version 2 context on llvmpipe's own strings; the version 1 rows answer nothing there.
TEST_F(VLWebGLExtensionTest, AVersionTwoContextOffersVersionTwosRowsOnLlvmpipe) {
    onJSThread([&] {
        // No strings are set here, so the rows come from what the real GL reports.
        context = make({.version = 2});
        EXPECT_EQ(
            json(context->getSupportedExtensions(ctx())),
            R"(["EXT_texture_filter_anisotropic","WEBGL_compressed_texture_astc","OES_texture_float_linear",)"
            R"("EXT_color_buffer_float","EXT_color_buffer_half_float","EXT_float_blend","EXT_texture_norm16",)"
            R"("WEBGL_compressed_texture_s3tc","EXT_texture_compression_bptc","EXT_texture_compression_rgtc",)"
            R"("WEBGL_compressed_texture_etc"])");
        // These rows belong to version 1, so a version 2 context answers null for them even where
        // GL supports them.
        for (const char* name : {"OES_vertex_array_object", "ANGLE_instanced_arrays", "OES_texture_float"})
            EXPECT_EQ(kind(context->getExtension(ctx(), string(name))), "null") << name;
        // In version 2 the linear name is its own extension and is not read as OES_texture_float.
        EXPECT_EQ(kind(context->getExtension(ctx(), string("OES_texture_float_linear"))),
                  "OES_texture_float_linear");
    });
}

// An extension's methods do nothing once their context is gone.
TEST_F(VLWebGLExtensionTest, MethodsOfAGoneContextDoNothing) {
    onJSThread([&] {
        context = make();
        evaluate("globalThis.kept = {}");
        for (const char* name :
             {"OES_vertex_array_object", "ANGLE_instanced_arrays", "WEBGL_compressed_texture_astc"}) {
            // The objects are stored on a script global so they outlive the context released
            // below.
            JSObjectRef kept = JSValueToObject(ctx(), evaluate("kept"), nullptr);
            JSObjectSetProperty(ctx(), kept, VLJSString(name).get(),
                                context->getExtension(ctx(), string(name)), kJSPropertyAttributeNone,
                                nullptr);
        }
        context = nullptr;
        // Every method call reads back as null after the context is gone. The constant is still
        // readable.
        EXPECT_EQ(json(evaluate("[kept.OES_vertex_array_object.createVertexArrayOES(), "
                                "kept.OES_vertex_array_object.isVertexArrayOES(null), "
                                "kept.ANGLE_instanced_arrays.drawArraysInstancedANGLE(4, 0, 3, 2), "
                                "kept.WEBGL_compressed_texture_astc.getSupportedProfiles(), "
                                "kept.ANGLE_instanced_arrays.VERTEX_ATTRIB_ARRAY_DIVISOR_ANGLE]")),
                  "[null,null,null,null,35070]");
        // The global is removed so the kept objects can be collected with the rest.
        evaluate("delete globalThis.kept");
    });
}
