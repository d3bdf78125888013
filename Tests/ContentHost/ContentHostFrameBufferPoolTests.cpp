/*
 * Checks the buffer pool made with size 1024 and count 2: it keeps a given-back buffer only when
 * its capacity is from 1024 through 2048, holds at most two, and take hands a kept buffer back
 * empty, or else a new one of capacity 0.
 */
#include "ContentHost/ContentHostFrameBufferPool.h"

#include <gtest/gtest.h>

namespace {

VLData withCapacity(size_t capacity) {
    VLData buffer;
    buffer.reserve(capacity);
    buffer.resize(capacity / 2, 7);
    return buffer;
}

} // namespace

TEST(ContentHostFrameBufferPool, KeepsBuffersOfItsSizeUpToItsCountAndHandsThemBackEmpty) {
    ContentHostFrameBufferPool pool(1024, 2);
    EXPECT_EQ(0u, pool.take().capacity());

    struct Case {
        size_t capacity;
        bool kept;
    };
    // Too small for a frame, the sizes it keeps, and one that grew around a long message.
    for (const Case c : {Case{1023, false}, Case{1024, true}, Case{2048, true}, Case{2049, false}}) {
        pool.giveBack(withCapacity(c.capacity));
        const VLData taken = pool.take();
        EXPECT_TRUE(taken.empty()) << c.capacity;
        EXPECT_EQ(c.kept ? c.capacity : 0u, taken.capacity()) << c.capacity;
    }

    // Three given back but only two kept, so the third take finds the pool empty.
    for (int i = 0; i < 3; ++i)
        pool.giveBack(withCapacity(1024));
    EXPECT_EQ(1024u, pool.take().capacity());
    EXPECT_EQ(1024u, pool.take().capacity());
    EXPECT_EQ(0u, pool.take().capacity());
}
