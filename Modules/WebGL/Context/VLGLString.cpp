/*
 * Turns text that GL writes into a buffer into a std::string, cut to the bytes actually written.
 */
#include "Modules/WebGL/Context/VLGLString.h"

#include "Platform/Foundation/VLUnicode.h"

#include <algorithm>
#include <vector>

std::string VLGLString(GLint length,
                       const std::function<GLsizei(GLsizei bufferSize, GLchar* buffer)>& filler) {
    if (length < 1)
        return {};
    std::vector<GLchar> buffer(size_t(length) + 1, 0);
    const GLsizei written = filler(length, buffer.data());
    // With length 6, a written count of 9 keeps 5 bytes and one of −1 keeps none.
    const size_t size = size_t(std::clamp<GLsizei>(written, 0, length - 1));
    std::string text(buffer.data(), size);
    return VLIsValidUTF8(text) ? text : std::string();
}
