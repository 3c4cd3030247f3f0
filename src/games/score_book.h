// The best scores that outlive a game: per game id, those of game A and game B, kept in the
// text configuration file Scores.cfg beside the settings file (one group per game id).
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "games/game_driver.h"

namespace bk {

class ScoreBook {
public:
    // An empty book that Load and Save keep in `filePath` (none: only in memory).
    explicit ScoreBook(std::string filePath = {});

    // Reads the file. A missing, unreadable or damaged file means no best scores; values out
    // of 0..999 are clamped. Never throws.
    void Load();
    // Reads the scores from the bytes of a file (what Load does with the file's contents).
    void LoadFrom(std::span<const std::uint8_t> bytes);
    // Writes every game with a best score above 0 (atomic replace, as the settings file).
    // False when the file could not be written; the book then stays unsaved. A read-only file
    // is left as it is, and standard error says once that the scores will not be kept.
    bool Save();
    // Writes only when something changed since the last successful Save or Load.
    void SaveIfChanged();
    bool Changed() const { return changed_; }

    // The best scores of a game; 0 and 0 for a game not in the book.
    ModeScores Get(std::u16string_view gameId) const;
    // Records a game's best scores (clamped); true when they differ from the book's.
    bool Set(std::u16string_view gameId, ModeScores scores);

    const std::string& FilePath() const { return filePath_; }
    const std::map<std::u16string, ModeScores, std::less<>>& Entries() const { return entries_; }

private:
    std::string filePath_;
    std::map<std::u16string, ModeScores, std::less<>> entries_;
    bool changed_ = false;
    bool problemTold_ = false;
};

// Scores.cfg in the directory of the settings file.
std::string ScoresFilePath(const std::string& settingsPath);

}  // namespace bk
