#include "Tests/Modules/WebGL/VLWebGLContextTest.h"

#include "Core/Engine/Binding/VLJSBindingCollector.h"
#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/JS/VLJSString.h"
#include "Core/Engine/JS/VLJSValueBridge.h"

#include <gtest/gtest.h>

extern "C" void JSSynchronousGarbageCollectForDebugging(JSContextRef ctx);

std::shared_ptr<VLOffscreenCanvasWebGLContext>
VLWebGLContextTest::make(VLOffscreenCanvasWebGLContext::Options options, int16_t width,
                         int16_t height) const {
    std::shared_ptr<VLOffscreenCanvasWebGLContext> context =
        VLOffscreenCanvasWebGLContext::make(bindingContext(), width, height, options);
    EXPECT_TRUE(context->isValid());
    return context;
}

JSGlobalContextRef VLWebGLContextTest::ctx() const {
    return bindingContext()->globalCtx();
}

JSValueRef VLWebGLContextTest::evaluate(std::string_view script) const {
    JSValueRef exception = nullptr;
    JSValueRef result = JSEvaluateScript(ctx(), VLJSString(script).get(), nullptr, nullptr, 0, &exception);
    EXPECT_EQ(exception, nullptr) << VLJSValueTransformToNSString(ctx(), exception).value_or("?");
    return result;
}

std::string VLWebGLContextTest::json(JSValueRef value) const {
    if (!value || JSValueIsUndefined(ctx(), value))
        return "undefined";
    VLJSString text = VLJSString::adopt(JSValueCreateJSONString(ctx(), value, 0, nullptr));
    return text ? text.utf8() : "?";
}

std::string VLWebGLContextTest::elements(JSValueRef value) const {
    JSValueRef function = evaluate("(value => JSON.stringify(Array.from(value)))");
    JSValueRef exception = nullptr;
    JSValueRef text = JSObjectCallAsFunction(ctx(), JSValueToObject(ctx(), function, nullptr), nullptr, 1,
                                             &value, &exception);
    return exception ? "?" : VLJSValueToNSString(ctx(), text).value_or("?");
}

std::string VLWebGLContextTest::kind(JSValueRef value) const {
    if (!value || !JSValueIsObject(ctx(), value))
        return value && JSValueIsNull(ctx(), value) ? "null" : json(value);
    JSValueRef function = evaluate("(value => Object.prototype.toString.call(value).slice(8, -1))");
    JSValueRef name =
        JSObjectCallAsFunction(ctx(), JSValueToObject(ctx(), function, nullptr), nullptr, 1, &value, nullptr);
    return VLJSValueToNSString(ctx(), name).value_or("?");
}

double VLWebGLContextTest::number(JSValueRef value) const {
    EXPECT_TRUE(value && JSValueIsNumber(ctx(), value)) << json(value);
    return value ? JSValueToNumber(ctx(), value, nullptr) : 0;
}

namespace {

// JavaScriptCore scans the stack conservatively: a stale copy of an object's address left below the run
// loop's frames would keep it alive.
[[gnu::noinline, gnu::no_sanitize_address]] void scrubWebGLTestStack() {
    volatile char area[64 * 1024];
    for (size_t index = 0; index < sizeof area; ++index)
        area[index] = 0;
}

} // namespace

void VLWebGLContextTest::collectGarbage() {
    onJSThread(scrubWebGLTestStack);
    onJSThread([&] {
        JSSynchronousGarbageCollectForDebugging(ctx());
        bindingContext()->collector()->drain();
    });
}

void VLWebGLContextTest::TearDown() {
    onJSThread([&] { context = nullptr; });
    VLCanvasRuntimeTest::TearDown();
}

GLenum VLWebGLContextTest::glError() {
    return glGetError();
}
