#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Memory for pieces of bodies on their way to scripts. A piece gathers bytes in a block whose size is a
// power of two from kSmallestBlockSize to kBlockSize, chosen by how fast its body comes (nextCapacity):
// a body that trickles holds kilobytes, a fast one fills blocks of kBlockSize, backed by huge pages
// where the system offers them so that it costs one page fault per block rather than one per 4 KiB. A
// block that a script's ArrayBuffer takes comes back when the buffer is collected. Blocks that came back
// are handed out again rather than freed, up to kRetainedBytes while any block is out, so that a long
// body reuses pages instead of having fresh ones zeroed; once all have come back, they are kept
// kRetentionSeconds more for the next body (a widget that fetches in turn), then freed. A body
// read whole gathers in one piece larger than kBlockSize (a multiple of it), which is never kept; its
// pages past the first kBlockSize are huge ones. Any thread.
class VLNetworkBodyBuffers {
public:
    static constexpr size_t kSmallestBlockSize = 16 * 1024;
    static constexpr size_t kBlockSize = 2 * 1024 * 1024;
    static constexpr size_t kRetainedBytes = 32 * 1024 * 1024;
    static constexpr double kRetentionSeconds = 2.0;

    // A block that gathers bytes; it goes back to the pool with the piece unless released.
    class Piece {
    public:
        // A block of the capacity rounded up to a block size; above kBlockSize, to a multiple of it.
        explicit Piece(size_t capacity = kBlockSize);
        ~Piece();
        Piece(const Piece&) = delete;
        Piece& operator=(const Piece&) = delete;

        const uint8_t* bytes() const { return _block; }
        size_t length() const { return _length; }
        size_t capacity() const { return _capacity; }
        bool isFull() const { return _length == _capacity; }
        // Copies as much of the bytes as fits; how much that was.
        size_t append(std::span<const uint8_t> bytes);
        // Appends as many zeros as fit, up to the count.
        void appendZeros(size_t count);
        // Moves the bytes into a block of at least the capacity (rounded as above), for a body that
        // outgrows its piece.
        void grow(size_t capacity);
        // The block, for an owner that gives it back itself through giveBack() with the capacity.
        uint8_t* release();

    private:
        uint8_t* _block;
        size_t _capacity;
        size_t _length = 0;
    };

    static void giveBack(uint8_t* block, size_t capacity);

    // The capacity for a body's next piece, after one of this capacity that was passed on full or with
    // `length` bytes: twice as large after a full one, half as large after one a quarter full or less.
    static size_t nextCapacity(size_t capacity, size_t length);

    // Blocks taken and not given back, their bytes (what they hold once their pages are touched, a huge
    // page for a block of kBlockSize), and the bytes of the blocks kept for reuse.
    static size_t outstandingBlocks();
    static size_t outstandingBytes();
    static size_t retainedBytes();
};
