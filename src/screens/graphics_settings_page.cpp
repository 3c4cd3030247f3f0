#include "screens/graphics_settings_page.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>

#include "core/fatal_error.h"
#include "data/settings.h"
#include "platform/display.h"
#include "platform/message_box.h"
#include "core/text.h"
#include "ui/screen_manager.h"
#include "ui/window_services.h"

namespace bk {
namespace {

// The named presets, in the order the preset row steps through them.
constexpr struct {
    std::u16string_view TextId;
    std::int32_t Width, Height, BitCount;  // the mode it stands for; 0 for the custom preset
} kPresets[GraphicsSettingsPage::PresetCount] = {
    {u"SFastest", 640, 480, 8},       {u"SFast", 640, 480, 16}, {u"SNormal", 800, 600, 32},
    {u"SHighQuality", 1024, 768, 32}, {u"SCustom", 0, 0, 0},
};

constexpr std::int32_t kRowTop = 152;

// n steps of one from `from`, wrapping around a list of `count` items.
std::int32_t Wrap(std::int32_t from, std::int32_t n, std::int32_t count) {
    return ((from + n) % count + count) % count;
}

}  // namespace

GraphicsSettingsPage::GraphicsSettingsPage(ScreenManager& m)
    : SettingsPage(m, GraphicsSettingsPageIndex),
      PresetRow(Make<OptionRow>(kRowTop, RowHeight())),
      // A blank line sets the preset apart from what it chooses.
      VideoModeRow(Make<OptionRow>(kRowTop + 2 * RowHeight(), RowHeight())),
      ColorDepthRow(Make<OptionRow>(kRowTop + 3 * RowHeight(), RowHeight())),
      FullscreenRow(Make<OptionRow>(kRowTop + 4 * RowHeight(), RowHeight())),
      // Below the others, which keep their places.
      LcdShadowRow(Make<OptionRow>(kRowTop + 5 * RowHeight(), RowHeight())),
      GameViewRow(Make<OptionRow>(kRowTop + 6 * RowHeight(), RowHeight())) {
    PresetRow.OnChange = [this](OptionRow&, bool forward) { StepPreset(forward); };
    VideoModeRow.OnChange = [this](OptionRow&, bool forward) { StepVideoMode(forward); };
    ColorDepthRow.OnChange = [this](OptionRow&, bool forward) { StepColorDepth(forward); };
    FullscreenRow.OnChange = [this](OptionRow&, bool) { FullScreen = !FullScreen; };
    LcdShadowRow.OnChange = [this](OptionRow&, bool forward) { StepLcdShadow(forward); };
    GameViewRow.OnChange = [this](OptionRow&, bool) {
        GameView = GameView == kGameViewLcd ? kGameViewDevice : kGameViewLcd;
    };
}

std::int32_t GraphicsSettingsPage::ModeCount() {
    platform::Display* display = Manager().Display;
    return display != nullptr ? static_cast<std::int32_t>(display->Modes().size()) : 0;
}

bool GraphicsSettingsPage::ModeAt(std::int32_t index, platform::DisplayMode& mode) {
    if (index < 0 || index >= ModeCount()) {
        return false;
    }
    mode = Manager().Display->Modes()[static_cast<std::size_t>(index)];
    return true;
}

std::uint8_t GraphicsSettingsPage::PresetOf(std::int32_t modeIndex, std::int32_t depth) {
    platform::DisplayMode mode;
    if (ModeAt(modeIndex, mode)) {
        for (std::uint8_t p = Fastest; p < Custom; ++p) {
            if (kPresets[p].Width == mode.Width && kPresets[p].Height == mode.Height && kPresets[p].BitCount == depth) {
                return p;
            }
        }
    }
    return Custom;
}

std::int32_t GraphicsSettingsPage::CurrentModeIndex() {
    platform::Display* display = Manager().Display;
    if (display == nullptr) {
        return 0;
    }
    const Settings& settings = Manager().Config;
    if (settings.Fullscreen) {
        try {
            return display->CurrentModeIndex();
        } catch (const platform::DisplayError&) {
            // A monitor that offered none of the listed modes shows its desktop size, which
            // may be no listed mode either: take the stored mode's entry, as for a window.
        }
    }
    int index = display->IndexOfMode(settings.ScreenWidth, settings.ScreenHeight, settings.ScreenDepth);
    return index >= 0 ? index : 0;
}

bool GraphicsSettingsPage::HasChanges() {
    const Settings& settings = Manager().Config;
    return DisplayChanges() || LcdShadow != settings.LcdShadow || GameView != settings.GameView;
}

bool GraphicsSettingsPage::DisplayChanges() {
    const Settings& settings = Manager().Config;
    return ModeIndex != CurrentModeIndex() || Depth != settings.ScreenDepth || FullScreen != settings.Fullscreen;
}

void GraphicsSettingsPage::StepLcdShadow(bool forward) {
    constexpr std::int32_t count = std::size(kLcdShadowSteps);
    // A value between the steps (set by hand in the file) moves to the next step either way.
    std::int32_t at = 0;
    while (at < count && kLcdShadowSteps[at] < LcdShadow) {
        ++at;
    }
    bool onStep = at < count && kLcdShadowSteps[at] == LcdShadow;
    std::int32_t next = forward ? (onStep ? at + 1 : at) : at - 1;
    LcdShadow = kLcdShadowSteps[Wrap(next, 0, count)];
}

void GraphicsSettingsPage::SetModeIndex(std::int32_t index) {
    if (index != ModeIndex) {
        ModeIndex = index;
        Preset = PresetOf(ModeIndex, Depth);
    }
}

void GraphicsSettingsPage::SetDepth(std::int32_t depth) {
    if (depth != Depth) {
        Depth = depth;
        Preset = PresetOf(ModeIndex, Depth);
    }
}

void GraphicsSettingsPage::SetPreset(std::uint8_t preset) {
    if (preset == Preset || preset >= PresetCount) {
        return;
    }
    Preset = preset;
    // A preset whose mode the display lacks passes on to the next one; the custom preset
    // needs no mode, so this always ends.
    while (Preset < Custom) {
        const auto& p = kPresets[Preset];
        platform::Display* display = Manager().Display;
        int index = display != nullptr ? display->IndexOfMode(p.Width, p.Height, p.BitCount) : -1;
        if (index >= 0) {
            Depth = p.BitCount;
            ModeIndex = index;
            return;
        }
        ++Preset;
    }
}

void GraphicsSettingsPage::StepPreset(bool forward) {
    SetPreset(static_cast<std::uint8_t>(Wrap(Preset, forward ? 1 : -1, PresetCount)));
}

void GraphicsSettingsPage::StepVideoMode(bool forward) {
    std::int32_t count = ModeCount();
    if (count < 2) {
        return;
    }
    // The next resolution offered at the chosen depth.
    std::int32_t step = forward ? 1 : -1;
    for (std::int32_t k = 1; k < count; ++k) {
        std::int32_t n = Wrap(ModeIndex, k * step, count);
        platform::DisplayMode mode;
        if (ModeAt(n, mode) && mode.BitCount == Depth) {
            SetModeIndex(n);
            return;
        }
    }
}

void GraphicsSettingsPage::StepColorDepth(bool forward) {
    std::int32_t count = ModeCount();
    if (count < 2) {
        return;
    }
    platform::DisplayMode current;
    if (!ModeAt(ModeIndex, current)) {
        return;
    }
    std::int32_t step = forward ? 1 : -1;
    // Another depth at the same resolution if there is one, else another depth anywhere.
    for (bool sameSize : {true, false}) {
        for (std::int32_t k = 1; k < count; ++k) {
            std::int32_t n = Wrap(ModeIndex, k * step, count);
            platform::DisplayMode mode;
            if (!ModeAt(n, mode) || mode.BitCount == Depth) {
                continue;
            }
            if (!sameSize || (mode.Width == current.Width && mode.Height == current.Height)) {
                SetModeIndex(n);
                SetDepth(mode.BitCount);
                return;
            }
        }
    }
}

void GraphicsSettingsPage::LoadChoice() {
    const Settings& settings = Manager().Config;
    ModeIndex = CurrentModeIndex();
    Depth = settings.ScreenDepth;
    Preset = PresetOf(ModeIndex, Depth);
    FullScreen = settings.Fullscreen;
    LcdShadow = settings.LcdShadow;
    GameView = settings.GameView;
    platform::Display* display = Manager().Display;
    loadedGeneration_ = display != nullptr ? display->Generation() : 0;
}

void GraphicsSettingsPage::Activate() {
    SettingsPage::Activate();
    LoadChoice();
}

void GraphicsSettingsPage::Update() {
    ScreenManager& m = Manager();
    if (m.Display != nullptr && m.Display->Generation() != loadedGeneration_) {
        LoadChoice();
    }
    std::int32_t width = 0;
    for (std::u16string_view id :
         {u"SGraphicsSettings", u"SVideoMode", u"SColorDepth", u"SFullscreen", u"SLcdShadow", u"SGameView"}) {
        m.WidenToText(width, id);
    }
    platform::DisplayMode mode{m.Config.ScreenWidth, m.Config.ScreenHeight, m.Config.ScreenDepth};
    ModeAt(ModeIndex, mode);
    PresetRow.SetTexts(width, m.LocalText(u"SGraphicsSettings"),
                       m.LocalText(kPresets[std::min<std::size_t>(Preset, Custom)].TextId));
    VideoModeRow.SetTexts(width, m.LocalText(u"SVideoMode"), DecimalText(mode.Width) + u"\u00D7" + DecimalText(mode.Height));
    ColorDepthRow.SetTexts(width, m.LocalText(u"SColorDepth"), DecimalText(Depth) + m.LocalText(u"SBit"));
    FullscreenRow.SetTexts(width, m.LocalText(u"SFullscreen"), m.OnOffText(FullScreen));
    LcdShadowRow.SetTexts(width, m.LocalText(u"SLcdShadow"),
                          LcdShadow == 0 ? m.OnOffText(false) : DecimalText(LcdShadow) + u" %");
    GameViewRow.SetTexts(width, m.LocalText(u"SGameView"),
                         m.LocalText(GameView == kGameViewLcd ? u"SViewLcd" : u"SViewDevice"));
    SettingsPage::Update();
}

void GraphicsSettingsPage::Apply() {
    if (!HasChanges()) {
        return;
    }
    ScreenManager& m = Manager();
    Settings& settings = m.Config;
    settings.LcdShadow = LcdShadow;
    settings.GameView = GameView;
    if (!DisplayChanges()) {
        // The shadow and the view need no new display: the game screen shows them when next
        // shown (making the view's pictures first if need be).
        m.PlayClickSound();
        settings.Save();
        return;
    }
    platform::DisplayMode mode{settings.ScreenWidth, settings.ScreenHeight, Depth};
    ModeAt(ModeIndex, mode);
    m.PlayClickSound();

    struct DisplaySettings {
        bool Fullscreen;
        std::int32_t Width, Height, Depth;
    };
    const DisplaySettings before{settings.Fullscreen, settings.ScreenWidth, settings.ScreenHeight,
                                 settings.ScreenDepth};
    auto store = [&settings](const DisplaySettings& s) {
        settings.Fullscreen = s.Fullscreen;
        settings.ScreenWidth = s.Width;
        settings.ScreenHeight = s.Height;
        settings.ScreenDepth = s.Depth;
    };
    store({FullScreen, mode.Width, mode.Height, Depth});
    if (m.Window != nullptr) {
        try {
            m.Window->ReinitializeDisplay();
        } catch (const FatalError&) {
            throw;
        } catch (const std::exception& error) {
            // A mode the display refuses: back to the one that worked, so the user is not
            // left without a picture, and say why.
            store(before);
            m.Window->ReinitializeDisplay();
            LoadChoice();
            platform::ShowErrorMessage("Blinkett", error.what());
            return;
        }
    }
    settings.Save();
    // What the display really took (a full-screen mode falls back when the monitor lacks it).
    LoadChoice();
}

}  // namespace bk
