#pragma once

#include "Platform/Graphics/VLGLFunctions.h"

#include <JavaScriptCore/JavaScript.h>

#include <cstdint>
#include <string>
#include <vector>

// The array arguments of the version 2 calls: ranges of views counted in elements, scalar lists with a
// source offset and length, and lists of enums and strings. Every count is 64-bit and checked, so that
// offsets and lengths up to 2^32 and beyond never wrap past a view's end. JavaScript thread only.

// The longest list of enums and of strings read.
constexpr size_t kVLWebGLEnumArrayMaximum = 1024;
constexpr size_t kVLWebGLStringArrayMaximum = 65536;
// The longest array-like read element by element into scalars.
constexpr size_t kVLWebGLScalarArrayMaximum = 1048576;

// The object's "length" as a count: 0 unless above 0, else the truncated length, at most `maximum`.
size_t VLWebGLArrayLength(JSContextRef ctx, JSObjectRef object, size_t maximum);

// The bytes of a typed array or ArrayBuffer from `offset` elements on, `length` elements long (0: to the
// end), with their count; nullptr for any other value or a range past the view's end. An ArrayBuffer
// counts in bytes; an empty view answers a static empty buffer.
void* VLWebGLGetArrayBufferViewRange(JSContextRef ctx, JSValueRef value, uint64_t offset, uint64_t length,
                                     uint64_t* byteCount);

// Whether a typed array of the kind holds pixels of the type, as version 2 pairs them.
bool VLWebGL2ArrayMatchesType(JSTypedArrayType kind, GLenum type);

// The scalar kinds of VLWebGLGetScalarArray.
enum class VLWebGLScalarKind : uint8_t { Float = 0, Int = 1, Uint = 2 };

// The 4-byte values of a list from `offset` on, `length` long (0: to the end): a Float32Array,
// Int32Array or Uint32Array of the kind in place, any other object read by index (at most 2^20
// elements) and converted into `storage`. nullptr for null, a non-object or a range past the end;
// `count` is 0 then.
const void* VLWebGLGetScalarArray(JSContextRef ctx, JSValueRef value, VLWebGLScalarKind kind, uint64_t offset,
                                  uint64_t length, uint64_t* count, std::vector<uint32_t>* storage);

// Up to 1024 elements, each truncated to 32 bits; empty for anything but an object.
std::vector<GLenum> VLWebGLGetEnumArray(JSContextRef ctx, JSValueRef value);

// Up to 65536 elements as UTF-8; an element that is no string is the empty string.
std::vector<std::string> VLWebGLGetStringArray(JSContextRef ctx, JSValueRef value);
