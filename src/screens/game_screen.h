// The game screen: the handheld at the bottom of the display with its lit LCD segments, four
// command buttons above it and an invisible button over each of the device's buttons. On an
// upright (portrait) display the LCD view puts the LCD at the top and large touch buttons for
// the device's buttons and the commands below it. Every
// 10 ms tick gathers the buttons held on the keyboard, the joystick, a game controller, the
// mouse and by the automatic player, steps the game and plays the sound it asks for.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "games/direction_rules.h"
#include "games/game_driver.h"
#include "ui/device_view.h"
#include "ui/screen.h"
#include "ui/touch_button.h"
#include "ui/widget.h"

namespace bk {

class GameLoadError;
class GameRunner;
class GameScreen;

// An invisible widget over one button of the device picture: the mouse holds the device's
// button down, and the pressed-buttons picture shows through it while it is held or hovered.
// In the portrait LCD view it is a large touch button of its own instead, at TouchPlace.
class DeviceButton : public Widget {
public:
    DeviceButton(Screen& screen, GameScreen& game, std::uint16_t code, std::int32_t left, std::int32_t top,
                 std::int32_t width, std::int32_t height);

    std::uint16_t Code;
    std::uint8_t Bit;
    std::uint8_t ShownPressed = 0;
    // The text id of the button's name (the controls page's label); empty for a code the
    // program has no name for, which is shown by its number.
    std::u16string LabelId;
    // Where the portrait LCD view puts the button, in back-buffer pixels; empty in the other
    // layouts, where it lies over the device picture.
    Rect TouchPlace;
    bool OnTouchLayout = false;

    // Held on the keyboard, a game controller, a touch screen or by the automatic player.
    bool PressedLook() const;
    // Held in any way, the mouse included.
    bool HeldLook() const;
    // The name shown on the touch button, in the current language.
    std::u16string Label() const;
    Rect DisplayRect() const override;
    void Paint() override;
    void MouseDown(platform::MouseButton button, ShiftState shift, int x, int y) override;
    void MouseUp(platform::MouseButton button, ShiftState shift, int x, int y) override;
    void MouseMove(ShiftState shift, int x, int y) override;
    void ReportDirty() override;

private:
    GameScreen& game_;
};

class GameScreen : public Screen {
public:
    explicit GameScreen(ScreenManager& manager);
    ~GameScreen() override;

    ImageButton& BackButton;
    ImageButton& GameAButton;
    ImageButton& GameBButton;
    ImageButton& PauseButton;
    // The portrait LCD view has no room for the command buttons above: touch buttons below the
    // LCD leave the game (as Esc), pause it and bring back the whole device (as Z).
    TouchButton& BackTouchButton;
    TouchButton& PauseTouchButton;
    TouchButton& DeviceViewTouchButton;
    // The device view on an upright display: a finger's way to the LCD view (as Z), in the
    // room above the device.
    TouchButton& LcdViewTouchButton;
    std::vector<DeviceButton*> DeviceButtons;

    // The running game, or none before the first game is chosen.
    GameRunner* Runner() const { return runner_.get(); }
    // The running game's handheld as the display shows it, in the view the settings choose.
    DeviceView& View() { return views_[ShownView()]; }
    const DeviceView& View() const { return views_[ShownView()]; }
    // The view the settings choose (kGameViewDevice or kGameViewLcd).
    std::size_t ShownView() const;
    // The LCD view on a back buffer taller than wide: the LCD at the top, touch buttons below.
    bool PortraitLcd() const;
    // Between the whole device and the LCD alone (the Z key), kept in the settings. The game
    // goes on at once when the other view's pictures are ready for the display, else after the
    // loading screen has made them.
    void SwitchView();
    void TouchesChanged(const std::vector<platform::TouchPoint>& fingers) override;
    // The steps that prepare the running game's pictures for the display as it is now (the
    // loading screen's, or the loader's after a change of display); nothing without a game.
    // False when the game's package failed: the game is gone (see Activate) and the caller
    // stops.
    bool BeginDevicePictures();
    bool LoadDevicePicture(std::size_t segment);
    void FinishDevicePictures();
    ButtonMask KeyboardMask = 0;
    ButtonMask JoystickMask = 0;
    // Device buttons held on a game controller this tick.
    ButtonMask PadMask = 0;
    ButtonMask MouseMask = 0;
    // Device buttons the mouse pressed since the last tick: a click quicker than a tick
    // still presses for one.
    ButtonMask MouseTapMask = 0;
    // Device buttons under the fingers on a touch screen: several at once.
    ButtonMask TouchMask = 0;
    ButtonMask OneShotMask = 0;
    ButtonMask AutoplayMask = 0;
    std::vector<std::uint8_t> PreviousSegments;
    std::vector<std::uint8_t> Segments;
    SoundCode Sound = NoSound;
    bool Paused = false;
    bool FirstTickPending = false;
    bool FullRedrawPending = false;
    bool InTick = false;
    std::int32_t LoadedGameIndex = -1;
    // How the joystick's directions press the device's buttons (and its memory of them).
    DirectionRules JoystickRules;

    // One 10 ms step of the game (the runner's timer calls it).
    void Tick();
    // The y at which the device picture starts (it fills the bottom of the display).
    std::int32_t DeviceTop() const;

    // The quick save and load (F2 and F4 unless the controls page binds other keys): the
    // running game's state to its slot in the States folder and back. Each says how it went in
    // a short notice above the device.
    void QuickSave();
    void QuickLoad();
    // Keeps the running game in the States folder, to come back as it is when the game is next
    // started: paused when a game was in play (or paused), else on its clock. The main window
    // calls it as the program ends. Nothing without a game.
    void KeepForResume();
    // Forgets what KeepForResume kept while the running game goes on after all (a page the
    // player came back to), so that starting the game later does not bring back that moment.
    void DropKeptGame();
    // The notice above the device while it shows, else empty.
    const std::u16string& Notice() const { return notice_; }
    // How long a notice shows.
    static constexpr std::chrono::milliseconds kNoticeTime{2000};

    // Starts the selected game unless it is the one already running. When its package fails
    // while it loads, here or in the picture steps, the game is dropped: it is marked
    // unavailable, the player is back on the game selection with a message that names the
    // game, its package and what is wrong, and the program goes on.
    void Activate() override;
    void Draw() override;
    void KeyDown(VirtualKey& key, ShiftState shift) override;
    void Update() override;
    bool PadPlaysDevice() const override { return true; }

private:
    void ReadKeyboard();
    // Forgets the keys and clicks pressed and let go before this tick (they were meant for
    // another screen, or the game was paused).
    void ForgetPresses();
    void ReadJoystick();
    void ReadPad();
    void CreateDeviceButtons();
    void SizeSegments();
    // Brings back the game kept when the program last ended, if it is this one.
    void ResumeKeptGame();
    void ShowNotice(std::u16string text);
    // The band above the device where notices show, in back-buffer pixels.
    Rect NoticeRect() const;
    void DropGame();
    void GameFailed(std::int32_t gameIndex, const GameLoadError& error);

    // Shows or hides the widgets the view has no place for: the LCD view shows only the LCD,
    // unless the display is upright and the touch buttons go below it.
    void LayOutView();
    // Where the portrait LCD view puts the LCD picture.
    Rect PortraitLcdPlace() const;
    void TogglePause();
    // The view's pictures are made for the display as it is now.
    bool ViewPrepared(std::size_t view) const;
    // Fills with black what the view's picture leaves of the clip.
    void FillAroundPicture();

    std::unique_ptr<GameRunner> runner_;
    // The device view and the LCD view; only the shown one is sure to be prepared.
    DeviceView views_[2];
    std::u16string notice_;
    std::chrono::steady_clock::time_point noticeEnd_{};
    // The back-buffer size LayOutView last placed the widgets for.
    std::int32_t laidOutWidth_ = 0;
    std::int32_t laidOutHeight_ = 0;
};

}  // namespace bk
