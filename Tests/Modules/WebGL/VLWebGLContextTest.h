#pragma once

#include "Modules/WebGL/Objects/VLWebGLObjectJSBindingBase.h"
#include "Tests/Support/VLCanvasRuntimeTest.h"
#include "Tests/Support/VLOffscreenCanvasWebGLContext.h"

#include <JavaScriptCore/JavaScript.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// WebGL contexts on llvmpipe with the runtime's script context for the objects they hand out. Tests run
// their bodies on the JavaScript thread (onJSThread) and let their contexts go there.
class VLWebGLContextTest : public VLCanvasRuntimeTest {
protected:
    std::shared_ptr<VLOffscreenCanvasWebGLContext> make(VLOffscreenCanvasWebGLContext::Options options = {},
                                                        int16_t width = 16, int16_t height = 16) const;

    JSGlobalContextRef ctx() const;
    // The completion value of the script; an exception fails the test.
    JSValueRef evaluate(std::string_view script) const;
    // The value as JSON text ("null", "true", "[1,2]"; typed arrays as objects of their indexes), or
    // "undefined".
    std::string json(JSValueRef value) const;
    // The text that a script function (its source) answers for the value.
    std::string apply(std::string_view function, JSValueRef value) const;
    // The elements of an array or typed array as JSON ("[0.25,1]").
    std::string elements(JSValueRef value) const;
    // The class of an object ("Float32Array", "WebGLBuffer"), or the JSON text of a primitive.
    std::string kind(JSValueRef value) const;
    double number(JSValueRef value) const;
    // From the test's thread: collects the script heap, with no stale address of an object left on the
    // JavaScript thread's stack, and hands collected bindings their willCollectGarbage().
    void collectGarbage();
    // A script string.
    JSValueRef string(std::string_view text) const;
    // A shader of the type compiled from the source, through the context's methods.
    JSValueRef shader(GLenum type, std::string_view source) const;
    // A program linked from the two sources, through the context's methods; it must link.
    JSValueRef program(std::string_view vertexSource, std::string_view fragmentSource) const;
    // From now on the script's console.warn and console.error keep their texts, without the time.
    void keepConsole() const;
    // The texts kept since, as "warn: text" and "error: text", and forgets them.
    std::vector<std::string> takeConsole() const;
    // The bytes of a texture's level 0 (of the layer of an array texture, when not negative), read
    // through a framebuffer of their own with raw GL in the format and type; rows from the first uploaded.
    static std::vector<uint8_t> textureBytes(GLuint texture, GLint layer, int32_t width, int32_t height,
                                             GLenum format, GLenum type, size_t bytesPerPixel);
    // The RGBA pixels of a texture's level 0, read through a framebuffer of their own with raw GL; rows
    // from the first uploaded.
    static std::vector<std::array<uint8_t, 4>> texturePixels(GLuint texture, int32_t width, int32_t height);
    // GL's error flag, read and cleared with raw GL.
    static GLenum glError();

    void TearDown() override;

    // The test's context, made and let go on the JavaScript thread (TearDown lets it go there).
    std::shared_ptr<VLOffscreenCanvasWebGLContext> context;
};
