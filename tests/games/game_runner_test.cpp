// The runner on the game packages the build makes, and on copies of one of them damaged in the
// ways a package author might damage it.
#include "games/game_runner.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/fatal_error.h"
#include "data/game_load_error.h"
#include "core/stream.h"
#include "core/text.h"
#include "data/settings.h"
#include "data/zip/package_archive.h"
#include "fakes/fake_sound.h"
#include "games/driver_registry.h"
#include "games/handheld_logic.h"
#include "games/score_book.h"
#include "pack/zip_writer.h"
#include "platform/headless.h"

namespace bk {
namespace {

namespace fs = std::filesystem;
using Entries = std::map<std::string, std::vector<std::uint8_t>>;

// Bundled packages are looked for in the Games folder under BK_BIN_DIR, which the build defines
// for the test.
const fs::path kGames = fs::path(BK_BIN_DIR) / "Games";

// Collects every .bkz file in the games folder. If the folder is missing, the result is empty and
// the first test's count check fails with its hint to build the packages.
std::vector<fs::path> BundledGames() {
    std::vector<fs::path> found;
    if (fs::exists(kGames)) {
        for (const auto& entry : fs::directory_iterator(kGames)) {
            if (entry.path().extension() == ".bkz") {
                found.push_back(entry.path());
            }
        }
    }
    // Directory iteration order is unspecified, so sorting keeps the order of the traces the same
    // from run to run.
    std::sort(found.begin(), found.end());
    return found;
}

// Extracts every entry into memory, keyed by its UTF-8 name. Because the map orders its keys,
// EggWith rewrites the entries in name order rather than in the package's own order.
Entries ReadEntries(const zip::PackageArchive& package) {
    Entries entries;
    const WideStringList& names = package.EntryNames();
    for (std::size_t i = 0; i < names.Count(); ++i) {
        MemoryStream stream;
        package.Extract(names[i], stream);
        entries[Utf16ToUtf8(names[i])] = stream.Bytes();
    }
    return entries;
}

class GameRunnerTest : public ::testing::Test {
protected:
    // Headless drivers are selected before any runner is made. The scratch folder is named after
    // the process id and the test, so runs in parallel and the tests within one run never share a
    // folder.
    void SetUp() override {
        test::UseHeadlessDrivers();
        dir_ = fs::temp_directory_path() / ("bk_runner_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    // Removing the whole folder also removes every package that EggWith wrote for the test.
    void TearDown() override { fs::remove_all(dir_); }

    static zip::PackageArchive Bundled(const std::string& id) {
        return zip::PackageArchive((kGames / (id + ".bkz")).string());
    }

    // A copy of the Egg game's package with the given changes.
    zip::PackageArchive EggWith(const std::function<void(Entries&)>& change) {
        // EXPECT rather than ASSERT is used below, because gtest's ASSERT macros can only be used
        // in functions that return void, and this one returns a package.
        Entries entries = ReadEntries(Bundled("EG26_Egg"));
        change(entries);
        // The running counter gives each copy made in one test its own file, so a later copy never
        // overwrites a package that is still open.
        fs::path path = dir_ / ("package" + std::to_string(made_++) + ".bkz");
        pack::ZipWriter zip;
        std::string error;
        EXPECT_TRUE(zip.Open(path.string(), &error)) << error;
        for (auto& [name, data] : entries) {
            EXPECT_TRUE(zip.Add(name, data, pack::ZipWriter::Method::Deflate, &error)) << error;
        }
        EXPECT_TRUE(zip.Close(&error)) << error;
        return zip::PackageArchive(path.string());
    }

    fs::path dir_;
    int made_ = 0;
};

// One package is expected per registry row, and each package must bind the row whose id equals its
// file stem.
TEST_F(GameRunnerTest, EveryBundledGameBindsItsDriverAndStartsItsLogic) {
    std::vector<fs::path> games = BundledGames();
    ASSERT_EQ(games.size(), DriverRegistry::Rows().size()) << "build the game packages into " << kGames;
    for (const fs::path& path : games) {
        SCOPED_TRACE(path.filename().string());
        zip::PackageArchive package(path.string());
        const DriverRow* row = nullptr;
        {
            // The runner lives in an inner scope so that its destructor has run before the check
            // after the block.
            GameRunner runner(package);
            EXPECT_EQ(runner.Package, &package);
            row = DriverRegistry::FindRow(runner.Config.GameId);
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(Utf16ToUtf8(runner.Config.GameId), path.stem().string());
            EXPECT_EQ(runner.Driver.Step, row->Driver.Step);
            EXPECT_NE(row->CurrentLogic(), nullptr) << "Init ran";
            // A 10 ms timer at the finest resolution, waiting for the game screen's handler.
            ASSERT_NE(runner.Timer, nullptr);
            EXPECT_EQ(runner.Timer->Interval, 10u);
            EXPECT_EQ(runner.Timer->Resolution, 1u);
            EXPECT_EQ(runner.Timer->TimerId, 0u);
            // All buttons start set, so a driver without an automatic player passes only if
            // Autoplay clears the mask.
            ButtonMask buttons = 0xFFFF;
            runner.Autoplay(buttons);
            if (row->Driver.Autoplay == nullptr) {
                EXPECT_EQ(buttons, 0u) << "no automatic player presses nothing";
            }
        }
        EXPECT_EQ(row->CurrentLogic(), nullptr) << "Done ran";
    }
}

TEST_F(GameRunnerTest, StepsRunTheGame) {
    zip::PackageArchive package = Bundled("EG26_Egg");
    GameRunner runner(package);
    // The segment buffer holds one byte per segment in the description. Step writes into it and
    // reports a sound code.
    std::vector<std::uint8_t> segments(runner.Config.Segments.size(), 0);
    auto count = static_cast<std::int32_t>(segments.size());
    SoundCode sound = 0;
    runner.Step(0, count, segments.data(), sound);
    EXPECT_EQ(sound, NoSound);
    std::vector<std::uint8_t> poweredOn = segments;
    // After the first step with no buttons, at least one segment must be lit.
    EXPECT_NE(std::count(poweredOn.begin(), poweredOn.end(), 1), 0);
    for (int i = 0; i < 10; ++i) {
        // Game A is held for five steps and then released for five, and the display must differ
        // from the powered-on one.
        runner.Step(i < 5 ? ButtonGameA : 0, count, segments.data(), sound);
    }
    EXPECT_NE(segments, poweredOn) << "Game A starts a game";
}

TEST_F(GameRunnerTest, AStateGoesFromOneRunnerToAnotherAndNeverLowersAKeptBestScore) {
    zip::PackageArchive package = Bundled("EG26_Egg");
    ScoreBook book;
    std::vector<std::uint8_t> state;
    std::vector<std::uint8_t> shown;
    {
        GameRunner runner(package, &book);
        // The scores {10, 20} are written into the driver with the flag true, and later read back
        // with false.
        ModeScores carried{10, 20};
        runner.Driver.BestScores(carried, true);
        shown.assign(runner.Config.Segments.size(), 0);
        SoundCode sound = NoSound;
        // Game B is held for the first five of 400 steps, so the saved state is taken with a game
        // under way.
        for (int i = 0; i < 400; ++i) {
            runner.Step(i < 5 ? ButtonGameB : 0, static_cast<std::int32_t>(shown.size()), shown.data(), sound);
        }
        state = runner.SaveState();
    }
    // The book is changed after the state was saved, so the second runner starts from the book's
    // {500, 7}.
    book.Set(u"EG26_Egg", {500, 7});

    GameRunner runner(package, &book);
    std::vector<std::uint8_t> segments(shown.size(), 0);
    auto count = static_cast<std::int32_t>(segments.size());
    SoundCode sound = NoSound;
    std::string error;
    // A refused load must report the bytes it got against the bytes it needs, and leave the
    // segment buffer untouched.
    EXPECT_FALSE(runner.LoadState(std::span(state).first(3), count, segments.data(), sound, error));
    EXPECT_EQ(error, "the state is truncated (3 of 7 bytes)");
    EXPECT_EQ(segments, std::vector<std::uint8_t>(shown.size(), 0)) << "a refused state shows nothing";

    ASSERT_TRUE(runner.LoadState(state, count, segments.data(), sound, error)) << error;
    EXPECT_EQ(segments, shown);
    ModeScores best;
    runner.Driver.BestScores(best, false);
    // Each mode keeps the higher score: in the first mode the book's 500 beats the state's 10, and
    // in the second the state's 20 beats the book's 7.
    EXPECT_EQ(best, (ModeScores{500, 20})) << "the book's 500 stays, the state's 20 is kept";
    EXPECT_EQ(book.Get(u"EG26_Egg"), (ModeScores{500, 20}));
}

TEST_F(GameRunnerTest, TheClockRunsOnOverTheTimeThatPassedAndAGameInPlayIsToldFromTheClockSide) {
    zip::PackageArchive package = Bundled("EG26_Egg");
    GameRunner runner(package);
    // The logic is reached through the registry row that the runner started, so setting its fields
    // here changes what the runner advances.
    HandheldLogic& logic = *DriverRegistry::FindRow(u"EG26_Egg")->CurrentLogic();
    struct Case {
        std::int32_t State, Hours, Minutes, Millis;
        std::int64_t Seconds;
        std::int32_t WantHours, WantMinutes, WantMillis;
        bool InPlay;
    };
    const Case cases[] = {
        // The seconds already counted in the minute carry into the next one.
        {1, 10, 59, 30000, 45, 11, 0, 15000, false},
        // Over midnight, and over whole days, which change nothing.
        {1, 23, 30, 0, 3600, 0, 30, 0, false},
        {2, 8, 15, 120, 3 * 86400 + 61, 8, 16, 1120, false},
        // A game in play: its clock runs on too.
        {7, 9, 0, 0, 600, 9, 10, 0, true},
        // The time is still being set, or the clock went back: nothing moves.
        {0, 12, 0, 0, 7200, 12, 0, 0, false},
        {1, 12, 0, 0, -30, 12, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.State) + " " + std::to_string(c.Seconds));
        logic.State = c.State;
        logic.Hours = c.Hours;
        logic.Minutes = c.Minutes;
        logic.MinuteMillis = c.Millis;
        // InPlay is read before the advance. Only state 7 is expected to count as a game in play.
        EXPECT_EQ(runner.InPlay(), c.InPlay);
        runner.AdvanceClock(c.Seconds);
        EXPECT_EQ(logic.Hours, c.WantHours);
        EXPECT_EQ(logic.Minutes, c.WantMinutes);
        EXPECT_EQ(logic.MinuteMillis, c.WantMillis);
    }
}

TEST_F(GameRunnerTest, PlaysTheSoundOfACodeAtTheSettingsVolume) {
    test::FakeSoundComponent sound;
    ASSERT_TRUE(sound.Initialize());
    test::FakeWaveList waves;
    // The wave left from an earlier game must be replaced: after LoadSounds the list holds exactly
    // one wave per sound entry, and each entry's wave index is its position.
    waves.Add();  // left from an earlier game
    zip::PackageArchive package = Bundled("EG26_Egg");
    GameRunner runner(package);
    runner.LoadSounds(waves);
    ASSERT_EQ(waves.Count(), static_cast<std::int32_t>(runner.Config.Sounds.size()));
    for (std::size_t i = 0; i < runner.Config.Sounds.size(); ++i) {
        EXPECT_EQ(runner.Config.Sounds[i].WaveIndex, static_cast<std::int32_t>(i));
    }
    // The fifth entry carries code 5. The code is what PlaySound is given, and the wave index is
    // where the play is counted.
    const SoundEntry& catchSound = runner.Config.Sounds[4];
    ASSERT_EQ(catchSound.Code, 5);

    // Sums the plays over every wave, so a play of the wrong wave still shows in the total.
    auto plays = [&] {
        std::uint64_t total = 0;
        for (std::int32_t i = 0; i < waves.Count(); ++i) {
            total += waves.PlayCount(i);
        }
        return total;
    };
    Settings settings;
    settings.SoundVolume = 50;
    runner.PlaySound(waves, NoSound, settings);
    runner.PlaySound(waves, 99, settings);
    EXPECT_EQ(plays(), 0u) << "no sound, or a code without one";
    settings.SoundInGame = false;
    runner.PlaySound(waves, 5, settings);
    EXPECT_EQ(plays(), 0u) << "game sound off";

    settings.SoundInGame = true;
    runner.PlaySound(waves, 5, settings);
    runner.PlaySound(waves, 5, settings);
    EXPECT_EQ(waves.PlayCount(catchSound.WaveIndex), 2u) << "the second copy overlaps the first";
    EXPECT_EQ(plays(), 2u);
    // Volume 50 must be applied as its attenuation, which is below zero, that is, quieter than
    // full.
    EXPECT_EQ(waves.Volume(catchSound.WaveIndex), VolumeToAttenuation(50));
    EXPECT_LT(waves.Volume(catchSound.WaveIndex), 0);
}

TEST_F(GameRunnerTest, ALowerCaseDescriptionNameIsFound) {
    // The description entry is renamed to lower case, and the runner must still read it.
    zip::PackageArchive package = EggWith([](Entries& e) {
        e["game.cfg"] = e.at("GAME.CFG");
        e.erase("GAME.CFG");
    });
    GameRunner runner(package);
    EXPECT_EQ(runner.Config.GameId, u"EG26_Egg");
}

// Every failure must surface as a GameLoadError naming the package's display name, never as
// another exception.
TEST_F(GameRunnerTest, AGameThatCannotBeLoadedFailsAloneNamingItsPackage) {
    struct Case {
        const char* what;
        std::function<void(Entries&)> change;
        bool inSounds;          // the runner is made; loading its sounds fails
        std::u16string reason;  // the package manager's own message
    };
    const Case cases[] = {
        {"no description", [](Entries& e) { e.erase("GAME.CFG"); }, false, u"Cannot find config file in zip-file"},
        // The id differs from a registered one only in case: no driver serves it.
        {"unknown id",
         [](Entries& e) {
             std::vector<std::uint8_t>& description = e.at("GAME.CFG");
             // The first byte is checked to be 8 before the eight bytes after it are overwritten,
             // so the new id stays the same length as the old one.
             ASSERT_EQ(description[0], 8);
             std::copy_n("EG26_EGG", 8, description.begin() + 1);
         },
         false, u"Cannot find module EG26_EGG"},
        {"missing sound", [](Entries& e) { e.erase("SOUNDS/CATCH.WAV"); }, true,
         u"File not found in zip-archive Sounds/Catch.wav"},
        {"not a wave", [](Entries& e) { e["SOUNDS/CATCH.WAV"] = {'R', 'I', 'F', 'F', 0, 0}; }, true,
         u"Cannot load wave-file Sounds/Catch.wav"},
    };
    // One wave list serves all cases, so a failed load is also checked not to depend on a real
    // sound device.
    test::FakeWaveList waves;  // silent: loading must fail the same way without a device
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zip::PackageArchive package = EggWith(c.change);
        package.SetDisplayName(u"Games/EG26_Egg.bkz");
        try {
            GameRunner runner(package);
            // For cases that must fail in the constructor, reaching this line is itself a failure.
            EXPECT_TRUE(c.inSounds) << "the runner was made";
            runner.LoadSounds(waves);
            ADD_FAILURE() << "the game loaded";
        } catch (const GameLoadError& e) {
            EXPECT_EQ(e.PackageFile(), u"Games/EG26_Egg.bkz");
            EXPECT_EQ(e.Reason(), c.reason);
            EXPECT_EQ(e.Message(), u"Games/EG26_Egg.bkz: " + c.reason);
        }
    }
    // After every failure, the Egg row must have no logic running, so a failed load leaves none
    // started.
    EXPECT_EQ(DriverRegistry::FindRow(u"EG26_Egg")->CurrentLogic(), nullptr);
}

TEST_F(GameRunnerTest, ADamagedSoundEntryNamesTheDecodersReason) {
    zip::PackageArchive intact = EggWith([](Entries&) {});
    // Spoil the middle of the sound's compressed bytes, found through its local header.
    const std::string path = Utf16ToUtf8(intact.Path());
    std::vector<std::uint8_t> bytes;
    {
        FileStream file(path, FileStream::Mode::Read);
        MemoryStream copy;
        CopyStream(file, copy);
        bytes = copy.Bytes();
    }
    const std::string name = "SOUNDS/CATCH.WAV";
    // The first occurrence of the name is taken to be the one in the local header, which precedes
    // the central directory. In that header the name starts at byte 30.
    auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
    ASSERT_NE(at, bytes.end());
    const std::size_t header = static_cast<std::size_t>(at - bytes.begin()) - 30;
    // Reads n bytes as a little-endian number. For example, the bytes 0x10, 0x02 give 0x0210,
    // which is 528.
    auto le = [&](std::size_t i, int n) {
        std::size_t v = 0;
        for (int k = n - 1; k >= 0; --k) v = v * 256 + bytes[i + static_cast<std::size_t>(k)];
        return v;
    };
    // The data starts after the 30-byte header, the name (length at offset 26) and the extra field
    // (length at offset 28). Its compressed size is read from offset 18.
    const std::size_t data = header + 30 + le(header + 26, 2) + le(header + 28, 2);
    const std::size_t size = le(header + 18, 4);
    // With more than 16 bytes, the eight bytes starting at the middle stay inside the entry's
    // data.
    ASSERT_GT(size, 16u);
    for (std::size_t i = data + size / 2; i < data + size / 2 + 8; ++i) {
        // XOR with 0xA5 changes every spoiled byte, so the deflate stream cannot decode cleanly.
        bytes[i] ^= 0xA5;
    }
    {
        FileStream file(path, FileStream::Mode::Write);
        ASSERT_EQ(file.Write(bytes.data(), bytes.size()), bytes.size());
    }
    zip::PackageArchive package(path);
    package.SetDisplayName(u"Games/EG26_Egg.bkz");
    test::FakeWaveList waves;
    // The description is intact, so the constructor succeeds and only LoadSounds is expected to
    // throw.
    GameRunner runner(package);
    try {
        runner.LoadSounds(waves);
        ADD_FAILURE() << "the sounds loaded";
    } catch (const GameLoadError& e) {
        const std::u16string start = u"Cannot unpack file Sounds/Catch.wav: ";
        // Only the prefix is fixed. The rest is the decoder's own reason, which must not be empty.
        EXPECT_EQ(e.Reason().substr(0, start.size()), start) << Utf16ToUtf8(e.Reason());
        EXPECT_GT(e.Reason().size(), start.size());
    }
}

// The expected values follow displayHeight × height × 4 / (3 × width), rounded down. For example,
// 480 × 1100 × 4 / 5400 = 391.1 gives 391, and 65535 × 4 / 9 = 29126.7 gives 29126. A width or
// display height of zero gives zero.
TEST_F(GameRunnerTest, DeviceHeightOnDisplayFitsTheWidthToTheLogicalScreen) {
    struct Case {
        std::uint16_t width, height;
        std::int32_t displayHeight, expected;
    };
    const Case cases[] = {
        {640, 480, 480, 480},   {1800, 1100, 480, 391},
        {1800, 1100, 768, 625}, {1800, 1100, 4320, 3520},  // the product passes 2^31
        {3, 65535, 1, 29126},   {0, 1100, 480, 0},         // no width: no height, no crash
        {1800, 1100, 0, 0},
    };
    zip::PackageArchive package = Bundled("EG26_Egg");
    GameRunner runner(package);
    for (const Case& c : cases) {
        // The device size is set directly in the runner's config for each case, so one runner
        // serves all the cases.
        runner.Config.DeviceWidth = c.width;
        runner.Config.DeviceHeight = c.height;
        EXPECT_EQ(runner.DeviceHeightOnDisplay(c.displayHeight), c.expected)
            << c.width << "x" << c.height << " on " << c.displayHeight;
    }
}

}  // namespace
}  // namespace bk
