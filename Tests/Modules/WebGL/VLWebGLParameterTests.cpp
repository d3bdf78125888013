/*
 * Checks what the WebGL context's getParameter and getParameter2 answer on a Mesa-backed GL:
 * version strings wrapped around GL's own, texture unit counts capped at 32, typed arrays for list
 * parameters, booleans and numbers kept as their JS types, bindings that read back the wrapper
 * object a script bound, and 64-bit limits. Each test builds a context on the JS thread with make,
 * sets state through raw GL or the context's own methods, then reads it back through the helpers
 * number, json, kind and elements. The raw gl* calls share GL state with the context, so they
 * change what it reports.
 */
#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Tests/Modules/WebGL/VLGLGetterStandIn.h"
#include "Tests/Modules/WebGL/VLWebGLContextTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using testing::MatchesRegex;

using VLWebGLParameterTest = VLWebGLContextTest;

// Copies GL's own string for the name so the expected WebGL text can be built around it.
std::string rawString(GLenum name) {
    return reinterpret_cast<const char*>(glGetString(name));
}

TEST_F(VLWebGLParameterTest, VersionsNameWebGLAroundTheGLStringsAndUnitsStopAt32) {
    // Each version gets a fresh context on the JS thread, and SCOPED_TRACE tags any failure with
    // the version.
    for (uint64_t version : {1, 2}) {
        SCOPED_TRACE(version);
        onJSThread([&] {
            context = make({.version = version});
            // A value that does not convert comes back as "?", which no expectation matches, so a
            // non-string answer fails the check.
            const auto text = [&](GLenum pname) {
                return VLJSValueToNSString(ctx(), context->getParameter(ctx(), pname)).value_or("?");
            };
            // Escaped for the regex: version 1 pairs with GLSL ES 1.0 and version 2 pairs with
            // 3.00.
            const std::string versionPattern = version == 1 ? "1\\.0" : "2\\.0";
            const std::string glsl = version == 1 ? "1\\.0" : "3\\.00";
            EXPECT_THAT(text(GL_VERSION),
                        MatchesRegex("WebGL " + versionPattern + " \\(OpenGL ES 3\\.2 Mesa .*\\)"));
            // The exact form: for version 2 the answer is "WebGL 2.0 (" plus GL's version string
            // plus ")".
            EXPECT_EQ(text(GL_VERSION), "WebGL " + std::string(version == 1 ? "1.0" : "2.0") + " (" +
                                            rawString(GL_VERSION) + ")");
            EXPECT_THAT(text(GL_SHADING_LANGUAGE_VERSION),
                        MatchesRegex("WebGL GLSL ES " + glsl + " \\(OpenGL ES GLSL ES .*\\)"));
            // Vendor and renderer pass through unchanged, unlike the version strings.
            EXPECT_EQ(text(GL_VENDOR), rawString(GL_VENDOR));
            EXPECT_EQ(text(GL_RENDERER), rawString(GL_RENDERER));
            // getParameter2 falls back to the version 1 answers.
            EXPECT_EQ(VLJSValueToNSString(ctx(), context->getParameter2(ctx(), GL_VERSION)),
                      text(GL_VERSION));
            GLint largest = 0;
            for (GLenum pname : {GL_MAX_TEXTURE_IMAGE_UNITS, GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS,
                                 GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS}) {
                GLint raw = 0;
                glGetIntegerv(pname, &raw);
                largest = std::max(largest, raw);
                // Each count is reported as min(raw, 32), so a raw 48 would read back as 32 and a
                // raw 16 as 16.
                EXPECT_EQ(number(context->getParameter(ctx(), pname)), std::min(raw, 32)) << pname;
            }
            // Without a raw count above 32, the min check would pass even if no cap were applied.
            EXPECT_GT(largest, 32) << "llvmpipe offers more units than WebGL hands out";
        });
    }
}

TEST_F(VLWebGLParameterTest, ListRowsAnswerTypedArraysOfTheirLength) {
    struct Row {
        GLenum pname;
        std::string kind;
        std::string elements; // empty: only the length is known
        // Expected element count, checked against the comma count of elements().
        size_t length;
    };
    const std::vector<Row> rows = {
        {GL_ALIASED_POINT_SIZE_RANGE, "Float32Array", "", 2},
        {GL_ALIASED_LINE_WIDTH_RANGE, "Float32Array", "", 2},
        {GL_DEPTH_RANGE, "Float32Array", "[0.25,0.5]", 2},
        {GL_COLOR_CLEAR_VALUE, "Float32Array", "[0.25,0.5,0.75,1]", 4},
        {GL_BLEND_COLOR, "Float32Array", "[0,0,0,0]", 4},
        {GL_VIEWPORT, "Int32Array", "[0,0,16,8]", 4},
        {GL_SCISSOR_BOX, "Int32Array", "[1,2,3,4]", 4},
        {GL_MAX_VIEWPORT_DIMS, "Int32Array", "", 2},
        {GL_COMPRESSED_TEXTURE_FORMATS, "Float32Array", "[]", 0},
        {GL_COLOR_WRITEMASK, "Array", "[true,false,true,false]", 4},
    };
    onJSThread([&] {
        // A 16 × 8 canvas, so the default viewport reads [0,0,16,8].
        context = make({}, 16, 8);
        // These raw GL calls set the values the rows expect for clear colour, depth range, scissor
        // box and colour mask.
        glClearColor(0.25f, 0.5f, 0.75f, 1);
        glDepthRangef(0.25f, 0.5f);
        glScissor(1, 2, 3, 4);
        glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
        for (const Row& row : rows) {
            SCOPED_TRACE(row.pname);
            JSValueRef value = context->getParameter(ctx(), row.pname);
            EXPECT_EQ(kind(value), row.kind);
            const std::string list = elements(value);
            // Commas plus one gives the length of a non-empty list: "[0,0,16,8]" has 3 commas, so
            // 4. An empty "[]" counts 0 because the +1 is skipped when the row's length is 0.
            EXPECT_EQ(std::count(list.begin(), list.end(), ',') + (row.length ? 1 : 0), ptrdiff_t(row.length))
                << list;
            // Rows whose values depend on the implementation, such as the point-size range, only
            // have their length checked.
            if (!row.elements.empty()) {
                EXPECT_EQ(list, row.elements);
            }
        }
    });
}

TEST_F(VLWebGLParameterTest, FlagsBooleansAndNumbersKeepTheirTypes) {
    onJSThread([&] {
        context = make();
        // json shows the JS type: a boolean prints as false or true, and a number prints bare,
        // with an integral float such as the line width printing as 1.
        EXPECT_EQ(json(context->getParameter(ctx(), GL_CULL_FACE)), "false");
        glEnable(GL_CULL_FACE);
        EXPECT_EQ(json(context->getParameter(ctx(), GL_CULL_FACE)), "true");
        EXPECT_EQ(json(context->getParameter(ctx(), GL_DEPTH_WRITEMASK)), "true");
        EXPECT_EQ(json(context->getParameter(ctx(), GL_LINE_WIDTH)), "1");
        glPolygonOffset(0.5f, 2);
        EXPECT_EQ(json(context->getParameter(ctx(), GL_POLYGON_OFFSET_FACTOR)), "0.5");
        // The three WebGL-only unpack flags read false before any pixelStorei call.
        for (GLenum flag :
             {kVLWebGLUnpackFlipY, kVLWebGLUnpackPremultiplyAlpha, kVLWebGLUnpackColorspaceConversion})
            EXPECT_EQ(json(context->getParameter(ctx(), flag)), "false") << flag;
        // A raw GL change to the unpack alignment shows through getParameter as the number 8.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
        EXPECT_EQ(json(context->getParameter(ctx(), GL_UNPACK_ALIGNMENT)), "8");
    });
}

// Each row binds an object with the context's own methods (or raw GL where a later WebGL 2 call binds it)
// and reads the binding back: null before, the object after.
TEST_F(VLWebGLParameterTest, BindingsAnswerNullThenTheirWrapper) {
    // The version decides both the context that is made and which getter reads the binding.
    struct Row {
        uint64_t version;
        GLenum pname;
        // Creates and binds an object, then returns the script value that the getter must answer
        // with afterwards.
        std::function<JSValueRef(VLCanvasWebGLRenderingContext&, JSContextRef)> bind;
    };
    // Factories, so the buffer, texture and framebuffer rows differ only in their target.
    const auto bindBuffer = [](GLenum target) {
        return [target](VLCanvasWebGLRenderingContext& context, JSContextRef ctx) {
            JSValueRef buffer = context.createBuffer(ctx);
            context.bindBuffer(ctx, target, buffer);
            return buffer;
        };
    };
    const auto bindTexture = [](GLenum target) {
        return [target](VLCanvasWebGLRenderingContext& context, JSContextRef ctx) {
            JSValueRef texture = context.createTexture(ctx);
            context.bindTexture(ctx, target, texture);
            return texture;
        };
    };
    const auto bindFramebuffer = [](GLenum target) {
        return [target](VLCanvasWebGLRenderingContext& context, JSContextRef ctx) {
            JSValueRef framebuffer = context.createFramebuffer(ctx);
            context.bindFramebuffer(ctx, 0, target, framebuffer, true);
            return framebuffer;
        };
    };
    const std::vector<Row> rows = {
        {1, GL_ARRAY_BUFFER_BINDING, bindBuffer(GL_ARRAY_BUFFER)},
        {1, GL_ELEMENT_ARRAY_BUFFER_BINDING, bindBuffer(GL_ELEMENT_ARRAY_BUFFER)},
        {1, GL_FRAMEBUFFER_BINDING, bindFramebuffer(GL_FRAMEBUFFER)},
        {1, GL_RENDERBUFFER_BINDING,
         [](VLCanvasWebGLRenderingContext& context, JSContextRef ctx) {
             JSValueRef renderbuffer = context.createRenderbuffer(ctx);
             context.bindRenderbuffer(ctx, 0, GL_RENDERBUFFER, renderbuffer, true);
             return renderbuffer;
         }},
        {1, GL_TEXTURE_BINDING_2D, bindTexture(GL_TEXTURE_2D)},
        {1, GL_TEXTURE_BINDING_CUBE_MAP, bindTexture(GL_TEXTURE_CUBE_MAP)},
        {2, GL_PIXEL_PACK_BUFFER_BINDING, bindBuffer(GL_PIXEL_PACK_BUFFER)},
        {2, GL_UNIFORM_BUFFER_BINDING, bindBuffer(GL_UNIFORM_BUFFER)},
        {2, GL_COPY_READ_BUFFER_BINDING, bindBuffer(GL_COPY_READ_BUFFER)},
        {2, GL_TEXTURE_BINDING_3D, bindTexture(GL_TEXTURE_3D)},
        {2, GL_TEXTURE_BINDING_2D_ARRAY, bindTexture(GL_TEXTURE_2D_ARRAY)},
        {2, GL_READ_FRAMEBUFFER_BINDING, bindFramebuffer(GL_READ_FRAMEBUFFER)},
        {2, GL_VERTEX_ARRAY_BINDING,
         [](VLCanvasWebGLRenderingContext& context, JSContextRef ctx) {
             JSValueRef vertexArray = context.createVertexArray(ctx);
             context.bindVertexArray(ctx, vertexArray);
             return vertexArray;
         }},
        {2, GL_SAMPLER_BINDING,
         [](VLCanvasWebGLRenderingContext& context, JSContextRef ctx) {
             JSValueRef sampler = context.createSampler(ctx);
             glBindSampler(0, VLGetWebGLObjectIndexFromJSValue(ctx, sampler));
             return sampler;
         }},
        {2, GL_TRANSFORM_FEEDBACK_BINDING,
         [](VLCanvasWebGLRenderingContext& context, JSContextRef ctx) {
             JSValueRef feedback = context.createTransformFeedback(ctx);
             glBindTransformFeedback(GL_TRANSFORM_FEEDBACK, VLGetWebGLObjectIndexFromJSValue(ctx, feedback));
             return feedback;
         }},
    };
    // Each row runs in a fresh context, so a binding left by an earlier row cannot make the first
    // read non-null.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pname);
        onJSThread([&] {
            context = make({.version = row.version});
            const auto read = [&] {
                // Version 2 rows go through getParameter2, since their names exist only in WebGL
                // 2.
                return row.version == 2 ? context->getParameter2(ctx(), row.pname)
                                        : context->getParameter(ctx(), row.pname);
            };
            EXPECT_TRUE(JSValueIsNull(ctx(), read()));
            JSValueRef object = row.bind(*context, ctx());
            // Strict equality demands the same wrapper object, not a new wrapper around the same
            // GL name; on failure, json(read()) shows what came back.
            EXPECT_TRUE(JSValueIsStrictEqual(ctx(), read(), object)) << json(read());
            // Binding through raw GL with the wrapper's index must also leave no GL error.
            EXPECT_EQ(glError(), GLenum(GL_NO_ERROR));
        });
    }
}

TEST_F(VLWebGLParameterTest, WideRowsReadSixtyFourBitsAndListsAnswerTheirFirstValue) {
    onJSThread([&] {
        // A version 2 context, since these limits are read through getParameter2.
        context = make({.version = 2});
        for (GLenum pname : {GL_MAX_UNIFORM_BLOCK_SIZE, GL_MAX_COMBINED_VERTEX_UNIFORM_COMPONENTS,
                             GL_MAX_COMBINED_FRAGMENT_UNIFORM_COMPONENTS, GL_MAX_ELEMENT_INDEX,
                             GL_MAX_SERVER_WAIT_TIMEOUT}) {
            GLint64 raw = 0;
            // GL's 64-bit answer is the reference, and comparing as double catches a value that
            // was read through a 32-bit getter and differs once it exceeds 2^31 − 1.
            glGetInteger64v(pname, &raw);
            EXPECT_EQ(number(context->getParameter2(ctx(), pname)), double(raw)) << pname;
        }
        // This WebGL-only name answers 0 from the context itself.
        EXPECT_EQ(number(context->getParameter2(ctx(), kVLWebGLMaxClientWaitTimeout)), 0);
        EXPECT_EQ(json(context->getParameter2(ctx(), GL_RASTERIZER_DISCARD)), "false");
        // GL writes eight values for the primitive bounding box where one is asked for.
        {
            // Within this block the getter object supplies eight values for the bounding box, and
            // getParameter answers only the first, −7.
            VLGLGetterStandIn<glGetIntegerv> boundingBox(GL_PRIMITIVE_BOUNDING_BOX,
                                                         {-7, 1, 2, 3, 4, 5, 6, 7});
            EXPECT_EQ(number(context->getParameter(ctx(), GL_PRIMITIVE_BOUNDING_BOX)), -7);
        }
        {
            // And as many as there are compressed formats, where a script asks for the list's length.
            VLGLGetterStandIn<glGetIntegerv> formats(GL_COMPRESSED_TEXTURE_FORMATS,
                                                     std::vector<GLint>(51, 9));
            // Even with GL reporting 51 formats, each of value 9, the list stays empty.
            EXPECT_EQ(elements(context->getParameter(ctx(), GL_COMPRESSED_TEXTURE_FORMATS)), "[]");
        }
    });
}

} // namespace
