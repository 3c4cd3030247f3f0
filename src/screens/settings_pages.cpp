#include "screens/settings_pages.h"

#include <algorithm>
#include <utility>

#include "data/settings.h"
#include "platform/picture_list.h"
#include "screens/information_screens.h"
#include "ui/screen_manager.h"

namespace bk {
namespace {

// Every row of the pages starts here and runs to the right edge of the canvas.
constexpr std::int32_t kRowLeft = 192;
constexpr std::int32_t kRowWidth = 448;
// The first row of the sound, graphics and advanced pages; the controls page has more rows
// and starts higher.
constexpr std::int32_t kFirstRowTop = 152;
constexpr std::int32_t kFirstShortCutTop = 88;
// The content column right of the tabs ends where the Accept button ends.
constexpr std::int32_t kContentRight = 624;

// The slider's pictures as the picture table sizes them, in layout units; used when a skin
// lacks them, so the slider still has a sensible geometry.
constexpr std::int32_t kBarWidth = 232, kBarHeight = 24;
constexpr std::int32_t kThumbWidth = 16, kThumbHeight = 32;

// A fast drag moves the slider once a pixel; the volume is heard at most this often.
constexpr std::chrono::milliseconds kPreviewInterval{40};

// The width and height of a menu picture, or the fallback when it is not loaded.
void PictureSize(const ScreenManager& m, std::int32_t index, std::int32_t fallbackWidth, std::int32_t fallbackHeight,
                 std::int32_t& width, std::int32_t& height) {
    const platform::PictureList* list = m.Links().MenuPictures;
    if (list != nullptr && list->Valid(index)) {
        width = list->At(index).Picture.Width();
        height = list->At(index).Picture.Height();
    } else {
        width = m.ScaleX(fallbackWidth);
        height = m.ScaleY(fallbackHeight);
    }
}

bool IsModifierAlone(VirtualKey key) {
    switch (key) {
        case VK_SHIFT:
        case VK_CONTROL:
        case VK_MENU:
        case VK_LSHIFT:
        case VK_RSHIFT:
        case VK_LCONTROL:
        case VK_RCONTROL:
        case VK_LMENU:
        case VK_RMENU:
            return true;
        default:
            return false;
    }
}

// The rows of the controls page: label and the settings field it edits, top to bottom.
struct ShortCutField {
    std::u16string_view LabelId;
    ShortCut Settings::*Field;
};
constexpr ShortCutField kShortCutFields[ControlsSettingsPage::kRowCount] = {
    {u"SGameA", &Settings::GameAShortCut},         {u"SGameB", &Settings::GameBShortCut},
    {u"STime", &Settings::TimeShortCut},           {u"SAlarm", &Settings::AlarmShortCut},
    {u"SReset", &Settings::ResetShortCut},         {u"SLeft", &Settings::LeftShortCut},
    {u"SRight", &Settings::RightShortCut},         {u"SUpLeft", &Settings::UpLeftShortCut},
    {u"SUpRight", &Settings::UpRightShortCut},     {u"SDownLeft", &Settings::DownLeftShortCut},
    {u"SDownRight", &Settings::DownRightShortCut}, {u"SSaveState", &Settings::SaveStateShortCut},
    {u"SLoadState", &Settings::LoadStateShortCut},
};

// The rows of the advanced page: label and the switch it edits, top to bottom. The cheat
// switch guards the two after it.
struct SwitchField {
    std::u16string_view LabelId;
    bool Settings::*Field;
};
constexpr SwitchField kSwitchFields[AdvancedSettingsPage::kRowCount] = {
    {u"SShowFramePerSecond", &Settings::ShowFramePerSecond},
    {u"SHighQualityImageScale", &Settings::HighQualityScaling},
    {u"SSystemTime", &Settings::SystemTime},
    {u"SCheatMode", &Settings::CheatMode},
    {u"SGodMode", &Settings::GodMode},
    {u"SAutomaticMode", &Settings::AutoplayMode},
};

// The tabs down the left of every settings page.
struct SettingsTab {
    std::uint8_t Screen;                      // the screen the tab leads to
    std::int32_t MenuPictureIds::*Highlight;  // its picture under the mouse
    std::int32_t MenuPictureIds::*Normal;     // and otherwise
    std::int32_t Top;                         // layout units; every tab is at x 16
};
constexpr SettingsTab kSettingsTabs[] = {
    {GraphicsSettingsPageIndex, &MenuPictureIds::Graphics1, &MenuPictureIds::Graphics0, 64},
    {SoundSettingsPageIndex, &MenuPictureIds::Sound1, &MenuPictureIds::Sound0, 128},
    {ControlsSettingsPageIndex, &MenuPictureIds::Controls1, &MenuPictureIds::Controls0, 192},
    {AdvancedSettingsPageIndex, &MenuPictureIds::Advanced1, &MenuPictureIds::Advanced0, 256},
    {LanguageSelectScreenIndex, &MenuPictureIds::Languages1, &MenuPictureIds::Languages0, 320},
};

}  // namespace

// ---------------------------------------------------------------------------------------
// The frame

SettingsPage::SettingsPage(ScreenManager& m, std::uint8_t page)
    : Screen(m),
      BackButton(MakeBackButton(*this, [this] { Manager().ShowGameSelection(); })),
      AcceptButton(Make<ImageButton>([this](Widget&) { Apply(); }, m.Pictures.Accept1, m.Pictures.Accept0, 496, 416)),
      Tabs(MakeTabs()),
      GraphicsButton(*Tabs[0]),
      SoundButton(*Tabs[1]),
      ControlsButton(*Tabs[2]),
      AdvancedButton(*Tabs[3]),
      LanguagesButton(*Tabs[4]),
      ownTabPicture_(TabOf(page).HighlightPicture) {
    TabOf(page).SetVisible(false);
}

std::array<ImageButton*, 5> SettingsPage::MakeTabs() {
    std::array<ImageButton*, 5> tabs{};
    const MenuPictureIds& p = Manager().Pictures;
    for (std::size_t k = 0; k < std::size(kSettingsTabs); ++k) {
        const SettingsTab& tab = kSettingsTabs[k];
        tabs[k] = &Make<ImageButton>([this, screen = tab.Screen](Widget&) { Manager().ShowScreen(screen); },
                                     p.*tab.Highlight, p.*tab.Normal, 16, tab.Top);
    }
    return tabs;
}

ImageButton& SettingsPage::TabOf(std::uint8_t page) {
    for (std::size_t k = 0; k < std::size(kSettingsTabs); ++k) {
        if (kSettingsTabs[k].Screen == page) {
            return *Tabs[k];
        }
    }
    return GraphicsButton;
}

std::int32_t SettingsPage::RowHeight() const {
    return std::max(Manager().GlyphHeight(), 1);
}

void SettingsPage::RefreshAcceptButton() {
    AcceptButton.SetVisible(HasChanges());
}

void SettingsPage::Update() {
    // Before the widgets report: Accept appearing or vanishing is drawn in this frame.
    RefreshAcceptButton();
    Screen::Update();
}

void SettingsPage::Draw() {
    ScreenManager& m = Manager();
    RefreshAcceptButton();
    m.Canvas().FillRect({0, 0, m.BufferWidth(), m.BufferHeight()}, 0x000000);
    m.DrawPicture(m.Pictures.CaptionSettings);
    Screen::Draw();
    m.DrawPicture(ownTabPicture_);
    DrawAdditions();
}

void SettingsPage::KeyDown(VirtualKey& key, ShiftState shift) {
    // The page sees every key before its rows, so Up, Down, Esc and Tab can never be bound.
    switch (key) {
        case VK_DOWN:
            FocusNext(true);
            break;
        case VK_UP:
            FocusNext(false);
            break;
        case VK_ESCAPE:
            BackButton.Click();
            break;
        default:
            Screen::KeyDown(key, shift);
            break;
    }
}

// ---------------------------------------------------------------------------------------
// OptionRow

OptionRow::OptionRow(Screen& screen, std::int32_t top, std::int32_t height)
    : Widget(screen, kRowLeft, top, kRowWidth, height) {
    // The click sound comes from the click itself; whatever OnChange plays is muted.
    OnClick = [this](Widget&) {
        if (OnChange) {
            OnChange(*this, true);
        }
    };
}

void OptionRow::SetTexts(std::int32_t labelWidth, std::u16string_view label, std::u16string_view value) {
    if (labelWidth == LabelWidth && label == Label && value == Value) {
        return;
    }
    LabelWidth = labelWidth;
    Label = label;
    Value = value;
    Invalidate();
}

void OptionRow::Paint() {
    ScreenManager& m = Manager();
    bool active = Owner().ActiveWidget() == this;
    std::int32_t x = m.ScaleX(Left()), y = m.ScaleY(Top());
    m.DrawTextRight(x + LabelWidth, y, m.FitText(Label, LabelWidth), active);
    m.DrawText(x + LabelWidth, y, Value, active);
}

void OptionRow::KeyDown(VirtualKey& key, ShiftState shift) {
    Widget::KeyDown(key, shift);
    if (key != VK_SPACE && key != VK_LEFT && key != VK_RIGHT) {
        return;
    }
    ScreenManager& m = Manager();
    m.PlayClickSound();
    // One sound per step: the handler's own click is muted, as it is for a mouse click.
    m.MuteSounds();
    if (OnChange) {
        OnChange(*this, key != VK_LEFT);
    }
    m.UnmuteSounds();
}

// ---------------------------------------------------------------------------------------
// Slider

Slider::Slider(Screen& screen, std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height)
    : Widget(screen, left, top, width, height) {}

void Slider::SetPosition(std::int32_t position) {
    position = std::clamp(position, 0, 100);
    if (position == Position) {
        return;
    }
    Position = position;
    Invalidate();
    if (OnChange) {
        OnChange(*this);
    }
}

Slider::Geometry Slider::Measure() const {
    const ScreenManager& m = Manager();
    Geometry g{};
    std::int32_t barWidth = 0, barHeight = 0;
    PictureSize(m, m.Pictures.Slider, kBarWidth, kBarHeight, barWidth, barHeight);
    std::int32_t thumbIndex = Owner().ActiveWidget() == this ? m.Pictures.SliderThumb1 : m.Pictures.SliderThumb0;
    PictureSize(m, thumbIndex, kThumbWidth, kThumbHeight, g.ThumbWidth, g.ThumbHeight);
    // Right-aligned on the back buffer: its width is what is shown, whatever size the
    // settings asked for (a full-screen mode the monitor lacks falls back to another size).
    g.BarLeft = m.BufferWidth() - barWidth - m.ScaleX(16);
    g.BarTop = m.ScaleY(Top());
    g.BarRight = g.BarLeft + barWidth;
    g.BarBottom = g.BarTop + barHeight;
    g.Margin = m.ScaleX(8);
    // A skin whose thumb fills the bar leaves no travel: the thumb then stays at the start
    // and the mouse cannot move it (the keys still can).
    g.Travel = std::max(g.BarRight - g.BarLeft - 2 * g.Margin - g.ThumbWidth, 0);
    g.ThumbLeft = Position * g.Travel / 100 + g.BarLeft + g.Margin;
    g.ThumbTop = g.BarTop + (barHeight - g.ThumbHeight) / 2;
    return g;
}

std::int32_t Slider::PositionAt(int x) const {
    Geometry g = Measure();
    if (g.Travel <= 0) {
        return Position;
    }
    return (x - g.ThumbWidth / 2 - g.BarLeft - g.Margin) * 100 / g.Travel;
}

void Slider::Paint() {
    ScreenManager& m = Manager();
    Geometry g = Measure();
    bool active = Owner().ActiveWidget() == this;
    if (m.Links().MenuPictures == nullptr) {
        return;
    }
    m.Canvas().DrawListPicture(*m.Canvas().MenuPictures(), m.Pictures.Slider, g.BarLeft, g.BarTop);
    m.Canvas().DrawListPicture(*m.Canvas().MenuPictures(), active ? m.Pictures.SliderThumb1 : m.Pictures.SliderThumb0,
                               g.ThumbLeft, g.ThumbTop);
}

void Slider::KeyDown(VirtualKey& key, ShiftState shift) {
    Widget::KeyDown(key, shift);
    switch (key) {
        case VK_LEFT:
            SetPosition(Position - 1);
            break;
        case VK_RIGHT:
            SetPosition(Position + 1);
            break;
        case VK_PRIOR:
            SetPosition(Position - 10);
            break;
        case VK_NEXT:
            SetPosition(Position + 10);
            break;
        case VK_HOME:
            SetPosition(0);
            break;
        case VK_END:
            SetPosition(100);
            break;
        default:
            break;
    }
}

void Slider::MouseDown(platform::MouseButton button, ShiftState shift, int x, int y) {
    Widget::MouseDown(button, shift, x, y);
    if (!Visible()) {
        return;
    }
    // The bar is taller than a text row, so a press on its lower edge counts too.
    Geometry g = Measure();
    Rect bar{g.BarLeft, g.BarTop, g.BarRight, g.BarBottom};
    if (!Manager().HitTest(x, y, DisplayRect()) && !Manager().HitTest(x, y, bar)) {
        return;
    }
    SetPosition(PositionAt(x));
    Dragging = true;
}

void Slider::MouseMove(ShiftState shift, int x, int y) {
    Widget::MouseMove(shift, x, y);
    if (Dragging) {
        SetPosition(PositionAt(x));
    }
}

void Slider::MouseUp(platform::MouseButton button, ShiftState shift, int x, int y) {
    Widget::MouseUp(button, shift, x, y);
    Dragging = false;
}

void Slider::ReportDirty() {
    if (!Dirty()) {
        return;
    }
    // The bar and the thumb reach below the text row; the whole of both is redrawn, so an
    // old thumb never stays behind.
    Geometry g = Measure();
    Rect r = Union(DisplayRect(), {g.BarLeft, std::min(g.BarTop, g.ThumbTop), g.BarRight,
                                   std::max(g.BarBottom, g.ThumbTop + g.ThumbHeight)});
    Manager().InvalidateRect(r);
    ClearDirty();
}

// ---------------------------------------------------------------------------------------
// ShortCutRow

ShortCutRow::ShortCutRow(Screen& screen, std::u16string labelId, std::int32_t top, std::int32_t height)
    : Widget(screen, kRowLeft, top, kRowWidth, height), LabelId(std::move(labelId)) {}

void ShortCutRow::SetCapturing(bool capturing) {
    if (capturing != Capturing) {
        Capturing = capturing;
        Invalidate();
    }
}

void ShortCutRow::SetBinding(ShortCut binding) {
    if (binding != Binding) {
        Binding = binding;
        Invalidate();
    }
}

void ShortCutRow::SetLabelWidth(std::int32_t width) {
    if (width != LabelWidth) {
        LabelWidth = width;
        Invalidate();
    }
}

void ShortCutRow::StartCapture() {
    if (OnStartCapture) {
        OnStartCapture(*this);
    }
    SetCapturing(true);
}

void ShortCutRow::Paint() {
    ScreenManager& m = Manager();
    bool lit = Capturing || Owner().ActiveWidget() == this;
    std::int32_t x = m.ScaleX(Left()) + LabelWidth, y = m.ScaleY(Top());
    m.DrawTextRight(x, y, m.LocalText(LabelId), lit);
    m.DrawText(x, y, Capturing ? std::u16string(u"\u2022?\u2022") : FormatShortCut(Binding), lit);
}

void ShortCutRow::KeyDown(VirtualKey& key, ShiftState shift) {
    Widget::KeyDown(key, shift);
    if (Capturing) {
        // Shift, Ctrl and Alt alone are the start of a combination: keep waiting for the key.
        // A code that cannot be a shortcut waits too, rather than binding nothing.
        if (!IsModifierAlone(key)) {
            ShortCut binding = MakeShortCut(key, shift);
            if (binding != 0) {
                SetBinding(binding);
                SetCapturing(false);
            }
        }
        key = 0;
        return;
    }
    if (key == VK_RETURN) {
        Manager().PlayClickSound();
        StartCapture();
        key = 0;
    }
}

void ShortCutRow::MouseDown(platform::MouseButton button, ShiftState shift, int x, int y) {
    Widget::MouseDown(button, shift, x, y);
    if (Visible() && Manager().HitTest(x, y, DisplayRect())) {
        StartCapture();
    }
}

// ---------------------------------------------------------------------------------------
// Sound page

SoundSettingsPage::SoundSettingsPage(ScreenManager& m)
    : SettingsPage(m, SoundSettingsPageIndex),
      VolumeSlider(Make<Slider>(kRowLeft, kFirstRowTop, kRowWidth, RowHeight())),
      SoundInGameRow(Make<OptionRow>(kFirstRowTop + 2 * RowHeight(), RowHeight())),
      SoundInMenuRow(Make<OptionRow>(kFirstRowTop + 3 * RowHeight(), RowHeight())) {
    VolumeSlider.OnChange = [this](Slider& slider) {
        Manager().Config.SoundVolume = slider.Position;
        PreviewVolume();
    };
    SoundInGameRow.OnChange = [this](OptionRow&, bool) {
        Manager().PlayClickSound();
        Manager().Config.SoundInGame = !Manager().Config.SoundInGame;
    };
    SoundInMenuRow.OnChange = [this](OptionRow&, bool) {
        Manager().PlayClickSound();
        Manager().Config.SoundInMenu = !Manager().Config.SoundInMenu;
    };
}

Rect SoundSettingsPage::VolumeRowRect() const {
    return {kRowLeft, kFirstRowTop, 640, kFirstRowTop + RowHeight()};
}

void SoundSettingsPage::PreviewVolume() {
    ScreenManager& m = Manager();
    if (m.MuteDepth > 0) {
        return;
    }
    auto now = std::chrono::steady_clock::now();
    if (VolumeSlider.Dragging && lastPreview_ != std::chrono::steady_clock::time_point{} &&
        now - lastPreview_ < kPreviewInterval) {
        return;
    }
    lastPreview_ = now;
    // The select sound takes its volume from the setting just changed.
    m.PlaySelectSound();
}

void SoundSettingsPage::Activate() {
    SettingsPage::Activate();
    // Showing the stored volume is no change the user made: nothing to hear.
    Manager().MuteSounds();
    VolumeSlider.SetPosition(Manager().Config.SoundVolume);
    Manager().UnmuteSounds();
}

void SoundSettingsPage::Update() {
    ScreenManager& m = Manager();
    std::int32_t width = 0;
    for (std::u16string_view id : {u"SSoundInGame", u"SSoundInMenu", u"SVolume"}) {
        m.WidenToText(width, id);
    }
    if (width != LabelWidth) {
        LabelWidth = width;
        VolumeSlider.Invalidate();  // its row carries the volume label
    }
    SoundInGameRow.SetTexts(LabelWidth, m.LocalText(u"SSoundInGame"), m.OnOffText(m.Config.SoundInGame));
    SoundInMenuRow.SetTexts(LabelWidth, m.LocalText(u"SSoundInMenu"), m.OnOffText(m.Config.SoundInMenu));
    SettingsPage::Update();
}

void SoundSettingsPage::DrawAdditions() {
    ScreenManager& m = Manager();
    m.DrawTextRight(m.ScaleX(kRowLeft) + LabelWidth, m.ScaleY(kFirstRowTop), m.LocalText(u"SVolume"),
                    ActiveWidget() == &VolumeSlider);
}

void SoundSettingsPage::MouseMove(ShiftState shift, int x, int y) {
    SettingsPage::MouseMove(shift, x, y);
    if (Manager().HitTest(x, y, Manager().ScaleRect(VolumeRowRect()))) {
        SetActiveWidget(&VolumeSlider);
    }
    // A drag goes on wherever the pointer goes.
    VolumeSlider.MouseMove(shift, x, y);
}

// ---------------------------------------------------------------------------------------
// Controls page

ControlsSettingsPage::ControlsSettingsPage(ScreenManager& m) : SettingsPage(m, ControlsSettingsPageIndex) {
    std::int32_t h = RowHeight();
    for (std::size_t k = 0; k < kRowCount; ++k) {
        ShortCutRow& row = Make<ShortCutRow>(std::u16string(kShortCutFields[k].LabelId),
                                             kFirstShortCutTop + static_cast<std::int32_t>(k) * h, h);
        // One row captures at a time.
        row.OnStartCapture = [this](ShortCutRow&) {
            for (ShortCutRow* r : Rows) {
                r->SetCapturing(false);
            }
        };
        Rows[k] = &row;
    }
}

ShortCut& ControlsSettingsPage::FieldOf(Settings& settings, std::size_t row) {
    return settings.*kShortCutFields[row].Field;
}

void ControlsSettingsPage::Activate() {
    SettingsPage::Activate();
    for (std::size_t k = 0; k < kRowCount; ++k) {
        Rows[k]->SetCapturing(false);
        Rows[k]->SetBinding(FieldOf(Manager().Config, k));
    }
}

bool ControlsSettingsPage::HasChanges() {
    for (std::size_t k = 0; k < kRowCount; ++k) {
        if (Rows[k]->Binding != FieldOf(Manager().Config, k)) {
            return true;
        }
    }
    return false;
}

void ControlsSettingsPage::Update() {
    ScreenManager& m = Manager();
    std::int32_t width = 0;
    for (const ShortCutField& f : kShortCutFields) {
        m.WidenToText(width, f.LabelId);
    }
    for (ShortCutRow* row : Rows) {
        row->SetLabelWidth(width);
    }
    SettingsPage::Update();
}

void ControlsSettingsPage::Apply() {
    // Into memory only: the file follows with the next save (another page's Accept, or the
    // end of the program).
    for (std::size_t k = 0; k < kRowCount; ++k) {
        FieldOf(Manager().Config, k) = Rows[k]->Binding;
    }
}

std::int32_t ControlsSettingsPage::PadColumnLeft() const {
    return Manager().ScaleX(kRowLeft);
}

std::int32_t ControlsSettingsPage::PadColumnRight() const {
    return Manager().ScaleX(kContentRight);
}

void ControlsSettingsPage::PadLines(WideStringList& lines) const {
    // Each text wraps to the column rather than being cut: the pad's buttons are the whole
    // point of the note, and a longer language gets another line instead of running into the tabs.
    const ScreenManager& m = Manager();
    for (std::u16string_view id : {u"SPadButtons", u"SPadMoreButtons"}) {
        WrapText(m, m.LocalText(id), PadColumnRight() - PadColumnLeft(), lines);
    }
}

void ControlsSettingsPage::DrawAdditions() {
    ScreenManager& m = Manager();
    std::int32_t h = RowHeight();
    // A quarter row below the last key row, so the lines read as a note, not as more rows.
    std::int32_t top = kFirstShortCutTop + static_cast<std::int32_t>(kRowCount) * h + h / 4;
    WideStringList lines;
    PadLines(lines);
    for (std::size_t k = 0; k < lines.Count(); ++k) {
        m.DrawTextCentered(PadColumnLeft(), PadColumnRight(), m.ScaleY(top + static_cast<std::int32_t>(k) * h),
                           LineText(lines[k]), false);
    }
}

// ---------------------------------------------------------------------------------------
// Advanced page

AdvancedSettingsPage::AdvancedSettingsPage(ScreenManager& m) : SettingsPage(m, AdvancedSettingsPageIndex) {
    std::int32_t h = RowHeight();
    for (std::size_t k = 0; k < kRowCount; ++k) {
        OptionRow& row = Make<OptionRow>(kFirstRowTop + static_cast<std::int32_t>(k) * h, h);
        row.OnChange = [this, k](OptionRow&, bool) { Toggle(k); };
        Rows[k] = &row;
    }
}

bool& AdvancedSettingsPage::FieldOf(Settings& settings, std::size_t row) {
    return settings.*kSwitchFields[row].Field;
}

void AdvancedSettingsPage::Toggle(std::size_t row) {
    Manager().PlayClickSound();
    Values[row] = !Values[row];
    // God mode and automatic play are cheats: without cheat mode they are off.
    if (row == kCheatRow && !Values[row]) {
        Values[4] = false;
        Values[5] = false;
    }
}

void AdvancedSettingsPage::Activate() {
    SettingsPage::Activate();
    for (std::size_t k = 0; k < kRowCount; ++k) {
        Values[k] = FieldOf(Manager().Config, k);
    }
}

bool AdvancedSettingsPage::HasChanges() {
    for (std::size_t k = 0; k < kRowCount; ++k) {
        if (Values[k] != FieldOf(Manager().Config, k)) {
            return true;
        }
    }
    return false;
}

void AdvancedSettingsPage::Update() {
    ScreenManager& m = Manager();
    std::int32_t width = 0;
    for (const SwitchField& f : kSwitchFields) {
        m.WidenToText(width, f.LabelId);
    }
    bool cheats = Values[kCheatRow];
    for (std::size_t k = 0; k < kRowCount; ++k) {
        bool shown = k <= kCheatRow || cheats;
        Rows[k]->SetVisible(shown);
        if (shown) {
            Rows[k]->SetTexts(width, m.LocalText(kSwitchFields[k].LabelId), m.OnOffText(Values[k]));
        }
    }
    SettingsPage::Update();
}

void AdvancedSettingsPage::Apply() {
    if (!HasChanges()) {
        return;
    }
    Manager().PlayClickSound();
    for (std::size_t k = 0; k < kRowCount; ++k) {
        FieldOf(Manager().Config, k) = Values[k];
    }
    Manager().Config.Save();
}

}  // namespace bk
