#include "Modules/WebGL/Context/VLCanvasWebGLRenderingContext.h"

JSValueRef VLCanvasWebGLRenderingContext::getSupportedExtensions(JSContextRef ctx) {
    return JSObjectMakeArray(ctx, 0, nullptr, nullptr);
}

JSValueRef VLCanvasWebGLRenderingContext::getExtension(JSContextRef ctx, JSValueRef) {
    return JSValueMakeNull(ctx);
}
