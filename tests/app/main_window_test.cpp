// The running program in process: start-up on the built packages, the loading pass with its
// progress bar, the intro, the way to the game selection, the full-screen toggle, and the
// settings written at the end.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/main_window.h"
#include "data/package_manager.h"
#include "data/settings.h"
#include "fakes/memory_display.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "ui/screen_manager.h"

namespace bk {
namespace {

namespace fs = std::filesystem;

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::UseHeadlessDrivers();
        // The dummy video driver: the offscreen one starts the system's OpenGL libraries,
        // whose caches the leak checker reports.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        dir = fs::temp_directory_path() / ("bk-main-window-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        settingsPath = (dir / "BKConfig.cfg").string();
        WriteSettings(800, 600, 32, false);
        packages = PackageManager::Create(std::string(BK_BIN_DIR) + "/");
    }
    void TearDown() override { fs::remove_all(dir); }

    void WriteSettings(int width, int height, int depth, bool fullScreen) {
        Settings s(settingsPath);
        s.ScreenWidth = width;
        s.ScreenHeight = height;
        s.ScreenDepth = depth;
        s.Fullscreen = fullScreen;
        s.Save();
    }

    std::string ReadSettings() const {
        std::ifstream in(settingsPath);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path dir;
    std::string settingsPath;
    std::unique_ptr<PackageManager> packages;
};

// True when every back-buffer pixel outside `skip` equals the picture's.
bool BufferShows(platform::Display& display, const Bitmap& picture, const Rect& skip, int& mismatches) {
    mismatches = 0;
    const platform::Surface& back = display.BackBuffer();
    if (picture.Width() != back.Width() || picture.Height() != back.Height()) {
        mismatches = -1;
        return false;
    }
    for (int y = 0; y < back.Height(); ++y) {
        for (int x = 0; x < back.Width(); ++x) {
            if (!skip.Contains(x, y) && (back.PixelAt(x, y) & 0xFFFFFF) != (picture.At(x, y) & 0xFFFFFF)) {
                ++mismatches;
            }
        }
    }
    return mismatches == 0;
}

TEST_F(MainWindowTest, StartsOnTheIntroLeadsToTheSelectionAndWritesTheSettingsAtTheEnd) {
    {
        MainWindow window(*packages, platform::CreateDisplay("Blinkett"), settingsPath);
        window.FormCreate();
        window.Show();
        ASSERT_TRUE(window.Display().Initialized());
        EXPECT_EQ(window.Display().SurfaceWidth(), 800);
        EXPECT_EQ(window.Display().SurfaceHeight(), 600);
        EXPECT_FALSE(window.Loading());
        ScreenManager& screens = *window.Screens();
        EXPECT_EQ(screens.CursorWidth, 32) << "800 x 600 takes the 32-pixel cursor";
        EXPECT_TRUE(window.FrameTick());
        // The intro fills the back buffer; only the cursor lies over it.
        ASSERT_GE(screens.Pictures.Intro, 0);
        const Bitmap& intro = window.MenuPictures().At(screens.Pictures.Intro).Picture;
        Rect cursor{screens.CursorX, screens.CursorY, screens.CursorX + screens.CursorWidth,
                    screens.CursorY + screens.CursorHeight};
        int mismatches = 0;
        EXPECT_TRUE(BufferShows(window.Display(), intro, cursor, mismatches)) << mismatches << " pixels differ";

        // Space through the real event path: an SDL key event, one pass of the loop.
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.keysym.sym = SDLK_SPACE;
        key.key.keysym.scancode = SDL_SCANCODE_SPACE;
        SDL_PushEvent(&key);
        window.FrameTimer().PumpOnce(window, 0);
        EXPECT_EQ(screens.CurrentIndex, GameGridScreenIndex);
        window.FormKeyDown(VK_ESCAPE, ShiftState::None);
        EXPECT_EQ(screens.CurrentIndex, ExitScreenIndex);
        window.FormKeyDown(VK_RETURN, ShiftState::None);
        EXPECT_TRUE(window.FrameTimer().Terminated());
        window.Config()->SoundVolume = 37;
    }
    std::string written = ReadSettings();
    EXPECT_NE(written.find("SoundVolume = 37"), std::string::npos) << written;
    EXPECT_NE(written.find("Fullscreen = 0"), std::string::npos) << written;
}

TEST_F(MainWindowTest, TheLoadingBarRisesToFullShortlyBeforeTheLastPicture) {
    auto memory = std::make_unique<platform::MemoryDisplay>();
    platform::MemoryDisplay& display = *memory;
    MainWindow window(*packages, std::move(memory), settingsPath);
    window.FormCreate();
    window.Show();
    const std::vector<int>& bar = display.ProgressPainted;
    // The first paint clears the window with no bar, then one step a picture: 66 menu
    // pictures, one per game, one per language.
    std::size_t steps = 66 + packages->GameCount() + packages->LanguageCount();
    ASSERT_EQ(bar.size(), steps + 1);
    EXPECT_EQ(bar.front(), 0);
    EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end()));
    EXPECT_EQ(bar.back(), 100);
    EXPECT_EQ(bar[steps - 1], 100) << "full before the last step";
    EXPECT_LT(bar[steps / 2], 100);
}

TEST_F(MainWindowTest, AltEnterSwitchesFullScreenAndReloadsEveryPicture) {
    auto memory = std::make_unique<platform::MemoryDisplay>(
        std::vector<platform::DisplayMode>{{640, 480, 0}, {1024, 768, 0}}, platform::DisplayMode{1024, 768, 0});
    platform::MemoryDisplay& display = *memory;
    MainWindow window(*packages, std::move(memory), settingsPath);
    window.FormCreate();
    window.Show();
    ASSERT_EQ(display.SurfaceWidth(), 800);
    window.FormKeyDown(VK_RETURN, ShiftState::Alt);
    EXPECT_TRUE(window.Config()->Fullscreen);
    EXPECT_TRUE(display.shapedFullScreen);
    // The monitor lacks 800 x 600, but full screen shows any 4:3 size that fits scaled: the
    // window's size stays the back buffer's.
    EXPECT_EQ(display.SurfaceWidth(), 800);
    EXPECT_EQ(display.SurfaceHeight(), 600);
    window.FormKeyDown(VK_RETURN, ShiftState::Alt);
    EXPECT_FALSE(window.Config()->Fullscreen);
    EXPECT_EQ(display.SurfaceWidth(), 800);
    // A size larger than the desktop: the first offered mode of the fallback list.
    window.Config()->ScreenWidth = 1280;
    window.Config()->ScreenHeight = 960;
    window.FormKeyDown(VK_RETURN, ShiftState::Alt);
    EXPECT_EQ(display.SurfaceWidth(), 1024);
    EXPECT_EQ(display.SurfaceHeight(), 768);
    EXPECT_EQ(window.Screens()->CursorWidth, 48);
    EXPECT_EQ(window.MenuPictures().At(window.Screens()->Pictures.Intro).Picture.Width(), 1024);
}

TEST_F(MainWindowTest, AFullScreenModeNothingOffersFallsBackToTheDesktopSize) {
    // A portrait panel: no size of the fallback list fits in it.
    WriteSettings(1280, 1024, 32, true);
    auto memory = std::make_unique<platform::MemoryDisplay>(std::vector<platform::DisplayMode>{{600, 1024, 0}},
                                                            platform::DisplayMode{600, 1024, 0});
    platform::MemoryDisplay& display = *memory;
    MainWindow window(*packages, std::move(memory), settingsPath);
    window.FormCreate();
    window.Show();
    EXPECT_EQ(display.SurfaceWidth(), 600);
    EXPECT_EQ(display.SurfaceHeight(), 1024);
    EXPECT_EQ(display.Mode().BitCount, 32);
}

TEST_F(MainWindowTest, TheDefaultFullScreenOnAWideScreenKeeps1024By768) {
    // A screen that offers only its own 16:9 size: the back buffer stays 4:3, and the display
    // shows it scaled with bars rather than stretched.
    std::filesystem::remove(settingsPath);
    auto memory = std::make_unique<platform::MemoryDisplay>(std::vector<platform::DisplayMode>{{1920, 1080, 0}},
                                                            platform::DisplayMode{1920, 1080, 0});
    platform::MemoryDisplay& display = *memory;
    MainWindow window(*packages, std::move(memory), settingsPath);
    window.FormCreate();
    window.Show();
    ASSERT_TRUE(window.Config()->Fullscreen);
    EXPECT_EQ(display.SurfaceWidth(), 1024);
    EXPECT_EQ(display.SurfaceHeight(), 768);
}

TEST_F(MainWindowTest, TheArrowLeavesWithThePointerAndComesBackWhereItEnters) {
    auto memory = std::make_unique<platform::MemoryDisplay>();
    platform::MemoryDisplay& display = *memory;
    MainWindow window(*packages, std::move(memory), settingsPath);
    window.FormCreate();
    window.Show();
    const Bitmap& intro = window.MenuPictures().At(window.Screens()->Pictures.Intro).Picture;
    const int size = window.Screens()->CursorWidth;
    auto arrowAt = [&](int x, int y) { return Rect{x, y, x + size, y + size}; };
    int mismatches = 0;
    display.MouseX = 300;
    display.MouseY = 200;
    window.FrameTick();
    EXPECT_TRUE(BufferShows(display, intro, arrowAt(300, 200), mismatches)) << mismatches;
    EXPECT_FALSE(BufferShows(display, intro, {}, mismatches)) << "the arrow is drawn";

    // Out of the window: the very next frame has no arrow, also when frames do not run (the
    // window lost the focus with the pointer) but the loop reports the leaving.
    display.PointerInside = false;
    display.Presented.clear();
    window.PointerLeft();
    EXPECT_TRUE(BufferShows(display, intro, {}, mismatches)) << mismatches << " pixels differ";
    ASSERT_EQ(display.Presented.size(), 1u);
    EXPECT_EQ(display.Presented[0], std::vector<Rect>{arrowAt(300, 200)});
    window.FrameTick();
    EXPECT_TRUE(BufferShows(display, intro, {}, mismatches));

    // Back in elsewhere: drawn where it entered.
    display.PointerInside = true;
    display.MouseX = 100;
    display.MouseY = 120;
    window.FrameTick();
    EXPECT_TRUE(BufferShows(display, intro, arrowAt(100, 120), mismatches)) << mismatches;
    EXPECT_FALSE(BufferShows(display, intro, {}, mismatches));
}

TEST_F(MainWindowTest, AnImpossibleDepthIsRefusedAndTheProgramGoesOn) {
    WriteSettings(800, 600, 12, false);
    auto memory = std::make_unique<platform::MemoryDisplay>();
    MainWindow window(*packages, std::move(memory), settingsPath);
    window.FormCreate();  // shows "It should be either of 8 or 16 or 24 or 32" and goes on
    ASSERT_TRUE(window.Screens());
    EXPECT_EQ(window.Screens()->SelectSoundIndex, -1) << "the steps after the refusal are skipped";
}

TEST_F(MainWindowTest, TheWindowsCloseButtonEndsTheProgramWithTheSettingsWritten) {
    std::filesystem::remove(settingsPath);
    {
        MainWindow window(*packages, std::make_unique<platform::MemoryDisplay>(), settingsPath);
        window.FormCreate();
        window.Show();
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        window.FrameTimer().PumpOnce(window, 0);
        EXPECT_TRUE(window.FrameTimer().Terminated());
    }
    EXPECT_TRUE(std::filesystem::exists(settingsPath));
}

TEST(CursorSize, FollowsTheDisplaySize) {
    struct Case {
        int Width, Height, Size;
    };
    const Case cases[] = {{640, 480, 32},   {800, 600, 32},   {1024, 768, 48},
                          {1600, 1200, 64}, {1920, 1440, 96}, {320, 240, 24}};
    for (const Case& c : cases) {
        EXPECT_EQ(CursorSizeFor(32 * c.Width / 640, 32 * c.Height / 480), c.Size) << c.Width << "x" << c.Height;
    }
}

}  // namespace
}  // namespace bk
