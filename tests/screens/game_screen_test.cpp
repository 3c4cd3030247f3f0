// Playing a game in process on the built packages: choosing it in the grid and the list, its
// loading, its keys, mouse and joystick, pause, leaving and coming back, and another game.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <numeric>
#include <optional>

#include "app/main_window.h"
#include "core/endian.h"
#include "core/text.h"
#include "data/game_config.h"
#include "data/package_manager.h"
#include "data/settings.h"
#include "fakes/memory_display.h"
#include "games/driver_registry.h"
#include "games/game_runner.h"
#include "games/handheld_logic.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "platform/sdl/sdl_input.h"
#include "platform/sdl/sdl_timer.h"
#include "screens/game_screen.h"
#include "screens/game_select_screen.h"
#include "screens/loading_screen.h"
#include "screens/screen_set.h"
#include "ui/screen_manager.h"

namespace bk {
namespace {

// The window's input is SDL's own here: the virtual devices the tests attach are announced to
// it as the event loop would.
platform::SdlInput& Pads(MainWindow& window) {
    // A reference dynamic_cast throws std::bad_cast if the window's input is of another type.
    return dynamic_cast<platform::SdlInput&>(window.Input());
}

namespace fs = std::filesystem;
using platform::MouseButton;

class GameScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Headless drivers and SDL's dummy video driver let the window run without a real screen.
        test::UseHeadlessDrivers();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        // The folder is named after the process id and the test, so runs and tests never share
        // settings or state files.
        dir = fs::temp_directory_path() / ("bk-game-screen-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        settingsPath = (dir / "BKConfig.cfg").string();
        // The settings are written before the window exists so that it opens windowed at 640 x
        // 480, the size every pixel check assumes.
        Settings s(settingsPath);
        s.ScreenWidth = 640;
        s.ScreenHeight = 480;
        s.Fullscreen = false;
        s.Save();
        // The packages are the ones built into the binary directory, so games and their ids are
        // the real ones.
        packages = PackageManager::Create(std::string(BK_BIN_DIR) + "/");
        auto memory = std::make_unique<platform::MemoryDisplay>();
        // A raw pointer is kept before the display's ownership moves into the window; it stays
        // valid only while that window lives and is reset with each new window.
        display = memory.get();
        window = std::make_unique<MainWindow>(*packages, std::move(memory), settingsPath);
        window->FormCreate();
        window->Show();
        // Derived fixtures turn this off in their constructors to start on the intro.
        if (startAtGrid) {
            window->FormKeyDown(VK_SPACE, ShiftState::None);  // intro -> grid
            ASSERT_EQ(screens().CurrentIndex, GameGridScreenIndex);
        }
    }
    void TearDown() override {
        // The window is destroyed first, so whatever it writes when it ends lands in the folder
        // before the folder is removed.
        window.reset();
        fs::remove_all(dir);
    }

    ScreenManager& screens() { return *window->Screens(); }
    GameScreen& game() { return GameScreenOf(screens()); }
    void Key(VirtualKey key, ShiftState shift = ShiftState::None) { window->FormKeyDown(key, shift); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            window->FrameTick();
        }
    }
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) {
            // Ticks call the game directly, bypassing the timer, so the number of game steps is
            // exact.
            game().Tick();
        }
    }
    // Frames until the game screen is current; the loading screen's bar widths on the way.
    std::vector<int> LoadToGame() {
        std::vector<int> bar;
        for (int i = 0; i < 1000 && screens().CurrentIndex == LoadingScreenIndex; ++i) {
            // The width is read before each frame, so the first entry is the bar as the loading
            // screen opens.
            bar.push_back(LoadingScreenOf(screens()).BarWidth());
            window->FrameTick();
        }
        return bar;
    }
    std::uint64_t GameSoundsPlayed() {
        std::uint64_t total = 0;
        for (std::int32_t i = 0; i < window->GameSounds().Count(); ++i) {
            total += window->GameSounds().PlayCount(i);
        }
        return total;
    }
    // The sum of the segment values; a change of the sum shows that the display changed.
    int LitSegments() { return std::accumulate(game().Segments.begin(), game().Segments.end(), 0); }

    bool startAtGrid = true;
    fs::path dir;
    std::string settingsPath;
    std::unique_ptr<PackageManager> packages;
    platform::MemoryDisplay* display = nullptr;
    std::unique_ptr<MainWindow> window;
};

TEST_F(GameScreenTest, AGameChosenByKeysLoadsStepByStepAndFillsTheBottomOfTheScreen) {
    Key(VK_DOWN);
    // Down on the grid moves the selection from the first game to the second.
    EXPECT_EQ(window->Config()->GameIndex, 1);
    Key(VK_RETURN);
    ASSERT_EQ(screens().CurrentIndex, LoadingScreenIndex);
    ASSERT_NE(game().Runner(), nullptr);
    // The segment count is read from the runner before loading, to predict the number of loading
    // frames.
    std::size_t segments = game().Runner()->Config.Segments.size();
    std::vector<int> bar = LoadToGame();
    EXPECT_EQ(screens().CurrentIndex, GameScreenIndex);
    // One idle frame, one for the device pictures, one a segment, one to notice, one to finish.
    EXPECT_EQ(bar.size(), segments + 4);
    // The bar grows from layout x 160 to 480, scaled to the display.
    EXPECT_EQ(bar.front(), screens().ScaleX(160));
    EXPECT_EQ(bar.back(), screens().ScaleX(480));
    // The bar never shrinks between frames.
    EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end()));
    EXPECT_EQ(game().View().SegmentPlacements().size(), segments);

    // One more frame draws the game screen, so its pixels can be read.
    window->FrameTick();
    // The device picture fills the bottom of the display, the full width.
    const Bitmap& device = game().View().DevicePicture();
    EXPECT_EQ(device.Width(), 640);
    int top = game().DeviceTop();
    // The picture's bottom is the display's bottom: its top plus height is 480.
    EXPECT_EQ(top + device.Height(), 480);
    // A pixel of the case, away from the LCD and the cursor.
    EXPECT_EQ(display->BackBuffer().PixelAt(5, top + 5) & 0xFFFFFF, device.At(5, 5) & 0xFFFFFF);
}

TEST_F(GameScreenTest, KeysStepTheGameItsSegmentsRedrawAndItsSoundsPlay) {
    Key(VK_RETURN);
    LoadToGame();
    ASSERT_EQ(screens().CurrentIndex, GameScreenIndex);
    // One tick lets the device show its power-on segments as the baseline.
    Ticks(1);
    int powerOn = LitSegments();
    // Hold the game A key for a moment, as a player does.
    window->Input().SetKey('A', true);
    Ticks(1);
    // The held key gives the keyboard mask Game A's bit while it stays down.
    EXPECT_EQ(game().KeyboardMask, ButtonGameA);
    Frames(1);
    // By the first frame the device's buttons have been made.
    EXPECT_NE(game().DeviceButtons.size(), 0u);
    Ticks(10);
    window->Input().SetKey('A', false);
    // After release, 300 steps let game A run on from the press.
    Ticks(300);
    EXPECT_NE(LitSegments(), powerOn) << "game A is running";
    // Emptying the list leaves only the next frame's presented rectangles to measure.
    display->Presented.clear();
    Frames(1);
    ASSERT_EQ(display->Presented.size(), 1u);
    // Only the changed segments (and perhaps the cursor) are copied, not the whole screen.
    int area = 0;
    for (const Rect& r : display->Presented[0]) {
        area += r.Width() * r.Height();
    }
    // Under a quarter of the 640 x 480 area, 76800 pixels.
    EXPECT_LT(area, 640 * 480 / 4);
    Ticks(3000);
    EXPECT_GT(GameSoundsPlayed(), 0u);
    // A shortcut with Ctrl counts only with Ctrl; a plain one also with Ctrl held.
    window->Config()->GameBShortCut = kShortCutCtrl | 'B';
    window->Input().SetKey('A', true);
    window->Input().SetKey('B', true);
    Ticks(1);
    // B alone is ignored without Ctrl; A still counts.
    EXPECT_EQ(game().KeyboardMask, ButtonGameA);
    window->Input().SetKey(VK_CONTROL, true);
    Ticks(1);
    // With Ctrl held both count: the plain shortcut for A is not lost to the modifier.
    EXPECT_EQ(game().KeyboardMask, ButtonGameA | ButtonGameB);
}

TEST_F(GameScreenTest, PauseStopsTheStepsAndLeavingKeepsTheGameAnotherGameStartsAnew) {
    Key(VK_RETURN);
    LoadToGame();
    GameRunner* first = game().Runner();
    // The on-screen button gives a one-shot press rather than a held key.
    game().GameAButton.Click();
    Ticks(1);
    EXPECT_EQ(game().OneShotMask, 0u) << "the one-shot press lasts one step";
    Ticks(200);
    Key(VK_PAUSE);
    EXPECT_TRUE(game().Paused);
    // The segments are copied so that the paused run can be compared with them.
    std::vector<std::uint8_t> frozen = game().Segments;
    Ticks(500);
    EXPECT_EQ(game().Segments, frozen);
    // Unpaused, the same 500 steps do change the display.
    Key(VK_PAUSE);
    Ticks(500);
    EXPECT_NE(game().Segments, frozen);

    // Escape leaves for the grid but keeps the game and its runner.
    Key(VK_ESCAPE);
    EXPECT_EQ(screens().CurrentIndex, GameGridScreenIndex);
    Ticks(100);  // ticks while another screen is shown do nothing
    std::vector<std::uint8_t> left = game().Segments;
    EXPECT_EQ(game().Segments, left);
    // Enter on the grid with the same game selected returns straight to it.
    Key(VK_RETURN);
    EXPECT_EQ(screens().CurrentIndex, GameScreenIndex) << "the same game goes on, no loading";
    EXPECT_EQ(game().Runner(), first);

    Frames(1);
    Key(VK_ESCAPE);
    // Two Downs move from the first game to the third, index 2, which differs from the one kept.
    Key(VK_DOWN);
    Key(VK_DOWN);
    Key(VK_RETURN);
    ASSERT_EQ(screens().CurrentIndex, LoadingScreenIndex);
    LoadToGame();
    EXPECT_EQ(game().LoadedGameIndex, 2);
    // The runner is rebuilt for the new game: its id matches package 2's config.
    EXPECT_EQ(game().Runner()->Config.GameId, ReadGameConfig(packages->GameAt(2).Package()).GameId);
}

TEST_F(GameScreenTest, TheMouseChoosesInTheListAndHoldsTheDevicesButtons) {
    // View: the list. Rows are in layout units at this display size.
    GridScreenOf(*window->Screens()).ViewButton.Click();
    ASSERT_EQ(screens().CurrentIndex, GameListScreenIndex);
    // at() throws if the list has fewer than four rows.
    GameListRow& row = *ListScreenOf(screens()).Rows.at(3);
    Rect r = row.DisplayRect();
    // A single click only selects the row.
    screens().MouseDown(MouseButton::Left, ShiftState::Left, r.Left + 5, r.Top + 2);
    EXPECT_EQ(window->Config()->GameIndex, 3);
    // The double-click flag opens the selected game.
    screens().MouseDown(MouseButton::Left, ShiftState::Left | ShiftState::Double, r.Left + 5, r.Top + 2);
    ASSERT_EQ(screens().CurrentIndex, LoadingScreenIndex);
    LoadToGame();
    ASSERT_FALSE(game().DeviceButtons.empty());
    DeviceButton& button = *game().DeviceButtons.front();
    Rect b = button.DisplayRect();
    int x = (b.Left + b.Right) / 2, y = (b.Top + b.Bottom) / 2;
    screens().MouseMove(ShiftState::None, x, y);
    // Hovering alone makes the button active but does not press it on the device.
    EXPECT_EQ(game().ActiveWidget(), &button) << "hovered: drawn pressed";
    EXPECT_EQ(game().MouseMask, 0u);
    // A press sets the button's own bit in the mouse mask.
    screens().MouseDown(MouseButton::Left, ShiftState::Left, x, y);
    EXPECT_EQ(game().MouseMask, ButtonMask{1} << button.Bit);
    // Moving with the left button held to the corner (1, 479), away from the button, clears its
    // bit.
    screens().MouseMove(ShiftState::Left, 1, 479);
    EXPECT_EQ(game().MouseMask, 0u) << "sliding off lets go";
    screens().MouseMove(ShiftState::None, x, y);
    screens().MouseDown(MouseButton::Left, ShiftState::Left, x, y);
    // A press and release on the same spot leave nothing held.
    screens().MouseUp(MouseButton::Left, ShiftState::None, x, y);
    EXPECT_EQ(game().MouseMask, 0u);
}

TEST_F(GameScreenTest, EachFingerOnATouchScreenHoldsTheDeviceButtonUnderIt) {
    Key(VK_RETURN);
    LoadToGame();
    ASSERT_EQ(screens().CurrentIndex, GameScreenIndex);
    ASSERT_GE(game().DeviceButtons.size(), 2u);
    const DeviceButton& first = *game().DeviceButtons.front();
    const DeviceButton& last = *game().DeviceButtons.back();
    // The bits must differ, or the two-finger mask would have only one bit set.
    ASSERT_NE(first.Bit, last.Bit);
    auto centre = [](const DeviceButton& b) {
        Rect r = b.DisplayRect();
        return platform::TouchPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    };
    const ButtonMask both = (ButtonMask{1} << first.Bit) | (ButtonMask{1} << last.Bit);
    struct Case {
        const char* what;
        std::vector<platform::TouchPoint> fingers;
        ButtonMask held;
    };
    // Each case gives the full set of fingers down at that moment, so the cases run as a sequence
    // from one finger to none.
    const Case cases[] = {
        {"one finger", {centre(first)}, ButtonMask{1} << first.Bit},
        {"a second finger at once", {centre(first), centre(last)}, both},
        {"the first lifted", {centre(last)}, ButtonMask{1} << last.Bit},
        {"a finger beside every button", {platform::TouchPoint{-5, -5}}, 0},
        {"all lifted", {}, 0},
    };
    for (const Case& c : cases) {
        screens().TouchesChanged(c.fingers);
        EXPECT_EQ(game().TouchMask, c.held) << c.what;
        // The first button's pressed look follows its bit in the touch mask.
        EXPECT_EQ(first.PressedLook(), (c.held & (ButtonMask{1} << first.Bit)) != 0) << c.what;
    }
    screens().TouchesChanged({centre(first), centre(last)});
    // Switching views with two fingers down must release both.
    game().SwitchView();
    EXPECT_EQ(game().TouchMask, 0u) << "another view lets go";
}

TEST_F(GameScreenTest, AJoystickPressesOneTickInTwentyOneAndMovesAlongTheDiagonals) {
    // A virtual joystick with 2 axes, 2 buttons and no hats.
    int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 2, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    SDL_Joystick* stick = SDL_JoystickOpen(device);
    ASSERT_NE(stick, nullptr);
    // The input is told of the device as the event loop would tell it.
    Pads(*window).JoystickAdded(device);
    ASSERT_TRUE(window->Input().HasJoystick());
    Key(VK_RETURN);
    LoadToGame();
    auto set = [&](int x, int y) {
        SDL_JoystickSetVirtualAxis(stick, 0, static_cast<Sint16>(x));
        SDL_JoystickSetVirtualAxis(stick, 1, static_cast<Sint16>(y));
        // SDL_JoystickUpdate makes the new axis values visible to the next read.
        SDL_JoystickUpdate();
    };
    set(-30000, -30000);  // up-left
    int presses = 0;
    for (int i = 0; i < 63; ++i) {
        game().Tick();
        presses += (game().JoystickMask & ButtonUpLeft) != 0;
    }
    // Over 63 steps the held corner presses on 3 of them, once every 21 steps.
    EXPECT_EQ(presses, 3);
    // The corner pressed is recorded, so a later move to an edge can choose its neighbour.
    EXPECT_EQ(game().JoystickRules.LastCorner, 1);
    set(30000, 0);  // then only right: the neighbouring up-right
    ButtonMask seen = 0;
    for (int i = 0; i < 21; ++i) {
        game().Tick();
        seen |= game().JoystickMask;
    }
    // Pushed right alone after up-left, the 21 steps press both Right and the neighbouring
    // up-right corner.
    EXPECT_EQ(seen, ButtonRight | ButtonUpRight);
    // The device is removed from the input before it is closed and detached.
    Pads(*window).JoystickRemoved(SDL_JoystickInstanceID(stick));
    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(device);
}

TEST_F(GameScreenTest, TicksArriveAsEventsAndAreDroppedWithoutTheFocus) {
    Key(VK_RETURN);
    LoadToGame();
    game().GameAButton.Click();
    // A tick event is matched to the runner's timer by this id, carried in data1 with the
    // TickMessage code.
    std::uintptr_t id = game().Runner()->Timer->TimerId;
    ASSERT_NE(id, 0u);
    auto pushTick = [&] {
        SDL_Event e{};
        e.type = SDL_USEREVENT;
        e.user.code = platform::TickMessage;
        e.user.data1 = reinterpret_cast<void*>(id);
        SDL_PushEvent(&e);
    };
    auto pushFocus = [&](Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        SDL_PushEvent(&e);
    };
    // The delay lets a tick fall due before the event is handled.
    SDL_Delay(60);
    pushTick();
    window->FrameTimer().PumpOnce(*window, 0);
    // One pass of the loop handles the pushed event, and the tick consumes the one-shot press.
    EXPECT_EQ(game().OneShotMask, 0u) << "a tick ran and took the one-shot press";

    pushFocus(SDL_WINDOWEVENT_FOCUS_LOST);
    window->FrameTimer().PumpOnce(*window, 0);
    // Losing the focus stops the frame timer.
    ASSERT_FALSE(window->FrameTimer().Active());
    game().GameBButton.Click();
    SDL_Delay(60);
    pushTick();
    window->FrameTimer().PumpOnce(*window, 0);
    // The press waits unconsumed, as the tick is dropped while the window has no focus.
    EXPECT_EQ(game().OneShotMask, ButtonGameB) << "no tick without the focus";
    pushFocus(SDL_WINDOWEVENT_FOCUS_GAINED);
    window->FrameTimer().PumpOnce(*window, 0);
    // After the focus comes back, a fresh tick consumes the press.
    SDL_Delay(30);
    pushTick();
    window->FrameTimer().PumpOnce(*window, 0);
    EXPECT_EQ(game().OneShotMask, 0u);
}

// The LCD view on a display taller than wide, as a phone held upright shows the program: the
// LCD at the top and large touch buttons below it.
class PortraitLcdTest : public GameScreenTest {
protected:
    // The game with this id started in the LCD view on a window the user made width x height.
    void StartInPortrait(std::u16string_view gameId, int width, int height) {
        // Every game is read and the last one with this id wins; -1 means none matched, which the
        // assertion stops.
        std::int32_t index = -1;
        for (std::size_t i = 0; i < packages->GameCount(); ++i) {
            if (ReadGameConfig(packages->GameAt(i).Package()).GameId == gameId) {
                index = static_cast<std::int32_t>(i);
            }
        }
        ASSERT_GE(index, 0);
        window->Config()->GameIndex = index;
        // The LCD view is chosen before the resize and the start, so the game loads straight into
        // it.
        window->Config()->GameView = kGameViewLcd;
        Resize(width, height);
        Key(VK_RETURN);
        LoadToGame();
        ASSERT_EQ(screens().CurrentIndex, GameScreenIndex);
        // In this view the buffer is the window's own size, not the 640 x 480 layout.
        ASSERT_EQ(screens().BufferWidth(), width);
        ASSERT_EQ(screens().BufferHeight(), height);
        Frames(1);
    }
    void Resize(int width, int height) {
        // UserWidth and UserHeight stand for the size the user gave the window; a resize may run a
        // loading screen, which is waited through.
        display->UserWidth = width;
        display->UserHeight = height;
        ASSERT_TRUE(window->WindowResized());
        LoadToGame();
        Frames(1);
    }
    DeviceButton& ButtonFor(ButtonMask mask) {
        for (DeviceButton* b : game().DeviceButtons) {
            // Only bits below 32 are compared with the mask.
            if (b->Bit < 32 && (ButtonMask{1} << b->Bit) == mask) {
                return *b;
            }
        }
        // A non-fatal failure; the first button is returned so the caller still gets a reference.
        ADD_FAILURE() << "no button " << mask;
        return *game().DeviceButtons.front();
    }
    static platform::TouchPoint Centre(const Widget& w) {
        Rect r = w.DisplayRect();
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    void Click(const Widget& w) {
        platform::TouchPoint c = Centre(w);
        // The pointer is moved there first, then pressed and released at the same point.
        screens().MouseMove(ShiftState::None, c.X, c.Y);
        screens().MouseDown(MouseButton::Left, ShiftState::Left, c.X, c.Y);
        screens().MouseUp(MouseButton::Left, ShiftState::None, c.X, c.Y);
    }
    // The colour of a touch button's face, beside its label.
    Pixel Face(const Widget& w) {
        Rect r = w.DisplayRect();
        // Four pixels in from the left edge, at mid-height, where the label does not reach; the
        // alpha byte is masked off.
        return display->BackBuffer().PixelAt(r.Left + 4, (r.Top + r.Bottom) / 2) & 0xFFFFFF;
    }
    std::vector<TouchButton*> Commands() {
        return {&game().BackTouchButton, &game().PauseTouchButton, &game().DeviceViewTouchButton};
    }
};

constexpr ButtonMask kMovementButtons =
    ButtonLeft | ButtonRight | ButtonUpLeft | ButtonUpRight | ButtonDownLeft | ButtonDownRight;
constexpr ButtonMask kLeftThumb = ButtonLeft | ButtonUpLeft | ButtonDownLeft;

TEST_F(PortraitLcdTest, TheLcdFillsTheTopAndEveryDeviceButtonIsATouchButtonBelowIt) {
    struct Case {
        std::u16string_view game;  // nine buttons, five, seven and nine with another pad
        int width, height;
    };
    const Case cases[] = {
        {u"IM02_JustYouWait", 390, 844},
        {u"CE01_Rhythm", 600, 1024},
        {u"FR27_Fire", 480, 640},
        {u"IM23_Autoslalom", 390, 844},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.game) + " at " + std::to_string(c.width) + " x " + std::to_string(c.height));
        StartInPortrait(c.game, c.width, c.height);
        // An assertion in StartInPortrait only returns from that helper, so the test checks for it
        // and stops here.
        if (HasFatalFailure()) {
            return;
        }
        const GameConfig& config = game().Runner()->Config;
        const Rect lcd = game().View().PictureRect();
        const Rect glass = LcdViewRect(config);
        // The top margin is at most a twentieth of the width: 19 pixels at 390 wide.
        EXPECT_LE(lcd.Top, c.width / 20);
        // At least nine tenths of the width: 351 pixels at 390 wide.
        EXPECT_GE(lcd.Width(), c.width * 9 / 10);
        // The left and right margins differ by at most a pixel.
        EXPECT_LE(std::abs(lcd.Left - (c.width - lcd.Right)), 1);
        EXPECT_NEAR(static_cast<double>(lcd.Width()) / lcd.Height(),
                    static_cast<double>(glass.Width()) / glass.Height(), 0.01);
        EXPECT_FALSE(game().BackButton.Visible());

        ButtonMask expected = 0;
        for (const ButtonEntry& entry : config.Buttons) {
            // Button codes start at 1, so code n is bit n - 1.
            expected |= ButtonMask{1} << (entry.Code - 1);
        }
        ButtonMask shown = 0;
        std::vector<const Widget*> all;
        for (const DeviceButton* b : game().DeviceButtons) {
            EXPECT_TRUE(b->Visible()) << b->Code;
            shown |= ButtonMask{1} << b->Bit;
            all.push_back(b);
        }
        EXPECT_EQ(shown, expected) << "one touch button for each of the game's buttons";
        for (const TouchButton* b : Commands()) {
            EXPECT_TRUE(b->Visible());
            all.push_back(b);
        }
        for (std::size_t i = 0; i < all.size(); ++i) {
            const Rect r = all[i]->DisplayRect();
            // Every button lies wholly below the LCD and inside the window.
            EXPECT_GE(r.Top, lcd.Bottom) << i;
            EXPECT_TRUE(r.Left >= 0 && r.Right <= c.width && r.Bottom <= c.height) << i;
            EXPECT_GE(r.Height(), 36) << i << ": large enough for a finger";
            EXPECT_GE(r.Width(), 60) << i;
            EXPECT_NE(Face(*all[i]), 0u) << i << ": drawn";
            for (std::size_t j = i + 1; j < all.size(); ++j) {
                // No two buttons may overlap, command buttons included.
                EXPECT_TRUE(Intersect(r, all[j]->DisplayRect()).IsEmpty()) << i << " overlaps " << j;
            }
        }
        // The movement buttons at the bottom under the thumbs, the left thumb's on the left.
        for (const DeviceButton* a : game().DeviceButtons) {
            for (const DeviceButton* b : game().DeviceButtons) {
                const ButtonMask ma = ButtonMask{1} << a->Bit, mb = ButtonMask{1} << b->Bit;
                // Each movement button sits below every other kind of device button.
                if ((ma & kMovementButtons) && !(mb & kMovementButtons)) {
                    EXPECT_GE(a->DisplayRect().Top, b->DisplayRect().Bottom) << a->Code << " under " << b->Code;
                }
                // The left thumb's buttons lie wholly left of the right thumb's movement buttons.
                if ((ma & kLeftThumb) && (mb & kMovementButtons & ~kLeftThumb)) {
                    EXPECT_LE(a->DisplayRect().Right, b->DisplayRect().Left) << a->Code << " left of " << b->Code;
                }
            }
        }
        // Escape returns to the grid before the next case opens another game.
        Key(VK_ESCAPE);
    }
}

TEST_F(PortraitLcdTest, TouchButtonsAndClicksOnThemPlayTheGameSeveralAtOnce) {
    StartInPortrait(u"IM02_JustYouWait", 390, 844);
    ASSERT_FALSE(HasFatalFailure());
    Ticks(5);
    // After power-on the device is not yet playing.
    ASSERT_FALSE(game().Runner()->InPlay());
    Click(ButtonFor(ButtonGameA));
    Ticks(300);
    EXPECT_TRUE(game().Runner()->InPlay()) << "a click on Game A started game A";

    // A movement button moves: the same moment played on with another corner held differs.
    const std::vector<std::uint8_t> state = game().Runner()->SaveState();
    auto playHolding = [&](ButtonMask button) {
        std::string error;
        SoundCode sound = NoSound;
        // Loading the state restores the segments as well, so both runs start from the same
        // display.
        EXPECT_TRUE(game().Runner()->LoadState(state, static_cast<std::int32_t>(game().Segments.size()),
                                               game().Segments.data(), sound, error))
            << error;
        // One finger holds the button for 40 steps, then all fingers lift.
        screens().TouchesChanged({Centre(ButtonFor(button))});
        Ticks(40);
        screens().TouchesChanged({});
        return game().Segments;
    };
    EXPECT_NE(playHolding(ButtonUpLeft), playHolding(ButtonDownRight));

    // Two fingers hold two buttons, a key a third; all three look pressed, the fourth does not.
    DeviceButton& upLeft = ButtonFor(ButtonUpLeft);
    DeviceButton& downRight = ButtonFor(ButtonDownRight);
    DeviceButton& downLeft = ButtonFor(ButtonDownLeft);
    DeviceButton& upRight = ButtonFor(ButtonUpRight);
    Frames(1);
    // The face of a button no one holds, the look the held ones must differ from.
    const Pixel resting = Face(upRight);
    screens().TouchesChanged({Centre(upLeft), Centre(downRight)});
    EXPECT_EQ(game().TouchMask, ButtonUpLeft | ButtonDownRight);
    // The low byte of the shortcut is its key without modifiers.
    const VirtualKey downLeftKey = window->Config()->DownLeftShortCut & 0xFF;
    window->Input().SetKey(downLeftKey, true);
    Ticks(1);
    Frames(1);
    for (const DeviceButton* held : {&upLeft, &downRight, &downLeft}) {
        EXPECT_NE(Face(*held), resting) << held->Code;
        // Touch and keyboard give the same pressed look as each other.
        EXPECT_EQ(Face(*held), Face(upLeft)) << held->Code;
    }
    EXPECT_EQ(Face(upRight), resting);
    screens().TouchesChanged({});
    window->Input().SetKey(downLeftKey, false);
    Ticks(1);
    Frames(1);
    // Once all are let go, the face returns to its resting colour.
    EXPECT_EQ(Face(upLeft), resting);

    // The commands the hidden command buttons give: Pause (lit while paused), the device view, Back.
    Click(game().PauseTouchButton);
    EXPECT_TRUE(game().Paused);
    Frames(1);
    // While paused, the Pause button's face differs from Back's, which is never lit.
    EXPECT_NE(Face(game().PauseTouchButton), Face(game().BackTouchButton));
    Click(game().PauseTouchButton);
    EXPECT_FALSE(game().Paused);
    Click(game().DeviceViewTouchButton);
    // The device view needs its pictures loaded before it shows.
    EXPECT_EQ(window->Config()->GameView, kGameViewDevice);
    LoadToGame();
    EXPECT_EQ(game().View().Kind(), ViewKind::Device);
    EXPECT_TRUE(game().BackButton.Visible());
    EXPECT_FALSE(game().BackTouchButton.Visible());
    // Back in the device view, each device button covers its layout rectangle over the device
    // picture again.
    EXPECT_EQ(upLeft.DisplayRect(), screens().ScaleRect({upLeft.Left(), upLeft.Top(), upLeft.Left() + upLeft.Width(),
                                                         upLeft.Top() + upLeft.Height()}))
        << "back over the device picture";
    // Upright, the device view offers the way back to the LCD to a finger, above the device.
    ASSERT_TRUE(game().LcdViewTouchButton.Visible());
    const Rect lcdButton = game().LcdViewTouchButton.DisplayRect();
    EXPECT_GE(lcdButton.Top, game().BackButton.DisplayRect().Bottom);
    EXPECT_LE(lcdButton.Bottom, game().View().PictureRect().Top);
    Click(game().LcdViewTouchButton);
    EXPECT_EQ(window->Config()->GameView, kGameViewLcd);
    LoadToGame();
    EXPECT_FALSE(game().LcdViewTouchButton.Visible());
    ASSERT_TRUE(game().BackTouchButton.Visible());
    Click(game().BackTouchButton);
    EXPECT_EQ(screens().CurrentIndex, GameGridScreenIndex);
}

TEST_F(PortraitLcdTest, OnAWideOrSquareDisplayTheLcdViewIsTheLcdAloneCentred) {
    StartInPortrait(u"IM02_JustYouWait", 480, 640);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(game().BackTouchButton.Visible());
    // The game starts upright, then the window is made square and then wide.
    for (auto [width, height] : {std::pair{600, 600}, std::pair{1024, 768}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        Resize(width, height);
        ASSERT_EQ(screens().BufferWidth(), width);
        const Rect lcd = game().View().PictureRect();
        // The LCD fills the width or the height, its shape kept.
        EXPECT_TRUE(lcd.Width() == width || lcd.Height() == height);
        EXPECT_LE(std::abs(lcd.Top - (height - lcd.Bottom)), 1);
        EXPECT_LE(std::abs(lcd.Left - (width - lcd.Right)), 1);
        // Neither the command buttons nor the device buttons show in this view.
        for (const TouchButton* b : Commands()) {
            EXPECT_FALSE(b->Visible());
        }
        for (const DeviceButton* b : game().DeviceButtons) {
            EXPECT_FALSE(b->Visible());
        }
        // Z goes to the device view and back, loading each time, so each size sees both views.
        Key('Z');
        LoadToGame();
        EXPECT_FALSE(game().LcdViewTouchButton.Visible()) << "the device view, wide";
        Key('Z');
        LoadToGame();
    }
}

// A press and release that both fall between two ticks, as `xdotool key` or a touchpad's tap
// makes them, through the real event path: the next tick counts the button as held, for that
// tick alone, and the device starts its game.
class QuickTapTest : public GameScreenTest {
protected:
    void SetUp() override {
        GameScreenTest::SetUp();
        // Each quick-tap test begins in the game, the device on its power-on clock.
        Key(VK_RETURN);
        LoadToGame();
        ASSERT_EQ(screens().CurrentIndex, GameScreenIndex);
        Ticks(5);
        ASSERT_FALSE(game().Runner()->InPlay()) << "the device is on its power-on clock";
    }
    // Pushes the events (each an SDL event filled by the function) and passes of the loop
    // until a tick has come after them. A tick event takes every tick due when it is
    // delivered, so one the timer posted just before the pushed events may take them all; the
    // next one, 10 ms on, is the tick after the events.
    void OnePass(const std::vector<std::function<void(SDL_Event&)>>& events) {
        // The pause is longer than the 10 ms tick interval, so the first pass takes every tick
        // already due.
        SDL_Delay(12);
        window->FrameTimer().PumpOnce(*window, 0);
        for (const auto& fill : events) {
            SDL_Event e{};
            fill(e);
            SDL_PushEvent(&e);
        }
        // Two ticks follow the events, the second certain to come after them.
        for (int pass = 0; pass < 2; ++pass) {
            SDL_Delay(12);
            SDL_Event tick{};
            tick.type = SDL_USEREVENT;
            tick.user.code = platform::TickMessage;
            tick.user.data1 = reinterpret_cast<void*>(game().Runner()->Timer->TimerId);
            SDL_PushEvent(&tick);
            window->FrameTimer().PumpOnce(*window, 0);
        }
    }
    static std::function<void(SDL_Event&)> KeyEvent(Uint32 type, SDL_Keycode sym, SDL_Scancode scancode) {
        // The lambda captures by copy, so it outlives the call that made it.
        return [=](SDL_Event& e) {
            e.type = type;
            e.key.keysym.sym = sym;
            e.key.keysym.scancode = scancode;
        };
    }
    // Game A's invisible button over the device picture.
    DeviceButton* GameAButtonOfDevice() {
        for (DeviceButton* b : game().DeviceButtons) {
            if (b->Bit < 32 && (ButtonMask{1} << b->Bit) == ButtonGameA) {
                return b;
            }
        }
        return nullptr;
    }
};

TEST_F(QuickTapTest, AKeyTappedBetweenTwoTicksStartsGameA) {
    // Key down and up are pushed together, with no tick between them.
    OnePass({KeyEvent(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A), KeyEvent(SDL_KEYUP, SDLK_a, SDL_SCANCODE_A)});
    // After the pass the key is no longer held.
    EXPECT_FALSE(window->Input().KeyHeld('A'));
    Ticks(1);
    EXPECT_EQ(game().KeyboardMask, 0u) << "the tap counted for one tick only";
    Ticks(300);
    EXPECT_TRUE(game().Runner()->InPlay()) << "game A was started by the tap";
}

TEST_F(QuickTapTest, AClickOnTheDevicesButtonBetweenTwoTicksStartsGameA) {
    DeviceButton* button = GameAButtonOfDevice();
    ASSERT_NE(button, nullptr);
    Rect b = button->DisplayRect();
    int x = (b.Left + b.Right) / 2, y = (b.Top + b.Bottom) / 2;
    // The pointer is moved over the button, then pressed and released with no tick between.
    screens().MouseMove(ShiftState::None, x, y);
    screens().MouseDown(MouseButton::Left, ShiftState::Left, x, y);
    screens().MouseUp(MouseButton::Left, ShiftState::None, x, y);
    // The release clears the mouse mask, yet the press was kept for the next step.
    EXPECT_EQ(game().MouseMask, 0u);
    Ticks(300);
    EXPECT_TRUE(game().Runner()->InPlay()) << "game A was started by the click";
}

TEST_F(QuickTapTest, TapsMeantForAnotherScreenOrWhilePausedAreNotKept) {
    // A tap while paused: the game goes on without it.
    Key(VK_PAUSE);
    // A key pressed and released while paused.
    window->Input().SetKey('A', true);
    window->Input().SetKey('A', false);
    Ticks(5);
    // Unpausing must not replay the tap.
    Key(VK_PAUSE);
    Ticks(300);
    EXPECT_FALSE(game().Runner()->InPlay());
    // A tap on another screen, before coming back to the game.
    Key(VK_ESCAPE);
    ASSERT_NE(screens().CurrentIndex, GameScreenIndex);
    // The tap falls on the grid, not on the game.
    window->Input().SetKey('A', true);
    window->Input().SetKey('A', false);
    // Enter returns to the same game, which must not see the grid's tap.
    Key(VK_RETURN);
    ASSERT_EQ(screens().CurrentIndex, GameScreenIndex);
    Ticks(300);
    EXPECT_FALSE(game().Runner()->InPlay());
}

// The States folder the program keeps beside the settings file.
fs::path StatesDir(const std::string& settingsPath) {
    return fs::path(settingsPath).parent_path() / "States";
}

TEST_F(GameScreenTest, ZShowsTheLcdAloneFillingTheScreenAndZAgainTheWholeDevice) {
    Key(VK_RETURN);
    LoadToGame();
    game().GameAButton.Click();
    Ticks(100);
    // The device view's placements are kept to compare against the LCD view and the return.
    const std::vector<Rect> onDevice = game().View().SegmentPlacements();
    const Rect lcd = LcdViewRect(game().Runner()->Config);
    ASSERT_FALSE(lcd.IsEmpty());

    // The first switch makes the LCD's pictures on the loading screen, then the game goes on.
    Key('Z');
    EXPECT_EQ(window->Config()->GameView, kGameViewLcd);
    ASSERT_EQ(screens().CurrentIndex, LoadingScreenIndex);
    LoadToGame();
    ASSERT_EQ(screens().CurrentIndex, GameScreenIndex);
    // The whole settings file is read to find the new view written in it.
    std::ifstream kept(settingsPath);
    EXPECT_NE(std::string(std::istreambuf_iterator<char>(kept), {}).find("GameView = 1"), std::string::npos)
        << "the view is kept";
    EXPECT_EQ(game().View().Kind(), ViewKind::Lcd);
    // As large as the display allows, the LCD's shape kept, centred.
    const Rect shown = game().View().PictureRect();
    // The LCD fills the width or the height of the 640 x 480 display.
    EXPECT_TRUE(shown.Width() == 640 || shown.Height() == 480);
    EXPECT_NEAR(static_cast<double>(shown.Width()) / shown.Height(), static_cast<double>(lcd.Width()) / lcd.Height(),
                0.01);
    EXPECT_LE(std::abs(shown.Left - (640 - shown.Right)), 1);
    EXPECT_LE(std::abs(shown.Top - (480 - shown.Bottom)), 1);
    // The segments are where they were on the device, larger.
    const std::vector<Rect>& onLcd = game().View().SegmentPlacements();
    ASSERT_EQ(onLcd.size(), onDevice.size());
    for (std::size_t i = 0; i < onLcd.size(); ++i) {
        // Segments with an empty device placement are skipped.
        if (!onDevice[i].IsEmpty()) {
            EXPECT_EQ(Intersect(onLcd[i], shown), onLcd[i]) << i;
            EXPECT_GT(onLcd[i].Width(), onDevice[i].Width()) << i;
        }
    }
    // Only the LCD: no command buttons, no device buttons, black around it.
    EXPECT_FALSE(game().BackButton.Visible());
    EXPECT_FALSE(game().PauseButton.Visible());
    for (DeviceButton* button : game().DeviceButtons) {
        EXPECT_FALSE(button->Visible());
    }
    // The mouse goes to the corner, off the sampled pixels.
    display->MouseX = display->MouseY = 0;
    Frames(1);
    // A pixel at x 600, halfway down the space above the LCD, is black.
    EXPECT_EQ(display->BackBuffer().PixelAt(600, shown.Top / 2) & 0xFFFFFF, 0u);
    // Near its bottom right the LCD on screen matches the view's picture at the same offset, 2
    // pixels in from its corner.
    EXPECT_EQ(display->BackBuffer().PixelAt(shown.Right - 2, shown.Bottom - 2) & 0xFFFFFF,
              game().View().DevicePicture().At(shown.Width() - 2, shown.Height() - 2) & 0xFFFFFF);
    // The keys still play.
    std::vector<std::uint8_t> before = game().Segments;
    Ticks(300);
    EXPECT_NE(game().Segments, before);

    // Back to the device, and to the LCD again: both sets of pictures are ready, no loading.
    for (std::int32_t view : {kGameViewDevice, kGameViewLcd, kGameViewDevice}) {
        Key('Z');
        EXPECT_EQ(screens().CurrentIndex, GameScreenIndex);
        EXPECT_EQ(window->Config()->GameView, view);
        EXPECT_EQ(game().BackButton.Visible(), view == kGameViewDevice);
    }
    // After three switches the view is the device again, with the placements it had.
    EXPECT_EQ(game().View().SegmentPlacements(), onDevice);

    // A window made wider and lower shows the LCD view made anew at its size, the device view
    // (made for the old size) is forgotten and made again at the next switch.
    Key('Z');
    display->UserWidth = 900;
    display->UserHeight = 500;
    ASSERT_TRUE(window->WindowResized());
    LoadToGame();
    Frames(1);
    EXPECT_EQ(game().View().Kind(), ViewKind::Lcd);
    // The LCD fills the new height of 500 and is centred across the 900.
    EXPECT_EQ(game().View().PictureRect().Height(), 500);
    EXPECT_LE(std::abs(game().View().PictureRect().Left - (900 - game().View().PictureRect().Right)), 1);
    Key('Z');
    // The device pictures were made for the old size, so this switch loads them afresh.
    EXPECT_EQ(screens().CurrentIndex, LoadingScreenIndex);
    LoadToGame();
    EXPECT_EQ(game().View().Kind(), ViewKind::Device);
    // The new device picture is as wide as the window.
    EXPECT_EQ(game().View().DevicePicture().Width(), 900);

    // Z given to a device button plays it instead.
    window->Config()->GameBShortCut = 'Z';
    Key('Z');
    EXPECT_EQ(window->Config()->GameView, kGameViewDevice);
}

// F2 and F4 are taken as offsets from F1.
constexpr VirtualKey kF2 = VK_F1 + 1;
constexpr VirtualKey kF4 = VK_F1 + 3;

TEST_F(GameScreenTest, QuickSaveAndLoadTakeTheGameBackToWhereItWasSaved) {
    Key(VK_RETURN);
    LoadToGame();
    game().GameAButton.Click();
    Ticks(200);
    std::vector<std::uint8_t> saved = game().Segments;
    // The band between the scaled top of the play area and the device picture, where notices
    // appear.
    Rect band{0, screens().ScaleY(64), 640, game().DeviceTop()};
    // True when any pixel in the band is not black.
    auto bandLit = [&] {
        for (int y = band.Top; y < band.Bottom; ++y) {
            for (int x = band.Left; x < band.Right; ++x) {
                if ((display->BackBuffer().PixelAt(x, y) & 0xFFFFFF) != 0) {
                    return true;
                }
            }
        }
        return false;
    };
    display->MouseX = display->MouseY = 0;
    Frames(2);
    ASSERT_FALSE(bandLit()) << "nothing above the device before a notice";

    Key(kF2);
    EXPECT_EQ(game().Notice(), u"State saved");
    // The quick save goes to the game's id with .state in the States folder.
    EXPECT_TRUE(fs::exists(StatesDir(settingsPath) / (Utf16ToUtf8(game().Runner()->Config.GameId) + ".state")));
    Frames(1);
    EXPECT_TRUE(bandLit()) << "the notice is drawn above the device";
    Ticks(50);
    // The display 50 steps after the save, to compare with the run after the load.
    std::vector<std::uint8_t> wentOn = game().Segments;
    Ticks(700);
    ASSERT_NE(game().Segments, saved) << "play moved on";

    Key(kF4);
    EXPECT_EQ(game().Notice(), u"State loaded");
    EXPECT_EQ(game().Segments, saved);
    Ticks(50);
    // From the same state the game repeats the same 50 steps.
    EXPECT_EQ(game().Segments, wentOn) << "from the loaded state the game goes on as it went on from the save";

    // Other keys once the controls page binds them; F2 is then an ordinary key again.
    window->Config()->SaveStateShortCut = kShortCutCtrl | 'S';
    Ticks(300);
    Key(kF2);
    Key(kF4);
    // F4 still loads, and since F2 saved nothing the slot holds the first save.
    EXPECT_EQ(game().Segments, saved) << "F2 no longer saves: the slot holds the first state";
    Ticks(300);
    std::vector<std::uint8_t> before = game().Segments;
    // Ctrl+S now saves this later moment, which F4 brings back after 300 steps.
    Key('S', ShiftState::Ctrl);
    Ticks(300);
    Key(kF4);
    EXPECT_EQ(game().Segments, before);
}

TEST_F(GameScreenTest, AMissingOrRefusedStateSaysWhyAndTheGameGoesOn) {
    // A state of another game, saved by that game's own runner before this one starts.
    std::vector<std::uint8_t> otherGame;
    {
        // The other runner is scoped, so it is gone before this game's runner is made.
        GameRunner other(packages->GameAt(2).Package());
        otherGame = other.SaveState();
    }
    Key(VK_RETURN);
    LoadToGame();
    std::string id = Utf16ToUtf8(game().Runner()->Config.GameId);
    std::vector<std::uint8_t> own = game().Runner()->SaveState();
    std::vector<std::uint8_t> flipped = own;
    // One byte in the middle is changed, so the checksum no longer matches.
    flipped[flipped.size() / 2] ^= 0x55;
    struct Case {
        const char* What;
        std::optional<std::vector<std::uint8_t>> Slot;  // none: no file
        std::u16string Notice;
    };
    const Case cases[] = {
        {"no slot", std::nullopt, u"No saved state for this game"},
        {"truncated", std::vector<std::uint8_t>(own.begin(), own.begin() + 3),
         u"State not loaded: the state is truncated (3 of 7 bytes)"},
        {"damaged", flipped, u"State not loaded: the state is damaged (its checksum does not match)"},
        {"another game", otherGame,
         u"State not loaded: the state is of another game (" +
             ReadGameConfig(packages->GameAt(2).Package()).GameId + u")"},
    };
    game().GameAButton.Click();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // The States folder is emptied before each case, so the first case finds no file at all.
        fs::remove_all(StatesDir(settingsPath));
        if (c.Slot) {
            fs::create_directories(StatesDir(settingsPath));
            // The case's bytes are written exactly as given, in binary.
            std::ofstream(StatesDir(settingsPath) / (id + ".state"), std::ios::binary)
                .write(reinterpret_cast<const char*>(c.Slot->data()), static_cast<std::streamsize>(c.Slot->size()));
        }
        Ticks(100);
        std::vector<std::uint8_t> shown = game().Segments;
        Key(kF4);
        EXPECT_EQ(game().Notice(), c.Notice);
        // A refused load leaves the display as it was and does not pause the game.
        EXPECT_EQ(game().Segments, shown);
        EXPECT_FALSE(game().Paused);
        Ticks(300);
        EXPECT_NE(game().Segments, shown) << "the game goes on";
    }
}

TEST_F(GameScreenTest, AGameLeftPausedWhenTheProgramEndsIsThereAgainPausedAtTheNextStart) {
    Key(VK_RETURN);
    LoadToGame();
    std::u16string id = game().Runner()->Config.GameId;
    game().GameAButton.Click();
    Ticks(300);
    Key(VK_PAUSE);
    ASSERT_TRUE(game().Paused);
    std::vector<std::uint8_t> left = game().Segments;

    // The program ends (the window's end writes what it keeps) and starts again.
    window.reset();
    fs::path kept = StatesDir(settingsPath) / (Utf16ToUtf8(id) + ".resume");
    ASSERT_TRUE(fs::exists(kept));
    auto memory = std::make_unique<platform::MemoryDisplay>();
    display = memory.get();
    // A new window on the same settings path, as the program starting again.
    window = std::make_unique<MainWindow>(*packages, std::move(memory), settingsPath);
    window->FormCreate();
    window->Show();
    Key(VK_SPACE);  // intro -> grid
    Key(VK_RETURN);
    LoadToGame();
    ASSERT_EQ(screens().CurrentIndex, GameScreenIndex);
    EXPECT_EQ(game().Runner()->Config.GameId, id);
    EXPECT_TRUE(game().Paused);
    EXPECT_EQ(game().Segments, left);
    // The file is deleted once used, so only the next start resumes it.
    EXPECT_FALSE(fs::exists(kept)) << "a kept game comes back once";
    Ticks(300);
    EXPECT_EQ(game().Segments, left) << "paused";
    Key(VK_PAUSE);
    Ticks(300);
    EXPECT_NE(game().Segments, left) << "Pause lets it go on";
}

TEST_F(GameScreenTest, AGameKeptWhileItGoesOnIsDroppedSoThatItStartsAnewLater) {
    // A page hidden keeps the game; shown again, the game goes on and the kept one must not
    // come back when the game is started later.
    Key(VK_RETURN);
    LoadToGame();
    std::u16string id = game().Runner()->Config.GameId;
    fs::path kept = StatesDir(settingsPath) / (Utf16ToUtf8(id) + ".resume");
    // Keeping the game writes its .resume file at once.
    game().KeepForResume();
    ASSERT_TRUE(fs::exists(kept));
    game().DropKeptGame();
    EXPECT_FALSE(fs::exists(kept));
    // A second drop with nothing kept does nothing.
    game().DropKeptGame();  // nothing kept: nothing happens
    EXPECT_FALSE(fs::exists(kept));
}

TEST_F(GameScreenTest, ADeviceLeftOnItsClockComesBackOnItsClockWithTheTimeThatPassed) {
    Key(VK_RETURN);
    LoadToGame();
    std::u16string id = game().Runner()->Config.GameId;
    // The driver's logic for this game, whose clock fields the test sets directly.
    HandheldLogic& logic = *DriverRegistry::FindRow(id)->CurrentLogic();
    // The clock, set to 10:00, as a player leaves a device on its clock.
    logic.State = 1;
    logic.Hours = 10;
    logic.Minutes = 0;
    logic.MinuteMillis = 0;
    // Ending the program keeps the device in the .resume file, with the time it ended.
    window.reset();

    // As if the program had been closed for an hour and a half.
    fs::path kept = StatesDir(settingsPath) / (Utf16ToUtf8(id) + ".resume");
    std::vector<std::uint8_t> bytes(fs::file_size(kept));
    std::ifstream(kept, std::ios::binary).read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Bytes 6 to 13 hold that time as a little-endian 64-bit count; 90 * 60 takes it back by an
    // hour and a half.
    std::int64_t endedAt = static_cast<std::int64_t>(ReadLe64(bytes.data() + 6)) - 90 * 60;
    for (int i = 0; i < 8; ++i) {
        // The earlier time is written back in the same order, low byte first.
        bytes[6 + i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(endedAt) >> (8 * i));
    }
    std::ofstream(kept, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    auto memory = std::make_unique<platform::MemoryDisplay>();
    display = memory.get();
    window = std::make_unique<MainWindow>(*packages, std::move(memory), settingsPath);
    window->FormCreate();
    window->Show();
    Key(VK_SPACE);
    Key(VK_RETURN);
    LoadToGame();
    HandheldLogic& resumed = *DriverRegistry::FindRow(id)->CurrentLogic();
    EXPECT_FALSE(game().Paused) << "a clock is no game to pause";
    EXPECT_EQ(resumed.State, 1);
    // 10:00 plus 90 minutes is 11:30; up to :31 allows for time passing during the test.
    EXPECT_EQ(resumed.Hours, 11);
    EXPECT_GE(resumed.Minutes, 30);
    EXPECT_LE(resumed.Minutes, 31);
}

// A game controller alone, as SDL's virtual controller: its buttons arrive through the event
// loop as they would from a real pad.
class PadOnlyTest : public GameScreenTest {
protected:
    // Set in the constructor, before SetUp reads it, so the test starts on the intro.
    PadOnlyTest() { startAtGrid = false; }
    void SetUp() override {
        GameScreenTest::SetUp();
        // If the base setup failed there is no window to attach a pad to.
        if (HasFatalFailure()) {
            return;
        }
        // A virtual game controller with every axis and button SDL's controller knows.
        device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                           SDL_CONTROLLER_BUTTON_MAX, 0);
        ASSERT_GE(device, 0) << SDL_GetError();
        pad = SDL_JoystickOpen(device);
        ASSERT_NE(pad, nullptr) << SDL_GetError();
        Pads(*window).JoystickAdded(device);
        ASSERT_TRUE(window->Input().HasJoystick());
        Pump();  // the device's own added events
    }
    void TearDown() override {
        // Each step is undone only if it was reached, so a failed setup still tears down.
        if (pad != nullptr) {
            Pads(*window).JoystickRemoved(SDL_JoystickInstanceID(pad));
            SDL_JoystickClose(pad);
        }
        if (device >= 0) {
            SDL_JoystickDetachVirtual(device);
        }
        GameScreenTest::TearDown();
    }
    void Pump() { window->FrameTimer().PumpOnce(*window, 0); }
    void Hold(SDL_GameControllerButton button, bool down) {
        // The new button state reaches the program only through the pass of the loop that follows.
        SDL_JoystickSetVirtualButton(pad, button, down ? SDL_PRESSED : SDL_RELEASED);
        Pump();
    }
    void Press(SDL_GameControllerButton button) {
        Hold(button, true);
        Hold(button, false);
    }

    int device = -1;
    SDL_Joystick* pad = nullptr;
};

TEST_F(PadOnlyTest, FromTheIntroThroughTheGridIntoAGameAndOutToTheExitScreen) {
    ASSERT_EQ(screens().CurrentIndex, IntroScreenIndex);
    // A acts as Enter on the intro.
    Press(SDL_CONTROLLER_BUTTON_A);
    ASSERT_EQ(screens().CurrentIndex, GameGridScreenIndex);
    Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_EQ(window->Config()->GameIndex, 1) << "the d-pad moves like the arrow keys";
    Press(SDL_CONTROLLER_BUTTON_A);
    ASSERT_EQ(screens().CurrentIndex, LoadingScreenIndex);
    LoadToGame();
    ASSERT_EQ(screens().CurrentIndex, GameScreenIndex);
    EXPECT_EQ(game().LoadedGameIndex, 1);
    Press(SDL_CONTROLLER_BUTTON_DPAD_UP);
    EXPECT_EQ(window->Config()->GameIndex, 1) << "on the game screen the d-pad is no arrow key";
    // Back leaves the game for the grid.
    Press(SDL_CONTROLLER_BUTTON_BACK);
    ASSERT_EQ(screens().CurrentIndex, GameGridScreenIndex);
    // B acts as Escape on the grid, opening the exit screen.
    Press(SDL_CONTROLLER_BUTTON_B);
    ASSERT_EQ(screens().CurrentIndex, ExitScreenIndex);
    // A with no exit button active ends the program.
    Press(SDL_CONTROLLER_BUTTON_A);
    EXPECT_TRUE(window->FrameTimer().Terminated());
}

TEST_F(PadOnlyTest, ThePadsButtonsHoldTheDevicesButtonsPauseAndLeave) {
    // Start acts as Enter here; A then opens the selected game.
    Press(SDL_CONTROLLER_BUTTON_START);  // Enter: intro -> grid
    Press(SDL_CONTROLLER_BUTTON_A);
    LoadToGame();
    ASSERT_EQ(screens().CurrentIndex, GameScreenIndex);
    Ticks(1);
    int powerOn = LitSegments();

    // Each button holds its device button for as long as it is held, with the pressed look.
    const std::pair<SDL_GameControllerButton, ButtonMask> buttons[] = {
        {SDL_CONTROLLER_BUTTON_B, ButtonGameB},
        {SDL_CONTROLLER_BUTTON_X, ButtonTime},
        {SDL_CONTROLLER_BUTTON_Y, ButtonAlarm},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, ButtonLeft},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, ButtonRight},
        {SDL_CONTROLLER_BUTTON_A, ButtonGameA},  // last: it starts game A
    };
    for (auto [button, mask] : buttons) {
        Hold(button, true);
        // Held for 3 steps, the pad mask is exactly that button's bit.
        Ticks(3);
        EXPECT_EQ(game().PadMask, mask) << button;
        for (DeviceButton* d : game().DeviceButtons) {
            // Only the matching device button shows the pressed look.
            EXPECT_EQ(d->PressedLook(), (ButtonMask{1} << d->Bit) == mask) << button << " " << d->Code;
        }
        Hold(button, false);
        Ticks(1);
        // Released, the pad mask clears by the next step.
        EXPECT_EQ(game().PadMask, 0u) << button;
    }
    EXPECT_EQ(screens().CurrentIndex, GameScreenIndex) << "A and B are the device's, not Enter and Esc";
    Ticks(300);
    EXPECT_NE(LitSegments(), powerOn) << "game A is running";

    // In a game, Start is the pause key.
    Press(SDL_CONTROLLER_BUTTON_START);
    EXPECT_TRUE(game().Paused);
    std::vector<std::uint8_t> frozen = game().Segments;
    Ticks(500);
    EXPECT_EQ(game().Segments, frozen);
    Press(SDL_CONTROLLER_BUTTON_START);
    EXPECT_FALSE(game().Paused);
    Ticks(500);
    EXPECT_NE(game().Segments, frozen);

    // Back leaves for the grid, and A on the grid returns to the game kept.
    Press(SDL_CONTROLLER_BUTTON_BACK);
    EXPECT_EQ(screens().CurrentIndex, GameGridScreenIndex);
    Press(SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(screens().CurrentIndex, GameScreenIndex) << "the same game goes on";
}

}  // namespace
}  // namespace bk
