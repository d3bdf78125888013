#pragma once

#include <JavaScriptCore/JavaScript.h>

// Values that the engine encodes in the reference itself on 64-bit machines, made without its lock: a
// binding callback runs with the lock dropped, and taking it again to make undefined costs more than the
// rest of a typed call. Elsewhere each is made by the engine as usual. Any thread.
class VLJSImmediateValues {
public:
    static JSValueRef undefined(JSContextRef ctx);
};
