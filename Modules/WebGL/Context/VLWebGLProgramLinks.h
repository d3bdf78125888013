#pragma once

#include "Platform/Graphics/VLGLFunctions.h"

#include <cstdint>
#include <unordered_map>

// Which program a WebGL context draws with, and which link of each program is the last: every link gets a
// number of its own, never given again, so that a uniform location read after one link is told from the
// locations of any other link, of the same program or another. Owned by its context; its JavaScript thread.
class VLWebGLProgramLinks {
public:
    // After glLinkProgram on a program of the context's, whether or not it linked.
    void programDidLink(GLuint program);
    // After glUseProgram: the program GL made current, 0 for none.
    void programDidBecomeCurrent(GLuint program);

    GLuint currentProgram() const { return _current; }
    // The number of the program's last link; 0 for a program never linked.
    uint64_t lastLink(GLuint program) const;
    // Kept apart, as every uniform call asks it.
    uint64_t currentLink() const { return _currentLink; }

private:
    std::unordered_map<GLuint, uint64_t> _lastLinks;
    uint64_t _links = 0;
    GLuint _current = 0;
    uint64_t _currentLink = 0;
};
