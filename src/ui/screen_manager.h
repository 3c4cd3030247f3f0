// The screen manager: owns the fourteen screens, knows the current one, composes frames from
// dirty rectangles, plays the menu sounds and offers the drawing operations every screen uses.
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
class IntroScreen;
class GameGridScreen;
class GameListScreen;
class LoadingScreen;
class GameScreen;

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

// What the manager works with; the main window owns all of it.
struct ScreenLinks {
    platform::Display* Display = nullptr;
    platform::PictureList* MenuPictures = nullptr;
    SoundComponent* Sound = nullptr;
    WaveList* MenuSounds = nullptr;
    platform::Input* Input = nullptr;
    platform::PictureList* DevicePictures = nullptr;
    platform::PictureList* SegmentPictures = nullptr;
    WaveList* GameSounds = nullptr;
};

class ScreenManager : public ScreenHost {
public:
    // Creates the fourteen screens. `quit` ends the program (closes the main window).
    ScreenManager(Settings& settings, StringTable& texts, PackageManager& packages, const BitmapFont& font,
                  std::function<void()> quit);
    ~ScreenManager() override;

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

    // Menu pictures: item i of the menu picture list is drawn at the top-left corner of
    // placement i.
    std::int32_t AddPicture(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, Bitmap picture,
                            bool transparent, Pixel transparentColour);
    std::int32_t AddPictureUnscaled(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, Bitmap picture,
                                    bool transparent, Pixel transparentColour);
    void ClearPictures();
    void DrawPicture(std::int32_t index);
    void DrawPictureAt(std::int32_t x, std::int32_t y, std::int32_t index);
    // Part `source` of menu picture `index`, unscaled, at back-buffer pixel (x, y).
    void DrawPicturePart(std::int32_t index, const Rect& source, int x, int y);
    // Any picture list item at back-buffer pixel (x, y), clipped as every drawing is.
    void DrawListPicture(platform::PictureList& list, std::int32_t index, int x, int y);
    void DrawListPicturePart(platform::PictureList& list, std::int32_t index, const Rect& source, int x, int y);
    // At `percent` opacity over what the back buffer shows.
    void DrawListPictureBlended(platform::PictureList& list, std::int32_t index, int x, int y, int percent);
    void DrawCursor();
    void FillRect(const Rect& r, Pixel rgb);

    // Text in the bitmap font; positions and widths in back-buffer pixels.
    std::int32_t TextWidth(std::u16string_view text) const;
    std::u16string FitText(std::u16string_view text, std::int32_t maxWidth) const;
    void DrawText(std::int32_t x, std::int32_t y, std::u16string_view text, bool alternate);
    void DrawTextRight(std::int32_t x, std::int32_t y, std::u16string_view text, bool alternate);
    void DrawTextCentered(std::int32_t left, std::int32_t right, std::int32_t y, std::u16string_view text,
                          bool alternate);
    void DrawTextCenteredOnScreen(std::int32_t y, std::u16string_view text, bool alternate);
    void DrawTextJustified(std::int32_t left, std::int32_t right, std::int32_t y, std::u16string_view text,
                           bool alternate);
    std::int32_t GlyphHeight() const;
    // The line height for layouts that divide by it: the glyph height, never below 1, so a
    // damaged font cannot divide by nothing.
    std::int32_t LineHeight() const { return std::max(GlyphHeight(), 1); }

    std::u16string LocalText(std::u16string_view id) const;
    std::u16string OnOffText(bool on) const;
    void WidenToText(std::int32_t& width, std::u16string_view id) const;

    // The main window, for display re-initialisation and game pictures; none in tests that
    // need neither.
    WindowServices* Window = nullptr;
    // The best scores that outlive a game, given to every game runner; none in tests that
    // need no file.
    ScoreBook* Scores = nullptr;

    Settings& Config;
    StringTable& Texts;
    PackageManager& Packages;
    const BitmapFont& Font;

    MenuPictureIds Pictures;
    std::int32_t SelectSoundIndex = -1;
    std::int32_t ClickSoundIndex = -1;
    std::vector<Rect> PicturePlacements;
    std::vector<Rect> SegmentPlacements;
    std::int32_t FramesPerSecond = 0;

    Screen& ScreenAt(std::uint8_t index) const { return *screens_.at(index); }
    IntroScreen& Intro() const;
    LoadingScreen& Loading() const;
    GameScreen& Game() const;
    GameGridScreen& Grid() const;
    GameListScreen& List() const;

private:
    void DrawGlyphs(bool alternate, const std::vector<struct GlyphCopy>& glyphs);
    void PlayMenuSound(std::int32_t index);
    void DrawFrameRate();

    ScreenLinks links_;
    std::function<void()> quit_;
    std::array<std::unique_ptr<Screen>, ScreenCount> screens_;
    std::int32_t lastFrameRateWidth_ = 0;
};

}  // namespace bk
