/*
 * Builds hand-written expected status lines and records real ones from simulator runs, so that
 * tests can compare the two. Lit keeps one '0' or '1' character per segment. Its chained setters
 * light single segments, ranges, seven-segment digits, 12-hour times and scores, and Status prints
 * a line whose segs field is Lit::Bits. Record resets the drivers, runs a throwaway session for
 * one step and seeds the random generator. It then feeds a script, often built by DumpAt, to
 * RunSimCommands and splits the output into lines.
 */
#include "games/recorded_run.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>

#include "core/random.h"
#include "games/driver_registry.h"
#include "games/sim_session.h"

namespace bk {
namespace {

// Segments a..g of the digits 0..9, as the handhelds draw them.
constexpr std::array<const char*, 10> kDigits = {
    "abcdef", "bc", "abdeg", "abcdg", "bcfg", "acdfg", "acdefg", "abc", "abcdefg", "abcdfg",
};

}  // namespace

Lit& Lit::On(std::initializer_list<int> segments) {
    for (int segment : segments) {
        // at() throws for a segment index past the capacity, so a wrong index fails the test
        // instead of writing outside the string.
        bits_.at(static_cast<std::size_t>(segment)) = '1';
    }
    return *this;
}

Lit& Lit::Off(std::initializer_list<int> segments) {
    for (int segment : segments) {
        bits_.at(static_cast<std::size_t>(segment)) = '0';
    }
    return *this;
}

Lit& Lit::Range(int first, int last) {
    for (int segment = first; segment <= last; ++segment) {
        bits_.at(static_cast<std::size_t>(segment)) = '1';
    }
    return *this;
}

Lit& Lit::Digit(int first, int digit) {
    for (int k = 0; k < 7; ++k) {
        // All seven segments are cleared first, so a digit replaces whatever was drawn there
        // before.
        bits_.at(static_cast<std::size_t>(first + k)) = '0';
    }
    if (digit >= 0) {
        for (const char* letter = kDigits.at(static_cast<std::size_t>(digit)); *letter != 0; ++letter) {
            // The letter's offset from 'a' picks the segment: digit 1 ("bc") at first 5 lights
            // segments 6 and 7.
            bits_.at(static_cast<std::size_t>(first + (*letter - 'a'))) = '1';
        }
    }
    return *this;
}

Lit& Lit::Time(const Display& display, int hours, int minutes) {
    // Hour 0 shows 12 AM, 13 shows 1 PM, and 12 shows 12 PM with the tens segment lit and 2 in
    // Digit1.
    int shown = hours % 12 == 0 ? 12 : hours % 12;
    On({hours < 12 ? display.Am : display.Pm, display.Colon});
    if (shown > 9) {
        On({display.HoursTensOne});
    }
    return Digit(display.Digit1, shown % 10).Digit(display.Digit2, minutes / 10).Digit(display.Digit3, minutes % 10);
}

Lit& Lit::Score(const Display& display, int value) {
    // Leading zeros stay dark: 7 lights only Digit3, while 105 shows 1, 0, 5.
    return Digit(display.Digit1, value >= 100 ? value / 100 : -1)
        .Digit(display.Digit2, value >= 10 ? value / 10 % 10 : -1)
        .Digit(display.Digit3, value % 10);
}

Lit Lit::Cut(int capacity) const {
    Lit cut(capacity);
    cut.bits_ = bits_.substr(0, static_cast<std::size_t>(capacity));
    return cut;
}

std::string DumpAt(std::int64_t done, std::initializer_list<std::int64_t> steps) {
    std::string script;
    for (std::int64_t step : steps) {
        // Run counts are relative to the previous stop: DumpAt(4, {6000, 6001}) gives "run 5996",
        // dump, "run 1", dump.
        script += "run " + std::to_string(step - done) + "\ndump\n";
        done = step;
    }
    return script;
}

std::string Status(std::int64_t step, int state, int score, int misses, int sound, const Lit& lit) {
    std::ostringstream line;
    line << "step=" << step << " state=" << state << " score=" << score << " misses=" << misses << " sound=" << sound
         << " segs=" << lit.Bits();
    return line.str();
}

std::vector<std::string> Record(std::u16string_view gameId, std::string_view script,
                                const std::function<void(HandheldLogic&)>& setup, std::uint64_t seed) {
    const DriverRow* row = DriverRegistry::FindRow(gameId);
    EXPECT_NE(row, nullptr);
    if (row == nullptr) {
        return {};
    }
    // Nothing an earlier run left in the drivers counts; then the device is switched on, so
    // that every run starts from the power-on picture on an otherwise dark display.
    DriverRegistry::ResetForTesting();
    {
        SimSession priming(*row);
        priming.Step(0);
    }
    // Seeding after the priming step keeps any random draws it makes out of the recorded session's
    // sequence.
    SeedRandom(seed);
    SimSession session(*row);
    if (setup) {
        setup(*session.Logic());
    }
    std::istringstream in{std::string(script)};
    std::ostringstream out;
    std::ostringstream err;
    // A nonzero result fails the test and shows the error text, but the lines printed so far are
    // still returned.
    EXPECT_EQ(RunSimCommands(session, in, out, err, false), 0) << err.str();
    std::vector<std::string> lines;
    std::istringstream output(out.str());
    for (std::string line; std::getline(output, line);) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace bk
