#pragma once

// Writing an input to a socket, for the targets whose reader takes its bytes from a peer.

#include <sys/socket.h>

#include <cstdint>
#include <span>

// Writes the bytes, waiting while the socket is full, until they are all written or the peer stops reading.
inline void VLFuzzWriteAll(int socket, std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (count <= 0)
            return;
        bytes = bytes.subspan(size_t(count));
    }
}
