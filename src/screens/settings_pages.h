// The settings pages: one frame of tab buttons shared by the graphics, sound, controls and
// advanced pages, the three kinds of rows the pages are made of (an option stepped with the
// keys, a volume slider, a key binding that captures the next key), and the sound, controls
// and advanced pages themselves. The graphics page lives in graphics_settings_page.h.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "data/shortcut.h"
#include "ui/screen.h"
#include "ui/widget.h"

namespace bk {

class Settings;
class WideStringList;

// The frame of every settings page: Back, Accept and the column of tabs. The page's own tab
// is hidden (it cannot be reached or clicked) and drawn highlighted in its place instead.
class SettingsPage : public Screen {
public:
    // `page` is the page's own screen index (10 to 13).
    SettingsPage(ScreenManager& manager, std::uint8_t page);

    ImageButton& BackButton;
    ImageButton& AcceptButton;
    // The tabs in their column, top to bottom (one table makes them); then each by name.
    std::array<ImageButton*, 5> Tabs;
    ImageButton& GraphicsButton;
    ImageButton& SoundButton;
    ImageButton& ControlsButton;
    ImageButton& AdvancedButton;
    ImageButton& LanguagesButton;

    // What Accept does.
    virtual void Apply() {}
    // True while the page holds changes that Accept would apply.
    virtual bool HasChanges() { return false; }

    void Draw() override;
    void KeyDown(VirtualKey& key, ShiftState shift) override;
    void Update() override;

protected:
    // Drawn after the frame and the widgets: the page's texts.
    virtual void DrawAdditions() {}
    // Accept shows exactly while there is something to accept.
    void RefreshAcceptButton();
    // The height of a row: the font's line height, never 0.
    std::int32_t RowHeight() const;

private:
    std::array<ImageButton*, 5> MakeTabs();
    ImageButton& TabOf(std::uint8_t page);
    const std::int32_t& ownTabPicture_;
};

// A row of a label and a value that the user steps with Left, Right, Space or a click.
class OptionRow : public Widget {
public:
    OptionRow(Screen& screen, std::int32_t top, std::int32_t height);

    std::u16string Label;
    std::u16string Value;
    std::int32_t LabelWidth = 0;  // back-buffer pixels: where the label ends and the value begins
    std::function<void(OptionRow&, bool forward)> OnChange;

    // Marks the row for redrawing only when something differs, so pages can call it every
    // frame.
    void SetTexts(std::int32_t labelWidth, std::u16string_view label, std::u16string_view value);

    void Paint() override;
    void KeyDown(VirtualKey& key, ShiftState shift) override;
};

// A horizontal control of 0 to 100, its bar right-aligned on the display.
class Slider : public Widget {
public:
    Slider(Screen& screen, std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);

    std::int32_t Position = 0;
    bool Dragging = false;
    std::function<void(Slider&)> OnChange;

    // Clamps to 0..100; a changed position is redrawn and reported through OnChange.
    void SetPosition(std::int32_t position);

    // Where the bar and the thumb lie, in back-buffer pixels.
    struct Geometry {
        std::int32_t BarLeft, BarTop, BarRight, BarBottom;
        std::int32_t Margin;
        std::int32_t ThumbWidth, ThumbHeight;
        std::int32_t Travel;  // how far the thumb moves from 0 to 100; never negative
        std::int32_t ThumbLeft, ThumbTop;
    };
    Geometry Measure() const;
    // The position a press or a drag at back-buffer x stands for.
    std::int32_t PositionAt(int x) const;

    void Paint() override;
    void KeyDown(VirtualKey& key, ShiftState shift) override;
    void MouseDown(platform::MouseButton button, ShiftState shift, int x, int y) override;
    void MouseMove(ShiftState shift, int x, int y) override;
    void MouseUp(platform::MouseButton button, ShiftState shift, int x, int y) override;
    void ReportDirty() override;
};

// A row of a label and a key binding. Enter or a click starts capturing: the next key (with
// its modifiers) becomes the binding.
class ShortCutRow : public Widget {
public:
    ShortCutRow(Screen& screen, std::u16string labelId, std::int32_t top, std::int32_t height);

    std::u16string LabelId;
    bool Capturing = false;
    ShortCut Binding = 0;
    std::function<void(ShortCutRow&)> OnStartCapture;
    std::int32_t LabelWidth = 0;

    void SetCapturing(bool capturing);
    void SetBinding(ShortCut binding);
    void SetLabelWidth(std::int32_t width);
    void StartCapture();

    void Paint() override;
    void KeyDown(VirtualKey& key, ShiftState shift) override;
    void MouseDown(platform::MouseButton button, ShiftState shift, int x, int y) override;
};

class SoundSettingsPage : public SettingsPage {
public:
    explicit SoundSettingsPage(ScreenManager& manager);

    Slider& VolumeSlider;
    OptionRow& SoundInGameRow;
    OptionRow& SoundInMenuRow;
    std::int32_t LabelWidth = 0;

    // The slider's row, label included, in layout units.
    Rect VolumeRowRect() const;

    void Activate() override;
    void Update() override;
    void MouseMove(ShiftState shift, int x, int y) override;

protected:
    void DrawAdditions() override;

private:
    // The select sound at the new volume, so the user hears the level while choosing it. Each
    // key press is heard; a fast drag plays it at most every few hundredths of a second
    // instead of once a pixel.
    void PreviewVolume();
    std::chrono::steady_clock::time_point lastPreview_{};
};

class ControlsSettingsPage : public SettingsPage {
public:
    explicit ControlsSettingsPage(ScreenManager& manager);

    // The device's eleven buttons, then the quick save and load of the game screen.
    static constexpr std::size_t kRowCount = 13;
    std::array<ShortCutRow*, kRowCount> Rows{};

    // The settings field that row k edits.
    static ShortCut& FieldOf(Settings& settings, std::size_t row);

    void Activate() override;
    void Update() override;
    void Apply() override;
    bool HasChanges() override;
    // Under the key rows: the game controller's buttons on the game screen, which are fixed.
    void DrawAdditions() override;
    // Those lines as drawn: wrapped to the page's content column (display pixels from
    // PadColumnLeft to PadColumnRight), one entry a display line.
    void PadLines(WideStringList& lines) const;
    std::int32_t PadColumnLeft() const;
    std::int32_t PadColumnRight() const;
};

class AdvancedSettingsPage : public SettingsPage {
public:
    explicit AdvancedSettingsPage(ScreenManager& manager);

    static constexpr std::size_t kRowCount = 6;
    static constexpr std::size_t kCheatRow = 3;
    std::array<OptionRow*, kRowCount> Rows{};
    // What the rows show; the settings change only on Accept.
    std::array<bool, kRowCount> Values{};

    static bool& FieldOf(Settings& settings, std::size_t row);

    void Activate() override;
    void Update() override;
    void Apply() override;
    bool HasChanges() override;

private:
    void Toggle(std::size_t row);
};

}  // namespace bk
