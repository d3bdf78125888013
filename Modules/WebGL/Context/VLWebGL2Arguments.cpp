/*
 * Turns the JavaScript arguments of version 2 calls into raw GL inputs. Typed arrays are used in
 * place. Other array-likes are read by index up to their "length", capped by the header's maxima,
 * and converted into caller-owned storage. Ranges are checked in 64 bits with overflow tests
 * before any pointer is formed. An empty but valid range answers the static one-byte buffer, so a
 * nullptr result always means a refusal.
 */
#include "Modules/WebGL/Context/VLWebGL2Arguments.h"

#include "Core/Engine/Binding/VLJSArgument.h"
#include "Core/Engine/JS/VLJSValueBridge.h"

#include <bit>
#include <cmath>

namespace {

constexpr GLenum kWebGL2HalfFloatOES = 0x8D61;

// Where a view without storage points: nothing is ever read or written through it.
uint8_t gWebGL2EmptyBytes[1];

// The element count of a list from `offset` on, `length` long (0: to the end), when it lies within
// `elements`.
bool webGL2Span(uint64_t elements, uint64_t offset, uint64_t length, uint64_t* count) {
    // For example, with 10 elements and offset 4, length 0 gives 6, length 6 gives 6 and length 7
    // fails. Offset 11 fails at once.
    if (elements < offset)
        return false;
    const uint64_t available = elements - offset;
    if (length == 0) {
        *count = available;
        return true;
    }
    if (length > available)
        return false;
    *count = length;
    return true;
}

uint32_t webGL2Scalar(double number, VLWebGLScalarKind kind) {
    // A float keeps its bit pattern in the 32-bit slot, so the buffer can be handed on as float
    // data.
    if (kind == VLWebGLScalarKind::Float)
        return std::bit_cast<uint32_t>(static_cast<float>(number));
    // Int and Uint share one conversion, and the cast keeps the low 32 bits.
    return static_cast<uint32_t>(VLJSNumberToInt64(number));
}

JSTypedArrayType webGL2ScalarArrayType(VLWebGLScalarKind kind) {
    switch (kind) {
    case VLWebGLScalarKind::Float:
        return kJSTypedArrayTypeFloat32Array;
    case VLWebGLScalarKind::Int:
        return kJSTypedArrayTypeInt32Array;
    case VLWebGLScalarKind::Uint:
        return kJSTypedArrayTypeUint32Array;
    }
    return kJSTypedArrayTypeNone;
}

} // namespace

size_t VLWebGLArrayLength(JSContextRef ctx, JSObjectRef object, size_t maximum) {
    const double length = VLJSValueToNumberFast(ctx, VLGetJSObjectProperty(ctx, object, "length"));
    // NaN fails the comparison too.
    if (!(length > 0))
        return 0;
    // For example, 3.7 gives 3, and 2e6 with a maximum of 1024 gives 1024.
    return size_t(std::min(std::trunc(length), double(maximum)));
}

void* VLWebGLGetArrayBufferViewRange(JSContextRef ctx, JSValueRef value, uint64_t offset, uint64_t length,
                                     uint64_t* byteCount) {
    *byteCount = 0;
    if (!value || !JSValueIsObject(ctx, value))
        return nullptr;
    // Only typed arrays and ArrayBuffers get past here, since every other object answers
    // kJSTypedArrayTypeNone.
    const JSTypedArrayType type = JSValueGetTypedArrayType(ctx, value, nullptr);
    if (type == kJSTypedArrayTypeNone)
        return nullptr;
    size_t byteLength = 0;
    auto* bytes = static_cast<uint8_t*>(VLJSValueGetTypedArrayPtr(ctx, value, &byteLength));
    uint64_t elementSize = 1;
    // The element size is derived from the byte length. A Float32Array of 8 elements over 32 bytes
    // gives 4, while an ArrayBuffer or an empty view keeps 1.
    if (type != kJSTypedArrayTypeArrayBuffer) {
        const size_t elements = JSObjectGetTypedArrayLength(ctx, const_cast<JSObjectRef>(value), nullptr);
        if (elements != 0)
            elementSize = byteLength / elements;
    }
    uint64_t start = 0;
    uint64_t count = 0;
    // For example, offset 2 in that Float32Array starts at byte 8, and length 0 then counts the
    // remaining 24 bytes. An offset whose byte start overflows 64 bits fails.
    if (__builtin_mul_overflow(offset, elementSize, &start) || byteLength < start)
        return nullptr;
    if (length == 0)
        count = byteLength - start;
    else if (__builtin_mul_overflow(length, elementSize, &count) || count > byteLength - start)
        return nullptr;
    *byteCount = count;
    // An empty view may have no bytes, and the static buffer keeps nullptr for refusals only.
    return bytes ? bytes + start : gWebGL2EmptyBytes;
}

bool VLWebGL2ArrayMatchesType(JSTypedArrayType kind, GLenum type) {
    switch (type) {
    case GL_BYTE:
        return kind == kJSTypedArrayTypeInt8Array;
    case GL_UNSIGNED_BYTE:
        return kind == kJSTypedArrayTypeUint8Array || kind == kJSTypedArrayTypeUint8ClampedArray;
    case GL_SHORT:
        return kind == kJSTypedArrayTypeInt16Array;
    case GL_INT:
        return kind == kJSTypedArrayTypeInt32Array;
    case GL_UNSIGNED_INT:
    case GL_UNSIGNED_INT_24_8:
    case GL_UNSIGNED_INT_2_10_10_10_REV:
    case GL_UNSIGNED_INT_10F_11F_11F_REV:
    case GL_UNSIGNED_INT_5_9_9_9_REV:
        return kind == kJSTypedArrayTypeUint32Array;
    case GL_UNSIGNED_SHORT:
    // Both half-float enums and the 16-bit packed types take Uint16Array.
    case GL_HALF_FLOAT:
    case kWebGL2HalfFloatOES:
    case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_5_5_5_1:
    case GL_UNSIGNED_SHORT_5_6_5:
        return kind == kJSTypedArrayTypeUint16Array;
    case GL_FLOAT:
        return kind == kJSTypedArrayTypeFloat32Array;
    default:
        return false;
    }
}

const void* VLWebGLGetScalarArray(JSContextRef ctx, JSValueRef value, VLWebGLScalarKind kind, uint64_t offset,
                                  uint64_t length, uint64_t* count, std::vector<uint32_t>* storage) {
    *count = 0;
    if (!value || !JSValueIsObject(ctx, value))
        return nullptr;
    auto* object = const_cast<JSObjectRef>(value);
    const uint32_t* values = nullptr;
    uint64_t elements = 0;
    // Only a typed array of exactly the kind's type is used in place. A Float32Array passed for
    // Int is read by index and converted.
    if (JSValueGetTypedArrayType(ctx, value, nullptr) == webGL2ScalarArrayType(kind)) {
        size_t byteLength = 0;
        values = static_cast<const uint32_t*>(VLJSValueGetTypedArrayPtr(ctx, value, &byteLength));
        // A trailing partial element is dropped, so 10 bytes hold 2 values.
        elements = values ? byteLength / 4 : 0;
    } else {
        // The returned pointer then points into storage, so it stays valid only while the caller
        // leaves storage unchanged.
        storage->resize(VLWebGLArrayLength(ctx, object, kVLWebGLScalarArrayMaximum));
        for (size_t index = 0; index < storage->size(); ++index) {
            JSValueRef element = JSObjectGetPropertyAtIndex(ctx, object, unsigned(index), nullptr);
            (*storage)[index] = webGL2Scalar(VLJSValueToNumberFast(ctx, element), kind);
        }
        values = storage->data();
        elements = storage->size();
    }
    uint64_t span = 0;
    if (!webGL2Span(elements, offset, length, &span))
        return nullptr;
    *count = span;
    // An empty list still answers a pointer: the callers refuse a count of 0 themselves.
    return values ? values + offset : reinterpret_cast<const uint32_t*>(gWebGL2EmptyBytes);
}

std::vector<GLenum> VLWebGLGetEnumArray(JSContextRef ctx, JSValueRef value) {
    std::vector<GLenum> enums;
    if (!value || !JSValueIsObject(ctx, value))
        return enums;
    auto* object = const_cast<JSObjectRef>(value);
    enums.resize(VLWebGLArrayLength(ctx, object, kVLWebGLEnumArrayMaximum));
    for (size_t index = 0; index < enums.size(); ++index) {
        JSValueRef element = JSObjectGetPropertyAtIndex(ctx, object, unsigned(index), nullptr);
        // Each element goes through number conversion and keeps its low 32 bits.
        enums[index] = GLenum(VLJSNumberToInt64(VLJSValueToNumberFast(ctx, element)));
    }
    return enums;
}

std::vector<std::string> VLWebGLGetStringArray(JSContextRef ctx, JSValueRef value) {
    std::vector<std::string> strings;
    if (!value || !JSValueIsObject(ctx, value))
        return strings;
    auto* object = const_cast<JSObjectRef>(value);
    strings.resize(VLWebGLArrayLength(ctx, object, kVLWebGLStringArrayMaximum));
    for (size_t index = 0; index < strings.size(); ++index) {
        JSValueRef element = JSObjectGetPropertyAtIndex(ctx, object, unsigned(index), nullptr);
        // An element that does not convert becomes the empty string, keeping positions aligned
        // with the list.
        strings[index] = VLJSValueToNSString(ctx, element).value_or(std::string());
    }
    return strings;
}
