// What players asked for, in the whole program in process: a best score that survives a
// restart, F12 screenshots, the LCD's shadow and a window the user resizes.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "data/game_config.h"
#include "data/package_manager.h"
#include "data/settings.h"
#include "games/game_runner.h"
#include "games/handheld_logic.h"
#include "games/score_book.h"
#include "platform/display.h"
#include "platform/paths.h"
#include "screens/game_screen.h"
#include "screens/graphics_settings_page.h"
#include "screens/loading_screen.h"
#include "screens/running_program.h"
#include "screens/screen_set.h"
#include "ui/screen_manager.h"

namespace bk {
namespace {

namespace fs = std::filesystem;

// Adds game helpers to the running-program fixture: picking a game by its id, ticking its logic
// without drawing, reading the cook game's score digits and copying the back buffer's pixel bytes.
class PlayerWishesTest : public test::RunningProgramFixture {
protected:
    GameScreen& Game() { return GameScreenOf(Screens()); }

    // Starts the game of this id from the selection and waits until its pictures are ready.
    void Play(std::u16string_view id) {
        // Every package whose config carries the id sets GameIndex, so with duplicates the last
        // one wins; with no match the previous index stays.
        for (std::size_t i = 0; i < packages->GameCount(); ++i) {
            if (ReadGameConfig(packages->GameAt(i).Package()).GameId == id) {
                Config().GameIndex = static_cast<std::int32_t>(i);
            }
        }
        // Showing the game screen may pass through the loading screen; frames are ticked, at most
        // 1000, until loading ends, and one more frame draws the game.
        Screens().ShowScreen(GameScreenIndex);
        for (int i = 0; i < 1000 && Screens().CurrentIndex == LoadingScreenIndex; ++i) {
            window->FrameTick();
        }
        ASSERT_EQ(Screens().CurrentIndex, GameScreenIndex);
        window->FrameTick();
    }
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) {
            // Tick runs the game logic only; nothing is drawn until the next FrameTick.
            Game().Tick();
        }
    }
    // The number on the cook game's three score digits (segments 31, 38 and 45 on).
    int CookNumber() {
        int value = 0;
        for (int first : {31, 38, 45}) {
            // Each digit's seven segments are compared with every row of DigitTable below
            // kBlankDigit; a matching row appends its digit, so lit patterns 0, 4, 2 give 0, then
            // 4, then 42, and a position matching no row adds nothing.
            for (int d = 0; d < kBlankDigit; ++d) {
                bool same = true;
                for (int k = 0; k < 7; ++k) {
                    same = same && (Game().Segments[static_cast<std::size_t>(first + k)] != 0) == DigitTable[d][k];
                }
                if (same) {
                    value = value * 10 + d;
                }
            }
        }
        return value;
    }
    std::vector<std::uint8_t> BackBufferBytes() {
        const platform::Surface& b = display->BackBuffer();
        std::vector<std::uint8_t> bytes;
        for (int y = 0; y < b.Height(); ++y) {
            // Only Width × BytesPerPixel bytes are taken from the start of each row, so the result
            // holds the pixel bytes row after row and can be compared between frames.
            bytes.insert(bytes.end(), b.Row(y), b.Row(y) + b.Width() * b.BytesPerPixel());
        }
        return bytes;
    }
};

TEST_F(PlayerWishesTest, ABestScoreSurvivesARestartAndShowsWhileGameAIsHeld) {
    WriteSettings(640, 480, 32, false);
    Start();
    Play(u"IM04_MerryCook");
    // Holding Game A shows the stored best score; on a fresh settings directory there is none, so
    // the digits read 0.
    Game().MouseMask = ButtonGameA;
    Ticks(5);
    EXPECT_EQ(CookNumber(), 0);
    Game().MouseMask = 0;
    Config().AutoplayMode = true;
    Ticks(3000);
    // With autoplay off the game runs to its end; the loop stops once Scores.cfg appears, or after
    // 100000 ticks.
    Config().AutoplayMode = false;
    for (int i = 0; i < 100000 && !fs::exists(dir / "Scores.cfg"); ++i) {
        Game().Tick();
    }
    // The score file is read directly rather than through the running program, so the test sees
    // what a restart will load.
    ScoreBook saved(ScoresFilePath(settingsPath));
    saved.Load();
    int best = saved.Get(u"IM04_MerryCook").GameA;
    ASSERT_GT(best, 0) << "the game did not end with a score";

    // Restart destroys the window and starts a new one on the same settings file; the best score
    // must come back from the score file.
    Restart();
    Play(u"IM04_MerryCook");
    Game().MouseMask = ButtonGameA;
    Ticks(5);
    EXPECT_EQ(CookNumber(), best);
}

TEST_F(PlayerWishesTest, F12WritesTheFrameAsAPngNamedAfterTheScreenOrTheGame) {
    WriteSettings(640, 480, 32, false);
    Start();
    window->ScreenshotDirectory = (dir / "Pictures" / "Blinkett").string();
    std::string first = window->TakeScreenshot();
    ASSERT_FALSE(first.empty());
    // Start leaves the program on the intro, so the file name begins with that screen's name.
    EXPECT_TRUE(fs::path(first).filename().string().starts_with("Intro_")) << first;
    EXPECT_EQ(window->MenuSounds().PlayCount(Screens().ClickSoundIndex), 1u);

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // libpng's simplified API decodes into 8-bit RGB; a row stride of 0 means rows are packed at
    // width × 3 bytes.
    ASSERT_TRUE(png_image_begin_read_from_file(&image, first.c_str()));
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    ASSERT_EQ(image.width, 640u);
    ASSERT_EQ(image.height, 480u);
    const platform::Surface& back = display->BackBuffer();
    std::size_t differing = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            Pixel p = back.PixelAt(x, y);
            // Packed RGB: pixel (1, 1) starts at (1 × 640 + 1) × 3 = 1923.
            const std::uint8_t* q = &rgb[(static_cast<std::size_t>(y) * 640 + x) * 3];
            differing += q[0] != PixelRed(p) || q[1] != PixelGreen(p) || q[2] != PixelBlue(p);
        }
    }
    EXPECT_EQ(differing, 0u);

    // A second picture in the same second gets a name of its own; the first stays.
    auto size = fs::file_size(first);
    std::string second = window->TakeScreenshot();
    EXPECT_NE(second, first);
    EXPECT_EQ(fs::file_size(first), size);

    Play(u"EG26_Egg");
    std::string game = window->TakeScreenshot();
    EXPECT_TRUE(fs::path(game).filename().string().starts_with("EG26_Egg_")) << game;

    // Where nothing can be written nothing is, silently, and the program goes on.
    std::ofstream(dir / "blocked") << "a file where the directory should be";
    window->ScreenshotDirectory = (dir / "blocked" / "Blinkett").string();
    EXPECT_EQ(window->TakeScreenshot(), "");
    // Four calls so far and three clicks expected: the failed one is not heard.
    EXPECT_EQ(window->MenuSounds().PlayCount(Screens().ClickSoundIndex), 3u);
    // VK_F1 + 11 is F12; pressing it where nothing can be written must leave the game screen
    // showing.
    window->FormKeyDown(VK_F1 + 11, ShiftState::None);
    EXPECT_EQ(Screens().CurrentIndex, GameScreenIndex);
}

// An environment value counts only when absolute; otherwise XDG_PICTURES_DIR from the user-dirs
// text, with $HOME expanded and trailing slash and carriage return dropped, unless relative;
// otherwise the home directory's Pictures.
TEST(PicturesDirectoryTest, TheEnvironmentThenUserDirsThenHomeDecide) {
    const struct {
        const char* Environment;
        const char* UserDirs;
        const char* Expected;
    } cases[] = {
        {nullptr, "", "/home/u/Pictures"},
        {nullptr, "# comment\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/u/Bilder"},
        {nullptr, "XDG_PICTURES_DIR=\"/data/pics/\"\r\n", "/data/pics"},
        {nullptr, "XDG_PICTURES_DIR=\"relative\"\n", "/home/u/Pictures"},
        {"/env/pics", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/env/pics"},
        {"not/absolute", "", "/home/u/Pictures"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::PicturesDirectoryFrom(c.Environment, c.UserDirs, "/home/u"), c.Expected) << c.UserDirs;
    }
}

TEST_F(PlayerWishesTest, TheShadowShowsUnlitSegmentsFaintlyAndAtZeroDrawsAsBefore) {
    WriteSettings(640, 480, 32, false);
    Start();
    Play(u"EG26_Egg");
    // A one-shot Game A starts a game, so after 300 ticks segments are both lit and unlit.
    Game().OneShotMask = ButtonGameA;
    Ticks(300);  // in play: most figures are dark
    // InvalidateAll makes the frame redraw everything, so each call yields a complete picture at
    // that shadow.
    auto frame = [&](int shadow) {
        Config().LcdShadow = shadow;
        Screens().InvalidateAll();
        window->FrameTick();
        return BackBufferBytes();
    };
    std::vector<std::uint8_t> plain = frame(0);
    std::vector<std::uint8_t> shaded = frame(20);
    EXPECT_NE(plain, shaded);

    // Pixels of unlit segments that no lit segment covers lie between the device picture and
    // the segment's picture.
    const auto& device = Game().View().DevicePicture();
    const auto& places = Game().View().SegmentPlacements();
    int top = Game().DeviceTop();
    std::size_t checked = 0, changed = 0;
    const platform::Surface& back = display->BackBuffer();
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (Game().Segments[i] != 0) {
            continue;
        }
        const Bitmap& segment = Game().View().SegmentPicture(i);
        for (int y = 0; y < segment.Height(); ++y) {
            for (int x = 0; x < segment.Width(); ++x) {
                int bx = places[i].Left + x, by = places[i].Top + y;
                bool covered = false;
                for (std::size_t j = 0; j < places.size(); ++j) {
                    covered = covered || (j != i && Screens().HitTest(bx, by, places[j]));
                }
                Pixel s = segment.At(x, y);
                // Pure-white segment pixels, points covered by another segment's placement and
                // points above the device or off the buffer are left out.
                if (covered || (s & 0xFFFFFF) == 0xFFFFFF || by < top || bx >= back.Width() || by >= back.Height()) {
                    continue;
                }
                Pixel d = device.At(bx, by - top);
                Pixel out = back.PixelAt(bx, by);
                for (int shift : {0, 8, 16}) {
                    int dc = (d >> shift) & 0xFF, sc = (s >> shift) & 0xFF, oc = (out >> shift) & 0xFF;
                    EXPECT_GE(oc, std::min(dc, sc));
                    EXPECT_LE(oc, std::max(dc, sc));
                    // At shadow 20 each channel mixes 80% device and 20% segment, rounded: device
                    // 200 and segment 0 give (16000 + 50) / 100 = 160.
                    EXPECT_EQ(oc, (dc * 80 + sc * 20 + 50) / 100);
                }
                ++checked;
                changed += (out & 0xFFFFFF) != (d & 0xFFFFFF);
            }
        }
    }
    EXPECT_GT(checked, 1000u);
    EXPECT_GT(changed, checked / 2);
    // Returning to 0 must reproduce the first plain frame byte for byte.
    EXPECT_EQ(frame(0), plain);
}

TEST_F(PlayerWishesTest, TheGraphicsPageSetsTheShadowAndTheViewWithoutRestartingTheDisplay) {
    WriteSettings(640, 480, 32, false);
    Start();
    Screens().ShowScreen(GraphicsSettingsPageIndex);
    window->FrameTick();
    auto& page = static_cast<GraphicsSettingsPage&>(Screens().ScreenAt(GraphicsSettingsPageIndex));
    std::vector<int> seen;
    for (int i = 0; i < 6; ++i) {
        // Starting at 0, steps up go by 10 and wrap from 40 to 0.
        page.StepLcdShadow(true);
        seen.push_back(page.LcdShadow);
    }
    EXPECT_EQ(seen, (std::vector<int>{10, 20, 30, 40, 0, 10}));
    // Stepping down from 10 gives 0, then wraps to 40; the third step leaves 30.
    page.StepLcdShadow(false);
    page.StepLcdShadow(false);
    EXPECT_EQ(page.LcdShadow, 40);
    page.StepLcdShadow(false);
    page.GameViewRow.OnChange(page.GameViewRow, true);
    EXPECT_EQ(page.GameView, kGameViewLcd);
    EXPECT_TRUE(page.HasChanges());
    // Neither the shadow nor the view needs the display reinitialized.
    EXPECT_FALSE(page.DisplayChanges());
    // Same back-buffer address after Apply shows the display surface was not recreated.
    platform::Surface* before = &display->BackBuffer();
    auto presentations = display->Presented.size();
    page.Apply();
    EXPECT_EQ(Config().LcdShadow, 30);
    EXPECT_EQ(SavedSettings().LcdShadow, 30);
    EXPECT_EQ(SavedSettings().GameView, kGameViewLcd);
    EXPECT_EQ(&display->BackBuffer(), before);
    EXPECT_GE(display->Presented.size(), presentations);
    EXPECT_FALSE(page.HasChanges());
    EXPECT_NE(SettingsFile().find("AutoplayMode = 0\r\nLcdShadow = 30\r\n"), std::string::npos);
}

TEST_F(PlayerWishesTest, AWindowTheUserResizedTakesItsNewSizeAsTheDisplaySize) {
    WriteSettings(640, 480, 32, false);
    Start();
    // This fixture's Start stays on the intro; Space moves to the game selection.
    Key(VK_SPACE);
    // UserWidth and UserHeight stand for the size the user dragged the window to.
    display->UserWidth = 900;
    display->UserHeight = 500;
    EXPECT_TRUE(window->WindowResized());
    EXPECT_EQ(display->SurfaceWidth(), 900);
    EXPECT_EQ(display->SurfaceHeight(), 500);
    EXPECT_EQ(Config().ScreenWidth, 900);
    EXPECT_EQ(SavedSettings().ScreenHeight, 500);
    EXPECT_EQ(Screens().CurrentIndex, GameGridScreenIndex);

    // In full screen the window's size is not the player's choice.
    Config().Fullscreen = true;
    window->ReinitializeDisplay();
    display->UserWidth = 700;
    EXPECT_TRUE(window->WindowResized());
    EXPECT_EQ(Config().ScreenWidth, 900);
}

}  // namespace
}  // namespace bk
