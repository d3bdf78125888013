#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <cstdint>
#include <memory>

class VLCanvasJSBinding;
class VLCanvasRenderingContext;
class VLJSBindingContext;

// Makes a canvas's WebGL contexts and their script objects, so that the canvas element needs nothing of
// WebGL: the WebGL module registers the one implementation as a part. JavaScript thread.
class VLCanvasWebGLContextFactory {
public:
    virtual ~VLCanvasWebGLContextFactory() = default;

    // The registered factory, or nullptr without WebGL. Any thread.
    static std::shared_ptr<VLCanvasWebGLContextFactory> shared();

    // Whether contexts of the version (1 or 2) have a script class yet.
    virtual bool offersVersion(uint64_t version) const = 0;
    // The on-screen context of the version, not yet created.
    virtual std::shared_ptr<VLCanvasRenderingContext>
    makeContext(const std::shared_ptr<VLJSBindingContext>& bindingContext, int16_t width, int16_t height,
                uint64_t version) const = 0;
    // The script object of a context it made, tied to its canvas.
    virtual JSObjectRef makeJSObject(JSContextRef ctx,
                                     const std::shared_ptr<VLJSBindingContext>& bindingContext,
                                     const std::shared_ptr<VLCanvasRenderingContext>& context,
                                     const std::shared_ptr<VLCanvasJSBinding>& canvas) const = 0;
};
