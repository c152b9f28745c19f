// The bounded first-in-first-out free list behind event records and timers.

#include "game/framework/msg/MemoryPool.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Checks the order, the capacity limit and the releasing of records in MemoryPool. The pool makes
// no records itself: Alloc returns null when none is free. A freed record that does not fit is
// simply not kept, so it dies with its last outside owner.
TEST(MemoryPool, HandsOutTheOldestFreeRecordAndNullWhenEmpty) {
    MemoryPool<int> pool(3);
    EXPECT_EQ(pool.Alloc(), nullptr);
    auto a = std::make_shared<int>(1), b = std::make_shared<int>(2);
    pool.Free(a);
    pool.Free(b);
    EXPECT_EQ(pool.Count(), 2);
    EXPECT_EQ(pool.Alloc(), a);
    EXPECT_EQ(pool.Alloc(), b);
    EXPECT_EQ(pool.Alloc(), nullptr);
    EXPECT_EQ(pool.Count(), 0);
}

TEST(MemoryPool, DropsWhatDoesNotFitAndKeepsOrderAcrossManyCycles) {
    MemoryPool<int> pool(3);
    std::vector<std::shared_ptr<int>> made;
    for (int i = 0; i < 4; ++i) made.push_back(std::make_shared<int>(i));
    for (auto& p : made) pool.Free(p);
    EXPECT_EQ(pool.Count(), 3);
    std::weak_ptr<int> dropped = made[3];
    made[3].reset();
    EXPECT_TRUE(dropped.expired()) << "the fourth record is not kept by a full pool";

    // Free and take one at a time far past the capacity: still oldest first.
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        auto oldest = pool.Alloc();
        ASSERT_NE(oldest, nullptr);
        // The pool starts with 0, 1, 2, and each round moves the front record to the back, so
        // round 4 gets 4 % 3 = 1.
        EXPECT_EQ(*oldest, round % 3);
        pool.Free(oldest);
        EXPECT_EQ(pool.Count(), 3);
    }
}

TEST(MemoryPool, DisposeEmptiesAndReleases) {
    MemoryPool<int> pool(2);
    auto a = std::make_shared<int>(1);
    std::weak_ptr<int> watch = a;
    pool.Free(std::move(a));
    pool.Dispose();
    EXPECT_EQ(pool.Count(), 0);
    // After the move the pool was the only owner, so expiry proves that Dispose let go.
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(pool.Alloc(), nullptr);
    auto b = std::make_shared<int>(2);
    pool.Free(b);
    EXPECT_EQ(pool.Alloc(), b);
}

}  // namespace
