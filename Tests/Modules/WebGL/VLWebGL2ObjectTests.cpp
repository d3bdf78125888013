/*
 * Checks how a version 2 context keeps and answers for its WebGL2 objects: bound queries, samplers
 * and indexed buffers survive garbage collection, fences belong to one context, transform feedback
 * captures vertex output, and uniform blocks and samplers answer their queries. Every test does
 * its GL work inside onJSThread, starts from make({.version = 2}), and judges results through the
 * fixture's number, json, apply and glError helpers. The fixture adds weakOf, which lets a test
 * watch whether the collector freed an object's native side without adding an owner of its own.
 */
#include "Modules/WebGL/Objects/VLWebGLObjectJSBindingBase.h"
#include "Tests/Modules/WebGL/VLWebGLContextTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Writes a constant colour, so programs built with it depend only on their vertex stage; being
// "#version 300 es" it links with the ES 3.00 vertex shaders below.
constexpr const char* kPointFragment = "#version 300 es\n"
                                       "precision mediump float;\n"
                                       "out vec4 fragment;\n"
                                       "void main() { fragment = vec4(1.0); }\n";

class VLWebGL2ObjectTest : public VLWebGLContextTest {
protected:
    // The native side of an object, reached afterwards without keeping its script object.
    std::weak_ptr<VLWebGLObjectJSBindingBase> weakOf(JSValueRef object) const {
        // A value that carries no WebGL object gives a null wrapper, and the result is then an
        // empty weak_ptr, which reads as already expired.
        VLWebGLObjectJSBindingBase* wrapper = VLGetWebGLObjectFromJSValue(ctx(), object);
        // shared_from_this needs the wrapper to be owned by a shared_ptr already. Only a weak
        // reference is returned, so expiry shows whether anything besides the test still owns the
        // object.
        return wrapper ? std::static_pointer_cast<VLWebGLObjectJSBindingBase>(wrapper->shared_from_this())
                       : nullptr;
    }
};

// What GL has bound of queries, samplers and indexed buffers stays alive while bound, even when the page
// dropped every reference, and goes once unbound.
TEST_F(VLWebGL2ObjectTest, BoundQueriesSamplersAndIndexedBuffersLiveUntilUnbound) {
    // One binding kind: bind creates an object, binds it and returns its script value, and unbind
    // releases only that binding.
    struct Case {
        const char* name;
        std::function<JSValueRef(VLCanvasWebGLRenderingContext&, JSContextRef)> bind;
        std::function<void(VLCanvasWebGLRenderingContext&, JSContextRef)> unbind;
    };
    // Queries bind by becoming active, samplers bind to unit 3, and uniform buffers bind to index
    // 2 (whole buffer) or index 1 (a range). Transform feedback objects bind to
    // GL_TRANSFORM_FEEDBACK.
    const std::vector<Case> cases = {
        {"query",
         [](VLCanvasWebGLRenderingContext& gl, JSContextRef ctx) {
             JSValueRef query = gl.createQuery(ctx);
             gl.beginQuery(ctx, GL_ANY_SAMPLES_PASSED, query);
             return query;
         },
         [](VLCanvasWebGLRenderingContext& gl, JSContextRef ctx) {
             gl.endQuery(ctx, GL_ANY_SAMPLES_PASSED);
         }},
        {"sampler",
         [](VLCanvasWebGLRenderingContext& gl, JSContextRef ctx) {
             JSValueRef sampler = gl.createSampler(ctx);
             gl.bindSampler(ctx, 3, sampler);
             return sampler;
         },
         [](VLCanvasWebGLRenderingContext& gl, JSContextRef ctx) {
             gl.bindSampler(ctx, 3, JSValueMakeNull(ctx));
         }},
        {"buffer base",
         [](VLCanvasWebGLRenderingContext& gl, JSContextRef ctx) {
             JSValueRef buffer = gl.createBuffer(ctx);
             gl.bindBufferBase(ctx, GL_UNIFORM_BUFFER, 2, buffer);
             return buffer;
         },
         [](VLCanvasWebGLRenderingContext& gl, JSContextRef ctx) {
             gl.bindBufferBase(ctx, GL_UNIFORM_BUFFER, 2, JSValueMakeNull(ctx));
         }},
        {"buffer range",
         [](VLCanvasWebGLRenderingContext& gl, JSContextRef ctx) {
             JSValueRef buffer = gl.createBuffer(ctx);
             gl.bindBuffer(ctx, GL_UNIFORM_BUFFER, buffer);
             // Gives the buffer a 256-byte store so the range 0 to 64 bound next lies inside it.
             gl.bufferData(ctx, GL_UNIFORM_BUFFER, GL_STATIC_DRAW, 256, nullptr, true);
             // Drops the generic UNIFORM_BUFFER binding, so afterwards only the indexed range
             // binding can keep the buffer alive.
             gl.bindBuffer(ctx, GL_UNIFORM_BUFFER, JSValueMakeNull(ctx));
             gl.bindBufferRange(ctx, GL_UNIFORM_BUFFER, 1, buffer, 0, 64);
             return buffer;
         },
         [](VLCanvasWebGLRenderingContext& gl, JSContextRef ctx) {
             // Passes nullptr instead of a script null; the case still expects index 1 to let go
             // of the buffer without a GL error.
             gl.bindBufferRange(ctx, GL_UNIFORM_BUFFER, 1, nullptr, 0, 0);
         }},
        {"transform feedback",
         [](VLCanvasWebGLRenderingContext& gl, JSContextRef ctx) {
             JSValueRef feedback = gl.createTransformFeedback(ctx);
             gl.bindTransformFeedback(ctx, GL_TRANSFORM_FEEDBACK, feedback);
             return feedback;
         },
         [](VLCanvasWebGLRenderingContext& gl, JSContextRef ctx) {
             gl.bindTransformFeedback(ctx, GL_TRANSFORM_FEEDBACK, JSValueMakeNull(ctx));
         }},
    };
    // Every case makes a new context and clears it at the end, so no binding left by an earlier
    // case can keep this case's object alive.
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::weak_ptr<VLWebGLObjectJSBindingBase> bound;
        onJSThread([&] {
            context = make({.version = 2});
            // The script value is kept nowhere once the lambda returns, so from here on only the
            // context's bindings can hold the object.
            bound = weakOf(testCase.bind(*context, ctx()));
        });
        collectGarbage();
        // Survival across a collection is the point: the page holds no reference, only GL's
        // binding does.
        EXPECT_FALSE(bound.expired());
        onJSThread([&] {
            // While the query is active, GL_CURRENT_QUERY must give back the same native object,
            // and its result must still be null.
            if (std::string(testCase.name) == "query") {
                JSValueRef current = context->getQuery(ctx(), GL_ANY_SAMPLES_PASSED, GL_CURRENT_QUERY);
                EXPECT_EQ(VLGetWebGLObjectFromJSValue(ctx(), current), bound.lock().get());
                EXPECT_EQ(json(context->getQuery(ctx(), GL_ANY_SAMPLES_PASSED, GL_QUERY_RESULT)), "null");
            }
            testCase.unbind(*context, ctx());
            // Unbinding must raise no GL error, or the collection below could pass for the wrong
            // reason.
            EXPECT_EQ(glError(), GLenum(GL_NO_ERROR));
        });
        collectGarbage();
        EXPECT_TRUE(bound.expired());
        // Releases the context on the JS thread before the next case makes its own.
        onJSThread([&] { context = nullptr; });
    }
}

TEST_F(VLWebGL2ObjectTest, FencesSignalAfterFinishAndOnlyTheContextsOwnCount) {
    onJSThread([&] {
        context = make({.version = 2});
        auto other = make({.version = 2});
        // Flags 0 with GL_SYNC_GPU_COMMANDS_COMPLETE is the only form fenceSync is given here.
        // finish() then completes the commands, so the status reads as signaled and a zero-timeout
        // wait reports it already signaled.
        JSValueRef sync = context->fenceSync(ctx(), GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        context->finish();
        EXPECT_EQ(number(context->getSyncParameter(ctx(), sync, GL_SYNC_STATUS)), GL_SIGNALED);
        EXPECT_EQ(number(context->clientWaitSync(ctx(), sync, 0, 0)), GL_ALREADY_SIGNALED);
        context->waitSync(ctx(), sync, 0);
        // A number, null and a plain object are not fences. Each one gets 0x911D from
        // clientWaitSync and a null status, and waitSync takes it without raising a GL error, as
        // the glError check at the end confirms.
        for (const char* script : {"5", "null", "({})"}) {
            EXPECT_EQ(number(context->clientWaitSync(ctx(), evaluate(script), 0, 0)), 0x911D) << script;
            EXPECT_EQ(json(context->getSyncParameter(ctx(), evaluate(script), GL_SYNC_STATUS)), "null");
            context->waitSync(ctx(), evaluate(script), 0);
        }
        // A C++ nullptr is answered in the same way as the script values above.
        EXPECT_EQ(number(context->clientWaitSync(ctx(), nullptr, 0, 0)), 0x911D);
        // Another context's fence is no fence here.
        JSValueRef foreign = other->fenceSync(ctx(), GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        // The other context has just issued its fence, so this context is made current again
        // before the checks that follow. glError included, they then apply to its GL state.
        context->makeContextCurrent();
        EXPECT_EQ(number(context->clientWaitSync(ctx(), foreign, 0, 0)), 0x911D);
        EXPECT_EQ(json(context->getSyncParameter(ctx(), foreign, GL_SYNC_STATUS)), "null");
        EXPECT_EQ(glError(), GLenum(GL_NO_ERROR));
        // Releases the second context on the JS thread, where it was made.
        other = nullptr;
    });
}

// The vertex shader writes gl_VertexID × 2 to the varying "doubled". Drawing 3 points with the
// rasterizer discarded captures 0, 2 and 4 into a buffer, and a query counts the primitives
// written.
TEST_F(VLWebGL2ObjectTest, TransformFeedbackCapturesThreePoints) {
    onJSThread([&] {
        context = make({.version = 2});
        JSValueRef capture = context->createProgram(ctx());
        context->attachShader(ctx(), capture,
                              shader(GL_VERTEX_SHADER, "#version 300 es\n"
                                                       "out float doubled;\n"
                                                       "void main() {\n"
                                                       "  doubled = float(gl_VertexID) * 2.0;\n"
                                                       "  gl_Position = vec4(0.0, 0.0, 0.0, 1.0);\n"
                                                       "}\n"));
        context->attachShader(ctx(), capture, shader(GL_FRAGMENT_SHADER, kPointFragment));
        // The varying must be named before linkProgram for the capture to take effect.
        context->transformFeedbackVaryings(ctx(), capture, evaluate("['doubled']"), GL_INTERLEAVED_ATTRIBS);
        context->linkProgram(ctx(), capture);
        context->useProgram(ctx(), capture);
        JSValueRef feedback = context->createTransformFeedback(ctx());
        context->bindTransformFeedback(ctx(), GL_TRANSFORM_FEEDBACK, feedback);
        JSValueRef buffer = context->createBuffer(ctx());
        context->bindBuffer(ctx(), GL_TRANSFORM_FEEDBACK_BUFFER, buffer);
        // 12 bytes hold the three captured floats at 4 bytes each.
        context->bufferData(ctx(), GL_TRANSFORM_FEEDBACK_BUFFER, GL_STATIC_READ, 12, nullptr, true);
        context->bindBufferBase(ctx(), GL_TRANSFORM_FEEDBACK_BUFFER, 0, buffer);
        JSValueRef written = context->createQuery(ctx());
        context->enable(GL_RASTERIZER_DISCARD);
        context->beginQuery(ctx(), GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN, written);
        context->beginTransformFeedback(GL_POINTS);
        context->drawArrays(GL_POINTS, 0, 3);
        context->endTransformFeedback();
        context->endQuery(ctx(), GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN);
        context->disable(GL_RASTERIZER_DISCARD);
        JSValueRef captured = evaluate("new Float32Array(3)");
        context->getBufferSubData(ctx(), GL_TRANSFORM_FEEDBACK_BUFFER, 0, captured, 0, 0);
        EXPECT_EQ(elements(captured), "[0,2,4]");
        // One primitive per point, so 3 primitives written.
        EXPECT_EQ(number(context->getQueryParameter(ctx(), written, GL_QUERY_RESULT)), 3);
        EXPECT_EQ(json(context->getQueryParameter(ctx(), written, GL_QUERY_RESULT_AVAILABLE)), "true");
        EXPECT_EQ(apply("(info => info.name + ' ' + info.type + ' ' + info.size)",
                        context->getTransformFeedbackVarying(ctx(), capture, 0)),
                  "doubled 5126 1");
        // The program captures one varying, so index 1 is out of range: null, plus a
        // GL_INVALID_VALUE that the next line reads and clears.
        EXPECT_EQ(json(context->getTransformFeedbackVarying(ctx(), capture, 1)), "null");
        EXPECT_EQ(glError(), GLenum(GL_INVALID_VALUE));
        EXPECT_EQ(context->getIndexedParameter(ctx(), GL_TRANSFORM_FEEDBACK_BUFFER_BINDING, 0), buffer);
        // A binding made with bindBufferBase covers the whole buffer and reports a size of 0, not
        // 12.
        EXPECT_EQ(number(context->getIndexedParameter(ctx(), GL_TRANSFORM_FEEDBACK_BUFFER_SIZE, 0)), 0);
        EXPECT_EQ(json(context->getIndexedParameter(ctx(), GL_TRANSFORM_FEEDBACK_BUFFER_BINDING, 1)), "null");
        // GL_ARRAY_BUFFER is not an indexed target. The query answers null, and the glError after
        // it expects no error.
        EXPECT_EQ(json(context->getIndexedParameter(ctx(), GL_ARRAY_BUFFER, 0)), "null");
        EXPECT_EQ(glError(), GLenum(GL_NO_ERROR));
    });
}

// Under std140 the block puts vec4 a at offset 0 and float b at 16. 16 + 4 = 20 bytes round up to
// a vec4 multiple, so the data size is 32.
TEST_F(VLWebGL2ObjectTest, UniformBlocksAnswerTheirIndexesParametersAndNames) {
    onJSThread([&] {
        context = make({.version = 2});
        JSValueRef linked = program("#version 300 es\n"
                                    "layout(std140) uniform Block { vec4 a; float b; } block;\n"
                                    "void main() { gl_Position = block.a * block.b; }\n",
                                    kPointFragment);
        EXPECT_EQ(number(context->getUniformBlockIndex(ctx(), linked, string("Block"))), 0);
        // 4294967295 (0xFFFFFFFF) is what a non-string name gets, and what an unknown name gets on
        // the next line.
        EXPECT_EQ(number(context->getUniformBlockIndex(ctx(), linked, evaluate("42"))), 4294967295.0);
        EXPECT_EQ(number(context->getUniformBlockIndex(ctx(), linked, string("Nope"))), 4294967295.0);
        EXPECT_EQ(json(context->getActiveUniformBlockName(ctx(), linked, 0)), "\"Block\"");
        // Block index 5 does not exist: the answer is null, with GL_INVALID_VALUE raised.
        EXPECT_EQ(json(context->getActiveUniformBlockName(ctx(), linked, 5)), "null");
        EXPECT_EQ(glError(), GLenum(GL_INVALID_VALUE));
        const auto parameter = [&](GLenum pname) {
            return context->getActiveUniformBlockParameter(ctx(), linked, 0, pname);
        };
        EXPECT_EQ(number(parameter(GL_UNIFORM_BLOCK_DATA_SIZE)), 32);
        EXPECT_EQ(number(parameter(GL_UNIFORM_BLOCK_ACTIVE_UNIFORMS)), 2);
        EXPECT_EQ(json(parameter(GL_UNIFORM_BLOCK_REFERENCED_BY_VERTEX_SHADER)), "true");
        // kPointFragment never reads the block, so only the vertex stage references it.
        EXPECT_EQ(json(parameter(GL_UNIFORM_BLOCK_REFERENCED_BY_FRAGMENT_SHADER)), "false");
        JSValueRef indices = parameter(GL_UNIFORM_BLOCK_ACTIVE_UNIFORM_INDICES);
        EXPECT_EQ(kind(indices), "Uint32Array");
        JSValueRef named =
            context->getUniformIndices(ctx(), linked, evaluate("['Block.b', 'Block.a', 'nope', 5]"));
        // 'nope' and the non-string 5 each get 4294967295.
        EXPECT_EQ(apply("(list => JSON.stringify(list.slice(2)))", named), "[4294967295,4294967295]");
        // The two real indices may come in any order, so both lists are sorted as strings before
        // they are compared.
        EXPECT_EQ(apply("(list => String(list.slice(0, 2).sort().join()))", named),
                  apply("(list => String(Array.from(list).sort().join()))", indices));
        // Builds [index of Block.a, index of Block.b] by swapping the first two entries of named,
        // so the offsets come out in declaration order: a at 0, b at 16.
        JSValueRef ordered = evaluate("[]");
        JSObjectSetPropertyAtIndex(
            ctx(), JSValueToObject(ctx(), ordered, nullptr), 0,
            JSObjectGetPropertyAtIndex(ctx(), JSValueToObject(ctx(), named, nullptr), 1, nullptr), nullptr);
        JSObjectSetPropertyAtIndex(
            ctx(), JSValueToObject(ctx(), ordered, nullptr), 1,
            JSObjectGetPropertyAtIndex(ctx(), JSValueToObject(ctx(), named, nullptr), 0, nullptr), nullptr);
        EXPECT_EQ(json(context->getActiveUniforms(ctx(), linked, ordered, GL_UNIFORM_OFFSET)), "[0,16]");
        EXPECT_EQ(json(context->getActiveUniforms(ctx(), linked, ordered, GL_UNIFORM_IS_ROW_MAJOR)),
                  "[false,false]");
        // Sends block 0 to binding point 3, which the range bound below then fills.
        context->uniformBlockBinding(ctx(), linked, 0, 3);
        EXPECT_EQ(number(parameter(GL_UNIFORM_BLOCK_BINDING)), 3);
        JSValueRef buffer = context->createBuffer(ctx());
        context->bindBuffer(ctx(), GL_UNIFORM_BUFFER, buffer);
        context->bufferData(ctx(), GL_UNIFORM_BUFFER, GL_STATIC_DRAW, 256, nullptr, true);
        // The range covers exactly the block's 32-byte data size.
        context->bindBufferRange(ctx(), GL_UNIFORM_BUFFER, 3, buffer, 0, 32);
        EXPECT_EQ(context->getIndexedParameter(ctx(), GL_UNIFORM_BUFFER_BINDING, 3), buffer);
        EXPECT_EQ(number(context->getIndexedParameter(ctx(), GL_UNIFORM_BUFFER_SIZE, 3)), 32);
        EXPECT_EQ(number(context->getIndexedParameter(ctx(), GL_UNIFORM_BUFFER_START, 3)), 0);
        EXPECT_EQ(glError(), GLenum(GL_NO_ERROR));
    });
}

// An integer parameter reads back as the GL enum value, and a float parameter keeps its fraction
// (2.5).
TEST_F(VLWebGL2ObjectTest, SamplerParametersAnswerFloatsOrIntegers) {
    onJSThread([&] {
        context = make({.version = 2});
        JSValueRef sampler = context->createSampler(ctx());
        context->samplerParameteri(ctx(), sampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        context->samplerParameterf(ctx(), sampler, GL_TEXTURE_MAX_LOD, 2.5f);
        EXPECT_EQ(number(context->getSamplerParameter(ctx(), sampler, GL_TEXTURE_MIN_FILTER)), GL_NEAREST);
        EXPECT_EQ(number(context->getSamplerParameter(ctx(), sampler, GL_TEXTURE_MAX_LOD)), 2.5);
        EXPECT_EQ(json(context->isSampler(ctx(), sampler)), "true");
        EXPECT_EQ(glError(), GLenum(GL_NO_ERROR));
        // Four values written where one is answered.
        EXPECT_EQ(number(context->getSamplerParameter(ctx(), sampler, GL_TEXTURE_BORDER_COLOR)), 0);
        // Reads and throws away any error the border colour query raised, so the next check sees
        // only its own error.
        glError();
        // No sampler reaches GL as 0, which GL refuses.
        context->samplerParameteri(ctx(), evaluate("({})"), GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        // Not a sampler, so GL gets sampler 0 and answers GL_INVALID_OPERATION.
        EXPECT_EQ(glError(), GLenum(GL_INVALID_OPERATION));
    });
}

} // namespace
