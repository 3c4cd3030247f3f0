// The program's random generator: the numbers a seed gives stay those of the standard 64-bit
// Mersenne Twister, and its state, taken at any point, gives back the numbers that followed.

#include "core/random.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

namespace bk {
namespace {

TEST(RandomTest, ASeedDrawsWhatTheStandardEngineDraws) {
    for (std::uint64_t seed : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{0x5EED}, ~std::uint64_t{0}}) {
        SCOPED_TRACE(seed);
        SeedRandom(seed);
        std::mt19937_64 reference(seed);
        // Past two renewals of the words, with the ranges the games ask for.
        for (int i = 0; i < 1000; ++i) {
            int n = 1 + i % 1000;
            std::uniform_int_distribution<int> distribution(0, n - 1);
            ASSERT_EQ(Random(n), distribution(reference)) << "draw " << i;
        }
    }
}

// The numbers themselves, written down: every standard library and platform (the browser
// build's included) must draw these, or a recorded game plays differently there.
TEST(RandomTest, ASeedDrawsTheSameNumbersOnEveryPlatform) {
    SeedRandom(2024);
    const int ranges[] = {1, 2, 3, 6, 7, 10, 100, 1000, 65536, 1000000007, std::numeric_limits<int>::max()};
    const int expected[] = {0, 1, 0, 2, 0, 1, 93, 566, 15300, 534230451, 1217827017,
                            0, 1, 2, 0, 1, 3, 94,  750, 27971, 958035695, 982880301};
    std::size_t i = 0;
    for (int round = 0; round < 2; ++round) {
        for (int n : ranges) {
            ASSERT_EQ(Random(n), expected[i]) << "draw " << i << " below " << n;
            ++i;
        }
    }
}

TEST(RandomTest, AStateGivesBackTheNumbersThatFollowedIt) {
    SeedRandom(42);
    // Taken fresh after seeding, in the middle of the words and right at their end.
    for (int draws : {0, 100, 311, 312}) {
        SCOPED_TRACE(draws);
        SeedRandom(42);
        for (int i = 0; i < draws; ++i) {
            Random(1000);
        }
        RandomState state = GetRandomState();
        std::vector<int> first;
        for (int i = 0; i < 700; ++i) {
            first.push_back(Random(1000));
        }
        SeedRandom(7);
        SetRandomState(state);
        EXPECT_EQ(GetRandomState(), state);
        for (int i = 0; i < 700; ++i) {
            ASSERT_EQ(Random(1000), first[static_cast<std::size_t>(i)]) << "draw " << i;
        }
    }
}

}  // namespace
}  // namespace bk
