/*
 * Keeps the size, type and name it is given and hands each to script through the read-only getters
 * that describe registers. The numbers become script numbers and the name a script string, built
 * again on every read.
 */
#include "Modules/WebGL/Objects/VLWebGLActiveInfoJSBinding.h"

#include "Core/Engine/JS/VLJSValueBridge.h"

#include <utility>

// The context is not used. The name is moved into the field.
void VLWebGLActiveInfoJSBinding::initWithContext(JSContextRef, int32_t size, uint32_t type,
                                                 std::string name) {
    _size = size;
    _type = type;
    _name = std::move(name);
}

JSValueRef VLWebGLActiveInfoJSBinding::size(JSContextRef ctx) {
    return JSValueMakeNumber(ctx, _size);
}

JSValueRef VLWebGLActiveInfoJSBinding::type(JSContextRef ctx) {
    return JSValueMakeNumber(ctx, _type);
}

JSValueRef VLWebGLActiveInfoJSBinding::name(JSContextRef ctx) {
    return VLJSValueFromNSString(ctx, _name);
}

void VLWebGLActiveInfoJSBinding::describe(VLJSClassBuilder<VLWebGLActiveInfoJSBinding>& b) {
    b.getter<"size", &VLWebGLActiveInfoJSBinding::size>();
    b.getter<"type", &VLWebGLActiveInfoJSBinding::type>();
    b.getter<"name", &VLWebGLActiveInfoJSBinding::name>();
}
