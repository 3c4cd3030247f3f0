// Best scores that outlive a game: Scores.cfg read whatever state it is in, and a game played
// to its end leaving its best score for the next runner of the same game, which shows it on
// the LCD while Game A is held.
#include "games/score_book.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/zip/package_archive.h"
#include "games/game_runner.h"
#include "games/handheld_logic.h"
#include "platform/headless.h"

namespace bk {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(ScoreBookTest, AFileInAnyStateGivesOnlyScoresTheLcdCanShow) {
    using Entries = std::vector<std::pair<std::u16string, ModeScores>>;
    const struct {
        const char* Case;
        std::string File;
        Entries Expected;
    } cases[] = {
        {"two games",
         "group IM04_MerryCook\r\n  GameA = 12\r\n  GameB = 340\r\nend\r\ngroup EG26_Egg\r\n  GameB = 7\r\nend\r\n",
         {{u"EG26_Egg", {0, 7}}, {u"IM04_MerryCook", {12, 340}}}},
        {"out of range is clamped",
         "group FR27_Fire\r\n  GameA = 5000\r\n  GameB = -3\r\nend\r\n",
         {{u"FR27_Fire", {999, 0}}}},
        {"no number is no score", "group FR27_Fire\r\n  GameA = many\r\nend\r\n", {}},
        {"values outside a group are not a game's", "GameA = 12\r\n", {}},
        {"a stray end spoils the whole file",
         "group FR27_Fire\r\n  GameA = 5\r\nend\r\nend\r\ngroup EG26_Egg\r\n  GameA = 9\r\nend\r\n",
         {}},
        {"line feeds alone end lines too", "group FR27_Fire\n  GameA = 5\nend\n", {{u"FR27_Fire", {5, 0}}}},
        {"no bytes at all", "", {}},
        {"binary noise", std::string("\x00\xFF\r\n#\x01group \r\nend", 17), {}},
    };
    for (const auto& c : cases) {
        ScoreBook book;
        book.Set(u"OC22_Octopus", {1, 1});  // whatever was there before goes
        book.LoadFrom(Bytes(c.File));
        Entries got(book.Entries().begin(), book.Entries().end());
        EXPECT_EQ(got, c.Expected) << c.Case;
        EXPECT_FALSE(book.Changed()) << c.Case;
    }
}

TEST(ScoreBookTest, SavedScoresReadBackAndClearedOnesLeaveTheFile) {
    fs::path dir = fs::temp_directory_path() / ("bk_scores_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    std::string path = (dir / "config" / "Scores.cfg").string();  // the directory is made
    ScoreBook book(path);
    book.Load();
    EXPECT_TRUE(book.Entries().empty());
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(book.Set(u"EG26_Egg", {25, 0}));
    EXPECT_FALSE(book.Set(u"EG26_Egg", {25, 0}));
    EXPECT_TRUE(book.Set(u"FR27_Fire", {3, 1000}));
    ASSERT_TRUE(book.Save());
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(),
              "group EG26_Egg\r\n  GameA = 25\r\n  GameB = 0\r\nend\r\n"
              "group FR27_Fire\r\n  GameA = 3\r\n  GameB = 999\r\nend\r\n");

    ScoreBook again(path);
    again.Load();
    EXPECT_EQ(again.Get(u"FR27_Fire"), (ModeScores{3, 999}));
    EXPECT_TRUE(again.Set(u"FR27_Fire", {0, 0}));
    ASSERT_TRUE(again.Save());
    ScoreBook third(path);
    third.Load();
    EXPECT_EQ(third.Entries().size(), 1u);
    EXPECT_EQ(third.Get(u"FR27_Fire"), ModeScores{});
    EXPECT_EQ(ScoresFilePath("/home/u/.config/blinkett/BKConfig.cfg"), "/home/u/.config/blinkett/Scores.cfg");
    fs::remove_all(dir);
}

class BestScoreRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::UseHeadlessDrivers();
        dir_ = fs::temp_directory_path() / ("bk_best_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / "Scores.cfg").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    void Step(GameRunner& runner, ButtonMask buttons) {
        SoundCode sound = NoSound;
        runner.Step(buttons, static_cast<std::int32_t>(segments_.size()), segments_.data(), sound);
    }
    static ModeScores Best(GameRunner& runner) {
        ModeScores s;
        runner.Driver.BestScores(s, false);
        return s;
    }
    // The three digits of the cook game's score display (a..g from segments 31, 38 and 45),
    // leading blanks skipped; -1 when they show no number.
    int ShownNumber() const {
        int value = 0;
        bool any = false;
        for (int first : {31, 38, 45}) {
            int digit = -1;
            for (int d = 0; d <= kBlankDigit; ++d) {
                bool same = true;
                for (int k = 0; k < 7; ++k) {
                    same = same && (segments_[static_cast<std::size_t>(first + k)] != 0) == DigitTable[d][k];
                }
                if (same) {
                    digit = d;
                }
            }
            if (digit < 0 || (digit == kBlankDigit && any)) {
                return -1;
            }
            if (digit != kBlankDigit) {
                value = value * 10 + digit;
                any = true;
            }
        }
        return any ? value : -1;
    }
    // Holds Game A for a few steps, as a player who wants to see the best score does.
    int BestShownWhileGameAHeld(GameRunner& runner) {
        for (int i = 0; i < 5; ++i) {
            Step(runner, ButtonGameA);
        }
        return ShownNumber();
    }

    fs::path dir_;
    std::string path_;
    std::array<std::uint8_t, 73> segments_{};
    const zip::PackageArchive package_{(fs::path(BK_BIN_DIR) / "Games" / "IM04_MerryCook.bkz").string()};
};

TEST_F(BestScoreRunTest, AGamePlayedToItsEndShowsItsBestScoreInTheNextRunnerUntilReset) {
    int best = 0;
    {
        ScoreBook book(path_);
        book.Load();
        GameRunner runner(package_, &book);
        EXPECT_EQ(BestShownWhileGameAHeld(runner), 0);
        Step(runner, 0);  // play starts on release
        // The automatic player catches for a while, then nobody does until the game is over.
        for (int i = 0; i < 3000; ++i) {
            ButtonMask buttons = 0;
            runner.Autoplay(buttons);
            Step(runner, buttons);
        }
        for (int i = 0; i < 100000 && Best(runner).GameA == 0; ++i) {
            Step(runner, 0);
        }
        best = Best(runner).GameA;
        ASSERT_GT(best, 0);
        // Written when the game ended, not only when the runner goes.
        ScoreBook onDisk(path_);
        onDisk.Load();
        EXPECT_EQ(onDisk.Get(u"IM04_MerryCook"), (ModeScores{best, 0}));
    }
    {
        ScoreBook book(path_);
        book.Load();
        GameRunner runner(package_, &book);
        EXPECT_EQ(BestShownWhileGameAHeld(runner), best);
        // The device's Reset clears its best scores, and so they are gone for good.
        Step(runner, ButtonReset);
        Step(runner, 0);
    }
    {
        ScoreBook book(path_);
        book.Load();
        EXPECT_TRUE(book.Entries().empty());
        GameRunner runner(package_, &book);
        EXPECT_EQ(BestShownWhileGameAHeld(runner), 0);
    }
    {
        // Without a book the runner behaves as it always did: nothing is kept.
        GameRunner runner(package_);
        EXPECT_EQ(BestShownWhileGameAHeld(runner), 0);
    }
}

}  // namespace
}  // namespace bk
