#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <array>
#include <cstddef>
#include <memory>

// The few wrappers of one kind that a WebGL context was handed last, found again by their script object
// without asking the engine what a value is: scripts pass the same textures and uniform locations call
// after call. A wrapper's object is its own until its finalizer runs, and the engine reuses an address
// only after that, so a value that is a kept wrapper's object is that wrapper's. Keeping a wrapper
// keeps only the small native object. JavaScript thread only.
template <typename Wrapper, size_t Count = 4>
class VLWebGLRecentWrappers {
public:
    Wrapper* find(JSValueRef value) const {
        for (const std::shared_ptr<Wrapper>& wrapper : _wrappers) {
            if (wrapper && value && wrapper->jsObject() == value)
                return wrapper.get();
        }
        return nullptr;
    }

    void remember(Wrapper& wrapper) {
        _wrappers[_next] = wrapper.sharedFromThis();
        _next = (_next + 1) % Count;
    }

private:
    std::array<std::shared_ptr<Wrapper>, Count> _wrappers;
    size_t _next = 0;
};
