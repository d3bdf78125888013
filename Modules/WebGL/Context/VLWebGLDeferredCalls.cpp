/*
 * Records matrix uniforms and draws as Call entries in a fixed array. Each entry holds its
 * arguments and a function pointer that replays them. make() runs the entries in recorded order
 * and resets the count. Each recording method takes the next slot through next(), so callers must
 * call make() whenever full() holds.
 */
#include "Modules/WebGL/Context/VLWebGLDeferredCalls.h"

void VLWebGLDeferredCalls::uniformMatrix(void (*set)(GLint, GLsizei, GLboolean, const GLfloat*),
                                         GLint location, GLboolean transpose, const GLfloat* values,
                                         size_t components) {
    // At most kMostValues floats are copied; a 4x4 matrix's 16 fit exactly.
    Call& call = nextUniformGroup(set, location, values, components);
    call.integers[1] = transpose;
    call.make = [](const Call& kept) {
        using Set = void (*)(GLint, GLsizei, GLboolean, const GLfloat*);
        // Replayed with count 1, so one matrix is set.
        reinterpret_cast<Set>(kept.function)(kept.integers[0], 1, GLboolean(kept.integers[1]),
                                             kept.of<GLfloat>().data());
    };
}

void VLWebGLDeferredCalls::drawArrays(GLenum mode, GLint first, GLsizei count,
                                      std::optional<GLsizei> instanceCount) {
    Call& call = next();
    // A plain draw stores 0 instances, which its replay never reads.
    call.integers = {GLint(mode), first, count, instanceCount.value_or(0)};
    if (instanceCount)
        call.make = [](const Call& kept) {
            const auto [mode, first, count, instances] = kept.integers;
            glDrawArraysInstanced(GLenum(mode), first, count, instances);
        };
    else
        call.make = [](const Call& kept) {
            glDrawArrays(GLenum(kept.integers[0]), kept.integers[1], kept.integers[2]);
        };
}

void VLWebGLDeferredCalls::drawElements(GLenum mode, GLsizei count, GLenum type, GLintptr offset,
                                        std::optional<GLsizei> instanceCount) {
    Call& call = next();
    call.integers = {GLint(mode), count, GLint(type), instanceCount.value_or(0)};
    // The byte offset is kept apart as a GLintptr, since it need not fit a GLint.
    call.offset = offset;
    if (instanceCount)
        call.make = [](const Call& kept) {
            const auto [mode, count, type, instances] = kept.integers;
            glDrawElementsInstanced(GLenum(mode), count, GLenum(type),
                                    reinterpret_cast<const void*>(kept.offset), instances);
        };
    else
        call.make = [](const Call& kept) {
            glDrawElements(GLenum(kept.integers[0]), kept.integers[1], GLenum(kept.integers[2]),
                           reinterpret_cast<const void*>(kept.offset));
        };
}

void VLWebGLDeferredCalls::make() {
    // Entries are not cleared; resetting the count lets the next calls overwrite them.
    for (size_t index = 0; index < _count; ++index)
        _calls[index].make(_calls[index]);
    _count = 0;
}
