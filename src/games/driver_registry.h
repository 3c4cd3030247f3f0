// The registry: the only place where game ids are bound to game logics. The runner looks up
// the id that a game's package names and gets the driver of its logic.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "games/game_driver.h"

namespace bk {

class HandheldLogic;

// What one registry row tells the driver of its game besides the logic class.
struct DriverSettings {
    ButtonMask ButtonsRead = 0;            // bits passed on to the logic; the others are ignored
    std::int32_t SegmentCapacity = 0;      // segments of the game; Step copies at most this many
    std::array<std::int32_t, 7> Timing{};  // EggLogic only: its constants T1..T7 in ms
};

// One game id with its driver.
struct DriverRow {
    std::u16string_view GameId;  // the id as a game's description names it
    DriverSettings Settings;     // buttons, capacity and timing of the id
    GameDriver Driver;           // the entry points, bound to the logic and these settings
    // The running logic of the driver (none outside Init..Done), for the headless simulator,
    // which shows its state, score and misses, and for the tests, which also set it up.
    HandheldLogic* (*CurrentLogic)() = nullptr;
    // Tests only: ends the running logic and forgets what earlier games of the same logic
    // class left behind (segment states, sound, the automatic player's state).
    void (*ResetState)() = nullptr;
};

class DriverRegistry {
public:
    // Clears `driver`, then copies the driver of `gameId` (exact, case-sensitive comparison)
    // and returns true; returns false, with `driver` left empty, for an unknown id.
    static bool FindDriver(const std::u16string& gameId, GameDriver& driver);
    // The whole row of `gameId`, or nullptr.
    static const DriverRow* FindRow(std::u16string_view gameId);
    // Every row, in the order in which ids are tried.
    static std::span<const DriverRow> Rows();

    // For tests only: puts every driver back into the state it has when the program starts,
    // so that a test does not see what an earlier test left in the drivers' shared state.
    // The program never calls it: there a game does show what the last game of its logic
    // class left behind.
    static void ResetForTesting();
};

}  // namespace bk
