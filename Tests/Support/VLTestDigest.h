#pragma once

#include <string>
#include <string_view>

// The SHA-256 digest of the bytes in lower-case hexadecimal, as package digests are written.
std::string VLTestSHA256Hex(std::string_view bytes);
