#pragma once

#include "Modules/WebGL/Objects/VLWebGLObjectJSBindingBase.h"

#include <memory>
#include <string>

// "WebGLSync": a GL fence, which has a handle rather than a name (the index stays 0) and no table in
// the context. JavaScript thread only.
class VLWebGLSyncJSBinding final : public VLJSBinding<VLWebGLSyncJSBinding, VLWebGLObjectJSBindingBase> {
public:
    static std::string bindingClassName() { return "WebGLSync"; }

    void initWithRenderingContext(const std::shared_ptr<VLCanvasWebGLRenderingContext>& renderingContext,
                                  GLsync sync);

    // nullptr once deleted.
    GLsync sync() const { return _sync; }

    // The context deletes the fence.
    void invalidate() override;

private:
    GLsync _sync = nullptr;
};

// The fence of a "WebGLSync" object, nullptr for any other value and for a deleted one.
GLsync VLGetWebGLSyncFromJSValue(JSContextRef ctx, JSValueRef value);
