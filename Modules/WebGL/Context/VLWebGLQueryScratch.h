#pragma once

#include "Platform/Graphics/VLGLFunctions.h"

#include <algorithm>
#include <cstddef>
#include <vector>

// Where a WebGL context reads GL queries that scripts take one value of: GL writes as many values as
// the name has (a list for some, up to the count of compressed texture formats), whatever the caller
// wants, so every such read goes into zeroed storage of the largest count and answers the first value.
// Used on the thread of its context.
class VLWebGLQueryScratch {
public:
    static constexpr size_t kMinimumCount = 64;

    VLWebGLQueryScratch() { reserve(kMinimumCount); }

    // Grows to hold lists of the count.
    void reserve(size_t count);

    // The first value that the getter writes into the zeroed storage.
    template <typename Getter>
    GLint integer(Getter&& getter) {
        return first(_integers, getter);
    }
    template <typename Getter>
    GLfloat real(Getter&& getter) {
        return first(_floats, getter);
    }
    template <typename Getter>
    GLint64 integer64(Getter&& getter) {
        return first(_integers64, getter);
    }

private:
    template <typename Value, typename Getter>
    static Value first(std::vector<Value>& storage, Getter& getter) {
        std::fill(storage.begin(), storage.end(), Value(0));
        getter(storage.data());
        return storage[0];
    }

    std::vector<GLint> _integers;
    std::vector<GLfloat> _floats;
    std::vector<GLint64> _integers64;
};
