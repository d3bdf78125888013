#pragma once

#include "Modules/WebGL/Objects/VLWebGLObjectJSBindingBase.h"
#include "Tests/Support/VLCanvasRuntimeTest.h"
#include "Tests/Support/VLOffscreenCanvasWebGLContext.h"

#include <JavaScriptCore/JavaScript.h>

#include <memory>
#include <string>
#include <string_view>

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
    // The elements of an array or typed array as JSON ("[0.25,1]").
    std::string elements(JSValueRef value) const;
    // The class of an object ("Float32Array", "WebGLBuffer"), or the JSON text of a primitive.
    std::string kind(JSValueRef value) const;
    double number(JSValueRef value) const;
    // From the test's thread: collects the script heap, with no stale address of an object left on the
    // JavaScript thread's stack, and hands collected bindings their willCollectGarbage().
    void collectGarbage();
    // GL's error flag, read and cleared with raw GL.
    static GLenum glError();

    void TearDown() override;

    // The test's context, made and let go on the JavaScript thread (TearDown lets it go there).
    std::shared_ptr<VLOffscreenCanvasWebGLContext> context;
};
