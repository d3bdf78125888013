#pragma once

#include "Core/Engine/Binding/VLJSBinding.h"
#include "Core/Engine/Binding/VLJSClassBuilder.h"

#include <cstdint>
#include <string>

// "WebGLActiveInfo": the size, type and name of a program's active attribute or uniform, plain values
// that stay valid after the program goes. Made by the WebGL context; JavaScript thread only.
class VLWebGLActiveInfoJSBinding final : public VLJSBinding<VLWebGLActiveInfoJSBinding> {
public:
    static std::string bindingClassName() { return "WebGLActiveInfo"; }

    using Super::initWithContext;
    void initWithContext(JSContextRef ctx, int32_t size, uint32_t type, std::string name);

    // Read-only: size as a signed number, type as an unsigned one, name as a string.
    JSValueRef size(JSContextRef ctx);
    JSValueRef type(JSContextRef ctx);
    JSValueRef name(JSContextRef ctx);
    static void describe(VLJSClassBuilder<VLWebGLActiveInfoJSBinding>& b);

private:
    int32_t _size = 0;
    uint32_t _type = 0;
    std::string _name;
};
