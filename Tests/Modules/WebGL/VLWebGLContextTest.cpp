#include "Tests/Modules/WebGL/VLWebGLContextTest.h"

#include "Core/Engine/Binding/VLJSBindingCollector.h"
#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/JS/VLJSString.h"
#include "Core/Engine/JS/VLJSValueBridge.h"

#include <gtest/gtest.h>

#include <cstring>

extern "C" void JSSynchronousGarbageCollectForDebugging(JSContextRef ctx);

std::shared_ptr<VLOffscreenCanvasWebGLContext>
VLWebGLContextTest::make(VLOffscreenCanvasWebGLContext::Options options, int16_t width,
                         int16_t height) const {
    std::shared_ptr<VLOffscreenCanvasWebGLContext> context =
        VLOffscreenCanvasWebGLContext::make(bindingContext(), width, height, options);
    EXPECT_TRUE(context->isValid());
    return context;
}

JSGlobalContextRef VLWebGLContextTest::ctx() const {
    return bindingContext()->globalCtx();
}

JSValueRef VLWebGLContextTest::evaluate(std::string_view script) const {
    JSValueRef exception = nullptr;
    JSValueRef result = JSEvaluateScript(ctx(), VLJSString(script).get(), nullptr, nullptr, 0, &exception);
    EXPECT_EQ(exception, nullptr) << VLJSValueTransformToNSString(ctx(), exception).value_or("?");
    return result;
}

std::string VLWebGLContextTest::json(JSValueRef value) const {
    if (!value || JSValueIsUndefined(ctx(), value))
        return "undefined";
    VLJSString text = VLJSString::adopt(JSValueCreateJSONString(ctx(), value, 0, nullptr));
    return text ? text.utf8() : "?";
}

std::string VLWebGLContextTest::apply(std::string_view function, JSValueRef value) const {
    JSObjectRef callable = JSValueToObject(ctx(), evaluate(function), nullptr);
    JSValueRef exception = nullptr;
    JSValueRef argument = value ? value : JSValueMakeUndefined(ctx());
    JSValueRef text =
        callable ? JSObjectCallAsFunction(ctx(), callable, nullptr, 1, &argument, &exception) : nullptr;
    return exception ? "?" : VLJSValueToNSString(ctx(), text).value_or("?");
}

std::string VLWebGLContextTest::elements(JSValueRef value) const {
    return apply("(value => JSON.stringify(Array.from(value)))", value);
}

std::string VLWebGLContextTest::kind(JSValueRef value) const {
    if (!value || !JSValueIsObject(ctx(), value))
        return value && JSValueIsNull(ctx(), value) ? "null" : json(value);
    return apply("(value => Object.prototype.toString.call(value).slice(8, -1))", value);
}

double VLWebGLContextTest::number(JSValueRef value) const {
    EXPECT_TRUE(value && JSValueIsNumber(ctx(), value)) << json(value);
    return value ? JSValueToNumber(ctx(), value, nullptr) : 0;
}

namespace {

// JavaScriptCore scans the stack conservatively: a stale copy of an object's address left below the run
// loop's frames would keep it alive.
[[gnu::noinline, gnu::no_sanitize_address]] void scrubWebGLTestStack() {
    volatile char area[64 * 1024];
    for (size_t index = 0; index < sizeof area; ++index)
        area[index] = 0;
}

} // namespace

void VLWebGLContextTest::collectGarbage() {
    onJSThread(scrubWebGLTestStack);
    onJSThread([&] {
        JSSynchronousGarbageCollectForDebugging(ctx());
        bindingContext()->collector()->drain();
    });
}

void VLWebGLContextTest::TearDown() {
    onJSThread([&] { context = nullptr; });
    VLCanvasRuntimeTest::TearDown();
}

JSValueRef VLWebGLContextTest::string(std::string_view text) const {
    return VLJSValueFromNSString(ctx(), text);
}

JSValueRef VLWebGLContextTest::shader(GLenum type, std::string_view source) const {
    JSValueRef shader = context->createShader(ctx(), type);
    context->shaderSource(ctx(), shader, string(source));
    context->compileShader(ctx(), shader);
    return shader;
}

JSValueRef VLWebGLContextTest::program(std::string_view vertexSource, std::string_view fragmentSource) const {
    JSValueRef program = context->createProgram(ctx());
    context->attachShader(ctx(), program, shader(GL_VERTEX_SHADER, vertexSource));
    context->attachShader(ctx(), program, shader(GL_FRAGMENT_SHADER, fragmentSource));
    context->linkProgram(ctx(), program);
    EXPECT_EQ(json(context->getProgramParameter(ctx(), program, GL_LINK_STATUS)), "true")
        << VLJSValueToNSString(ctx(), context->getProgramInfoLog(ctx(), program)).value_or("?");
    return program;
}

void VLWebGLContextTest::keepConsole() const {
    evaluate("globalThis.kept = [];"
             "console.warn = text => kept.push('warn: ' + text.replace(/^\\[[^\\]]*\\] /, ''));"
             "console.error = text => kept.push('error: ' + text.replace(/^\\[[^\\]]*\\] /, ''));");
}

std::vector<std::string> VLWebGLContextTest::takeConsole() const {
    std::vector<std::string> lines;
    JSObjectRef kept = JSValueToObject(ctx(), evaluate("kept.splice(0)"), nullptr);
    const double length = VLJSValueToNumberFast(ctx(), VLGetJSObjectProperty(ctx(), kept, "length"));
    for (unsigned index = 0; index < unsigned(length); ++index)
        lines.push_back(VLJSValueToNSString(ctx(), JSObjectGetPropertyAtIndex(ctx(), kept, index, nullptr))
                            .value_or("?"));
    return lines;
}

std::vector<uint8_t> VLWebGLContextTest::textureBytes(GLuint texture, GLint layer, int32_t width,
                                                      int32_t height, GLenum format, GLenum type,
                                                      size_t bytesPerPixel) {
    GLint drawFramebuffer = 0;
    GLint readFramebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    if (layer < 0)
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    else
        glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, texture, 0, layer);
    std::vector<uint8_t> bytes(size_t(width) * size_t(height) * bytesPerPixel);
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, format, type, bytes.data());
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    glDeleteFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawFramebuffer));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFramebuffer));
    return bytes;
}

std::vector<std::array<uint8_t, 4>> VLWebGLContextTest::texturePixels(GLuint texture, int32_t width,
                                                                      int32_t height) {
    const std::vector<uint8_t> bytes = textureBytes(texture, -1, width, height, GL_RGBA, GL_UNSIGNED_BYTE, 4);
    std::vector<std::array<uint8_t, 4>> pixels(size_t(width) * size_t(height));
    std::memcpy(pixels.data(), bytes.data(), bytes.size());
    return pixels;
}

GLenum VLWebGLContextTest::glError() {
    return glGetError();
}
