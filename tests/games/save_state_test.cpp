// Save states of every game, taken at many points of a recorded run (on the clock, with the
// alarm ringing, in play, after a game): loaded into a fresh session with the random
// generator seeded otherwise, each goes on exactly as the run that never stopped.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/random.h"
#include "games/driver_registry.h"
#include "games/handheld_logic.h"
#include "games/sim_session.h"

namespace bk {
namespace {

constexpr std::int64_t kCheckpointEvery = 200;
// Steps compared after each load; a multiple of kCheckpointEvery, so the run's own state at
// the end of them is at hand.
constexpr std::int64_t kContinuation = 400;

// What the run does before step `i`, from the step number alone, so that a continuation can
// replay it from any step.
struct Input {
    std::optional<std::pair<int, int>> Clock;  // queued before the step
    bool ClearMisses = false;                  // queued before the step
    bool Automatic = false;
    ButtonMask Buttons = 0;
};

// The game a run plays.
struct Script {
    const DriverRow& Row;
    bool Automatic;                   // the game has an automatic player
    std::pair<int, int> BeforeAlarm;  // the minute before the alarm time
};

// Power-on, Time to the clock, Alarm to arm the alarm at its power-on time, Time back to the
// clock; the clock set to the minute before, so the alarm rings for its minute; then Game B,
// UpRight (the race game starts with it) and a game played by the automatic player or by
// presses of the game's moving buttons, its misses cleared now and then so that it lasts and
// scores; then whatever follows the game (its end, the clock).
Input InputAt(std::int64_t i, const Script& run) {
    Input input;
    if (i >= 2 && i < 5) {
        input.Buttons = ButtonTime;
    } else if (i >= 20 && i < 22) {
        input.Buttons = ButtonAlarm;
    } else if (i >= 40 && i < 42) {
        input.Buttons = ButtonTime;
    } else if (i == 60) {
        input.Clock = run.BeforeAlarm;
    } else if (i >= 12000 && i < 12003) {
        input.Buttons = ButtonGameB;
    } else if (i >= 12020 && i < 12023) {
        input.Buttons = ButtonUpRight;
    } else if (i >= 12030) {
        input.ClearMisses = i < 20000 && i % 100 == 0;
        if (run.Automatic) {
            input.Automatic = true;
        } else {
            // Six presses of one moving button, then six of another chosen by a hash of the
            // step number, and so on.
            std::vector<ButtonMask> moves;
            for (ButtonMask bit = 1; bit != 0; bit <<= 1) {
                if ((run.Row.Settings.ButtonsRead & bit) != 0 &&
                    (bit & (ButtonGameA | ButtonGameB | ButtonTime | ButtonAlarm | ButtonReset)) == 0) {
                    moves.push_back(bit);
                }
            }
            std::uint64_t h = (static_cast<std::uint64_t>(i / 120) + 0x9E3779B97F4A7C15ULL) * 0xBF58476D1CE4E5B9ULL;
            h ^= h >> 31;
            if (!moves.empty() && i % 20 < 10) {
                input.Buttons = moves[h % moves.size()];
            }
        }
    }
    return input;
}

void Apply(SimSession& session, const Input& input) {
    if (input.Clock) {
        session.QueueClock(input.Clock->first, input.Clock->second);
    }
    if (input.ClearMisses) {
        session.QueueClearMisses();
    }
    if (input.Automatic) {
        session.AutoStep();
    } else {
        session.Step(input.Buttons);
    }
}

// A status line without its step count, which goes on across a load.
std::string WithoutStep(const std::string& line) {
    return line.substr(line.find(' '));
}

std::string Name(const DriverRow& row) {
    return std::string(row.GameId.begin(), row.GameId.end());
}

TEST(SaveStateTest, EveryGameGoesOnFromAStateAsIfItHadNeverStopped) {
    constexpr std::int64_t kRunLength = 24000;
    for (const DriverRow& row : DriverRegistry::Rows()) {
        SCOPED_TRACE(Name(row));
        DriverRegistry::ResetForTesting();
        SeedRandom(5);

        // The run that never stops: its status line after every step, its state at every
        // checkpoint.
        std::vector<std::string> lines;
        std::map<std::int64_t, std::vector<std::uint8_t>> states;
        bool alarmRang = false;
        bool scored = false;
        std::optional<Script> run;
        {
            SimSession session(row);
            const HandheldLogic& start = *session.Logic();
            int minutes = (start.AlarmHours * 60 + start.AlarmMinutes + 24 * 60 - 1) % (24 * 60);
            run.emplace(Script{row, session.HasAutoplay(), {minutes / 60, minutes % 60}});
            for (std::int64_t i = 0; i < kRunLength + kContinuation; ++i) {
                if (i % kCheckpointEvery == 0) {
                    states[i] = session.SaveState();
                    const HandheldLogic& logic = *session.Logic();
                    alarmRang |= logic.AlarmState == AlarmState::Sounding || logic.AlarmState == AlarmState::Quiet;
                    scored |= logic.Score > 0;
                }
                Apply(session, InputAt(i, *run));
                lines.push_back(WithoutStep(session.StatusLine()));
            }
        }
        EXPECT_TRUE(alarmRang);
        // States were taken in play, for the games that have one.
        EXPECT_EQ(scored, row.Driver.BestScores != nullptr);

        for (const auto& [at, state] : states) {
            if (at >= kRunLength) {
                break;
            }
            SCOPED_TRACE("state saved before step " + std::to_string(at));
            DriverRegistry::ResetForTesting();
            SeedRandom(9);
            SimSession session(row);
            std::string error;
            ASSERT_TRUE(session.LoadState(state, error)) << error;
            EXPECT_EQ(session.SaveState(), state);
            if (at > 0) {
                // The loaded session shows what the saved one showed.
                EXPECT_EQ(WithoutStep(session.StatusLine()), lines[static_cast<std::size_t>(at - 1)]);
            }
            for (std::int64_t i = at; i < at + kContinuation; ++i) {
                Apply(session, InputAt(i, *run));
                ASSERT_EQ(WithoutStep(session.StatusLine()), lines[static_cast<std::size_t>(i)]) << "step " << i;
            }
            EXPECT_EQ(session.SaveState(), states[at + kContinuation]);
        }
    }
}

}  // namespace
}  // namespace bk
