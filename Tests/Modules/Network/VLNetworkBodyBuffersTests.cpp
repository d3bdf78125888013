#include "Modules/Network/VLNetworkBodyBuffers.h"

#include "Platform/Foundation/VLManualDelayScheduler.h"
#include "Tests/Support/VLWaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using Buffers = VLNetworkBodyBuffers;

// A body that trickles keeps small blocks; one that fills them grows to the largest, and shrinks back
// when it slows down.
TEST(VLNetworkBodyBuffers, BlocksFollowHowFastTheBodyComes) {
    size_t capacity = Buffers::kSmallestBlockSize;
    for (int pass = 0; pass < 10; ++pass)
        capacity = Buffers::nextCapacity(capacity, 100); // a hundred bytes a pass
    EXPECT_EQ(Buffers::kSmallestBlockSize, capacity);
    std::vector<size_t> grown;
    for (int piece = 0; piece < 9; ++piece) {
        capacity = Buffers::nextCapacity(capacity, capacity); // every piece full
        grown.push_back(capacity);
    }
    EXPECT_EQ((std::vector<size_t>{32 << 10, 64 << 10, 128 << 10, 256 << 10, 512 << 10, 1 << 20, 2 << 20,
                                   2 << 20, 2 << 20}),
              grown);
    EXPECT_EQ(capacity, Buffers::nextCapacity(capacity, capacity / 2));
    EXPECT_EQ(capacity / 2, Buffers::nextCapacity(capacity, capacity / 4));

    Buffers::Piece small(100);
    EXPECT_EQ(Buffers::kSmallestBlockSize, small.capacity());
    const uint8_t bytes[3] = {1, 2, 3};
    EXPECT_EQ(3u, small.append(bytes));
    EXPECT_FALSE(small.isFull());
}

// Blocks that come back while others are out are handed out again, pages and all; once every block is
// back, they are kept a moment for the next body, then freed.
TEST(VLNetworkBodyBuffers, BlocksComeBackForReuseWhileABodyIsUnderWay) {
    if (Buffers::outstandingBlocks() != 0)
        GTEST_SKIP() << "bodies of other tests are still out";
    // What earlier bodies left goes at its trim.
    ASSERT_TRUE(VLWaitUntil([] { return Buffers::retainedBytes() == 0; }));
    auto scheduler = std::make_shared<VLManualDelayScheduler>();
    VLDelayScheduler::setShared(scheduler);
    auto held = std::make_unique<Buffers::Piece>(Buffers::kBlockSize);
    uint8_t* first = nullptr;
    {
        Buffers::Piece piece(Buffers::kBlockSize);
        first = const_cast<uint8_t*>(piece.bytes());
    }
    EXPECT_EQ(size_t(Buffers::kBlockSize), Buffers::retainedBytes());
    // A smaller piece may take a kept block up to four times its size rather than a new one.
    Buffers::Piece again(Buffers::kBlockSize / 4);
    EXPECT_EQ(first, again.bytes());
    EXPECT_EQ(size_t(Buffers::kBlockSize), again.capacity());
    EXPECT_EQ(2u, Buffers::outstandingBlocks());
    uint8_t* released = again.release();
    Buffers::giveBack(released, Buffers::kBlockSize);
    held.reset();
    EXPECT_EQ(0u, Buffers::outstandingBlocks());
    EXPECT_EQ(2 * Buffers::kBlockSize, Buffers::retainedBytes());
    EXPECT_EQ(std::vector<double>{Buffers::kRetentionSeconds}, scheduler->pendingDelays());
    // A body that comes meanwhile takes a kept block; the trim then finds it out and keeps the rest.
    auto next = std::make_unique<Buffers::Piece>(Buffers::kBlockSize);
    scheduler->advance(Buffers::kRetentionSeconds);
    EXPECT_EQ(size_t(Buffers::kBlockSize), Buffers::retainedBytes());
    next.reset();
    scheduler->advance(Buffers::kRetentionSeconds);
    EXPECT_EQ(0u, Buffers::retainedBytes());
    VLDelayScheduler::setShared(nullptr);
}

// A body read whole grows in one piece beyond the largest block, its bytes kept; such a piece is never
// kept for reuse.
TEST(VLNetworkBodyBuffers, AWholeBodyGrowsInOnePieceThatIsNeverKept) {
    if (Buffers::outstandingBlocks() != 0)
        GTEST_SKIP() << "bodies of other tests are still out";
    // What earlier bodies left goes at its trim.
    ASSERT_TRUE(VLWaitUntil([] { return Buffers::retainedBytes() == 0; }));
    const Buffers::Piece other(Buffers::kBlockSize);
    auto whole = std::make_unique<Buffers::Piece>(Buffers::kBlockSize + 1);
    EXPECT_EQ(2 * Buffers::kBlockSize, whole->capacity());
    std::vector<uint8_t> bytes(whole->capacity());
    for (size_t index = 0; index < bytes.size(); ++index)
        bytes[index] = uint8_t(index % 251);
    EXPECT_EQ(bytes.size(), whole->append(bytes));
    whole->grow(5 * Buffers::kBlockSize);
    EXPECT_EQ(5 * Buffers::kBlockSize, whole->capacity());
    EXPECT_EQ(bytes.size(), whole->length());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), whole->bytes()));
    EXPECT_EQ(0u, Buffers::retainedBytes()); // the smaller one went when it was outgrown
    EXPECT_EQ(6 * Buffers::kBlockSize, Buffers::outstandingBytes());
    whole.reset();
    EXPECT_EQ(0u, Buffers::retainedBytes());
    EXPECT_EQ(1u, Buffers::outstandingBlocks());
}

} // namespace
