#pragma once

#include "Platform/Graphics/VLGLFunctions.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

// The uniforms and draws of a WebGL context kept back to be made together. A script's call into native
// code ends with the engine taking its lock again, and after a draw that waits for the driver's stores to
// land; made one after another, the driver's calls overlap that work instead. The context makes the kept
// calls, in order, before any other GL work of its own and before its drawing buffer is read, so that
// they are made in the GL state they were called in and nothing but timing changes.
//
// Owned by its context; used on its JavaScript thread, with its GL context current for make().
class VLWebGLDeferredCalls {
public:
    static constexpr size_t kCapacity = 128;
    static constexpr size_t kMostValues = 16;

    bool empty() const { return _count == 0; }
    bool full() const { return _count == kCapacity; }

    // Each keeps one call: the caller makes the kept ones first when full().
    template <typename Value, typename... Values>
    void uniform(void (*set)(GLint, Value, Values...), GLint location, Value value, Values... values);
    // One group of values (a vector, or a matrix of at most kMostValues), copied.
    template <typename Value>
    void uniformVector(void (*set)(GLint, GLsizei, const Value*), GLint location, const Value* values,
                       size_t components);
    void uniformMatrix(void (*set)(GLint, GLsizei, GLboolean, const GLfloat*), GLint location,
                       GLboolean transpose, const GLfloat* values, size_t components);
    // Instanced with an instance count, else a plain draw.
    void drawArrays(GLenum mode, GLint first, GLsizei count, std::optional<GLsizei> instanceCount);
    void drawElements(GLenum mode, GLsizei count, GLenum type, GLintptr offset,
                      std::optional<GLsizei> instanceCount);

    // Makes the kept calls in order and forgets them.
    void make();

private:
    struct Call {
        void (*make)(const Call&);
        // The GL entry point the call is made through.
        void (*function)();
        GLintptr offset;
        // The location (and a matrix's transpose), or mode, first or count, count or type, and the instance
        // count.
        std::array<GLint, 4> integers;
        union {
            std::array<GLfloat, kMostValues> floats;
            std::array<GLint, kMostValues> ints;
        } values;

        // The values as the uniform's type.
        template <typename Value>
        std::array<Value, kMostValues>& of() {
            static_assert(std::is_same_v<Value, GLfloat> || std::is_same_v<Value, GLint>);
            if constexpr (std::is_same_v<Value, GLfloat>)
                return values.floats;
            else
                return values.ints;
        }
        template <typename Value>
        const std::array<Value, kMostValues>& of() const {
            return const_cast<Call*>(this)->of<Value>();
        }
    };

    Call& next() { return _calls[_count++]; }
    // The next call, of a uniform: its entry point and location.
    template <typename Set>
    Call& nextUniform(Set set, GLint location) {
        Call& call = next();
        call.function = reinterpret_cast<void (*)()>(set);
        call.integers[0] = location;
        return call;
    }
    // The next call of a uniform of one group, its values copied.
    template <typename Set, typename Value>
    Call& nextUniformGroup(Set set, GLint location, const Value* values, size_t components) {
        Call& call = nextUniform(set, location);
        std::copy_n(values, std::min(components, kMostValues), call.of<Value>().begin());
        return call;
    }
    template <typename Value, size_t... Index>
    static void makeUniform(const Call& call);
    template <typename Value, size_t... Index>
    static auto makeUniformOf(std::index_sequence<Index...>) {
        return &makeUniform<Value, Index...>;
    }
    template <typename Value>
    static void makeUniformVector(const Call& call);

    std::array<Call, kCapacity> _calls;
    size_t _count = 0;
};

template <typename Value, size_t... Index>
void VLWebGLDeferredCalls::makeUniform(const Call& call) {
    using Set = void (*)(GLint, decltype(Index, Value())...);
    reinterpret_cast<Set>(call.function)(call.integers[0], call.of<Value>()[Index]...);
}

template <typename Value, typename... Values>
void VLWebGLDeferredCalls::uniform(void (*set)(GLint, Value, Values...), GLint location, Value value,
                                   Values... values) {
    Call& call = nextUniform(set, location);
    call.of<Value>() = {value, values...};
    call.make = makeUniformOf<Value>(std::make_index_sequence<1 + sizeof...(Values)>());
}

template <typename Value>
void VLWebGLDeferredCalls::makeUniformVector(const Call& call) {
    using Set = void (*)(GLint, GLsizei, const Value*);
    reinterpret_cast<Set>(call.function)(call.integers[0], 1, call.of<Value>().data());
}

template <typename Value>
void VLWebGLDeferredCalls::uniformVector(void (*set)(GLint, GLsizei, const Value*), GLint location,
                                         const Value* values, size_t components) {
    nextUniformGroup(set, location, values, components).make = &makeUniformVector<Value>;
}
