/*
 * Turns a script value given to a uniform or vertex attribute call into a run of values the GL
 * call can read. glArrayArgument uses a typed array of the wanted element type in place, with no
 * copy. Any other object is read through its "length" into a copy, either from its bytes through
 * convertTypedArray when it is a typed array of another kind, or element by element. Both copy
 * paths narrow each number through glArrayValue. The three exported functions only pick the value
 * type and the one typed array type that may be used in place.
 */
#include "Modules/WebGL/Context/VLWebGLArrayArguments.h"

#include "Core/Engine/Binding/VLJSArgument.h"
#include "Core/Engine/JS/VLJSAPILock.h"
#include "Core/Engine/JS/VLJSValueBridge.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A number as uniforms take it.
template <typename Value>
Value glArrayValue(double number) {
    // Integer types go through VLJSNumberToInt64 first, and whatever 64-bit value that gives is
    // then cast to the 32-bit type, which for GLuint keeps its low 32 bits.
    if constexpr (std::is_same_v<Value, GLfloat>)
        return static_cast<GLfloat>(number);
    else
        return static_cast<Value>(VLJSNumberToInt64(number));
}

// The elements of a typed array of another kind, converted as their numbers would be; those its bytes do
// not hold (a "length" the script made up) stay 0.
template <typename Value>
bool convertTypedArray(JSTypedArrayType type, const void* bytes, size_t byteLength,
                       std::vector<Value>& copy) {
    // The element type is chosen by the typed null pointer each case passes in. Only whole
    // elements inside byteLength are read. For example, a made-up "length" of 10 over an 8-byte
    // Int16Array copies 4 elements and leaves the other 6 at 0.
    const auto convert = [&]<typename Element>(const Element*) {
        const size_t length = std::min(copy.size(), byteLength / sizeof(Element));
        for (size_t index = 0; index < length; ++index) {
            Element element;
            // memcpy reads the element even when the bytes are not aligned for its type.
            std::memcpy(&element, static_cast<const uint8_t*>(bytes) + index * sizeof(Element),
                        sizeof element);
            copy[index] = glArrayValue<Value>(static_cast<double>(element));
        }
        return true;
    };
    switch (type) {
    case kJSTypedArrayTypeInt8Array:
        return convert(static_cast<const int8_t*>(nullptr));
    case kJSTypedArrayTypeUint8Array:
    // A clamped array holds the same bytes as a Uint8Array, so it is read the same way.
    case kJSTypedArrayTypeUint8ClampedArray:
        return convert(static_cast<const uint8_t*>(nullptr));
    case kJSTypedArrayTypeInt16Array:
        return convert(static_cast<const int16_t*>(nullptr));
    case kJSTypedArrayTypeUint16Array:
        return convert(static_cast<const uint16_t*>(nullptr));
    case kJSTypedArrayTypeInt32Array:
        return convert(static_cast<const int32_t*>(nullptr));
    case kJSTypedArrayTypeUint32Array:
        return convert(static_cast<const uint32_t*>(nullptr));
    case kJSTypedArrayTypeFloat32Array:
        return convert(static_cast<const float*>(nullptr));
    case kJSTypedArrayTypeFloat64Array:
        return convert(static_cast<const double*>(nullptr));
    // Other kinds make the caller fall back to reading each element as a property.
    default:
        return false;
    }
}

template <typename Value>
VLGLArrayArgument<Value> glArrayArgument(JSContextRef ctx, JSValueRef value, size_t components,
                                         JSTypedArrayType ownType) {
    // A default argument has null values, so the GL call is skipped.
    VLGLArrayArgument<Value> argument;
    if (!ctx || !value || components == 0 || !JSValueIsObject(ctx, value))
        return argument;
    const VLJSAPILock lock(ctx);
    const JSTypedArrayType type = JSValueGetTypedArrayType(ctx, value, nullptr);
    size_t byteLength = 0;
    // In place, the byte count must hold a nonzero whole number of groups, else nothing is
    // returned rather than a copy. For example, 6 floats with 4 components give nothing, not one
    // group.
    if (type == ownType) {
        const void* bytes = VLJSValueGetTypedArrayPtr(ctx, value, &byteLength);
        const size_t elements = byteLength / sizeof(Value);
        if (bytes && elements != 0 && elements % components == 0) {
            argument.values = static_cast<const Value*>(bytes);
            argument.count = GLsizei(elements / components);
        }
        return argument;
    }
    auto* object = const_cast<JSObjectRef>(value);
    const double reported = VLJSValueToNumberFast(ctx, VLGetJSObjectProperty(ctx, object, "length"));
    // NaN fails the comparison too.
    if (!(reported >= 1))
        return argument;
    // The length is truncated, then capped. For example, 7.9 gives 7 and 3e9 gives 1048576.
    const size_t length = size_t(std::min(std::trunc(reported), double(kVLGLArrayArgumentMaximumLength)));
    // The group check runs after the cap. With 3 components, a length of 2e6 is capped to 1048576,
    // which leaves a remainder of 1, so the argument is refused.
    if (length % components != 0)
        return argument;
    // Values the elements do not supply stay 0.
    argument.copy.resize(length);
    // Raw bytes are read only for typed arrays, never for an ArrayBuffer or a plain object.
    const void* bytes = type != kJSTypedArrayTypeNone && type != kJSTypedArrayTypeArrayBuffer
                            ? VLJSValueGetTypedArrayPtr(ctx, value, &byteLength)
                            : nullptr;
    if (!bytes || !convertTypedArray<Value>(type, bytes, byteLength, argument.copy)) {
        for (size_t index = 0; index < length; ++index) {
            JSValueRef element = JSObjectGetPropertyAtIndex(ctx, object, unsigned(index), nullptr);
            argument.copy[index] = glArrayValue<Value>(VLJSValueToNumberFast(ctx, element));
        }
    }
    // The values point into the argument's own copy, so they are valid only while that copy is.
    argument.values = argument.copy.data();
    argument.count = GLsizei(length / components);
    return argument;
}

} // namespace

VLGLArrayArgument<GLfloat> VLJSValueToGLfloatArray(JSContextRef ctx, JSValueRef value, size_t components) {
    return glArrayArgument<GLfloat>(ctx, value, components, kJSTypedArrayTypeFloat32Array);
}

VLGLArrayArgument<GLint> VLJSValueToGLintArray(JSContextRef ctx, JSValueRef value, size_t components) {
    return glArrayArgument<GLint>(ctx, value, components, kJSTypedArrayTypeInt32Array);
}

VLGLArrayArgument<GLuint> VLJSValueToGLuintArray(JSContextRef ctx, JSValueRef value, size_t components) {
    return glArrayArgument<GLuint>(ctx, value, components, kJSTypedArrayTypeUint32Array);
}
