#pragma once

#include "Core/Engine/Binding/VLJSName.h"
#include "Modules/WebGL/Context/VLCanvasWebGLRenderingContext.h"
#include "Modules/WebGL/Objects/VLWebGLObjectJSBindingBase.h"

#include <string>

// The wrapper kinds whose GL object is known by its name alone: each has its script class name and the
// context's delete for its kind, which its invalidate() calls with the index before forgetting it. The
// context deletes only names it still holds, so deleting twice does nothing; kinds marked to skip 0 do
// not call it once the index is 0.
template <VLJSName ClassName, void (VLCanvasWebGLRenderingContext::*Delete)(GLuint), bool SkipsZero>
class VLWebGLNamedObjectJSBinding final
    : public VLJSBinding<VLWebGLNamedObjectJSBinding<ClassName, Delete, SkipsZero>,
                         VLWebGLObjectJSBindingBase> {
public:
    static std::string bindingClassName() { return std::string(ClassName.view()); }

    void invalidate() override {
        std::shared_ptr<VLCanvasWebGLRenderingContext> renderingContext = this->renderingContext();
        if (renderingContext && (!SkipsZero || this->index() != 0))
            (renderingContext.get()->*Delete)(this->index());
        VLWebGLObjectJSBindingBase::invalidate();
    }
};

using VLWebGLBufferJSBinding =
    VLWebGLNamedObjectJSBinding<"WebGLBuffer", &VLCanvasWebGLRenderingContext::deleteBuffer, false>;
using VLWebGLProgramJSBinding =
    VLWebGLNamedObjectJSBinding<"WebGLProgram", &VLCanvasWebGLRenderingContext::deleteProgram, false>;
using VLWebGLShaderJSBinding =
    VLWebGLNamedObjectJSBinding<"WebGLShader", &VLCanvasWebGLRenderingContext::deleteShader, false>;
using VLWebGLRenderbufferJSBinding =
    VLWebGLNamedObjectJSBinding<"WebGLRenderbuffer", &VLCanvasWebGLRenderingContext::deleteRenderbuffer,
                                false>;
using VLWebGLFramebufferJSBinding =
    VLWebGLNamedObjectJSBinding<"WebGLFramebuffer", &VLCanvasWebGLRenderingContext::deleteFramebuffer, false>;
using VLWebGLVertexArrayObjectJSBinding =
    VLWebGLNamedObjectJSBinding<"WebGLVertexArrayObject", &VLCanvasWebGLRenderingContext::deleteVertexArray,
                                true>;
using VLWebGLTransformFeedbackJSBinding =
    VLWebGLNamedObjectJSBinding<"WebGLTransformFeedback",
                                &VLCanvasWebGLRenderingContext::deleteTransformFeedback, true>;
using VLWebGLSamplerJSBinding =
    VLWebGLNamedObjectJSBinding<"WebGLSampler", &VLCanvasWebGLRenderingContext::deleteSampler, true>;
using VLWebGLQueryJSBinding =
    VLWebGLNamedObjectJSBinding<"WebGLQuery", &VLCanvasWebGLRenderingContext::deleteQuery, true>;
