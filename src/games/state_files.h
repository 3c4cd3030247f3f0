// Where the program keeps game states between runs: a States folder beside the settings file
// (as Scores.cfg is), with two files per game. "<id>.state" is the quick-save slot the player
// writes and reads at will; "<id>.resume" holds the game the player left when the program
// ended, with the time it ended and whether it comes back paused, and is used up when the game
// is started again.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bk {

// The States folder in the directory of the settings file.
std::string StatesDirectoryPath(const std::string& settingsPath);

// A game left running when the program ended.
struct KeptGame {
    std::vector<std::uint8_t> State;  // the runner's SaveState
    std::int64_t EndedAt = 0;         // seconds since 1970 when the program ended
    bool Paused = false;              // comes back paused
};

class StateFiles {
public:
    explicit StateFiles(std::string directory) : directory_(std::move(directory)) {}

    // The file of a game's slot or kept game. Characters of the id that could leave the folder
    // or upset a file system become "_".
    std::string SlotPath(std::u16string_view gameId) const;
    std::string ResumePath(std::u16string_view gameId) const;

    // Both writes create the folder when missing and replace the file only once the new one is
    // complete. False when it could not be written.
    bool WriteSlot(std::u16string_view gameId, std::span<const std::uint8_t> state) const;
    bool Keep(std::u16string_view gameId, const KeptGame& game) const;
    // False when the game has no slot or it cannot be read; the state's own checks are the
    // runner's.
    bool ReadSlot(std::u16string_view gameId, std::vector<std::uint8_t>& state) const;
    // The kept game, removed from the folder so that it comes back once. False when there is
    // none, or its file is too short or not one of ours (which is removed too).
    bool TakeKept(std::u16string_view gameId, KeptGame& game) const;

private:
    std::string FileOf(std::u16string_view gameId, std::string_view extension) const;

    std::string directory_;
};

}  // namespace bk
