// Broken game packages met by the running program, in process: packages left out at start and
// a damaged preview named in one message on the game selection, and a game whose package fails
// while it loads dropped for the run with the player back on the selection.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "core/captured_notices.h"
#include "core/stream.h"
#include "core/text.h"
#include "core/wide_string_list.h"
#include "data/game_config.h"
#include "data/package_manager.h"
#include "data/settings.h"
#include "data/zip/package_archive.h"
#include "fakes/memory_display.h"
#include "pack/zip_writer.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "screens/game_screen.h"
#include "screens/game_select_screen.h"
#include "screens/loading_screen.h"
#include "screens/screen_set.h"
#include "ui/screen_manager.h"

namespace bk {
namespace {

namespace fs = std::filesystem;
using Entries = std::map<std::string, std::vector<std::uint8_t>>;

const fs::path kBin = fs::path(BK_BIN_DIR);

class BadGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::UseHeadlessDrivers();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        dir = fs::temp_directory_path() / ("bk-bad-game-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        settingsPath = (dir / "BKConfig.cfg").string();
    }
    void TearDown() override {
        window.reset();
        packages.reset();
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    // A program directory in `dir`/app with the built base and languages, and every built game
    // but with `changes` made to some packages (by file name) in the copy.
    void MakeProgram(const std::map<std::string, std::function<void(const fs::path&)>>& changes) {
        fs::remove_all(dir);
        fs::create_directories(dir / "app" / "Games");
        fs::create_directory_symlink(kBin / "Base", dir / "app" / "Base");
        for (const auto& entry : fs::directory_iterator(kBin / "Games")) {
            fs::path target = dir / "app" / "Games" / entry.path().filename();
            auto change = changes.find(entry.path().filename().string());
            if (change == changes.end()) {
                fs::create_symlink(entry.path(), target);
            } else {
                fs::copy_file(entry.path(), target);
                change->second(target);
            }
        }
        Settings s(settingsPath);
        s.ScreenWidth = 640;
        s.ScreenHeight = 480;
        s.Fullscreen = false;
        s.LanguageIndex = 0;
        s.Save();
    }
    // Rewrites a package with changed entries.
    static std::function<void(const fs::path&)> Rewrite(std::function<void(Entries&)> change) {
        return [change](const fs::path& path) {
            Entries entries;
            {
                zip::PackageArchive package(path.string());
                const WideStringList& names = package.EntryNames();
                for (std::size_t i = 0; i < names.Count(); ++i) {
                    MemoryStream stream;
                    package.Extract(names[i], stream);
                    entries[Utf16ToUtf8(names[i])] = stream.Bytes();
                }
            }
            change(entries);
            pack::ZipWriter zip;
            std::string error;
            ASSERT_TRUE(zip.Open(path.string(), &error)) << error;
            for (auto& [name, data] : entries) {
                ASSERT_TRUE(zip.Add(name, data, pack::ZipWriter::Method::Deflate, &error)) << error;
            }
            ASSERT_TRUE(zip.Close(&error)) << error;
        };
    }

    // Starts the program on the directory made and goes from the intro to the game grid.
    void Start() {
        packages = PackageManager::Create((dir / "app").string() + "/");
        auto memory = std::make_unique<platform::MemoryDisplay>();
        display = memory.get();
        window = std::make_unique<MainWindow>(*packages, std::move(memory), settingsPath);
        window->FormCreate();
        window->Show();
        window->FrameTick();
        Key(VK_SPACE);
        ASSERT_EQ(screens().CurrentIndex, GameGridScreenIndex);
    }
    ScreenManager& screens() { return *window->Screens(); }
    GameGridScreen& grid() { return GridScreenOf(screens()); }
    void Key(VirtualKey key) {
        window->FormKeyDown(key, ShiftState::None);
        window->FrameTick();
    }
    // Frames while a game loads.
    void Load() {
        for (int i = 0; i < 1000 && screens().CurrentIndex == LoadingScreenIndex; ++i) {
            window->FrameTick();
        }
    }
    std::int32_t IndexOf(std::u16string_view file) {
        for (std::size_t i = 0; i < packages->GameCount(); ++i) {
            if (packages->GameAt(i).Package().DisplayName() == file) {
                return static_cast<std::int32_t>(i);
            }
        }
        ADD_FAILURE() << "no game in " << Utf16ToUtf8(file);
        return -1;
    }
    std::uint32_t Pixel(int x, int y) const { return display->BackBuffer().PixelAt(x, y) & 0xFFFFFF; }

    fs::path dir;
    std::string settingsPath;
    std::unique_ptr<PackageManager> packages;
    platform::MemoryDisplay* display = nullptr;
    std::unique_ptr<MainWindow> window;
};

TEST_F(BadGameTest, WhatWasLeftOutAtStartIsOneMessageOnTheSelectionThatAKeyDismisses) {
    MakeProgram({
        {"FR27_Fire.bkz", [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) / 2); }},
        {"OC22_Octopus.bkz", Rewrite([](Entries& e) { e.erase("PREVIEW1.BMP"); })},
    });
    CapturedNotices notices;
    // The user made the settings file read-only: they will not be kept, and the player is told.
    fs::permissions(settingsPath, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    Start();
    ASSERT_EQ(packages->GameCount(), 9u);
    ASSERT_EQ(packages->LeftOutPackages().size(), 1u);
    const std::u16string fire = packages->LeftOutPackages()[0].Text();
    EXPECT_EQ(fire.rfind(u"Games/FR27_Fire.bkz: ", 0), 0u) << Utf16ToUtf8(fire);
    EXPECT_EQ(Utf16ToUtf8(screens().Message),
              "Some files cannot be used and are left out:\n" + Utf16ToUtf8(fire) +
                  "\nGames/OC22_Octopus.bkz: File not found in zip-archive Preview1.bmp\n"
                  "The settings will not be kept: " +
                  settingsPath + " is read-only");
    // The damaged preview is named once on standard error; the game itself stays on offer.
    std::size_t previewNotices = 0;
    for (const std::string& text : notices.Texts()) {
        previewNotices += text.find("Preview1.bmp") != std::string::npos;
    }
    EXPECT_EQ(previewNotices, 1u);
    std::int32_t octopus = IndexOf(u"Games/OC22_Octopus.bkz");
    EXPECT_EQ(packages->GameAt(static_cast<std::size_t>(octopus)).PreviewImage1, -1);
    EXPECT_TRUE(grid().Available(octopus));

    // The message's frame crosses the middle of the screen, left of the tiles.
    EXPECT_EQ(Pixel(33, 272), 0xECE8DCu);
    std::int32_t selected = window->Config()->GameIndex;
    Key(VK_DOWN);
    EXPECT_TRUE(screens().Message.empty());
    EXPECT_EQ(window->Config()->GameIndex, selected) << "the key only dismissed the message";
    EXPECT_EQ(Pixel(33, 272), 0u);
    Key(VK_DOWN);
    EXPECT_EQ(window->Config()->GameIndex, selected + 1);
}

TEST_F(BadGameTest, AGameWhosePackageFailsWhileLoadingIsDroppedNamedAndNotKept) {
    struct Case {
        const char* what;
        std::string entry;     // taken out of the Egg game's package
        std::u16string named;  // as the message names it
    };
    const Case cases[] = {
        {"a sound, before the pictures", "SOUNDS/ROLL1.WAV", u"Sounds/Roll1.wav"},
        {"the device picture, the loading screen's first step", "DEVICE.JPG", u"Device.jpg"},
        {"a segment picture, in the middle of the loading", "SEGMENTS/S05.BMP", u"Segments/S05.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window.reset();
        packages.reset();
        MakeProgram({{"EG26_Egg.bkz", Rewrite([&](Entries& e) { ASSERT_EQ(e.erase(c.entry), 1u); })}});
        CapturedNotices notices;
        Start();
        ASSERT_TRUE(screens().Message.empty());
        const std::int32_t egg = IndexOf(u"Games/EG26_Egg.bkz");
        grid().SelectGame(egg);
        Key(VK_RETURN);
        Load();

        const std::u16string problem = u"Games/EG26_Egg.bkz: File not found in zip-archive " + c.named;
        EXPECT_EQ(screens().CurrentIndex, GameGridScreenIndex);
        EXPECT_EQ(GameScreenOf(screens()).Runner(), nullptr);
        EXPECT_FALSE(LoadingScreenOf(screens()).Busy());
        EXPECT_EQ(Utf16ToUtf8(screens().Message), "Egg Catcher cannot be played:\n" + Utf16ToUtf8(problem));
        std::size_t named = 0;
        for (const std::string& text : notices.Texts()) {
            named += text.rfind(Utf16ToUtf8(problem) + "; Egg Catcher cannot be played", 0) == 0;
        }
        EXPECT_EQ(named, 1u) << "standard error names the failure once";
        EXPECT_FALSE(grid().Available(egg));
        EXPECT_NE(window->Config()->GameIndex, egg) << "the selection left the broken game";

        // A key dismisses the message; the broken game is skipped and refused from then on.
        Key(VK_HOME);
        EXPECT_TRUE(screens().Message.empty());
        Key(VK_HOME);
        Key(VK_END);
        for (int i = 0; i < 12; ++i) {
            Key(VK_UP);
            EXPECT_NE(window->Config()->GameIndex, egg);
        }
        EXPECT_FALSE(grid().ChooseGame(egg));
        EXPECT_EQ(Utf16ToUtf8(screens().Message), "Egg Catcher cannot be played:\n" + Utf16ToUtf8(problem));
        Key(VK_ESCAPE);
        EXPECT_EQ(screens().CurrentIndex, GameGridScreenIndex) << "Escape only dismissed the message";

        // Another game plays, and the settings written at the end do not select the broken one.
        const std::int32_t other = window->Config()->GameIndex;
        Key(VK_RETURN);
        Load();
        EXPECT_EQ(screens().CurrentIndex, GameScreenIndex);
        EXPECT_NE(GameScreenOf(screens()).Runner(), nullptr);
        window.reset();
        Settings saved(settingsPath);
        saved.Load();
        EXPECT_EQ(saved.GameIndex, other);
    }
}

}  // namespace
}  // namespace bk
