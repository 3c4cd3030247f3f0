#include "screens/game_screen.h"

#include <algorithm>
#include <ctime>
#include <string>
#include <utility>

#include "core/notice.h"
#include "core/text.h"
#include "data/game_config.h"
#include "data/game_load_error.h"
#include "data/package_manager.h"
#include "data/settings.h"
#include "data/shortcut.h"
#include "data/string_table.h"
#include "games/direction_rules.h"
#include "games/game_runner.h"
#include "games/state_files.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/sound.h"
#include "ui/pad_bindings.h"
#include "screens/game_select_screen.h"
#include "ui/screen_manager.h"

namespace bk {
namespace {

// a * b / c rounded to the nearest integer (halves away from zero); -1 for c = 0.
std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c) {
    if (c == 0) {
        return -1;
    }
    std::int64_t product = std::int64_t{a} * b;
    std::int64_t half = (c > 0 ? c : -c) / 2;
    std::int64_t rounded = ((product < 0) != (c < 0)) ? (product - (product < 0 ? half : -half)) / c
                                                      : (product + (product < 0 ? -half : half)) / c;
    return static_cast<std::int32_t>(rounded);
}


// Switches between the device and the LCD alone, unless the controls page gave it to a button.
constexpr VirtualKey kViewKey = VK_A + 25;  // Z

// The key, without modifiers, is one of the device's buttons.
bool PlaysDevice(const Settings& s, VirtualKey key) {
    for (ShortCut shortCut : {s.GameAShortCut, s.GameBShortCut, s.TimeShortCut, s.AlarmShortCut, s.ResetShortCut,
                              s.LeftShortCut, s.RightShortCut, s.UpLeftShortCut, s.UpRightShortCut,
                              s.DownLeftShortCut, s.DownRightShortCut}) {
        if (shortCut == key) {
            return true;
        }
    }
    return false;
}

}  // namespace

DeviceButton::DeviceButton(Screen& screen, GameScreen& game, std::uint16_t code, std::int32_t left, std::int32_t top,
                           std::int32_t width, std::int32_t height)
    : Widget(screen, left, top, width, height), Code(code), Bit(static_cast<std::uint8_t>(code - 1)), game_(game) {
    TabStop = false;
}

bool DeviceButton::PressedLook() const {
    // A pad's button is held like a key, so it looks pressed like one.
    return Bit < 32 &&
           ((game_.KeyboardMask | game_.PadMask | game_.AutoplayMask | game_.TouchMask) & (ButtonMask{1} << Bit)) != 0;
}

void DeviceButton::Paint() {
    if (Owner().ActiveWidget() != this && !PressedLook()) {
        return;
    }
    if (platform::Display* display = Manager().Display) {
        game_.View().DrawPressed(display->BackBuffer(), display->ClipList(), DisplayRect());
    }
}

void DeviceButton::MouseMove(ShiftState shift, int x, int y) {
    Widget::MouseMove(shift, x, y);
    if (Visible() && Manager().HitTest(x, y, DisplayRect())) {
        Owner().SetActiveWidget(this);
    } else if (Owner().ActiveWidget() == this) {
        Owner().SetActiveWidget(nullptr);
    }
    if (Owner().ActiveWidget() != this && Bit < 32) {
        // Sliding off a held button lets it go.
        game_.MouseMask &= ~(ButtonMask{1} << Bit);
    }
}

void DeviceButton::MouseDown(platform::MouseButton button, ShiftState shift, int x, int y) {
    Widget::MouseDown(button, shift, x, y);
    if (Owner().ActiveWidget() == this && Bit < 32) {
        game_.MouseMask |= ButtonMask{1} << Bit;
        game_.MouseTapMask |= ButtonMask{1} << Bit;
    }
}

void DeviceButton::MouseUp(platform::MouseButton button, ShiftState shift, int x, int y) {
    Widget::MouseUp(button, shift, x, y);
    if (Owner().ActiveWidget() == this && Bit < 32) {
        game_.MouseMask &= ~(ButtonMask{1} << Bit);
    }
}

void GameScreen::TouchesChanged(const std::vector<platform::TouchPoint>& fingers) {
    ButtonMask touched = 0;
    for (const platform::TouchPoint& finger : fingers) {
        for (const DeviceButton* button : DeviceButtons) {
            if (button->Bit < 32 && button->Visible() && Manager().HitTest(finger.X, finger.Y, button->DisplayRect())) {
                touched |= ButtonMask{1} << button->Bit;
            }
        }
    }
    if (touched != TouchMask) {
        // A tap quicker than a tick still presses for one, as a click does.
        MouseTapMask |= touched & ~TouchMask;
        TouchMask = touched;
        for (DeviceButton* button : DeviceButtons) {
            button->Invalidate();
        }
    }
}

void DeviceButton::ReportDirty() {
    std::uint8_t pressed = PressedLook() ? 1 : 0;
    if (pressed != ShownPressed) {
        ShownPressed = pressed;
        Invalidate();
    }
    Widget::ReportDirty();
}

GameScreen::GameScreen(ScreenManager& m)
    : Screen(m),
      BackButton(Make<ImageButton>([this](Widget&) { Manager().ShowGameSelection(); }, m.Pictures.Back1,
                                   m.Pictures.Back0, 16, 0)),
      GameAButton(Make<ImageButton>([this](Widget&) { OneShotMask = ButtonGameA; }, m.Pictures.GameA1,
                                    m.Pictures.GameA0, 176, 0)),
      GameBButton(Make<ImageButton>([this](Widget&) { OneShotMask = ButtonGameB; }, m.Pictures.GameB1,
                                    m.Pictures.GameB0, 336, 0)),
      PauseButton(Make<ImageButton>(
          [this](Widget&) {
              Paused = !Paused;
              PauseButton.Invalidate();
          },
          m.Pictures.Pause1, m.Pictures.Pause0, 496, 0)) {}

GameScreen::~GameScreen() {
    SetActiveWidget(nullptr);
    for (DeviceView& view : views_) {
        view.Clear();
    }
    runner_.reset();
}

std::size_t GameScreen::ShownView() const {
    return Manager().Config.GameView == kGameViewLcd ? kGameViewLcd : kGameViewDevice;
}

std::int32_t GameScreen::DeviceTop() const {
    const ScreenManager& m = Manager();
    if (ShownView() == kGameViewLcd) {
        // The LCD view has no device below the notices; its picture's top when it has one.
        return View().Ready() ? View().PictureRect().Top : 0;
    }
    return runner_ ? m.BufferHeight() - runner_->DeviceHeightOnDisplay(m.BufferHeight()) : m.BufferHeight();
}

bool GameScreen::ViewPrepared(std::size_t view) const {
    const ScreenManager& m = Manager();
    return views_[view].PreparedFor(m.BufferWidth(), m.BufferHeight(), m.Config.HighQualityScaling);
}

void GameScreen::SwitchView() {
    ScreenManager& m = Manager();
    m.Config.GameView = ShownView() == kGameViewLcd ? kGameViewDevice : kGameViewLcd;
    m.Config.Save();
    SetActiveWidget(nullptr);
    MouseMask = 0;
    TouchMask = 0;
    LayOutView();
    if (runner_ && !ViewPrepared(ShownView())) {
        // The game waits on the loading screen and goes on when the pictures are made.
        m.ShowScreen(LoadingScreenIndex);
        return;
    }
    m.InvalidateAll();
}

void GameScreen::LayOutView() {
    const bool device = ShownView() == kGameViewDevice;
    for (ImageButton* button : {&BackButton, &GameAButton, &GameBButton, &PauseButton}) {
        button->SetVisible(device);
    }
    for (DeviceButton* button : DeviceButtons) {
        button->SetVisible(device);
    }
}

bool GameScreen::BeginDevicePictures() {
    if (!runner_) {
        for (DeviceView& view : views_) {
            view.Clear();
        }
        return true;
    }
    ScreenManager& m = Manager();
    PackageManager& packages = m.Packages;
    const zip::PackageArchive& package = *runner_->Package;
    // The other view's pictures stay while they suit the display; a switch then needs no loading.
    const std::size_t shown = ShownView();
    if (!ViewPrepared(1 - shown)) {
        views_[1 - shown].Clear();
    }
    try {
        views_[shown].BeginPictures(
            runner_->Config,
            [&packages, &package](std::u16string_view name) { return packages.LoadPictureFrom(package, name); },
            m.BufferWidth(), m.BufferHeight(), m.Config.HighQualityScaling,
            shown == kGameViewLcd ? ViewKind::Lcd : ViewKind::Device);
    } catch (const GameLoadError& error) {
        GameFailed(LoadedGameIndex, error);
        return false;
    }
    return true;
}

bool GameScreen::LoadDevicePicture(std::size_t segment) {
    if (!runner_) {
        return true;
    }
    try {
        View().LoadSegmentPicture(segment);
    } catch (const GameLoadError& error) {
        GameFailed(LoadedGameIndex, error);
        return false;
    }
    return true;
}

void GameScreen::FinishDevicePictures() {
    View().FinishPictures();
}

void GameScreen::DropGame() {
    SetActiveWidget(nullptr);
    for (DeviceButton* button : DeviceButtons) {
        FreeWidget(button);
    }
    DeviceButtons.clear();
    for (DeviceView& view : views_) {
        view.Clear();
    }
    runner_.reset();
    LoadedGameIndex = -1;
    Segments.clear();
    PreviousSegments.clear();
}

void GameScreen::GameFailed(std::int32_t gameIndex, const GameLoadError& error) {
    DropGame();
    ScreenManager& m = Manager();
    // The index is the one Activate checked, so the game exists.
    GameDescription& game = m.Packages.GameAt(static_cast<std::size_t>(gameIndex));
    game.LoadProblem = error.Message();
    bk::Notice(Utf16ToUtf8(error.Message()) + "; " + Utf16ToUtf8(TrimSpaces(m.LocalText(game.Name))) +
           " cannot be played and is left out for this run");
    m.Message = CannotPlayMessage(m, game);
    m.ShowGameSelection();
}

void GameScreen::Activate() {
    Screen::Activate();
    ForgetPresses();
    FullRedrawPending = true;
    ScreenManager& m = Manager();
    std::int32_t gameIndex = m.Config.GameIndex;
    LayOutView();
    if (runner_ && gameIndex == LoadedGameIndex) {
        // The game goes on where it stood; in the view chosen meanwhile (on the graphics page)
        // once its pictures are made.
        if (!ViewPrepared(ShownView())) {
            m.ShowScreen(LoadingScreenIndex);
        }
        return;
    }
    if (gameIndex < 0 || static_cast<std::size_t>(gameIndex) >= m.Packages.GameCount()) {
        return;  // the selection screens keep the index valid; nothing to start otherwise
    }
    DropGame();
    try {
        runner_ =
            std::make_unique<GameRunner>(m.Packages.GameAt(static_cast<std::size_t>(gameIndex)).Package(), m.Scores);
        if (m.Links().GameSounds != nullptr) {
            runner_->LoadSounds(*m.Links().GameSounds);
        }
    } catch (const GameLoadError& error) {
        GameFailed(gameIndex, error);
        return;
    }
    runner_->Timer->SetOnTimer([this] { Tick(); });
    Segments.assign(runner_->Config.Segments.size(), 0);
    PreviousSegments.assign(runner_->Config.Segments.size(), 0);
    // The picture steps name the game they drop by this index.
    LoadedGameIndex = gameIndex;
    m.ShowScreen(LoadingScreenIndex);
    SetActiveWidget(nullptr);
    CreateDeviceButtons();
    LayOutView();
    AutoplayMask = 0;
    FirstTickPending = true;
    ResumeKeptGame();
}

namespace {

// The States folder beside the settings file; false when the settings have no file (nowhere
// to keep anything).
bool StatesOf(const Settings& settings, StateFiles& files) {
    if (settings.FilePath().empty()) {
        return false;
    }
    files = StateFiles(StatesDirectoryPath(settings.FilePath()));
    return true;
}

}  // namespace

void GameScreen::ResumeKeptGame() {
    ScreenManager& m = Manager();
    StateFiles files({});
    KeptGame kept;
    if (!runner_ || !StatesOf(m.Config, files) || !files.TakeKept(runner_->Config.GameId, kept)) {
        return;
    }
    std::string error;
    SizeSegments();
    if (!runner_->LoadState(kept.State, static_cast<std::int32_t>(Segments.size()), Segments.data(), Sound, error)) {
        // A kept game this program cannot take back (made by another version) starts anew.
        ShowNotice(m.LocalText(u"SStateNotLoaded") + Utf8ToUtf16(error));
        return;
    }
    // The device's clock ran on while the program was closed; the game waited. With the
    // system time on, the next step sets the clock anyway.
    if (!m.Config.SystemTime) {
        runner_->AdvanceClock(static_cast<std::int64_t>(std::time(nullptr)) - kept.EndedAt);
    }
    Paused = kept.Paused;
    PauseButton.Invalidate();
    // The loaded segments are the picture to show: no step before the player goes on.
    FirstTickPending = false;
}

void GameScreen::KeepForResume() {
    StateFiles files({});
    if (!runner_ || !StatesOf(Manager().Config, files)) {
        return;
    }
    KeptGame kept;
    kept.State = runner_->SaveState();
    kept.EndedAt = static_cast<std::int64_t>(std::time(nullptr));
    kept.Paused = Paused || runner_->InPlay();
    // The program is ending: a file that cannot be written leaves the game to start anew.
    files.Keep(runner_->Config.GameId, kept);
}

void GameScreen::DropKeptGame() {
    StateFiles files({});
    KeptGame kept;
    if (runner_ && StatesOf(Manager().Config, files)) {
        files.TakeKept(runner_->Config.GameId, kept);
    }
}

void GameScreen::QuickSave() {
    ScreenManager& m = Manager();
    StateFiles files({});
    if (!runner_) {
        return;
    }
    bool saved = StatesOf(m.Config, files) && files.WriteSlot(runner_->Config.GameId, runner_->SaveState());
    ShowNotice(m.LocalText(saved ? u"SStateSaved" : u"SStateNotSaved"));
}

void GameScreen::QuickLoad() {
    ScreenManager& m = Manager();
    StateFiles files({});
    if (!runner_) {
        return;
    }
    std::vector<std::uint8_t> state;
    if (!StatesOf(m.Config, files) || !files.ReadSlot(runner_->Config.GameId, state)) {
        ShowNotice(m.LocalText(u"SNoSavedState"));
        return;
    }
    std::string error;
    SizeSegments();
    SoundCode sound = NoSound;
    if (!runner_->LoadState(state, static_cast<std::int32_t>(Segments.size()), Segments.data(), sound, error)) {
        ShowNotice(m.LocalText(u"SStateNotLoaded") + Utf8ToUtf16(error));
        return;
    }
    ShowNotice(m.LocalText(u"SStateLoaded"));
}

Rect GameScreen::NoticeRect() const {
    const ScreenManager& m = Manager();
    // Below the command buttons, down to the device; the LCD view has no buttons above it.
    std::int32_t top = ShownView() == kGameViewLcd ? 0 : m.ScaleY(64);
    return {0, top, m.BufferWidth(), std::max(DeviceTop(), top + m.GlyphHeight())};
}

void GameScreen::ShowNotice(std::u16string text) {
    notice_ = std::move(text);
    noticeEnd_ = std::chrono::steady_clock::now() + kNoticeTime;
    Manager().InvalidateRect(NoticeRect());
}

void GameScreen::CreateDeviceButtons() {
    const GameConfig& config = runner_->Config;
    std::int32_t w = config.DeviceWidth;
    std::int32_t h = config.DeviceHeight;
    if (w <= 0) {
        return;  // a damaged description: no place to put the buttons
    }
    auto scale = [w](std::int32_t v) { return MulDiv(640, v, w); };
    std::int32_t off = 480 - scale(h);
    for (const ButtonEntry& entry : config.Buttons) {
        std::int32_t left = scale(entry.Left) - 2;
        std::int32_t top = scale(entry.Top) + off - 2;
        std::int32_t right = scale(entry.Left) + scale(entry.Width) + 4;
        std::int32_t bottom = scale(entry.Top) + off + scale(entry.Height) + 4;
        DeviceButtons.push_back(&Make<DeviceButton>(*this, entry.Code, left, top, right - left, bottom - top));
    }
}

void GameScreen::SizeSegments() {
    std::size_t count = runner_ ? runner_->Config.Segments.size() : 0;
    Segments.resize(count, 0);
    PreviousSegments.resize(count, 0);
}

void GameScreen::ReadKeyboard() {
    KeyboardMask = 0;
    const platform::Input* input = Manager().Links().Input;
    if (input == nullptr) {
        return;
    }
    const Settings& s = Manager().Config;
    // A key tapped since the last tick counts as held for this one (a tap can be quicker
    // than a tick); the same for the modifiers tapped with it.
    auto held = [input](ShortCut shortCut) {
        VirtualKey key = shortCut & 0xFF;
        if (key == 0 || !input->KeyPressedOrHeld(key)) {
            return false;
        }
        // Modifiers the shortcut carries must be down; others are not looked at.
        if ((shortCut & kShortCutShift) && !input->KeyPressedOrHeld(VK_SHIFT)) {
            return false;
        }
        if ((shortCut & kShortCutCtrl) && !input->KeyPressedOrHeld(VK_CONTROL)) {
            return false;
        }
        if ((shortCut & kShortCutAlt) && !input->KeyPressedOrHeld(VK_MENU)) {
            return false;
        }
        return true;
    };
    const std::pair<ShortCut, ButtonMask> bindings[] = {
        {s.GameAShortCut, ButtonGameA},         {s.GameBShortCut, ButtonGameB},
        {s.TimeShortCut, ButtonTime},           {s.AlarmShortCut, ButtonAlarm},
        {s.ResetShortCut, ButtonReset},         {s.LeftShortCut, ButtonLeft},
        {s.RightShortCut, ButtonRight},         {s.UpLeftShortCut, ButtonUpLeft},
        {s.UpRightShortCut, ButtonUpRight},     {s.DownLeftShortCut, ButtonDownLeft},
        {s.DownRightShortCut, ButtonDownRight},
    };
    for (auto [shortCut, button] : bindings) {
        if (held(shortCut)) {
            KeyboardMask |= button;
        }
    }
}

void GameScreen::ForgetPresses() {
    MouseTapMask = 0;
    if (platform::Input* input = Manager().Links().Input) {
        input->ForgetPresses();
    }
}

void GameScreen::ReadJoystick() {
    JoystickMask = 0;
    const platform::Input* input = Manager().Links().Input;
    if (input == nullptr || !input->HasJoystick()) {
        return;
    }
    platform::JoystickDirections d = input->Joystick();
    JoystickMask = JoystickRules.Step({.Left = d.Left, .Right = d.Right, .Up = d.Up, .Down = d.Down});
}

void GameScreen::ReadPad() {
    const platform::Input* input = Manager().Links().Input;
    PadMask = input != nullptr ? PadDeviceMask(*input) : 0;
}

void GameScreen::Tick() {
    ScreenManager& m = Manager();
    if (!runner_ || (Paused && !FirstTickPending) || m.CurrentIndex != GameScreenIndex || InTick) {
        if (runner_ && Paused && m.CurrentIndex == GameScreenIndex && !InTick) {
            ForgetPresses();  // taps while paused do not wait for the game to go on
        }
        return;
    }
    FirstTickPending = false;
    InTick = true;
    ReadKeyboard();
    ReadJoystick();
    ReadPad();
    SizeSegments();
    const Settings& s = m.Config;
    if (s.SystemTime) {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        runner_->SetClock(local.tm_hour, local.tm_min);
    }
    if (s.GodMode) {
        runner_->ClearMisses();
    }
    if (s.AutoplayMode) {
        runner_->Autoplay(AutoplayMask);
    } else {
        AutoplayMask = 0;
    }
    ButtonMask buttons = JoystickMask | KeyboardMask | PadMask | AutoplayMask | MouseMask | MouseTapMask | TouchMask |
                         OneShotMask;
    ForgetPresses();
    runner_->Step(buttons, static_cast<std::int32_t>(Segments.size()), Segments.data(), Sound);
    if (m.Links().GameSounds != nullptr) {
        runner_->PlaySound(*m.Links().GameSounds, Sound, s);
    }
    InTick = false;
    OneShotMask = 0;
}

void GameScreen::Update() {
    Screen::Update();
    SizeSegments();
    ScreenManager& m = Manager();
    // Most passes of the loop find the segments as they were: one comparison of the whole lists.
    const bool changed = Segments != PreviousSegments;
    for (std::size_t i = 0; changed && i < Segments.size(); ++i) {
        if (Segments[i] != PreviousSegments[i]) {
            PreviousSegments[i] = Segments[i];
            if (i < View().SegmentPlacements().size()) {
                m.InvalidateRect(View().SegmentPlacements()[i]);
            }
        }
    }
    if (!notice_.empty() && std::chrono::steady_clock::now() >= noticeEnd_) {
        notice_.clear();
        m.InvalidateRect(NoticeRect());
    }
    if (FullRedrawPending) {
        FullRedrawPending = false;
        m.InvalidateAll();
    }
}

void GameScreen::FillAroundPicture() {
    ScreenManager& m = Manager();
    const Rect screen{0, 0, m.BufferWidth(), m.BufferHeight()};
    if (!runner_ || !View().Ready()) {
        m.Canvas().FillRect(screen, 0x000000);
        return;
    }
    // The picture is opaque: black is needed only around it (above the device, which is as
    // wide as the screen; on every side of the LCD).
    const Rect p = View().PictureRect();
    for (const Rect& band : {Rect{0, 0, screen.Right, p.Top}, Rect{0, p.Bottom, screen.Right, screen.Bottom},
                             Rect{0, p.Top, p.Left, p.Bottom}, Rect{p.Right, p.Top, screen.Right, p.Bottom}}) {
        if (!band.IsEmpty()) {
            m.Canvas().FillRect(band, 0x000000);
        }
    }
}

void GameScreen::Draw() {
    ScreenManager& m = Manager();
    FillAroundPicture();
    if (runner_ && View().Ready() && m.Display != nullptr) {
        View().Draw(m.Display->BackBuffer(), m.Display->ClipList(), Segments,
                    std::clamp(m.Config.LcdShadow, 0, kMaxLcdShadow));
    }
    Screen::Draw();
    if (Paused) {
        m.DrawPicture(m.Pictures.Paused);
    }
    const Settings& s = m.Config;
    // The label line is laid out only when the frame redraws its rows.
    const std::int32_t labelTop = m.ScaleY(50);
    if ((s.GodMode || s.AutoplayMode) && m.Canvas().RowsInClip(labelTop, labelTop + m.Canvas().TextRows())) {
        // Each label without its surrounding spaces and its last character (a colon).
        auto label = [&](std::u16string_view id) {
            std::u16string text = TrimSpaces(m.LocalText(id));
            if (!text.empty()) {
                text.pop_back();
            }
            return text;
        };
        std::u16string line;
        if (s.GodMode) {
            line = label(u"SGodMode");
        }
        if (s.AutoplayMode) {
            line += (line.empty() ? u"" : u"   ") + label(u"SAutomaticMode");
        }
        m.DrawTextCenteredOnScreen(labelTop, line, true);
    }
    if (!notice_.empty()) {
        Rect band = NoticeRect();
        std::int32_t y = band.Top + (band.Height() - m.GlyphHeight()) / 2;
        m.DrawTextCenteredOnScreen(y, m.FitText(notice_, m.BufferWidth()), false);
    }
}

void GameScreen::KeyDown(VirtualKey& key, ShiftState shift) {
    if (key == VK_ESCAPE) {
        BackButton.Click();
    } else if (key == VK_PAUSE) {
        PauseButton.Click();
    } else if (ShortCut pressed = MakeShortCut(key, shift); pressed != 0 && pressed == Manager().Config.SaveStateShortCut) {
        QuickSave();
    } else if (pressed != 0 && pressed == Manager().Config.LoadStateShortCut) {
        QuickLoad();
    } else if (key == kViewKey && shift == ShiftState::None && !PlaysDevice(Manager().Config, kViewKey)) {
        SwitchView();
    } else {
        Screen::KeyDown(key, shift);
    }
}

}  // namespace bk
