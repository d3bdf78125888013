/*
 * Numbers every link from one counter, and caches the current program's number, refreshing it on
 * glUseProgram and when the current program relinks.
 */
#include "Modules/WebGL/Context/VLWebGLProgramLinks.h"

void VLWebGLProgramLinks::programDidLink(GLuint program) {
    // Pre-increment makes the first link 1, which keeps 0 free for "never linked"; links of A, B,
    // then A again give A 3 and B 2.
    _lastLinks[program] = ++_links;
    // Relinking the program in use must renumber it at once, or uniform locations read before the
    // relink would still match.
    if (program == _current)
        _currentLink = _links;
}

void VLWebGLProgramLinks::programDidBecomeCurrent(GLuint program) {
    _current = program;
    // Becomes 0 for program 0 or for a program never linked, so no location matches it.
    _currentLink = lastLink(program);
}

uint64_t VLWebGLProgramLinks::lastLink(GLuint program) const {
    // Program 0 answers 0 without a lookup, even if a link of 0 was recorded.
    const auto found = program != 0 ? _lastLinks.find(program) : _lastLinks.end();
    return found != _lastLinks.end() ? found->second : 0;
}
