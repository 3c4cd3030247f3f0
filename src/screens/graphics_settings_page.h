// The graphics settings page: resolution, colour depth and full screen, one by one or through
// named presets; Accept restarts the display in the chosen mode and saves the settings.
#pragma once

#include <cstdint>

#include "screens/settings_pages.h"

namespace bk {

namespace platform {
struct DisplayMode;
}

class GraphicsSettingsPage : public SettingsPage {
public:
    explicit GraphicsSettingsPage(ScreenManager& manager);

    // The presets: the first four name a mode, the last any other combination.
    enum : std::uint8_t { Fastest = 0, Fast = 1, Normal = 2, HighQuality = 3, Custom = 4, PresetCount = 5 };

    OptionRow& PresetRow;
    OptionRow& VideoModeRow;
    OptionRow& ColorDepthRow;
    OptionRow& FullscreenRow;
    // The LCD's shadow: how faintly the unlit segments show on the game screen.
    OptionRow& LcdShadowRow;
    // The game screen's view: the whole device or the LCD alone.
    OptionRow& GameViewRow;

    // The choice on the page; the settings change only on Accept.
    std::uint8_t Preset = Custom;
    std::int32_t ModeIndex = 0;  // into the display's list of full-screen modes
    std::int32_t Depth = 32;     // bits per pixel
    bool FullScreen = true;
    std::int32_t LcdShadow = 0;  // percent, one of kLcdShadowSteps
    std::int32_t GameView = 0;   // kGameViewDevice or kGameViewLcd

    // The shadow row's values, in the order it steps through them.
    static constexpr std::int32_t kLcdShadowSteps[] = {0, 10, 20, 30, 40};

    // The preset of that mode's size at that depth (the page's depth, not the mode's own).
    std::uint8_t PresetOf(std::int32_t modeIndex, std::int32_t depth);
    // The mode the display shows (full screen) or the one of the stored size (a window).
    std::int32_t CurrentModeIndex();
    bool HasChanges() override;
    // A change that needs the display restarted (mode, depth, full screen).
    bool DisplayChanges();
    void SetModeIndex(std::int32_t index);
    void SetDepth(std::int32_t depth);
    void SetPreset(std::uint8_t preset);
    // The row handlers: one step forward or back.
    void StepPreset(bool forward);
    void StepVideoMode(bool forward);
    void StepColorDepth(bool forward);
    void StepLcdShadow(bool forward);

    void Activate() override;
    void Update() override;
    void Apply() override;

private:
    std::int32_t ModeCount();
    // The mode at an index of the list; false for an index outside it.
    bool ModeAt(std::int32_t index, platform::DisplayMode& mode);
    // The working values from the settings and the display.
    void LoadChoice();

    // The display's generation the working values were read at: when the display changes
    // under the page (Alt+Enter, a resized window), they are read again.
    std::uint64_t loadedGeneration_ = 0;
};

}  // namespace bk
