// The program's random generator: the numbers a seed gives stay those of the standard 64-bit
// Mersenne Twister, and its state, taken at any point, gives back the numbers that followed.

#include "core/random.h"

#include <gtest/gtest.h>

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
