#pragma once

#include "Core/Engine/Binding/VLJSBinding.h"
#include "Core/Engine/Binding/VLJSClassBuilder.h"
#include "Platform/Graphics/VLGLFunctions.h"

#include <memory>
#include <string>

class VLCanvasWebGLRenderingContext;

// The script face of one GL object of a WebGL context (a buffer, a program, a texture…): its GL name
// and a weak link to the context that made it, which does the GL work. A wrapper is valid from its
// making until invalidate() (the script's delete or the context's end), after which its index reads 0.
// Its collection takes it out of the context's lookup tables; the context frees the GL object of a kind
// that holds storage once nothing binds, attaches or references it, the others when it goes.
//
// Made by the context and used on the runtime's JavaScript thread.
class VLWebGLObjectJSBindingBase : public VLJSBinding<VLWebGLObjectJSBindingBase> {
public:
    static std::string bindingClassName() { return "WebGLObject"; }

    void initWithRenderingContext(const std::shared_ptr<VLCanvasWebGLRenderingContext>& renderingContext,
                                  GLuint index);

    GLuint index() const { return _index; }
    std::shared_ptr<VLCanvasWebGLRenderingContext> renderingContext() const {
        return _renderingContext.lock();
    }
    // Whether the context made it, asked without taking the weak link.
    bool belongsTo(const VLCanvasWebGLRenderingContext& renderingContext) const;

    // Kinds delete their GL object first, then call this, which forgets the name.
    virtual void invalidate();
    // The context drops the wrapper from its tables, then takes what the kind hands over.
    void willCollectGarbage() override;
    // Nothing: the context's tables told it the name.
    virtual void handOverToRenderingContext(VLCanvasWebGLRenderingContext& renderingContext);

private:
    GLuint _index = 0;
    std::weak_ptr<VLCanvasWebGLRenderingContext> _renderingContext;
    // The context's serial, unique in the process, where a pointer could be reused.
    uint64_t _renderingContextSerial = 0;
};

// What stands for "not a wrapper" where a GL name is expected.
constexpr GLuint kVLWebGLInvalidObjectName = 0xFFFFFFFF;

// The wrapper's GL name: 0 for no value at all (a missing argument), the index of any WebGL object
// wrapper (0 once deleted), kVLWebGLInvalidObjectName for anything else, null and undefined included.
GLuint VLGetWebGLObjectIndexFromJSValue(JSContextRef ctx, JSValueRef value);
// Whether the value stands for an object: anything but no value, null and undefined, which are WebGL's
// "none" wherever it takes one.
bool VLWebGLIsObjectArgument(JSContextRef ctx, JSValueRef value);
// The wrapper behind the value, or nullptr.
VLWebGLObjectJSBindingBase* VLGetWebGLObjectFromJSValue(JSContextRef ctx, JSValueRef value);
// The name of a WebGL 2 method's object argument: 0 for no value or a non-object, and 0 for a name
// that reads negative as a signed 32-bit number (kVLWebGLInvalidObjectName among them).
GLuint VLWebGLObjectName(JSContextRef ctx, JSValueRef value);
