#include "foundation/Random.h"

#include <gtest/gtest.h>

namespace {

TEST(Random, FollowsTheWindowsRandSequence)
{
    // The first values of rand() after srand(1) on Windows.
    ph::Random random;
    for (int expected : {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358})
        EXPECT_EQ(random.Next(), expected);

    random.Seed(1);
    EXPECT_EQ(random.Next(), 41);
    random.Seed(0);
    EXPECT_EQ(random.Next(), 38);

    // Values stay in range as the state wraps.
    ph::Random wrapping(0xFFFFFFFFu);
    for (int i = 0; i < 1000; ++i) {
        const int v = wrapping.Next();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, ph::Random::kMax);
    }
}

TEST(Random, ProcessWideInstanceIsShared)
{
    ph::Random& shared = ph::crtRandom();
    EXPECT_EQ(&shared, &ph::crtRandom());
    shared.Seed(1);
    EXPECT_EQ(ph::crtRandom().Next(), 41);
}

}  // namespace
