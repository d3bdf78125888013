// libFuzzer target for the WebGL shader front end: the first byte chooses the WebGL version and the
// stage, the rest is the source. Whatever it is, the front end answers within its bounds; a source it
// accepts gives a text that it accepts again as the same text, so that what the driver compiles is what
// was checked (a macro that made a token or a directive the checks did not see would break this).
#include "Modules/WebGL/Shaders/VLGLSLSourceValidator.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size == 0)
        return 0;
    const uint64_t webGLVersion = (bytes[0] & 1) ? 2 : 1;
    const bool fragment = (bytes[0] & 2) != 0;
    const std::string_view source(reinterpret_cast<const char*>(bytes + 1), size - 1);
    const VLGLSLSourceValidator::Result result =
        VLGLSLSourceValidator::validate(source, webGLVersion, fragment);
    if (!result.accepted) {
        if (!result.text.starts_with("ERROR: "))
            abort();
        return 0;
    }
    const VLGLSLSourceValidator::Result again =
        VLGLSLSourceValidator::validate(result.text, webGLVersion, fragment);
    if (!again.accepted || again.text != result.text)
        abort();
    return 0;
}
