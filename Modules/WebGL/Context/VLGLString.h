#pragma once

#include "Platform/Graphics/VLGLFunctions.h"

#include <functional>
#include <string>

// A text that GL writes into a buffer: a log, a source or a name. `length` is what GL reports as the
// text's size with its terminating NUL; the filler makes the GL call with that buffer size and answers
// the bytes it wrote. The text is what it wrote (at most length − 1 bytes), or empty for a length below
// 1 and for bytes that are not UTF-8. On the thread whose GL context the filler calls.
std::string VLGLString(GLint length,
                       const std::function<GLsizei(GLsizei bufferSize, GLchar* buffer)>& filler);
