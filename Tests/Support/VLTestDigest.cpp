/*
 * Hashes a byte string with the platform's SHA-256 and spells the digest out as two lower-case hex
 * digits per byte.
 */
#include "Tests/Support/VLTestDigest.h"

#include "Platform/Foundation/VLSHA256.h"

#include <cstdio>
#include <span>

std::string VLTestSHA256Hex(std::string_view bytes) {
    const VLSHA256Digest digest =
        VLSHA256::digest(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    std::string hex;
    for (uint8_t byte : digest) {
        char pair[3];
        // %02x keeps leading zeros: 0x0a becomes "0a".
        std::snprintf(pair, sizeof pair, "%02x", byte);
        hex += pair;
    }
    return hex;
}
