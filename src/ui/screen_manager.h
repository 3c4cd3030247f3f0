// The screen manager: owns the fourteen screens, knows the current one, routes input to it,
// composes frames from dirty rectangles and plays the menu sounds. Drawing is the canvas's.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/bitmap.h"
#include "core/rect.h"
#include "ui/canvas.h"
#include "ui/menu_pictures.h"
#include "ui/screen.h"

namespace bk {

class BitmapFont;
class PackageManager;
class ScoreBook;
class Settings;
class SoundComponent;
class StringTable;
class WaveList;
class WindowServices;

namespace platform {
class Input;
class PictureList;
}  // namespace platform

// The screens by index.
enum ScreenIndex : std::uint8_t {
    IntroScreenIndex = 0,
    LanguageSelectScreenIndex = 1,
    GameGridScreenIndex = 2,
    GameListScreenIndex = 3,
    LoadingScreenIndex = 4,
    GameScreenIndex = 5,
    InformationScreenIndex = 6,
    InstructionsScreenIndex = 7,
    ExitScreenIndex = 8,
    HallOfFameScreenIndex = 9,
    GraphicsSettingsPageIndex = 10,
    SoundSettingsPageIndex = 11,
    ControlsSettingsPageIndex = 12,
    AdvancedSettingsPageIndex = 13,
    ScreenCount = 14,
};

// What the manager works with besides the display; the main window owns all of it.
struct ScreenLinks {
    platform::PictureList* MenuPictures = nullptr;
    SoundComponent* Sound = nullptr;
    WaveList* MenuSounds = nullptr;
    platform::Input* Input = nullptr;
    WaveList* GameSounds = nullptr;
};

// Navigation between the screens and input routing to the current one, the menu sounds, and
// the frame: the current screen updates, draws on the canvas within the dirty rectangles, and
// they are presented. The screens themselves are made by the screen set and handed over.
class ScreenManager : public ScreenHost {
public:
    // `quit` ends the program (closes the main window).
    ScreenManager(Settings& settings, StringTable& texts, PackageManager& packages, const BitmapFont& font,
                  std::function<void()> quit);
    ~ScreenManager() override;

    // Takes a screen made for this manager (it added itself to Screens as it was made); the
    // screens are handed over in index order.
    void AdoptScreen(std::unique_ptr<Screen> screen);

    void SetLinks(const ScreenLinks& links);
    const ScreenLinks& Links() const { return links_; }

    Screen* CurrentScreen() const override;
    void PlayClickSound() override;
    void PlaySelectSound() override;

    std::uint8_t CurrentIndex = IntroScreenIndex;
    void ShowScreen(std::uint8_t index);
    void ShowGameSelection();
    void Quit();

    // Composes and presents one frame: only what changed is drawn and copied.
    bool DrawFrame();  // true when something was presented

    // Where the screens draw.
    bk::Canvas& Canvas() { return canvas_; }
    const bk::Canvas& Canvas() const { return canvas_; }

    // The canvas's picture and text operations under their familiar names.
    std::int32_t AddPicture(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, Bitmap picture,
                            bool transparent, Pixel transparentColour) {
        return canvas_.AddPicture(x, y, w, h, std::move(picture), transparent, transparentColour);
    }
    std::int32_t AddPictureUnscaled(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, Bitmap picture,
                                    bool transparent, Pixel transparentColour) {
        return canvas_.AddPictureUnscaled(x, y, w, h, std::move(picture), transparent, transparentColour);
    }
    void ClearPictures() { canvas_.ClearPictures(); }
    void DrawPicture(std::int32_t index) { canvas_.DrawPicture(index); }
    void DrawPictureAt(std::int32_t x, std::int32_t y, std::int32_t index) { canvas_.DrawPictureAt(x, y, index); }
    // The cursor picture at the cursor position, except on the loading screen.
    void DrawCursor();
    std::int32_t TextWidth(std::u16string_view text) const { return canvas_.TextWidth(text); }
    std::u16string FitText(std::u16string_view text, std::int32_t maxWidth) const {
        return canvas_.FitText(text, maxWidth);
    }
    void DrawText(std::int32_t x, std::int32_t y, std::u16string_view text, bool alternate) {
        canvas_.DrawText(x, y, text, alternate);
    }
    void DrawTextRight(std::int32_t x, std::int32_t y, std::u16string_view text, bool alternate) {
        canvas_.DrawTextRight(x, y, text, alternate);
    }
    void DrawTextCentered(std::int32_t left, std::int32_t right, std::int32_t y, std::u16string_view text,
                          bool alternate) {
        canvas_.DrawTextCentered(left, right, y, text, alternate);
    }
    void DrawTextCenteredOnScreen(std::int32_t y, std::u16string_view text, bool alternate) {
        canvas_.DrawTextCenteredOnScreen(y, text, alternate);
    }
    void DrawTextJustified(std::int32_t left, std::int32_t right, std::int32_t y, std::u16string_view text,
                           bool alternate) {
        canvas_.DrawTextJustified(left, right, y, text, alternate);
    }
    std::int32_t GlyphHeight() const { return canvas_.GlyphHeight(); }
    std::int32_t LineHeight() const { return canvas_.LineHeight(); }

    std::u16string LocalText(std::u16string_view id) const;
    std::u16string OnOffText(bool on) const;
    void WidenToText(std::int32_t& width, std::u16string_view id) const;

    // The main window, for display re-initialisation; none in tests that need none.
    WindowServices* Window = nullptr;
    // The best scores that outlive a game, given to every game runner; none in tests that
    // need no file.
    ScoreBook* Scores = nullptr;

    Settings& Config;
    StringTable& Texts;
    PackageManager& Packages;

    // What the player should know before going on (packages left out at start, a game that
    // failed to load): the game selection shows it over itself until a key or a click
    // dismisses it. Paragraphs split by LF, the first one the heading; empty when none.
    std::u16string Message;

    // The canvas's picture ids and placements.
    MenuPictureIds& Pictures;
    std::vector<Rect>& PicturePlacements;
    std::int32_t SelectSoundIndex = -1;
    std::int32_t ClickSoundIndex = -1;
    std::int32_t FramesPerSecond = 0;

    Screen& ScreenAt(std::uint8_t index) const { return *Screens.at(index); }

private:
    void PlayMenuSound(std::int32_t index);
    void DrawFrameRate();

    bk::Canvas canvas_;
    ScreenLinks links_;
    std::function<void()> quit_;
    // The screens in index order; Screens lists the same, without owning them.
    std::vector<std::unique_ptr<Screen>> owned_;
};

}  // namespace bk
