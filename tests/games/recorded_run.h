// Recorded runs of game logics: a short simulator script in, status lines out, compared with
// lines written by hand from what each game must show.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace bk {

class HandheldLogic;

// The lit segments of an expected picture, turned into the BITS field of a status line.
class Lit {
public:
    explicit Lit(int capacity) : bits_(static_cast<std::size_t>(capacity), '0') {}

    Lit& On(std::initializer_list<int> segments);
    Lit& Off(std::initializer_list<int> segments);
    Lit& Range(int first, int last);
    // A digit 0..9 on seven segments a..g from `first` on; -1 leaves them dark.
    Lit& Digit(int first, int digit);
    // The common display: 12-hour time with AM/PM marks, colon and the hours' single tens
    // segment, or a score with leading zeros blank.
    struct Display {
        int Am, Pm, Colon, HoursTensOne, Digit1, Digit2, Digit3;
    };
    Lit& Time(const Display& display, int hours, int minutes);
    Lit& Score(const Display& display, int value);

    const std::string& Bits() const { return bits_; }
    // The picture as a game with fewer segments shows it.
    Lit Cut(int capacity) const;

private:
    std::string bits_;
};

std::string Status(std::int64_t step, int state, int score, int misses, int sound, const Lit& lit);

// "run N" and "dump" lines that, after `done` steps, print the status after each of the
// given steps (ascending).
std::string DumpAt(std::int64_t done, std::initializer_list<std::int64_t> steps);

// Runs `script` (simulator commands) on a new session of `gameId` and returns its output
// lines. The random generator is seeded with `seed`; `setup`, when given, is applied to the
// logic before the first command. The drivers are reset first and a session of the game
// runs one power-on step, so every run starts from the power-on picture on an otherwise dark
// display, whatever ran before.
std::vector<std::string> Record(std::u16string_view gameId, std::string_view script,
                                const std::function<void(HandheldLogic&)>& setup = {}, std::uint64_t seed = 1);

}  // namespace bk
