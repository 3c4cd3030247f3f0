// The program's one uniform random generator. Seeded from the clock at start; tests and the
// headless simulator seed it explicitly for reproducible runs.
#pragma once

#include <array>
#include <cstdint>

namespace bk {

// Seeds from the current time.
void RandomizeFromClock();
void SeedRandom(std::uint64_t seed);
// A uniform value in 0..n-1; 0 when n is 0 or less.
int Random(int n);

// The generator's whole state: the words of the 64-bit Mersenne Twister and how many of them
// were already used. A saved game carries it, so that a loaded game draws the numbers the
// saved one would have drawn.
struct RandomState {
    static constexpr std::size_t kWordCount = 312;
    std::array<std::uint64_t, kWordCount> Words{};
    std::uint32_t Used = kWordCount;  // 0..kWordCount; at kWordCount the words are renewed first

    bool operator==(const RandomState&) const = default;
};

RandomState GetRandomState();
// Used must be at most kWordCount.
void SetRandomState(const RandomState& state);

}  // namespace bk
