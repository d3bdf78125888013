#pragma once

#include "Platform/Graphics/VLGLFunctions.h"

#include <JavaScriptCore/JavaScript.h>

#include <cstddef>
#include <vector>

// The values of an array argument of a uniform or vertex attribute call, in groups of the call's
// component count: a typed array of the value type in place, or a copy converted from any other
// array-like object. Lives no longer than the call that reads it.
template <typename Value>
struct VLGLArrayArgument {
    // nullptr: no values, and the GL call is not made.
    const Value* values = nullptr;
    // Groups of components.
    GLsizei count = 0;
    // The converted values, when they are not the array's own.
    std::vector<Value> copy;

    explicit operator bool() const { return values != nullptr; }
};

// The longest array-like read element by element.
constexpr size_t kVLGLArrayArgumentMaximumLength = 1048576;

// A non-empty whole number of groups of `components` values, else none: a Float32Array (Int32Array,
// Uint32Array) in place; any other object through its "length" (at most 2^20, truncated) and its
// elements, each read as numbers are read (a number as it is, true as 1, anything else 0) and narrowed
// to float, or truncated to a signed or unsigned 32-bit integer. On the JavaScript thread.
VLGLArrayArgument<GLfloat> VLJSValueToGLfloatArray(JSContextRef ctx, JSValueRef value, size_t components);
VLGLArrayArgument<GLint> VLJSValueToGLintArray(JSContextRef ctx, JSValueRef value, size_t components);
VLGLArrayArgument<GLuint> VLJSValueToGLuintArray(JSContextRef ctx, JSValueRef value, size_t components);
