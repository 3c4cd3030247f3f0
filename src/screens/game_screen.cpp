#include "screens/game_screen.h"

#include <algorithm>
#include <ctime>
#include <iterator>
#include <numeric>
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

// The device's buttons in the portrait LCD view, by code: the name the controls page gives each,
// and its cell in the two-column pad of movement buttons, left column for the left thumb.
struct TouchSlot {
    std::uint16_t Code;       // the button's code in the game's description
    const char16_t* LabelId;  // the text id of its name
    std::int8_t PadRow;       // 0 up, 1 level, 2 down; -1: a function button in the smaller rows
    std::int8_t PadColumn;    // 0 left, 1 right
};
constexpr TouchSlot kTouchSlots[] = {
    {1, u"SGameA", -1, 0}, {2, u"SGameB", -1, 0},    {3, u"STime", -1, 0},      {4, u"SAlarm", -1, 0},
    {5, u"SReset", -1, 0}, {10, u"SUpLeft", 0, 0},   {11, u"SUpRight", 0, 1},   {6, u"SLeft", 1, 0},
    {7, u"SRight", 1, 1},  {12, u"SDownLeft", 2, 0}, {13, u"SDownRight", 2, 1},
};
constexpr std::size_t kNoSlot = std::size(kTouchSlots);

std::size_t SlotOf(std::uint16_t code) {
    for (std::size_t i = 0; i < std::size(kTouchSlots); ++i) {
        if (kTouchSlots[i].Code == code) {
            return i;
        }
    }
    return kNoSlot;
}

// A settings label as a button's name: "Game A: " is "Game A".
std::u16string NameOf(std::u16string_view label) {
    std::u16string name = TrimSpaces(label);
    if (!name.empty() && name.back() == u':') {
        name.pop_back();
        name = TrimSpaces(name);
    }
    return name;
}

// The portrait LCD view's margin around the LCD and the buttons, and between buttons.
std::int32_t PortraitMargin(std::int32_t width) {
    return std::max(4, width / 48);
}

// The LCD's place in the portrait LCD view: the width of the display less the margins, the
// LCD's shape kept, at the top; never more than half the height, which the buttons need.
Rect PortraitLcdPlaceFor(const GameConfig* config, std::int32_t width, std::int32_t height) {
    const std::int32_t margin = PortraitMargin(width);
    const Rect lcd = config != nullptr ? LcdViewRect(*config) : Rect{};
    const std::int32_t maxHeight = std::max(1, height / 2 - margin);
    std::int32_t w = std::max(1, width - 2 * margin);
    std::int32_t h = std::min(maxHeight, w / 2);
    if (!lcd.IsEmpty()) {
        h = std::max(1, MulDiv(w, lcd.Height(), lcd.Width()));
        if (h > maxHeight) {
            h = maxHeight;
            w = std::max(1, MulDiv(h, lcd.Width(), lcd.Height()));
        }
    }
    const std::int32_t left = (width - w) / 2;
    return {left, margin, left + w, margin + h};
}

// A row of touch buttons on an upright display: a line of text with room around it, and
// never less than a thumb's width.
std::int32_t PortraitRowHeight(std::int32_t height, std::int32_t lineHeight) {
    return std::max(lineHeight + 2 * std::max(4, lineHeight / 4), height * 6 / 100);
}

// The band under the LCD where notices show in the portrait LCD view.
Rect PortraitNoticeBand(const Rect& lcd, std::int32_t width, std::int32_t lineHeight) {
    return {0, lcd.Bottom, width, lcd.Bottom + lineHeight + PortraitMargin(width)};
}

// Where the portrait LCD view puts its buttons, in back-buffer pixels.
struct PortraitPlaces {
    Rect Commands[3];           // Back, Pause, the device view
    std::vector<Rect> Buttons;  // by the device button's index
};

// Below the LCD and the notice band: a row of the three commands (out of the way of the
// thumbs); at the bottom, where the thumbs rest, the movement buttons as a pad of two columns
// with a row for each of up, level and down that the game has; and above the pad the device's
// function buttons (Game A, Game B, Time, Alarm, Reset) in as few rows as their names allow.
// A button the program has no cell for, or a second one for the same cell, joins the function
// buttons.
PortraitPlaces PlacePortrait(std::int32_t width, std::int32_t height, const Rect& lcd, std::int32_t lineHeight,
                             const std::vector<std::uint16_t>& codes, const std::vector<std::int32_t>& nameWidths) {
    PortraitPlaces p;
    p.Buttons.resize(codes.size());
    const std::int32_t margin = PortraitMargin(width);
    const std::int32_t gap = margin;
    const std::int32_t pad = std::max(4, lineHeight / 4);
    const std::int32_t rowHeight = PortraitRowHeight(height, lineHeight);
    const std::int32_t left = margin;
    const std::int32_t areaWidth = std::max(width - 2 * margin, 0);
    const std::int32_t bottom = height - margin;
    // Cell i of `count` across the area, `between` apart; the divisions spread the remainder.
    auto cell = [&](std::int32_t i, std::int32_t count, std::int32_t top, std::int32_t cellHeight,
                    std::int32_t between) {
        const std::int64_t span = std::int64_t{areaWidth} + between;
        const auto x0 = static_cast<std::int32_t>(left + span * i / count);
        const auto x1 = static_cast<std::int32_t>(left + span * (i + 1) / count - between);
        return Rect{x0, top, std::max(x0, x1), top + std::max(cellHeight, 0)};
    };

    std::int32_t y = PortraitNoticeBand(lcd, width, lineHeight).Bottom;
    for (std::int32_t i = 0; i < 3; ++i) {
        p.Commands[i] = cell(i, 3, y, rowHeight, gap);
    }
    // A wider gap keeps a finger meant for Game A off Back.
    y += rowHeight + 2 * gap;

    // The function buttons in the table's order, then those without a cell in the description's.
    std::vector<std::size_t> functions;
    std::vector<std::size_t> movements;
    bool taken[3][2] = {};
    std::vector<std::size_t> order(codes.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return SlotOf(codes[a]) < SlotOf(codes[b]); });
    for (std::size_t i : order) {
        const std::size_t slot = SlotOf(codes[i]);
        if (slot != kNoSlot && kTouchSlots[slot].PadRow >= 0 &&
            !taken[kTouchSlots[slot].PadRow][kTouchSlots[slot].PadColumn]) {
            taken[kTouchSlots[slot].PadRow][kTouchSlots[slot].PadColumn] = true;
            movements.push_back(i);
        } else {
            functions.push_back(i);
        }
    }

    // The function buttons' rows: how many, and how many buttons in each.
    const auto n = static_cast<std::int32_t>(functions.size());
    std::int32_t columns = 1;
    std::int32_t functionRows = 0;
    if (n > 0) {
        std::int32_t widest = 0;
        for (std::size_t i : functions) {
            widest = std::max(widest, nameWidths[i]);
        }
        columns = std::clamp((areaWidth + gap) / (widest + 2 * pad + gap), 1, n);
        functionRows = (n + columns - 1) / columns;
        columns = (n + functionRows - 1) / functionRows;  // the rows as even as they can be
    }
    const std::int32_t functionsHeight = functionRows * (rowHeight + gap);

    // The pad stands on the bottom margin, as tall as the room under the function rows allows
    // but no taller than wide; the function rows go right above it, within reach of the thumbs,
    // and what room is left stays between them and the commands.
    std::int32_t top = bottom + gap;
    if (!movements.empty()) {
        std::int32_t rowOf[3] = {-1, -1, -1};
        std::int32_t rows = 0;
        for (std::int32_t r = 0; r < 3; ++r) {
            if (taken[r][0] || taken[r][1]) {
                rowOf[r] = rows++;
            }
        }
        // The two thumbs' columns stand further apart than the other buttons.
        const std::int32_t columnGap = 2 * gap;
        const std::int32_t columnWidth = (areaWidth - columnGap) / 2;
        const std::int32_t cellHeight =
            std::clamp((bottom - y - functionsHeight - (rows - 1) * gap) / rows, 0, std::max(columnWidth, 0));
        top = bottom - rows * cellHeight - (rows - 1) * gap;
        for (std::size_t i : movements) {
            const TouchSlot& slot = kTouchSlots[SlotOf(codes[i])];
            p.Buttons[i] =
                cell(slot.PadColumn, 2, top + rowOf[slot.PadRow] * (cellHeight + gap), cellHeight, columnGap);
        }
    }
    const std::int32_t functionsTop = std::max(y, top - functionsHeight);
    for (std::int32_t k = 0; k < n; ++k) {
        const std::int32_t row = k / columns;
        const std::int32_t inRow = std::min(columns, n - row * columns);
        p.Buttons[functions[static_cast<std::size_t>(k)]] =
            cell(k % columns, inRow, functionsTop + row * (rowHeight + gap), rowHeight, gap);
    }
    return p;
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

bool DeviceButton::HeldLook() const {
    return PressedLook() || (Bit < 32 && (game_.MouseMask & (ButtonMask{1} << Bit)) != 0);
}

std::u16string DeviceButton::Label() const {
    if (LabelId.empty()) {
        return Utf8ToUtf16(std::to_string(Code));
    }
    return NameOf(Manager().LocalText(LabelId));
}

Rect DeviceButton::DisplayRect() const {
    return OnTouchLayout ? TouchPlace : Widget::DisplayRect();
}

void DeviceButton::Paint() {
    if (OnTouchLayout) {
        const TouchLook look = HeldLook()                       ? TouchLook::Pressed
                               : Owner().ActiveWidget() == this ? TouchLook::Hovered
                                                                : TouchLook::Normal;
        DrawTouchButton(Manager(), TouchPlace, Label(), look);
        return;
    }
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
    // The mouse's hold counts too: the touch buttons show it (on the device it shows as hover).
    std::uint8_t pressed = HeldLook() ? 1 : 0;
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
      PauseButton(Make<ImageButton>([this](Widget&) { TogglePause(); }, m.Pictures.Pause1, m.Pictures.Pause0, 496, 0)),
      BackTouchButton(Make<TouchButton>([this](Widget&) { Manager().ShowGameSelection(); }, u"SButtonBack")),
      PauseTouchButton(Make<TouchButton>([this](Widget&) { TogglePause(); }, u"SButtonPause")),
      DeviceViewTouchButton(Make<TouchButton>([this](Widget&) { SwitchView(); }, u"SViewDevice")),
      LcdViewTouchButton(Make<TouchButton>([this](Widget&) { SwitchView(); }, u"SViewLcd")) {
    PauseTouchButton.Lit = [this] { return Paused; };
    PauseTouchButton.LitLabelId = u"SButtonPaused";
}

void GameScreen::TogglePause() {
    Paused = !Paused;
    PauseButton.Invalidate();
}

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

bool GameScreen::PortraitLcd() const {
    const ScreenManager& m = Manager();
    return ShownView() == kGameViewLcd && m.BufferHeight() > m.BufferWidth();
}

Rect GameScreen::PortraitLcdPlace() const {
    const ScreenManager& m = Manager();
    return PortraitLcdPlaceFor(runner_ ? &runner_->Config : nullptr, m.BufferWidth(), m.BufferHeight());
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
    ScreenManager& m = Manager();
    laidOutWidth_ = m.BufferWidth();
    laidOutHeight_ = m.BufferHeight();
    const bool device = ShownView() == kGameViewDevice;
    const bool touch = PortraitLcd();
    for (ImageButton* button : {&BackButton, &GameAButton, &GameBButton, &PauseButton}) {
        button->SetVisible(device);
    }
    for (TouchButton* button : {&BackTouchButton, &PauseTouchButton, &DeviceViewTouchButton}) {
        button->SetVisible(touch);
    }
    const bool uprightDevice = device && laidOutHeight_ > laidOutWidth_;
    LcdViewTouchButton.SetVisible(uprightDevice);
    if (uprightDevice) {
        // Half the width, midway between the command buttons and the device: a touch row high
        // where the room allows, at least a line of text.
        const std::int32_t margin = PortraitMargin(laidOutWidth_);
        const std::int32_t line = m.Canvas().LineHeight();
        const std::int32_t above = BackButton.DisplayRect().Bottom;
        const std::int32_t room = std::max(DeviceTop() - above, 0);
        const std::int32_t height =
            std::clamp(room - margin, std::min(line + 4, room), PortraitRowHeight(laidOutHeight_, line));
        const std::int32_t width = std::max((laidOutWidth_ - 2 * margin) / 2, 1);
        const std::int32_t top = above + std::max(0, (DeviceTop() - above - height) / 2);
        const std::int32_t left = (laidOutWidth_ - width) / 2;
        LcdViewTouchButton.SetPlace({left, top, left + width, top + height});
    }
    if (!touch) {
        for (DeviceButton* button : DeviceButtons) {
            button->OnTouchLayout = false;
            button->SetVisible(device);
        }
        return;
    }
    std::vector<std::uint16_t> codes;
    std::vector<std::int32_t> nameWidths;
    for (const DeviceButton* button : DeviceButtons) {
        codes.push_back(button->Code);
        nameWidths.push_back(m.Canvas().TextWidth(button->Label()));
    }
    const PortraitPlaces places =
        PlacePortrait(laidOutWidth_, laidOutHeight_, PortraitLcdPlace(), m.Canvas().LineHeight(), codes, nameWidths);
    BackTouchButton.SetPlace(places.Commands[0]);
    PauseTouchButton.SetPlace(places.Commands[1]);
    DeviceViewTouchButton.SetPlace(places.Commands[2]);
    for (std::size_t i = 0; i < DeviceButtons.size(); ++i) {
        DeviceButton& button = *DeviceButtons[i];
        button.OnTouchLayout = true;
        button.TouchPlace = places.Buttons[i];
        button.SetVisible(true);
        button.Invalidate();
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
            shown == kGameViewLcd ? ViewKind::Lcd : ViewKind::Device, PortraitLcd() ? PortraitLcdPlace() : Rect{});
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
    if (PortraitLcd()) {
        return PortraitNoticeBand(PortraitLcdPlace(), m.BufferWidth(), m.Canvas().LineHeight());
    }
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
        DeviceButton& button = Make<DeviceButton>(*this, entry.Code, left, top, right - left, bottom - top);
        if (const std::size_t slot = SlotOf(entry.Code); slot != kNoSlot) {
            button.LabelId = kTouchSlots[slot].LabelId;
        }
        DeviceButtons.push_back(&button);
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
    ScreenManager& m = Manager();
    if (m.BufferWidth() != laidOutWidth_ || m.BufferHeight() != laidOutHeight_) {
        // The display changed size under the screen: the touch layout follows it.
        LayOutView();
        m.InvalidateAll();
    }
    Screen::Update();
    SizeSegments();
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
    // The portrait LCD view's Pause button shows the pause itself, and the picture would cover
    // the LCD.
    if (Paused && !PortraitLcd()) {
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
