/*
 * Keeps each game's best scores for game A and game B in a map keyed by UTF-16 game id, and moves
 * them to and from a text configuration file. Load reads the file and hands its bytes to LoadFrom,
 * and Set records changes and marks the book changed. Save or SaveIfChanged writes every entry as
 * one group of two integers and clears the mark only on success. The map never holds a 0 and 0
 * entry, so the file lists only games that have a score.
 */
#include "games/score_book.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "core/file_system.h"
#include "core/notice.h"
#include "core/stream.h"
#include "core/text.h"
#include "data/config_text.h"
#include "data/settings.h"

namespace bk {
namespace {

constexpr char kFileName[] = "Scores.cfg";
constexpr char kGameAKey[] = "GameA";
constexpr char kGameBKey[] = "GameB";

ModeScores Clamped(ModeScores s) {
    // For example, 1200 becomes 999 and -5 becomes 0, the same in both modes.
    return {std::clamp(s.GameA, 0, 999), std::clamp(s.GameB, 0, 999)};
}

}  // namespace

std::string ScoresFilePath(const std::string& settingsPath) {
    // Only '/' separates directories: "cfg/Settings.cfg" gives "cfg/Scores.cfg", and a bare
    // "Settings.cfg" gives a bare "Scores.cfg".
    std::size_t slash = settingsPath.rfind('/');
    return slash == std::string::npos ? kFileName : settingsPath.substr(0, slash + 1) + kFileName;
}

ScoreBook::ScoreBook(std::string filePath) : filePath_(std::move(filePath)) {}

void ScoreBook::Load() {
    entries_.clear();
    changed_ = false;
    // An empty path is the memory-only book. The entries are already cleared, so a missing or
    // unopenable file never leaves old scores behind.
    if (filePath_.empty()) {
        return;
    }
    FileStream file(filePath_, FileStream::Mode::Read);
    if (!file.IsOpen()) {
        return;
    }
    MemoryStream content;
    CopyStream(file, content);
    LoadFrom({content.Data(), content.Length()});
}

void ScoreBook::LoadFrom(std::span<const std::uint8_t> bytes) {
    entries_.clear();
    changed_ = false;
    try {
        MemoryStream stream;
        stream.Write(bytes.data(), bytes.size());
        stream.SetPosition(0);
        TextConfigReader reader(stream);
        // Each group names a game; anything else in the file is not ours and is skipped.
        std::vector<std::string> games;
        // Only a top-level child that has children of its own counts as a game group; plain values
        // at the top are skipped.
        for (const auto& child : reader.Root().Children()) {
            if (!child->Children().empty()) {
                games.push_back(child->Name());
            }
        }
        for (const std::string& game : games) {
            reader.EnterGroup(game);
            ModeScores s{reader.ReadInteger(kGameAKey, 0), reader.ReadInteger(kGameBKey, 0)};
            reader.LeaveGroup();
            s = Clamped(s);
            // Scores that clamp to 0 and 0 are dropped, as Set drops them, so no empty entry
            // enters the map.
            if (s != ModeScores{}) {
                entries_[Cp1252ToUtf16(game)] = s;
            }
        }
    } catch (const std::exception&) {
        // A damaged file: no best scores rather than some of them.
        entries_.clear();
    }
}

bool ScoreBook::Save() {
    if (filePath_.empty()) {
        return false;
    }
    if (std::string problem = ReplaceProblem(filePath_); !problem.empty()) {
        // problemTold_ limits the notice to one per book. Every later Save still returns false and
        // leaves changed_ set, so SaveIfChanged keeps trying.
        if (!problemTold_) {
            problemTold_ = true;
            Notice("the best scores will not be kept: " + filePath_ + " " + problem);
        }
        return false;
    }
    try {
        MemoryStream content;
        TextConfigWriter writer(content);
        for (const auto& [game, scores] : entries_) {
            writer.BeginGroup(Utf16ToCp1252(game));
            writer.WriteInteger(kGameAKey, scores.GameA);
            writer.WriteInteger(kGameBKey, scores.GameB);
            writer.EndGroup();
        }
        // The whole file is built in memory first, so a throw from the writer leaves the file on
        // disk untouched.
        if (!MakeDirectories(DirectoryOf(filePath_)) || !ReplaceFile(filePath_, {content.Data(), content.Length()})) {
            return false;
        }
    } catch (const std::exception&) {
        return false;
    }
    // Only a successful write clears the mark; every failing return above leaves it set.
    changed_ = false;
    return true;
}

void ScoreBook::SaveIfChanged() {
    if (changed_) {
        Save();
    }
}

ModeScores ScoreBook::Get(std::u16string_view gameId) const {
    auto it = entries_.find(gameId);
    return it == entries_.end() ? ModeScores{} : it->second;
}

bool ScoreBook::Set(std::u16string_view gameId, ModeScores scores) {
    scores = Clamped(scores);
    // Unchanged scores return false without marking the book.
    if (Get(gameId) == scores) {
        return false;
    }
    // A game whose best scores were cleared (the device's Reset) leaves the book.
    if (scores == ModeScores{}) {
        // The entry surely exists here. An absent game reads as 0 and 0, which equals the cleared
        // scores, so that case already returned above.
        entries_.erase(entries_.find(gameId));
    } else {
        entries_.insert_or_assign(std::u16string(gameId), scores);
    }
    changed_ = true;
    return true;
}

}  // namespace bk
