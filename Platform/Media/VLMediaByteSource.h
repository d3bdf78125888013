#pragma once

#include "Platform/Foundation/VLError.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

// The bytes of one medium, read at offsets: a file, bytes in memory, a package file or a remote source.
// The media engine reads nothing else: FFmpeg sees a source only through VLMediaInput.
//
// A source that waits for bytes (a remote one) answers Later instead of blocking, and calls the readable
// handler when a read may give more; the reader waits on its own terms meanwhile.
//
// Threads: one reader thread calls length() and read(); cancel() and setReadableHandler() may come from
// any thread.
class VLMediaByteSource {
public:
    enum class Status {
        Ready,  // answered
        Later,  // nothing yet: ask again after the readable handler ran
        Failed, // error() tells why; every later call fails too
    };

    virtual ~VLMediaByteSource() = default;

    // The length in bytes when Ready: nothing when the source has none.
    virtual Status length(std::optional<uint64_t>& length) = 0;
    // Up to into.size() bytes at the offset: Ready with `count` bytes (0 at the end).
    virtual Status read(uint64_t offset, std::span<uint8_t> into, size_t& count) = 0;
    // The failure of a Failed answer, as the source made it (a remote failure keeps its domain).
    virtual VLErrorRef error() const = 0;
    // Ends the reads: pending and later ones fail. Any thread.
    virtual void cancel() = 0;

    // Whether the whole source is at hand, so that reading never waits: a file or memory.
    virtual bool isLocal() const = 0;
    // How many bytes from the offset on could be read now without waiting.
    virtual uint64_t availableBytesAt(uint64_t offset) const = 0;
    // Called, from any thread, when a read that answered Later may give more. Set once, before reading.
    virtual void setReadableHandler(std::function<void()> handler) { (void)handler; }
};
