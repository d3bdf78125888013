#pragma once

#include "Core/Engine/Binding/VLJSBinding.h"
#include "Core/Engine/Binding/VLJSClassBuilder.h"

#include <cstdint>
#include <string>

// "WebGLShaderPrecisionFormat": the range and precision of a shader's number type, as the WebGL context
// answers them. JavaScript thread only.
class VLWebGLShaderPrecisionFormatJSBinding final
    : public VLJSBinding<VLWebGLShaderPrecisionFormatJSBinding> {
public:
    static std::string bindingClassName() { return "WebGLShaderPrecisionFormat"; }

    using Super::initWithContext;
    void initWithContext(JSContextRef ctx, int32_t rangeMin, int32_t rangeMax, int32_t precision);

    // Read-only numbers.
    JSValueRef rangeMin(JSContextRef ctx);
    JSValueRef rangeMax(JSContextRef ctx);
    JSValueRef precision(JSContextRef ctx);
    static void describe(VLJSClassBuilder<VLWebGLShaderPrecisionFormatJSBinding>& b);

private:
    int32_t _rangeMin = 0;
    int32_t _rangeMax = 0;
    int32_t _precision = 0;
};
