#include "core/random.h"

#include <cassert>
#include <chrono>
#include <limits>

namespace bk {
namespace {

// The 64-bit Mersenne Twister (the algorithm of std::mt19937_64, so a seed draws the same
// numbers as it always did), written out because the standard engine's state cannot be read
// as numbers portably: its text form differs between standard libraries.
class Generator {
public:
    using result_type = std::uint64_t;
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return std::numeric_limits<result_type>::max(); }

    explicit Generator(std::uint64_t seed) { Seed(seed); }

    void Seed(std::uint64_t seed) {
        state_.Words[0] = seed;
        for (std::size_t i = 1; i < kN; ++i) {
            std::uint64_t previous = state_.Words[i - 1];
            state_.Words[i] = 6364136223846793005ULL * (previous ^ (previous >> 62)) + i;
        }
        state_.Used = kN;
    }

    result_type operator()() {
        if (state_.Used >= kN) {
            Renew();
        }
        std::uint64_t z = state_.Words[state_.Used++];
        z ^= (z >> 29) & 0x5555555555555555ULL;
        z ^= (z << 17) & 0x71D67FFFEDA60000ULL;
        z ^= (z << 37) & 0xFFF7EEE000000000ULL;
        z ^= z >> 43;
        return z;
    }

    RandomState& State() { return state_; }

private:
    static constexpr std::size_t kN = RandomState::kWordCount;
    static constexpr std::size_t kM = 156;
    static constexpr std::uint64_t kUpper = ~std::uint64_t{0} << 31;
    static constexpr std::uint64_t kLower = ~kUpper;
    static constexpr std::uint64_t kMatrix = 0xB5026F5AA96619E9ULL;

    void Renew() {
        auto& x = state_.Words;
        for (std::size_t i = 0; i < kN; ++i) {
            std::uint64_t y = (x[i] & kUpper) | (x[(i + 1) % kN] & kLower);
            x[i] = x[(i + kM) % kN] ^ (y >> 1) ^ ((y & 1) != 0 ? kMatrix : 0);
        }
        state_.Used = 0;
    }

    RandomState state_;
};

// A uniform value in 0..range-1 from the 64-bit generator by multiplying and keeping the high
// word, drawing again while the low word falls in the biased part (Lemire's method). The
// standard distribution may use any method, and the standard libraries differ (the browser
// build's draws other numbers than the desktop's); this is the one GNU's library uses for a
// 64-bit engine, so every recorded game keeps its numbers on every platform.
__extension__ typedef unsigned __int128 Wide;  // GCC and Clang have it on every target we build for

std::uint64_t DrawBelow(Generator& generator, std::uint64_t range) {
    Wide product = static_cast<Wide>(generator()) * range;
    auto low = static_cast<std::uint64_t>(product);
    if (low < range) {
        const std::uint64_t threshold = (0 - range) % range;
        while (low < threshold) {
            product = static_cast<Wide>(generator()) * range;
            low = static_cast<std::uint64_t>(product);
        }
    }
    return static_cast<std::uint64_t>(product >> 64);
}

Generator& TheGenerator() {
    static Generator generator(0x5EED);
    return generator;
}

}  // namespace

void RandomizeFromClock() {
    auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    SeedRandom(static_cast<std::uint64_t>(now));
}

void SeedRandom(std::uint64_t seed) {
    TheGenerator().Seed(seed);
}

int Random(int n) {
    if (n <= 0) {
        return 0;
    }
    return static_cast<int>(DrawBelow(TheGenerator(), static_cast<std::uint64_t>(n)));
}

RandomState GetRandomState() {
    return TheGenerator().State();
}

void SetRandomState(const RandomState& state) {
    assert(state.Used <= RandomState::kWordCount);
    TheGenerator().State() = state;
    if (TheGenerator().State().Used > RandomState::kWordCount) {
        TheGenerator().State().Used = RandomState::kWordCount;
    }
}

}  // namespace bk
