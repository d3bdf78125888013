#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <utility>

// A script value that a WebGL context keeps from the collector while it holds it (a bound object, a
// retained binding). The context protects and unprotects it, on the JavaScript thread, in any script
// context of the value's engine; the holder keeps no context, so that letting it go never touches the
// engine, and a value still held when its global context went simply went with it.
class VLWebGLHeldValue {
public:
    VLWebGLHeldValue() = default;
    VLWebGLHeldValue(VLWebGLHeldValue&& other) noexcept : _value(std::exchange(other._value, nullptr)) {}
    VLWebGLHeldValue& operator=(VLWebGLHeldValue&& other) noexcept {
        std::swap(_value, other._value);
        return *this;
    }
    VLWebGLHeldValue(const VLWebGLHeldValue&) = delete;
    VLWebGLHeldValue& operator=(const VLWebGLHeldValue&) = delete;

    JSValueRef value() const { return _value; }
    explicit operator bool() const { return _value != nullptr; }

    // Protects the value (nothing for none) in place of the one held, which is unprotected.
    void hold(JSContextRef ctx, JSValueRef value) {
        if (value)
            JSValueProtect(ctx, value);
        if (_value)
            JSValueUnprotect(ctx, _value);
        _value = value;
    }
    void release(JSContextRef ctx) { hold(ctx, nullptr); }
    // The value, still protected, for the caller to unprotect.
    JSValueRef take() { return std::exchange(_value, nullptr); }

private:
    JSValueRef _value = nullptr;
};
