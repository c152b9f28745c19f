/*
 * Checks the bounds of integer and float draws and that equal seeds give equal sequences; fixed
 * seeds make each run repeatable.
 */
#include "engine/loop/Random.h"

#include <gtest/gtest.h>

#include <set>

TEST(RandomService, IntegersExcludeTheUpperBound) {
    engine::Random r(42);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int v = r.range(0, 4);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 4);
        seen.insert(v);
    }
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3}));
    EXPECT_EQ(r.range(5, 5), 5);  // empty range
    EXPECT_EQ(r.range(-3, -2), -3);
}

TEST(RandomService, FloatsStayInsideTheClosedRange) {
    engine::Random r(7);
    // Both start beyond the opposite end of the range, so the first draw replaces them and they
    // then hold the real extremes.
    float lo = 1, hi = 0;
    for (int i = 0; i < 5000; ++i) {
        float v = r.range(0.5f, 0.75f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_GE(lo, 0.5f);
    EXPECT_LE(hi, 0.75f);
    EXPECT_LT(lo, 0.51f);
    EXPECT_GT(hi, 0.74f);
    EXPECT_EQ(r.range(2.f, 2.f), 2.f);
}

TEST(RandomService, SameSeedSameDraws) {
    engine::Random a(99), b(99);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(a.range(0, 1000), b.range(0, 1000));
}
