/*
 * Tests how a WebGL rendering context creates, binds, deletes, collects and releases its
 * script-side object wrappers, checking each step against raw GL queries and counted GL calls.
 * Script work runs on the JavaScript thread through onJSThread, on a context made by make, and
 * collectGarbage runs between turns so that nothing on the native stack keeps a wrapper alive. The
 * table-driven tests give each case a fresh context of its own WebGL version, and each case must
 * leave the GL error flag clear. Other tests cover retained bindings, release on another thread or
 * after the global context went, the class and index of each wrapper, and zeroed storage.
 */
#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/JS/VLJSContext.h"
#include "Modules/Canvas/GL/VLEGLContext.h"
#include "Modules/Canvas/GL/VLGLMemoryTracker.h"
#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Modules/Canvas/GL/VLGLWrappers.h"
#include "Modules/WebGL/Objects/VLWebGLSyncJSBinding.h"
#include "Modules/WebGL/Objects/VLWebGLTextureJSBinding.h"
#include "Platform/Foundation/VLStringWithFormat.h"
#include "Tests/Modules/WebGL/VLWebGLContextTest.h"
#include "Tests/Support/VLGLCallCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using VLWebGLObjectTest = VLWebGLContextTest;

// Reads one integer GL state value straight from the current GL context, so that expectations can
// compare the context's own bookkeeping with what GL really has bound.
GLint glInteger(GLenum pname) {
    GLint value = 0;
    glGetIntegerv(pname, &value);
    return value;
}

// The edge cases of the object methods, each a small script of native calls on a fresh context of its
// version.
TEST_F(VLWebGLObjectTest, BindingAndDeletingFollowTheirRules) {
    // One scripted case: a label for SCOPED_TRACE, the WebGL version its fresh context is made
    // with, and the calls to run against that context.
    struct Case {
        std::string name;
        uint64_t version;
        std::function<void(VLCanvasWebGLRenderingContext&, JSContextRef)> run;
    };
    // The index read from a wrapper is its GL name, which is why the cases compare it with GL
    // binding queries and pass it to raw GL calls.
    const auto name = [](JSContextRef ctx, JSValueRef object) {
        return VLGetWebGLObjectIndexFromJSValue(ctx, object);
    };
    const std::vector<Case> cases = {
        {"one protected slot serves every buffer target", 1,
         [&](VLCanvasWebGLRenderingContext& gl, JSContextRef ctx) {
             // Both buffers are created first, so only the bind calls below decide what the single
             // buffer slot holds.
             JSValueRef a = gl.createBuffer(ctx);
             JSValueRef b = gl.createBuffer(ctx);
             gl.bindBuffer(ctx, GL_ARRAY_BUFFER, a);
             // The slot follows the last bound buffer whatever its target: after ARRAY_BUFFER it
             // holds a, after ELEMENT_ARRAY_BUFFER it holds b.
             EXPECT_EQ(gl.activeBufferObject().value(), a);
             gl.bindBuffer(ctx, GL_ELEMENT_ARRAY_BUFFER, b);
             EXPECT_EQ(gl.activeBufferObject().value(), b);
             EXPECT_EQ(GLuint(glInteger(GL_ARRAY_BUFFER_BINDING)), name(ctx, a)) << "GL keeps its binding";
             // Binding null to ARRAY_BUFFER empties the slot even though the slot holds b, which
             // was bound to the other target.
             gl.bindBuffer(ctx, GL_ARRAY_BUFFER, JSValueMakeNull(ctx));
             EXPECT_FALSE(gl.activeBufferObject());
         }},
        {"null binds the default framebuffer and renderbuffer", 1,
         [&](VLCanvasWebGLRenderingContext& gl, JSContextRef ctx) {
             JSValueRef framebuffer = gl.createFramebuffer(ctx);
             JSValueRef renderbuffer = gl.createRenderbuffer(ctx);
             gl.bindFramebuffer(ctx, 0, GL_FRAMEBUFFER, framebuffer, true);
             gl.bindRenderbuffer(ctx, 0, GL_RENDERBUFFER, renderbuffer, true);
             EXPECT_TRUE(
                 JSValueIsStrictEqual(ctx, gl.getParameter(ctx, GL_FRAMEBUFFER_BINDING), framebuffer));
             // Null makes GL bind the context's own default framebuffer and renderbuffer, and
             // getParameter answers null for both, yet the slot still holds the last real
             // framebuffer.
             gl.bindFramebuffer(ctx, 0, GL_FRAMEBUFFER, JSValueMakeNull(ctx), true);
             EXPECT_EQ(GLuint(glInteger(GL_FRAMEBUFFER_BINDING)), gl.defaultFramebuffer());
             EXPECT_EQ(GLuint(glInteger(GL_RENDERBUFFER_BINDING)), gl.defaultRenderbuffer());
             EXPECT_EQ(json(gl.getParameter(ctx, GL_FRAMEBUFFER_BINDING)), "null");
             EXPECT_EQ(json(gl.getParameter(ctx, GL_RENDERBUFFER_BINDING)), "null");
             EXPECT_EQ(gl.activeFramebufferObject().value(), framebuffer) << "null leaves the slot as it was";
         }},
        {"deleting the bound framebuffer binds the default one", 1,
         [&](VLCanvasWebGLRenderingContext& gl, JSContextRef ctx) {
             JSValueRef framebuffer = gl.createFramebuffer(ctx);
             gl.bindFramebuffer(ctx, 0, GL_FRAMEBUFFER, framebuffer, true);
             const GLuint deleted = name(ctx, framebuffer);
             // Deleting the bound framebuffer empties the slot, rebinds the default both in GL and
             // in boundFrameBuffer, and frees the GL name.
             gl.deleteFramebufferObject(ctx, framebuffer);
             EXPECT_FALSE(gl.activeFramebufferObject());
             EXPECT_EQ(GLuint(glInteger(GL_FRAMEBUFFER_BINDING)), gl.defaultFramebuffer());
             EXPECT_EQ(gl.boundFrameBuffer(), gl.defaultFramebuffer());
             EXPECT_FALSE(glIsFramebuffer(deleted));
         }},
        {"deleting a framebuffer bound for reading only binds the default one there", 2,
         [&](VLCanvasWebGLRenderingContext& gl, JSContextRef ctx) {
             JSValueRef draw = gl.createFramebuffer(ctx);
             JSValueRef read = gl.createFramebuffer(ctx);
             // A version 2 context, so read and draw bindings can differ; deleting the read
             // framebuffer must rebind the default only for reading and leave the draw binding
             // alone.
             gl.bindFramebuffer(ctx, 0, GL_DRAW_FRAMEBUFFER, draw, true);
             gl.bindFramebuffer(ctx, 0, GL_READ_FRAMEBUFFER, read, true);
             gl.deleteFramebufferObject(ctx, read);
             EXPECT_EQ(GLuint(glInteger(GL_READ_FRAMEBUFFER_BINDING)), gl.defaultFramebuffer());
             EXPECT_EQ(GLuint(glInteger(GL_DRAW_FRAMEBUFFER_BINDING)), name(ctx, draw));
         }},
        {"a deleted framebuffer or renderbuffer binds like null", 1,
         [&](VLCanvasWebGLRenderingContext& gl, JSContextRef ctx) {
             JSValueRef framebuffer = gl.createFramebuffer(ctx);
             JSValueRef renderbuffer = gl.createRenderbuffer(ctx);
             // Both objects are deleted before they are ever bound, so the binds below must fall
             // back to the defaults just as null does.
             gl.deleteFramebufferObject(ctx, framebuffer);
             gl.deleteRenderbufferObject(ctx, renderbuffer);
             gl.bindFramebuffer(ctx, 0, GL_FRAMEBUFFER, framebuffer, true);
             gl.bindRenderbuffer(ctx, 0, GL_RENDERBUFFER, renderbuffer, true);
             EXPECT_EQ(GLuint(glInteger(GL_FRAMEBUFFER_BINDING)), gl.defaultFramebuffer());
             EXPECT_EQ(GLuint(glInteger(GL_RENDERBUFFER_BINDING)), gl.defaultRenderbuffer());
         }},
        {"a texture deleted from units 0 and 3 leaves the active unit", 1,
         [&](VLCanvasWebGLRenderingContext& gl, JSContextRef ctx) {
             // The texture is bound on unit 0, then on unit 3, and unit 5 is active when it is
             // deleted.
             JSValueRef texture = gl.createTexture(ctx);
             gl.bindTexture(ctx, GL_TEXTURE_2D, texture);
             gl.activeTexture(GL_TEXTURE3);
             gl.bindTexture(ctx, GL_TEXTURE_2D, texture);
             gl.activeTexture(GL_TEXTURE5);
             gl.deleteTextureObject(ctx, texture);
             // Deleting must not leave a different unit active: GL and the context's record both
             // still name unit 5.
             EXPECT_EQ(glInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE5);
             EXPECT_EQ(gl.activeTextureUnit(), 5u);
             for (GLenum unit : {GL_TEXTURE0, GL_TEXTURE3}) {
                 EXPECT_FALSE(gl.textureUnit(unit - GL_TEXTURE0).texture2D.texture);
                 EXPECT_FALSE(gl.textureUnit(unit - GL_TEXTURE0).texture2D.jsTexture);
                 // Switches GL's active unit directly, bypassing the context, only to query each
                 // unit's 2D binding; the next case uses a fresh context, so the mismatch does not
                 // carry over.
                 glActiveTexture(unit);
                 EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), 0);
             }
         }},
        {"a unit past the 32nd makes no GL call", 1,
         [&](VLCanvasWebGLRenderingContext& gl, JSContextRef ctx) {
             VLGLCallCounter<glActiveTexture> calls;
             // GL_TEXTURE0 + 32 is one past the last accepted unit, and GL_TEXTURE0 - 1 wraps to a
             // huge unsigned value; both are dropped without a GL call or a recorded error, and
             // unit 0 stays active.
             gl.activeTexture(GL_TEXTURE0 + 32);
             gl.activeTexture(GL_TEXTURE0 - 1);
             EXPECT_EQ(calls.calls(), 0);
             EXPECT_EQ(gl.activeTextureUnit(), 0u);
             EXPECT_EQ(number(gl.getError(ctx)), GL_NO_ERROR);
         }},
        {"version 1 binds no 3D or array texture", 1,
         [&](VLCanvasWebGLRenderingContext& gl, JSContextRef ctx) {
             JSValueRef texture = gl.createTexture(ctx);
             VLGLCallCounter<glBindTexture> calls;
             // A version 1 context refuses the TEXTURE_3D and TEXTURE_2D_ARRAY targets before
             // reaching GL.
             gl.bindTexture(ctx, GL_TEXTURE_3D, texture);
             gl.bindTexture(ctx, GL_TEXTURE_2D_ARRAY, texture);
             EXPECT_EQ(calls.calls(), 0);
         }},
        {"a fresh texture gets its name when first bound", 1,
         [&](VLCanvasWebGLRenderingContext& gl, JSContextRef ctx) {
             // A texture wrapper carries no GL name until its first bind, so binding first before
             // fresh checks that fresh then gets its own non-zero name.
             JSValueRef first = gl.createTexture(ctx);
             JSValueRef fresh = gl.createTexture(ctx);
             gl.bindTexture(ctx, GL_TEXTURE_2D, first);
             gl.bindTexture(ctx, GL_TEXTURE_2D, fresh);
             const GLuint freshName = VLGetTextureFromJSValue(ctx, fresh)->textureId();
             EXPECT_NE(freshName, 0u);
             EXPECT_EQ(GLuint(glInteger(GL_TEXTURE_BINDING_2D)), freshName);
             // getParameter maps the bound GL name back to the same script object that was bound,
             // not to a new wrapper.
             EXPECT_TRUE(JSValueIsStrictEqual(ctx, gl.getParameter(ctx, GL_TEXTURE_BINDING_2D), fresh));
         }},
        {"version 1 binds only array and element buffers", 1,
         [&](VLCanvasWebGLRenderingContext& gl, JSContextRef ctx) {
             JSValueRef buffer = gl.createBuffer(ctx);
             VLGLCallCounter<glBindBuffer> calls;
             // Pixel pack, pixel unpack and uniform buffer targets exist only from version 2, and
             // 0x1234 is among the values version 1 refuses, so none of these four binds reaches
             // GL.
             for (GLenum target : {GL_PIXEL_PACK_BUFFER, GL_PIXEL_UNPACK_BUFFER, GL_UNIFORM_BUFFER, 0x1234})
                 gl.bindBuffer(ctx, target, buffer);
             EXPECT_EQ(calls.calls(), 0);
             EXPECT_FALSE(gl.activeBufferObject());
             // The refused pixel targets must not mark pixel store state as possibly different.
             EXPECT_FALSE(gl.glContext()->pixelStoreMayDiffer());
             // Four refused binds record a single INVALID_ENUM, which one getError read clears.
             EXPECT_EQ(number(gl.getError(ctx)), GL_INVALID_ENUM);
             EXPECT_EQ(number(gl.getError(ctx)), GL_NO_ERROR);
         }},
        {"deleting twice deletes once", 1,
         [&](VLCanvasWebGLRenderingContext& gl, JSContextRef ctx) {
             JSValueRef buffer = gl.createBuffer(ctx);
             JSValueRef shader = gl.createShader(ctx, GL_VERTEX_SHADER);
             VLGLCallCounter<glDeleteBuffers> buffers;
             VLGLCallCounter<glDeleteShader> shaders;
             // Two rounds of deletion, yet each GL delete function is counted once, because the
             // second deletion of an already deleted wrapper does nothing.
             for (int round = 0; round < 2; ++round) {
                 gl.deleteBufferObject(ctx, buffer);
                 gl.deleteShaderObject(ctx, shader);
             }
             EXPECT_EQ(buffers.calls(), 1);
             EXPECT_EQ(shaders.calls(), 1);
             // Deletion zeroes the wrapper's index and takes the name out of the table; 1 is the
             // name this first buffer of a fresh context is expected to have.
             EXPECT_EQ(name(ctx, buffer), 0u);
             EXPECT_FALSE(gl.buffers().contains(1));
         }},
        {"what is not a wrapper of the context binds no buffer", 1,
         [&](VLCanvasWebGLRenderingContext& gl, JSContextRef ctx) {
             auto other = make();
             JSValueRef foreign = nullptr;
             // Three buffers are made on the other context, so foreign is its third buffer and is
             // expected to be named 3 in that context's table.
             for (int count = 0; count < 3; ++count)
                 foreign = other->createBuffer(ctx);
             // Makes gl's GL context current again after the calls on other, so that the following
             // GL calls and queries go to gl's context.
             gl.makeContextCurrent();
             JSValueRef own = gl.createBuffer(ctx);
             gl.bindBuffer(ctx, GL_ARRAY_BUFFER, own);
             // OpenGL ES would make a buffer of a name first bound.
             VLGLCallCounter<glBindBuffer> calls;
             // An object literal, a number, a string and a wrapper owned by another context: each
             // must raise INVALID_OPERATION, answer false to isBuffer and leave the slot holding
             // own.
             for (JSValueRef value :
                  {evaluate("({})"), JSValueMakeNumber(ctx, 1), evaluate("'1'"), foreign}) {
                 gl.bindBuffer(ctx, GL_ARRAY_BUFFER, value);
                 EXPECT_EQ(number(gl.getError(ctx)), GL_INVALID_OPERATION);
                 EXPECT_EQ(json(gl.isBuffer(ctx, value)), "false");
             }
             EXPECT_EQ(calls.calls(), 0);
             EXPECT_EQ(gl.activeBufferObject().value(), own);
             // Non-wrappers are given kVLWebGLInvalidObjectName, and GL must not hold a buffer of
             // that name, which would be the case if a bind had reached GL.
             EXPECT_FALSE(glIsBuffer(kVLWebGLInvalidObjectName));
             // Deleting a wrapper of another context here leaves that context's table untouched.
             gl.deleteBufferObject(ctx, foreign);
             EXPECT_TRUE(other->buffers().contains(3)) << "another context's buffer is not deleted here";
             EXPECT_EQ(json(gl.isBuffer(ctx, nullptr)), "false");
         }},
        {"buffer data is sized, copied and refused by GL as GL refuses it", 1,
         [&](VLCanvasWebGLRenderingContext& gl, JSContextRef ctx) {
             gl.bindBuffer(ctx, GL_ARRAY_BUFFER, gl.createBuffer(ctx));
             // With no data and the last argument true, the given 1024 is taken as the size of the
             // store.
             gl.bufferData(ctx, GL_ARRAY_BUFFER, GL_STATIC_DRAW, 1024, nullptr, true);
             EXPECT_EQ(number(gl.getBufferParameter(ctx, GL_ARRAY_BUFFER, GL_BUFFER_SIZE)), 1024);
             // With the last argument false, the size comes from the data: a Float32Array of 4
             // elements is 4 × 4 = 16 bytes.
             gl.bufferData(ctx, GL_ARRAY_BUFFER, GL_STATIC_DRAW, 0, evaluate("new Float32Array(4)"), false);
             EXPECT_EQ(number(gl.getBufferParameter(ctx, GL_ARRAY_BUFFER, GL_BUFFER_SIZE)), 16);
             // A plain array changes nothing and raises no error, so the store stays at 16 bytes;
             // writing 4 bytes at offset 4 ends at 8, inside the store.
             gl.bufferData(ctx, GL_ARRAY_BUFFER, GL_STATIC_DRAW, 0, evaluate("[1, 2]"), false);
             gl.bufferSubData(ctx, GL_ARRAY_BUFFER, 4, evaluate("new Uint8Array([1, 2, 3, 4])"));
             EXPECT_EQ(number(gl.getError(ctx)), GL_NO_ERROR);
             EXPECT_EQ(number(gl.getBufferParameter(ctx, GL_ARRAY_BUFFER, GL_BUFFER_SIZE)), 16);
             // Offset 14 plus 4 bytes ends at 18, past the 16-byte store, so GL refuses it with
             // INVALID_VALUE.
             gl.bufferSubData(ctx, GL_ARRAY_BUFFER, 14, evaluate("new Uint8Array(4)"));
             EXPECT_EQ(number(gl.getError(ctx)), GL_INVALID_VALUE);
             // 1 << 40 bytes is one tebibyte, more than GL can allocate, so the call fails with
             // GL's OUT_OF_MEMORY.
             gl.bufferData(ctx, GL_ARRAY_BUFFER, GL_STATIC_DRAW, int64_t(1) << 40, nullptr, true);
             EXPECT_EQ(number(gl.getError(ctx)), GL_OUT_OF_MEMORY);
         }},
        {"attachments, storage and their queries", 1,
         [&](VLCanvasWebGLRenderingContext& gl, JSContextRef ctx) {
             JSValueRef framebuffer = gl.createFramebuffer(ctx);
             JSValueRef renderbuffer = gl.createRenderbuffer(ctx);
             gl.bindFramebuffer(ctx, 0, GL_FRAMEBUFFER, framebuffer, true);
             gl.bindRenderbuffer(ctx, 0, GL_RENDERBUFFER, renderbuffer, true);
             // Asking for the unsized DEPTH_STENCIL format makes the renderbuffer report
             // GL_DEPTH24_STENCIL8 as its internal format.
             gl.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_STENCIL, 4, 4);
             EXPECT_EQ(
                 number(gl.getRenderbufferParameter(ctx, GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT)),
                 GL_DEPTH24_STENCIL8);
             gl.framebufferRenderbuffer(ctx, GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                        renderbuffer);
             // A renderbuffer attached at DEPTH_STENCIL_ATTACHMENT is reported at both the depth
             // and the stencil attachment, and each query returns the same wrapper.
             for (GLenum attachment : {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT})
                 EXPECT_TRUE(JSValueIsStrictEqual(
                     ctx,
                     gl.getFramebufferAttachmentParameter(ctx, GL_FRAMEBUFFER, attachment,
                                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME),
                     renderbuffer));
             JSValueRef texture = gl.createTexture(ctx);
             gl.bindTexture(ctx, GL_TEXTURE_2D, texture);
             // Storage is given with raw GL, outside the context, so that the 4 × 4 colour texture
             // matches the 4 × 4 depth-stencil renderbuffer and the framebuffer can be complete.
             glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
             gl.framebufferTexture2D(ctx, GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
             EXPECT_TRUE(JSValueIsStrictEqual(
                 ctx,
                 gl.getFramebufferAttachmentParameter(ctx, GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                      GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME),
                 texture));
             EXPECT_EQ(number(gl.checkFramebufferStatus(ctx, GL_FRAMEBUFFER)), GL_FRAMEBUFFER_COMPLETE);
             // An attachment point with nothing attached answers 0 rather than null for its object
             // name.
             EXPECT_EQ(json(gl.getFramebufferAttachmentParameter(ctx, GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1,
                                                                 GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME)),
                       "0");
             EXPECT_EQ(json(gl.isTexture(ctx, texture)), "true");
             EXPECT_EQ(json(gl.isRenderbuffer(ctx, renderbuffer)), "true");
         }},
        {"attached shaders answer their wrappers", 1,
         [&](VLCanvasWebGLRenderingContext& gl, JSContextRef ctx) {
             JSValueRef program = gl.createProgram(ctx);
             JSValueRef vertex = gl.createShader(ctx, GL_VERTEX_SHADER);
             JSValueRef fragment = gl.createShader(ctx, GL_FRAGMENT_SHADER);
             // A program with nothing attached answers an empty array.
             EXPECT_EQ(elements(gl.getAttachedShaders(ctx, program)), "[]");
             // Shaders are attached with raw GL, so getAttachedShaders must map the GL names back
             // to the existing wrappers, in attachment order.
             glAttachShader(name(ctx, program), name(ctx, vertex));
             glAttachShader(name(ctx, program), name(ctx, fragment));
             JSValueRef shaders = gl.getAttachedShaders(ctx, program);
             EXPECT_EQ(kind(shaders), "Array");
             JSObjectRef array = JSValueToObject(ctx, shaders, nullptr);
             EXPECT_TRUE(
                 JSValueIsStrictEqual(ctx, JSObjectGetPropertyAtIndex(ctx, array, 0, nullptr), vertex));
             EXPECT_TRUE(
                 JSValueIsStrictEqual(ctx, JSObjectGetPropertyAtIndex(ctx, array, 1, nullptr), fragment));
             // Something that is not a program answers an empty array and records INVALID_VALUE.
             EXPECT_EQ(elements(gl.getAttachedShaders(ctx, evaluate("({})"))), "[]");
             EXPECT_EQ(number(gl.getError(ctx)), GL_INVALID_VALUE);
         }},
        {"vertex arrays bind through one slot in both forms", 2,
         [&](VLCanvasWebGLRenderingContext& gl, JSContextRef ctx) {
             JSValueRef vertexArray = gl.createVertexArray(ctx);
             EXPECT_EQ(kind(vertexArray), "WebGLVertexArrayObject");
             gl.bindVertexArray(ctx, vertexArray);
             EXPECT_EQ(gl.activeVertexArrayObject().value(), vertexArray);
             EXPECT_EQ(GLuint(glInteger(GL_VERTEX_ARRAY_BINDING)), name(ctx, vertexArray));
             EXPECT_EQ(json(gl.isVertexArray(ctx, vertexArray)), "true");
             // Binding something that is not a vertex array empties the slot and binds vertex
             // array 0 in GL.
             gl.bindVertexArray(ctx, evaluate("({})"));
             EXPECT_FALSE(gl.activeVertexArrayObject());
             EXPECT_EQ(glInteger(GL_VERTEX_ARRAY_BINDING), 0);
             // bindVertexArrayOES goes through the same slot, so deleting the vertex array it
             // bound must empty that slot.
             gl.bindVertexArrayOES(ctx, vertexArray);
             gl.deleteVertexArrayObject(ctx, vertexArray);
             EXPECT_FALSE(gl.activeVertexArrayObject());
             EXPECT_EQ(json(gl.isVertexArray(ctx, vertexArray)), "false");
         }},
    };
    // Each case runs on a fresh context of its version, stored in the fixture's context, and must
    // end with GL's error flag clear.
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        onJSThread([&] {
            context = make({.version = testCase.version});
            testCase.run(*context, ctx());
            EXPECT_EQ(glError(), GLenum(GL_NO_ERROR));
        });
    }
}

// Made on one turn of the JavaScript thread and reached afterwards only through their native side, so
// that nothing on the stack keeps their script objects.
std::weak_ptr<VLWebGLObjectJSBindingBase> weakWrapper(JSContextRef ctx, JSValueRef object) {
    // Null when the value is not a WebGL wrapper; otherwise a weak pointer from the wrapper's
    // shared ownership, which tells whether collection freed it.
    VLWebGLObjectJSBindingBase* wrapper = VLGetWebGLObjectFromJSValue(ctx, object);
    return wrapper ? std::static_pointer_cast<VLWebGLObjectJSBindingBase>(wrapper->shared_from_this())
                   : nullptr;
}

TEST_F(VLWebGLObjectTest, ACollectedBufferLeavesItsGLBufferAndAnswersNoBinding) {
    // The wrapper is reached only through the weak pointer and its name, both taken on the first
    // turn, so collection can free it.
    GLuint collectedName = 0;
    std::weak_ptr<VLWebGLObjectJSBindingBase> collected;
    onJSThread([&] {
        context = make();
        JSValueRef buffer = context->createBuffer(ctx());
        collected = weakWrapper(ctx(), buffer);
        collectedName = VLGetWebGLObjectIndexFromJSValue(ctx(), buffer);
        // Bound to ARRAY_BUFFER, then the new element buffer replaces it in the single buffer
        // slot, leaving no script-side reference to it.
        context->bindBuffer(ctx(), GL_ARRAY_BUFFER, buffer);
        // The slot lets it go; GL keeps it bound.
        context->bindBuffer(ctx(), GL_ELEMENT_ARRAY_BUFFER, context->createBuffer(ctx()));
    });
    collectGarbage();
    onJSThread([&] {
        // The wrapper is gone and its name left the table, yet the GL buffer survives because GL
        // still has it bound to ARRAY_BUFFER.
        EXPECT_TRUE(collected.expired());
        EXPECT_FALSE(context->buffers().contains(collectedName));
        EXPECT_TRUE(glIsBuffer(collectedName));
        EXPECT_EQ(GLuint(glInteger(GL_ARRAY_BUFFER_BINDING)), collectedName);
        // With no wrapper left for the bound name, getParameter answers null, while the element
        // buffer still held by the slot answers its wrapper.
        EXPECT_EQ(json(context->getParameter(ctx(), GL_ARRAY_BUFFER_BINDING)), "null");
        EXPECT_NE(json(context->getParameter(ctx(), GL_ELEMENT_ARRAY_BUFFER_BINDING)), "null");
    });
}

TEST_F(VLWebGLObjectTest, ACollectedTextureAFramebufferHoldsIsKeptAndAnswersNoBinding) {
    GLuint textureName = 0;
    JSValueRef framebuffer = nullptr;
    onJSThread([&] {
        context = make();
        framebuffer = context->createFramebuffer(ctx());
        // Protected so that the framebuffer survives collection and keeps its attachment, while
        // the texture wrapper is left to be collected.
        JSValueProtect(ctx(), framebuffer);
        context->bindFramebuffer(ctx(), 0, GL_FRAMEBUFFER, framebuffer, true);
        JSValueRef texture = context->createTexture(ctx());
        context->framebufferTexture2D(ctx(), GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        textureName = VLGetTextureFromJSValue(ctx(), texture)->textureId();
    });
    collectGarbage();
    onJSThread([&] {
        // The collected texture's GL texture moves into the context's adopted textures, which keep
        // it alive for the attachment.
        ASSERT_EQ(context->adoptedTextures().size(), 1u);
        EXPECT_EQ(context->adoptedTextures()[0]->textureId(), textureName);
        EXPECT_TRUE(glIsTexture(textureName));
        // Bound with raw GL, because a bind through the context would need the collected wrapper;
        // getParameter then answers null, as no wrapper is left for the name.
        glBindTexture(GL_TEXTURE_2D, textureName);
        EXPECT_EQ(json(context->getParameter(ctx(), GL_TEXTURE_BINDING_2D)), "null");
        // Unprotected on the JavaScript thread, which pairs with the protect on the first turn.
        JSValueUnprotect(ctx(), framebuffer);
    });
}

// The GL bindings that a sweep of collected objects must leave as they were.
std::vector<GLint> glBindings() {
    // The eight bindings, read in this order, so two snapshots compare element by element.
    std::vector<GLint> bindings;
    for (GLenum binding : {GL_ARRAY_BUFFER_BINDING, GL_ELEMENT_ARRAY_BUFFER_BINDING, GL_VERTEX_ARRAY_BINDING,
                           GL_DRAW_FRAMEBUFFER_BINDING, GL_READ_FRAMEBUFFER_BINDING, GL_RENDERBUFFER_BINDING,
                           GL_TRANSFORM_FEEDBACK_BINDING, GL_TEXTURE_BINDING_2D})
        bindings.push_back(glInteger(binding));
    return bindings;
}

// What a collected wrapper leaves is freed, storage and all, once nothing binds, attaches or references
// it: at the sweep after its collection, or at the one after the script lets go of what held it. A
// sweep leaves GL's bindings and error flag as they were.
TEST_F(VLWebGLObjectTest, CollectedObjectsAreFreedOnceNothingUsesThem) {
    using Context = VLCanvasWebGLRenderingContext;
    // An object expected to be freed: its GL name and the GL predicate, such as glIsTexture, that
    // tells whether the name still exists.
    struct Dropped {
        GLuint name;
        GLboolean (*isObject)(GLuint);
    };
    struct Case {
        std::string name;
        uint64_t version;
        // Makes the objects dropped, and in `held` what the test keeps for the script.
        std::function<std::vector<Dropped>(Context&, JSContextRef, JSValueRef* held)> drop;
        // Lets go of what holds them; none when nothing does.
        std::function<void(Context&, JSContextRef, JSValueRef held)> letGo;
    };
    // The index of a wrapper is its GL name, which the Dropped entries record.
    const auto name = [](JSContextRef ctx, JSValueRef object) {
        return VLGetWebGLObjectIndexFromJSValue(ctx, object);
    };
    // A 64 × 64 RGBA texture, bound to TEXTURE_2D of the active unit, and its name.
    const auto texture = [](Context& gl, JSContextRef ctx) {
        JSValueRef texture = gl.createTexture(ctx);
        gl.bindTexture(ctx, GL_TEXTURE_2D, texture);
        // Storage of 64 × 64 × 4 bytes, so the memory tracker counts something that must go back
        // to its starting value once the texture is freed.
        VLGLTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        return std::pair{texture, VLGetTextureFromJSValue(ctx, texture)->textureId()};
    };
    // A buffer of 64 KiB bound to the target.
    const auto buffer = [](Context& gl, JSContextRef ctx, GLenum target) {
        JSValueRef buffer = gl.createBuffer(ctx);
        gl.bindBuffer(ctx, target, buffer);
        // With no data and the last argument true, 65536 is taken as the store size.
        gl.bufferData(ctx, target, GL_STATIC_DRAW, 65536, nullptr, true);
        return buffer;
    };
    // Bound, then the framebuffer slot lets it go for another that stays.
    const auto framebuffer = [](Context& gl, JSContextRef ctx) {
        JSValueRef framebuffer = gl.createFramebuffer(ctx);
        gl.bindFramebuffer(ctx, 0, GL_FRAMEBUFFER, framebuffer, true);
        return framebuffer;
    };
    // Null alone leaves the framebuffer slot as it was, so a fresh framebuffer is bound first to
    // push the held one out of the slot; null then binds the default in GL, while the fresh one
    // stays in the slot.
    const auto unbindFramebuffer = [](Context& gl, JSContextRef ctx) {
        gl.bindFramebuffer(ctx, 0, GL_FRAMEBUFFER, gl.createFramebuffer(ctx), true);
        gl.bindFramebuffer(ctx, 0, GL_FRAMEBUFFER, JSValueMakeNull(ctx), true);
    };
    // Deleting the kept framebuffer drops its attachments, so the next sweep can free them.
    const auto deleteFramebuffer = [](Context& gl, JSContextRef ctx, JSValueRef held) {
        gl.deleteFramebufferObject(ctx, held);
    };
    const std::vector<Case> cases = {
        {"an unbound texture and buffer", 1,
         [&](Context& gl, JSContextRef ctx, JSValueRef*) {
             // Both are unbound right after they are made, so nothing holds them and the first
             // sweep must free them.
             const GLuint textureName = texture(gl, ctx).second;
             gl.bindTexture(ctx, GL_TEXTURE_2D, JSValueMakeNull(ctx));
             JSValueRef arrayBuffer = buffer(gl, ctx, GL_ARRAY_BUFFER);
             gl.bindBuffer(ctx, GL_ARRAY_BUFFER, JSValueMakeNull(ctx));
             return std::vector<Dropped>{{textureName, glIsTexture}, {name(ctx, arrayBuffer), glIsBuffer}};
         },
         nullptr},
        {"a texture attached to a framebuffer the script keeps", 1,
         [&](Context& gl, JSContextRef ctx, JSValueRef* held) {
             *held = framebuffer(gl, ctx);
             // The texture is attached to the held framebuffer and then unbound, so after the
             // first sweep the attachment alone keeps it alive.
             auto [object, textureName] = texture(gl, ctx);
             gl.framebufferTexture2D(ctx, GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, object, 0);
             gl.bindTexture(ctx, GL_TEXTURE_2D, JSValueMakeNull(ctx));
             unbindFramebuffer(gl, ctx);
             return std::vector<Dropped>{{textureName, glIsTexture}};
         },
         deleteFramebuffer},
        {"a renderbuffer attached to a framebuffer the script keeps", 1,
         [&](Context& gl, JSContextRef ctx, JSValueRef* held) {
             *held = framebuffer(gl, ctx);
             // Given 64 × 64 RGBA4 storage so that its memory is tracked until it is freed.
             JSValueRef renderbuffer = gl.createRenderbuffer(ctx);
             gl.bindRenderbuffer(ctx, 0, GL_RENDERBUFFER, renderbuffer, true);
             gl.renderbufferStorage(GL_RENDERBUFFER, GL_RGBA4, 64, 64);
             gl.framebufferRenderbuffer(ctx, GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                        renderbuffer);
             // Binding another renderbuffer pushes this one out of the renderbuffer slot; null
             // would leave the slot holding it.
             gl.bindRenderbuffer(ctx, 0, GL_RENDERBUFFER, gl.createRenderbuffer(ctx), true);
             unbindFramebuffer(gl, ctx);
             return std::vector<Dropped>{{name(ctx, renderbuffer), glIsRenderbuffer}};
         },
         deleteFramebuffer},
        {"a framebuffer dropped with its texture", 1,
         [&](Context& gl, JSContextRef ctx, JSValueRef*) {
             // Neither the framebuffer nor its texture is kept by the script, so the first sweep
             // frees both, the texture once its framebuffer goes.
             JSValueRef dropped = framebuffer(gl, ctx);
             auto [object, textureName] = texture(gl, ctx);
             gl.framebufferTexture2D(ctx, GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, object, 0);
             gl.bindTexture(ctx, GL_TEXTURE_2D, JSValueMakeNull(ctx));
             unbindFramebuffer(gl, ctx);
             return std::vector<Dropped>{{name(ctx, dropped), glIsFramebuffer}, {textureName, glIsTexture}};
         },
         nullptr},
        {"a buffer left bound to ARRAY_BUFFER", 1,
         [&](Context& gl, JSContextRef ctx, JSValueRef*) {
             // The buffer stays bound to ARRAY_BUFFER in GL after the slot lets it go, so it
             // survives the first sweep until letGo binds null there.
             JSValueRef arrayBuffer = buffer(gl, ctx, GL_ARRAY_BUFFER);
             // The one buffer slot lets it go.
             gl.bindBuffer(ctx, GL_ELEMENT_ARRAY_BUFFER, gl.createBuffer(ctx));
             return std::vector<Dropped>{{name(ctx, arrayBuffer), glIsBuffer}};
         },
         [](Context& gl, JSContextRef ctx, JSValueRef) {
             gl.bindBuffer(ctx, GL_ARRAY_BUFFER, JSValueMakeNull(ctx));
         }},
        {"a buffer in an attribute of the default vertex array", 1,
         [&](Context& gl, JSContextRef ctx, JSValueRef*) {
             JSValueRef arrayBuffer = buffer(gl, ctx, GL_ARRAY_BUFFER);
             // Attribute 0 of the default vertex array records the bound buffer, which keeps it
             // alive after ARRAY_BUFFER is unbound.
             gl.vertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, 0);
             gl.bindBuffer(ctx, GL_ARRAY_BUFFER, JSValueMakeNull(ctx));
             return std::vector<Dropped>{{name(ctx, arrayBuffer), glIsBuffer}};
         },
         [](Context& gl, JSContextRef ctx, JSValueRef) {
             // Points attribute 0 at a fresh buffer, so the dropped one is referenced no more.
             gl.bindBuffer(ctx, GL_ARRAY_BUFFER, gl.createBuffer(ctx));
             gl.vertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, 0);
             gl.bindBuffer(ctx, GL_ARRAY_BUFFER, JSValueMakeNull(ctx));
         }},
        {"the element buffer of a vertex array the script keeps", 2,
         [&](Context& gl, JSContextRef ctx, JSValueRef* held) {
             *held = gl.createVertexArray(ctx);
             // The element buffer binding belongs to the held vertex array, so the buffer lives as
             // long as that vertex array holds it.
             gl.bindVertexArray(ctx, *held);
             JSValueRef elements = buffer(gl, ctx, GL_ELEMENT_ARRAY_BUFFER);
             gl.bindVertexArray(ctx, JSValueMakeNull(ctx));
             // Binding null to ARRAY_BUFFER empties the single buffer slot, which still held the
             // element buffer.
             gl.bindBuffer(ctx, GL_ARRAY_BUFFER, JSValueMakeNull(ctx));
             return std::vector<Dropped>{{name(ctx, elements), glIsBuffer}};
         },
         [](Context& gl, JSContextRef ctx, JSValueRef held) { gl.deleteVertexArrayObject(ctx, held); }},
        {"a vertex array dropped with its element buffer", 2,
         [&](Context& gl, JSContextRef ctx, JSValueRef*) {
             JSValueRef vertexArray = gl.createVertexArray(ctx);
             gl.bindVertexArray(ctx, vertexArray);
             JSValueRef elements = buffer(gl, ctx, GL_ELEMENT_ARRAY_BUFFER);
             gl.bindVertexArray(ctx, JSValueMakeNull(ctx));
             gl.bindBuffer(ctx, GL_ARRAY_BUFFER, JSValueMakeNull(ctx));
             // With no script reference to the vertex array, both it and its element buffer are
             // freed at the first sweep.
             return std::vector<Dropped>{{name(ctx, vertexArray), glIsVertexArray},
                                         {name(ctx, elements), glIsBuffer}};
         },
         nullptr},
        {"a framebuffer left bound for reading", 2,
         [&](Context& gl, JSContextRef ctx, JSValueRef*) {
             JSValueRef read = gl.createFramebuffer(ctx);
             // GL keeps the read binding after the draw bind takes the single framebuffer slot, so
             // the framebuffer survives until letGo binds null for reading.
             gl.bindFramebuffer(ctx, 0, GL_READ_FRAMEBUFFER, read, true);
             // The one framebuffer slot lets it go.
             gl.bindFramebuffer(ctx, 0, GL_DRAW_FRAMEBUFFER, gl.createFramebuffer(ctx), true);
             return std::vector<Dropped>{{name(ctx, read), glIsFramebuffer}};
         },
         [](Context& gl, JSContextRef ctx, JSValueRef) {
             gl.bindFramebuffer(ctx, 0, GL_READ_FRAMEBUFFER, JSValueMakeNull(ctx), true);
         }},
    };
    // Bytes the sharegroup's memory tracker counts for rendering, read before a case and after its
    // final sweep to show that all storage was returned.
    const auto trackedBytes = [&] {
        return VLGLMemoryTracker::trackerForSharegroup(context->glContext()->sharegroup())
            ->renderingMemorySize();
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::vector<Dropped> dropped;
        JSValueRef held = nullptr;
        uint64_t bytesBefore = 0;
        std::vector<GLint> bindings;
        onJSThread([&] {
            context = make({.version = testCase.version});
            // The baseline is taken after make, so the context's own buffers are not counted as
            // case storage.
            bytesBefore = trackedBytes();
            dropped = testCase.drop(*context, ctx(), &held);
            // The held object is protected so collection leaves it, and what it holds, alone until
            // letGo.
            if (held)
                JSValueProtect(ctx(), held);
            // The bindings are taken after the drop, so the check after the sweep shows that
            // freeing objects changed no GL binding.
            bindings = glBindings();
        });
        collectGarbage();
        onJSThread([&] {
            EXPECT_EQ(glBindings(), bindings);
            EXPECT_EQ(glError(), GLenum(GL_NO_ERROR));
            for (const Dropped& object : dropped)
                EXPECT_EQ(object.isObject(object.name) != GL_FALSE, bool(testCase.letGo)) << object.name;
            // Cases without letGo skip only the release step; the final turn below still checks
            // that their objects are gone and their bytes returned.
            if (!testCase.letGo)
                return;
            testCase.letGo(*context, ctx(), held);
            if (held)
                JSValueUnprotect(ctx(), held);
            // Something to collect, so that a sweep follows.
            context->createBuffer(ctx());
        });
        // A second collection, and the sweep it triggers, is needed only when something was let
        // go.
        if (testCase.letGo)
            collectGarbage();
        onJSThread([&] {
            for (const Dropped& object : dropped)
                EXPECT_FALSE(object.isObject(object.name)) << object.name;
            EXPECT_EQ(trackedBytes(), bytesBefore);
            EXPECT_EQ(glError(), GLenum(GL_NO_ERROR));
            // Resets the context on the JavaScript thread before the next case makes its own.
            context = nullptr;
        });
    }
}

// Every kind with a table: what the script deleted is deleted once, what it left is deleted once when
// the context goes, with the drawing buffers.
TEST_F(VLWebGLObjectTest, ReleaseDeletesEveryNameStillTabledOnce) {
    // Counters are set up before the context exists, so they count every delete from its creation
    // to its release.
    VLGLCallCounter<glDeleteBuffers> buffers;
    VLGLCallCounter<glDeleteProgram> programs;
    VLGLCallCounter<glDeleteShader> shaders;
    VLGLCallCounter<glDeleteFramebuffers> framebuffers;
    VLGLCallCounter<glDeleteRenderbuffers> renderbuffers;
    VLGLCallCounter<glDeleteVertexArrays> vertexArrays;
    VLGLCallCounter<glDeleteQueries> queries;
    VLGLCallCounter<glDeleteSamplers> samplers;
    VLGLCallCounter<glDeleteTransformFeedbacks> feedbacks;
    onJSThread([&] {
        context = make({.version = 2});
        using Create = JSValueRef (VLCanvasWebGLRenderingContext::*)(JSContextRef);
        for (Create create :
             {&VLCanvasWebGLRenderingContext::createBuffer, &VLCanvasWebGLRenderingContext::createProgram,
              &VLCanvasWebGLRenderingContext::createFramebuffer,
              &VLCanvasWebGLRenderingContext::createRenderbuffer,
              &VLCanvasWebGLRenderingContext::createVertexArray, &VLCanvasWebGLRenderingContext::createQuery,
              &VLCanvasWebGLRenderingContext::createSampler,
              &VLCanvasWebGLRenderingContext::createTransformFeedback}) {
            // Two of each kind are made and left to the context, so each counter below expects at
            // least 2.
            for (int count = 0; count < 2; ++count)
                ((*context).*create)(ctx());
        }
        context->createShader(ctx(), GL_VERTEX_SHADER);
        // Created and deleted at once: its single delete must not be repeated at release, so the
        // buffers expect 2 + 1 = 3, and the shaders 1 left plus 1 deleted = 2.
        context->deleteBufferObject(ctx(), context->createBuffer(ctx()));
        context->deleteShaderObject(ctx(), context->createShader(ctx(), GL_FRAGMENT_SHADER));
    });
    // Dropping the context on the JavaScript thread releases every name still in its tables.
    onJSThread([&] { context = nullptr; });
    EXPECT_EQ(buffers.calls(), 3);
    EXPECT_EQ(programs.calls(), 2);
    EXPECT_EQ(shaders.calls(), 2);
    EXPECT_EQ(framebuffers.calls(), 2 + 1);  // and the view framebuffer
    EXPECT_EQ(renderbuffers.calls(), 2 + 2); // and the view and depth-stencil renderbuffers
    EXPECT_EQ(vertexArrays.calls(), 2);
    EXPECT_EQ(queries.calls(), 2);
    EXPECT_EQ(samplers.calls(), 2);
    EXPECT_EQ(feedbacks.calls(), 2);
}

TEST_F(VLWebGLObjectTest, RetainedBindingsHoldTheirObjectUntilReplaced) {
    // Four keys, each formatted from a kind and, where given, a target or an index; retaining
    // again under the same key replaces what the key held.
    const std::vector<std::string> keys = {
        VLStringWithFormat("query:%u", GL_ANY_SAMPLES_PASSED), VLStringWithFormat("sampler:%u", 3u),
        VLStringWithFormat("buffer:%u:%u", GL_UNIFORM_BUFFER, 1u), "transformFeedback"};
    std::vector<std::weak_ptr<VLWebGLObjectJSBindingBase>> first;
    std::vector<std::weak_ptr<VLWebGLObjectJSBindingBase>> second;
    const auto retainEach = [&](std::vector<std::weak_ptr<VLWebGLObjectJSBindingBase>>& made) {
        onJSThread([&] {
            for (const std::string& key : keys) {
                JSValueRef object = key.starts_with("query")     ? context->createQuery(ctx())
                                    : key.starts_with("sampler") ? context->createSampler(ctx())
                                    : key.starts_with("buffer")  ? context->createBuffer(ctx())
                                                                 : context->createTransformFeedback(ctx());
                made.push_back(weakWrapper(ctx(), object));
                // Each fresh wrapper is retained under its key right after it is made, with its
                // weak pointer recorded in the same order as keys.
                context->_retainBinding(key, object, ctx());
            }
        });
    };
    onJSThread([&] { context = make({.version = 2}); });
    retainEach(first);
    collectGarbage();
    // After the first collection the retained bindings alone keep the first wrappers alive.
    for (const auto& wrapper : first)
        EXPECT_FALSE(wrapper.expired());
    retainEach(second);
    collectGarbage();
    // The second round replaced every key, so each first wrapper is collected and each second one
    // stays.
    for (size_t index = 0; index < keys.size(); ++index) {
        EXPECT_TRUE(first[index].expired()) << keys[index];
        EXPECT_FALSE(second[index].expired()) << keys[index];
    }
    onJSThread([&] {
        EXPECT_EQ(context->retainedBindings().size(), keys.size());
        // What is not an object keeps nothing.
        context->_retainBinding(keys[0], JSValueMakeNumber(ctx(), 1), ctx());
        EXPECT_FALSE(context->retainedBindings().contains(keys[0]));
    });
}

} // namespace

namespace {

TEST_F(VLWebGLObjectTest, HeldValuesAreLetGoOnTheirThreadOrWithTheirGlobalContext) {
    // Freed on another thread while the binding context lives: the bound objects are unprotected on the
    // JavaScript thread, after which they can be collected.
    std::shared_ptr<VLOffscreenCanvasWebGLContext> elsewhere;
    std::weak_ptr<VLWebGLObjectJSBindingBase> bound;
    onJSThread([&] {
        elsewhere = make();
        JSValueRef buffer = elsewhere->createBuffer(ctx());
        bound = weakWrapper(ctx(), buffer);
        elsewhere->bindBuffer(ctx(), GL_ARRAY_BUFFER, buffer);
        elsewhere->bindTexture(ctx(), GL_TEXTURE_2D, elsewhere->createTexture(ctx()));
        // So that this thread can enter its GL context to free its objects.
        VLEGLContext::setCurrentContext(nullptr);
    });
    // Releases the context here, outside onJSThread, on the test thread.
    elsewhere = nullptr;
    collectGarbage();
    // The bound buffer wrapper is collected, so its unprotect did reach the JavaScript thread
    // before this collection.
    EXPECT_TRUE(bound.expired());

    // Freed after its binding context unbound: the values went with the global context, and nothing
    // touches the engine.
    VLJSContext script;
    auto scope = std::make_shared<VLJSBindingContext>();
    scope->bindJSContext(script.globalContext(), nullptr, nullptr);
    auto held = VLOffscreenCanvasWebGLContext::make(scope, 4, 4, {});
    held->bindBuffer(script.globalContext(), GL_ARRAY_BUFFER, held->createBuffer(script.globalContext()));
    held->_retainBinding("transformFeedback", held->createTransformFeedback(script.globalContext()),
                         script.globalContext());
    // Unbinding the binding context before the release means the held values went with its global
    // context, and the release must not call into the engine.
    scope->unbindJSContext();
    held = nullptr;
    // Clears the current GL context on this thread, so the release leaves no context current.
    VLEGLContext::setCurrentContext(nullptr);
}

} // namespace

namespace {

TEST_F(VLWebGLObjectTest, WrappersAreScriptObjectsOfTheirKindNamedByTheirIndex) {
    onJSThread([&] {
        context = make({.version = 2});
        VLCanvasWebGLRenderingContext& gl = *context;
        // One wrapper of each kind, with the script class name each must report; made[9] is the
        // texture and made[0] the buffer.
        const std::vector<std::pair<JSValueRef, std::string>> made = {
            {gl.createBuffer(ctx()), "WebGLBuffer"},
            {gl.createFramebuffer(ctx()), "WebGLFramebuffer"},
            {gl.createRenderbuffer(ctx()), "WebGLRenderbuffer"},
            {gl.createProgram(ctx()), "WebGLProgram"},
            {gl.createShader(ctx(), GL_FRAGMENT_SHADER), "WebGLShader"},
            {gl.createVertexArrayOES(ctx()), "WebGLVertexArrayObject"},
            {gl.createQuery(ctx()), "WebGLQuery"},
            {gl.createSampler(ctx()), "WebGLSampler"},
            {gl.createTransformFeedback(ctx()), "WebGLTransformFeedback"},
            {gl.createTexture(ctx()), "WebGLTexture"},
            {gl.fenceSync(ctx(), GL_SYNC_GPU_COMMANDS_COMPLETE, 0), "WebGLSync"},
        };
        for (const auto& [object, className] : made) {
            EXPECT_EQ(kind(object), className);
            VLWebGLObjectJSBindingBase* wrapper = VLGetWebGLObjectFromJSValue(ctx(), object);
            ASSERT_NE(wrapper, nullptr) << className;
            EXPECT_EQ(wrapper->renderingContext(), context);
            // Textures and syncs carry no GL name at creation, so their index reads 0; every other
            // kind has a non-zero name.
            const bool named = className != "WebGLTexture" && className != "WebGLSync";
            EXPECT_EQ(VLGetWebGLObjectIndexFromJSValue(ctx(), object) != 0, named) << className;
        }
        JSValueRef sync = made.back().first;
        EXPECT_NE(VLGetWebGLSyncFromJSValue(ctx(), sync), nullptr);
        EXPECT_EQ(json(gl.isSync(ctx(), sync)), "true");
        // Deleting the sync detaches it from its wrapper, so the lookup answers null and isSync
        // answers false.
        gl.deleteSyncObject(ctx(), sync);
        EXPECT_EQ(VLGetWebGLSyncFromJSValue(ctx(), sync), nullptr);
        EXPECT_EQ(json(gl.isSync(ctx(), sync)), "false");
        // Two lookups on the same texture wrapper yield the same native texture.
        EXPECT_EQ(VLGetTextureFromJSValue(ctx(), made[9].first),
                  VLGetTextureFromJSValue(ctx(), made[9].first));
        // A buffer wrapper is no texture, so the texture lookup answers null.
        EXPECT_EQ(VLGetTextureFromJSValue(ctx(), made[0].first), nullptr);
        // What is not a wrapper.
        EXPECT_EQ(VLGetWebGLObjectIndexFromJSValue(ctx(), nullptr), 0u);
        for (const char* script : {"null", "undefined", "({})", "7", "'buffer'"}) {
            EXPECT_EQ(VLGetWebGLObjectIndexFromJSValue(ctx(), evaluate(script)), kVLWebGLInvalidObjectName)
                << script;
            EXPECT_EQ(VLWebGLObjectName(ctx(), evaluate(script)), 0u) << script;
        }
    });
}

// llvmpipe hands out zeroed storage, also where a patterned resource of the same size was just freed;
// WebGL has no robust resource initialisation of its own here, so a change would show scripts stale
// memory.
TEST_F(VLWebGLObjectTest, NewStorageReadsZeroEvenWhereAPatternedOneWasFreed) {
    constexpr GLsizei kSide = 64;
    // 64 × 64 RGBA at 4 bytes per pixel is 16384 bytes, the size shared by every texture,
    // renderbuffer and buffer below.
    const std::vector<uint8_t> pattern(size_t(kSide) * kSide * 4, 0xA6);
    const auto isZero = [](const std::vector<uint8_t>& bytes) {
        return std::all_of(bytes.begin(), bytes.end(), [](uint8_t byte) { return byte == 0; });
    };
    // Reads the colour attachment of a framebuffer of its own, then paints it with the pattern.
    const auto readAttachment = [&](GLenum kind, GLuint name) {
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        if (kind == GL_TEXTURE_2D)
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
        else
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, name);
        // Prefilled with non-zero bytes, so a readPixels that wrote nothing cannot pass as zeroed
        // storage.
        std::vector<uint8_t> pixels(pattern.size(), 0x5A);
        glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // Clearing after the read leaves non-zero content in this storage, which the next round's
        // same-sized allocation may land on once it is freed.
        glClearColor(0.65f, 0.65f, 0.65f, 0.65f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDeleteFramebuffers(1, &framebuffer);
        return pixels;
    };
    onJSThread([&] {
        context = make({.version = 2});
        JSContextRef ctx = this->ctx();
        // Both the mutable and the immutable way of giving storage, each in two rounds so that the
        // second allocates after the first was painted and freed.
        for (bool immutable : {false, true}) {
            SCOPED_TRACE(immutable ? "texStorage2D" : "texImage2D");
            for (int round = 0; round < 2; ++round) {
                GLuint texture = 0;
                glGenTextures(1, &texture);
                glBindTexture(GL_TEXTURE_2D, texture);
                if (immutable)
                    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, kSide, kSide);
                else
                    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                                 nullptr);
                EXPECT_TRUE(isZero(readAttachment(GL_TEXTURE_2D, texture)));
                glDeleteTextures(1, &texture);
            }
        }
        for (int round = 0; round < 2; ++round) {
            JSValueRef renderbuffer = context->createRenderbuffer(ctx);
            context->bindRenderbuffer(ctx, 0, GL_RENDERBUFFER, renderbuffer, true);
            context->renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kSide, kSide);
            // The renderbuffer's GL name, used to attach it to readAttachment's own framebuffer.
            const GLuint name = VLGetWebGLObjectIndexFromJSValue(ctx, renderbuffer);
            EXPECT_TRUE(isZero(readAttachment(GL_RENDERBUFFER, name)));
            context->deleteRenderbufferObject(ctx, renderbuffer);
            // prepare runs between rounds, after the deletion and before the next renderbuffer of
            // the same size is made.
            context->prepare();
        }
        for (int round = 0; round < 2; ++round) {
            JSValueRef buffer = context->createBuffer(ctx);
            context->bindBuffer(ctx, GL_ARRAY_BUFFER, buffer);
            context->bufferData(ctx, GL_ARRAY_BUFFER, GL_DYNAMIC_DRAW, GLsizeiptr(pattern.size()), nullptr,
                                true);
            // Maps the fresh store for reading only, to see its bytes before anything is written
            // to it.
            const auto* bytes = static_cast<const uint8_t*>(
                glMapBufferRange(GL_ARRAY_BUFFER, 0, GLsizeiptr(pattern.size()), GL_MAP_READ_BIT));
            ASSERT_NE(bytes, nullptr);
            EXPECT_TRUE(isZero(std::vector<uint8_t>(bytes, bytes + pattern.size())));
            // Unmapped before glBufferSubData, which GL does not allow on a mapped buffer.
            glUnmapBuffer(GL_ARRAY_BUFFER);
            glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(pattern.size()), pattern.data());
            // Its memory reaches the runtime's canvas memory through the context.
            EXPECT_GE(context->renderingMemorySize(), pattern.size());
            context->deleteBufferObject(ctx, buffer);
        }
        // Raw GL calls bypass the context's error flag, so GL's own flag is checked once at the
        // end.
        EXPECT_EQ(glError(), GLenum(GL_NO_ERROR));
    });
}

} // namespace
