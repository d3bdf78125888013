// Version 2 buffer ranges: data from part of a view, and buffer contents read back into one.

#include "Modules/WebGL/Context/VLCanvasWebGLRenderingContext.h"

#include "Modules/Canvas/GL/VLGLWrappers.h"
#include "Modules/WebGL/Context/VLWebGL2Arguments.h"
#include "Platform/Foundation/VLStringWithFormat.h"

#include <cstring>

// Resolves srcData and its srcOffset/length range through VLWebGLGetArrayBufferViewRange and
// stores the byte count in bytes. On failure it warns, naming the calling function, and returns
// null. bufferData and bufferSubData then skip both the GL call and the _drawLimits update.
const void* VLCanvasWebGLRenderingContext::_de2_bufferSource(JSContextRef ctx, JSValueRef dataRef,
                                                             uint64_t srcOffset, uint64_t length,
                                                             const char* function, uint64_t* bytes) {
    const void* data = VLWebGLGetArrayBufferViewRange(ctx, dataRef, srcOffset, length, bytes);
    if (!data)
        warn(VLStringWithFormat(
            "`WebGL2RenderingContext.%@` srcData is not an ArrayBuffer or ArrayBufferView, "
            "or srcOffset/length is out of bounds",
            std::string(function)));
    return data;
}

void VLCanvasWebGLRenderingContext::bufferData(JSContextRef ctx, GLenum target, JSValueRef dataRef,
                                               GLenum usage, uint64_t srcOffset, uint64_t length) {
    uint64_t bytes = 0;
    if (const void* data = _de2_bufferSource(ctx, dataRef, srcOffset, length, "bufferData", &bytes)) {
        makeCurrent();
        // The size comes from the resolved range, not from length. _drawLimits then gets the same
        // pointer and byte count, so its view of the buffer matches what GL was given.
        VLGLBufferData(target, GLsizeiptr(bytes), data, usage);
        _drawLimits.bufferDataDidChange(target, usage, data, int64_t(bytes));
    }
}

void VLCanvasWebGLRenderingContext::bufferSubData(JSContextRef ctx, GLenum target, GLintptr dstByteOffset,
                                                  JSValueRef dataRef, uint64_t srcOffset, uint64_t length) {
    uint64_t bytes = 0;
    if (const void* data = _de2_bufferSource(ctx, dataRef, srcOffset, length, "bufferSubData", &bytes)) {
        makeCurrent();
        // Only the bytes at dstByteOffset change. _drawLimits is told that same offset and count,
        // so it can update just that part of its record.
        glBufferSubData(target, dstByteOffset, GLsizeiptr(bytes), data);
        _drawLimits.bufferSubDataDidChange(target, dstByteOffset, data, int64_t(bytes));
    }
}

void VLCanvasWebGLRenderingContext::copyBufferSubData(GLenum readTarget, GLenum writeTarget,
                                                      GLintptr readOffset, GLintptr writeOffset,
                                                      GLsizeiptr size) {
    makeCurrent();
    glCopyBufferSubData(readTarget, writeTarget, readOffset, writeOffset, size);
    // Only the write target's contents change, so only writeTarget, writeOffset and size are
    // reported to _drawLimits. The read target is left as it was.
    _drawLimits.bufferCopyDidChange(writeTarget, writeOffset, size);
}

void VLCanvasWebGLRenderingContext::getBufferSubData(JSContextRef ctx, GLenum target, GLintptr srcByteOffset,
                                                     JSValueRef dstBufferRef, uint64_t dstOffset,
                                                     uint64_t length) {
    uint64_t bytes = 0;
    // A view only: an ArrayBuffer is no destination here.
    const bool view = dstBufferRef && JSValueIsObject(ctx, dstBufferRef) &&
                      JSValueGetTypedArrayType(ctx, dstBufferRef, nullptr) != kJSTypedArrayTypeArrayBuffer;
    // A null or non-object value, or an ArrayBuffer, leaves destination null without resolving a
    // range. All of these lead to the same warning as an out-of-bounds range.
    void* destination =
        view ? VLWebGLGetArrayBufferViewRange(ctx, dstBufferRef, dstOffset, length, &bytes) : nullptr;
    if (!destination) {
        warn(VLStringWithFormat("`WebGL2RenderingContext.getBufferSubData` dstBuffer is not an "
                                "ArrayBufferView, or dstOffset/length is out of bounds"));
        return;
    }
    // An empty but valid range returns here, after the checks, without mapping anything.
    if (bytes == 0)
        return;
    makeCurrent();
    // The bound buffer's range is mapped read-only and copied straight into the view. If mapping
    // fails, nothing is copied and there is nothing to unmap. glUnmapBuffer runs only after a
    // successful map.
    const void* mapped = glMapBufferRange(target, srcByteOffset, GLsizeiptr(bytes), GL_MAP_READ_BIT);
    if (!mapped)
        return;
    std::memcpy(destination, mapped, bytes);
    glUnmapBuffer(target);
}
