// blinkett-sim: runs one game logic without a display, driven by commands on standard input.
// Package authors use it to see which segment lights when; the tests drive games through it.

#include <charconv>
#include <cstdint>
#include <iostream>
#include <string>
#include <string_view>

#include "core/random.h"
#include "core/text.h"
#include "games/driver_registry.h"
#include "games/sim_session.h"

namespace {

constexpr std::string_view kUsage =
    R"(blinkett-sim GAME-ID [--seed N] [--trace]
Reads commands from standard input, one a line; blank lines and lines that begin with # are ignored.
  hold MASK N     run N steps with the ButtonMask MASK held (decimal, or hexadecimal with 0x)
  run N           run N steps with no button held
  clock H M       call SetClock(H, M) before the next step
  clear-misses    call ClearMisses before the next step
  auto N          run N steps, each with the buttons the game's automatic player reports
                  (Autoplay, then Step, as the game screen does); an error for a game without one
  dump            print the status line
  save PATH       write the running game's whole state to the file PATH (a queued clock or
                  clear-misses is made first, so the state holds it)
  load PATH       replace the running game with the state in the file PATH: the steps that
                  follow are those the saved game would have run, whatever the --seed; a
                  state that is truncated, damaged, of another game or of a newer format is
                  refused with its line number and the reason, exit status 2
Status line, fields separated by one space:
  step=S state=T score=C misses=M sound=D segs=BITS
  S: steps run so far; T, C, M: the logic's State, Score and Misses; D: the SoundCode of the
  last step (-1 for none); BITS: one character per segment up to the game's segment capacity,
  1 lit, 0 dark, segment 0 first.
With --trace a status line is printed after every step as well. Every line is flushed at
once, so another program can drive blinkett-sim one command at a time through pipes.
An unknown id prints "Cannot find module " followed by the id on standard error and exits with
status 2; a malformed command prints its line number and the reason and exits with status 2.
PATH is the rest of the line, so it may hold spaces. The step count goes on across a load.
Each step is GameDriver::Step with maxCount = the game's segment capacity.
blinkett-sim --help prints this text, blinkett-sim --version the version.
)";

int UsageError(std::string_view reason) {
    std::cerr << "blinkett-sim: " << reason << "\n\n" << kUsage;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string gameId;
    bool haveId = false;
    bool trace = false;
    bool seeded = false;
    std::uint64_t seed = 0;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--version") {
            std::cout << "blinkett-sim " << BK_VERSION << "\n";
            return 0;
        }
        if (arg == "--trace") {
            trace = true;
        } else if (arg == "--seed") {
            if (i + 1 >= argc) {
                return UsageError("--seed needs a number");
            }
            std::string_view value = argv[++i];
            auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seed);
            if (value.empty() || error != std::errc() || end != value.data() + value.size()) {
                return UsageError("bad seed \"" + std::string(value) + "\"");
            }
            seeded = true;
        } else if (arg.starts_with("-") && arg.size() > 1) {
            return UsageError("unknown option " + std::string(arg));
        } else if (haveId) {
            return UsageError("more than one game id");
        } else {
            gameId = arg;
            haveId = true;
        }
    }
    if (!haveId) {
        return UsageError("no game id");
    }

    const bk::DriverRow* row = bk::DriverRegistry::FindRow(bk::Utf8ToUtf16(gameId));
    if (row == nullptr) {
        std::cerr << "Cannot find module " << gameId << '\n';
        return 2;
    }
    if (seeded) {
        bk::SeedRandom(seed);
    } else {
        bk::RandomizeFromClock();
    }

    std::ios::sync_with_stdio(false);
    bk::SimSession session(*row);
    return bk::RunSimCommands(session, std::cin, std::cout, std::cerr, trace);
}
