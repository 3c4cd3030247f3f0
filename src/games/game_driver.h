// The values a game logic exchanges with the rest of the program, and the record of entry
// points through which the game runner drives one logic without knowing which game it is.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bk {

// The device buttons held during one step, one bit per button. Every game uses the same bits
// and reads only those of its own buttons.
using ButtonMask = std::uint32_t;

inline constexpr ButtonMask ButtonGameA = 0x0001;
inline constexpr ButtonMask ButtonGameB = 0x0002;
inline constexpr ButtonMask ButtonTime = 0x0004;
inline constexpr ButtonMask ButtonAlarm = 0x0008;
inline constexpr ButtonMask ButtonReset = 0x0010;
inline constexpr ButtonMask ButtonLeft = 0x0020;
inline constexpr ButtonMask ButtonRight = 0x0040;
// Bits 7 and 8 belong to no button.
inline constexpr ButtonMask ButtonUpLeft = 0x0200;
inline constexpr ButtonMask ButtonUpRight = 0x0400;
inline constexpr ButtonMask ButtonDownLeft = 0x0800;
inline constexpr ButtonMask ButtonDownRight = 0x1000;

// The sound a step asks for: a number of the game's own (matched against the sound codes of
// its configuration), or NoSound.
using SoundCode = std::int32_t;
inline constexpr SoundCode NoSound = -1;

// One byte per LCD segment, index i for the i-th segment of the game's configuration: 0 dark,
// anything else lit (the logics write only 0 and 1). The bytes keep their values between
// steps; a logic rewrites only what changes when it redraws.
using SegmentStates = std::span<std::uint8_t>;

// The best scores of game A and game B, 0..999 each.
struct ModeScores {
    std::int32_t GameA = 0;
    std::int32_t GameB = 0;
    bool operator==(const ModeScores&) const = default;
};

// The entry points of one game's driver, in their fixed order. The record is copied whole
// from the registry into the runner; an entry that a game lacks stays empty.
struct GameDriver {
    // Creates the logic object in its power-on state.
    void (*Init)() = nullptr;
    // Frees the logic object.
    void (*Done)() = nullptr;
    // Runs 10 ms of the game with `buttons` held. Writes the sound of the step (NoSound for
    // none) to `sound` and the first min(maxCount, capacity) segment states to `segments`;
    // bytes beyond that are left alone.
    void (*Step)(ButtonMask buttons, std::int32_t maxCount, std::uint8_t* segments, SoundCode& sound) = nullptr;
    // Sets the device clock; out-of-range values are clamped.
    void (*SetClock)(std::int32_t hours, std::int32_t minutes) = nullptr;
    // Sets the miss counter to 0.
    void (*ClearMisses)() = nullptr;
    // Advances the automatic player by one step and reports the buttons it presses. Only games
    // with an automatic player have this entry.
    void (*Autoplay)(ButtonMask& buttons) = nullptr;
    // Reads the logic's best scores into `scores` (set false) or gives it these (set true,
    // each clamped to 0..999), so that they outlive the logic. Games without a score lack
    // this entry.
    void (*BestScores)(ModeScores& scores, bool set) = nullptr;
    // Writes the whole state of the running game `gameId` to `bytes` (games/game_state.h):
    // everything the next steps depend on, the random generator and the automatic player
    // included. Empty when no logic runs.
    void (*SaveState)(std::u16string_view gameId, std::vector<std::uint8_t>& bytes) = nullptr;
    // Replaces the running logic's state with the state in `bytes`, which must be a whole,
    // undamaged state of game `gameId` made by this logic's version. The state is checked
    // completely before anything changes: a refused state sets `error` to why, returns false
    // and leaves the game as it was. A loaded state reports its segment states and sound as
    // Step does, as the step before the save left them.
    bool (*LoadState)(std::u16string_view gameId, std::span<const std::uint8_t> bytes, std::int32_t maxCount,
                      std::uint8_t* segments, SoundCode& sound, std::string& error) = nullptr;
};

}  // namespace bk
