/*
 * Keeps the range bounds and precision it is given and shows them to script as three read-only
 * numbers registered in describe. The values never change after initWithContext, whose context
 * argument is not used.
 */
#include "Modules/WebGL/Objects/VLWebGLShaderPrecisionFormatJSBinding.h"

void VLWebGLShaderPrecisionFormatJSBinding::initWithContext(JSContextRef, int32_t rangeMin, int32_t rangeMax,
                                                            int32_t precision) {
    _rangeMin = rangeMin;
    _rangeMax = rangeMax;
    _precision = precision;
}

// Each int32_t converts to a double exactly, so the script number equals the stored value.
JSValueRef VLWebGLShaderPrecisionFormatJSBinding::rangeMin(JSContextRef ctx) {
    return JSValueMakeNumber(ctx, _rangeMin);
}

JSValueRef VLWebGLShaderPrecisionFormatJSBinding::rangeMax(JSContextRef ctx) {
    return JSValueMakeNumber(ctx, _rangeMax);
}

JSValueRef VLWebGLShaderPrecisionFormatJSBinding::precision(JSContextRef ctx) {
    return JSValueMakeNumber(ctx, _precision);
}

// Only getters are registered.
void VLWebGLShaderPrecisionFormatJSBinding::describe(
    VLJSClassBuilder<VLWebGLShaderPrecisionFormatJSBinding>& b) {
    b.getter<"rangeMin", &VLWebGLShaderPrecisionFormatJSBinding::rangeMin>();
    b.getter<"rangeMax", &VLWebGLShaderPrecisionFormatJSBinding::rangeMax>();
    b.getter<"precision", &VLWebGLShaderPrecisionFormatJSBinding::precision>();
}
