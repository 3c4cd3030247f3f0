// The loading pass: every menu picture, the game previews, the language flags and, when a game
// runs, its device and segment pictures, each prepared for the current display size, with the
// loading bar painted after every step.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/bitmap.h"

namespace bk {

class BitmapFont;
class GameDescription;
class PackageManager;
class ScreenManager;
class Settings;

namespace zip {
class PackageArchive;
}
namespace platform {
class Display;
}

// The cursor picture's size for a display on which 32 layout units are this many pixels wide
// and high: 24, 32, 48, 64 or 96.
std::int32_t CursorSizeFor(std::int32_t scaledX32, std::int32_t scaledY32);

class PictureLoader {
public:
    PictureLoader(PackageManager& packages, platform::Display& display) : packages_(packages), display_(display) {}
    PictureLoader(const PictureLoader&) = delete;
    PictureLoader& operator=(const PictureLoader&) = delete;

    // What the pictures are loaded for; none of it before the main window has made it.
    void Attach(ScreenManager* screens, const Settings* settings, const BitmapFont* font) {
        screens_ = screens;
        settings_ = settings;
        font_ = font;
    }

    // A display is being made: the loading bar shows from nothing.
    void Starting();
    // Every picture for the display as it is now (while a game is loading, only the flags: the
    // loading screen makes the game's pictures itself).
    void LoadAllPictures();
    // The display is ready: the bar goes.
    void Finished() { loading_ = false; }

    // The damaged game previews met so far, each as "file: reason", in the order met; each
    // is named once on standard error and its game shows without a picture.
    const std::vector<std::u16string>& PreviewProblems() const { return previewProblems_; }

    // A pass is painting its bar.
    bool Loading() const { return loading_; }
    // The bar's percent.
    std::int32_t Progress() const { return progress_; }
    // The steps the pass will take.
    std::int32_t LoadTotal() const;

    // One menu picture (from `package`, else from the packages in use) scaled from its layout
    // size and placed at its layout position; its index in the menu picture list.
    std::int32_t LoadMenuPicture(const zip::PackageArchive* package, std::u16string_view name, std::int32_t x,
                                 std::int32_t y, std::int32_t w, std::int32_t h, bool scaleTransparent,
                                 bool transparent, Pixel colour);
    // A font picture at a size in display pixels, placed unscaled.
    std::int32_t LoadFontPicture(std::u16string_view name, std::int32_t x, std::int32_t y, std::int32_t w,
                                 std::int32_t h, bool scaleTransparent, bool transparent, Pixel colour);

private:
    // After each loading step: the progress value and the bar.
    void ProgressStep(std::int32_t expected);
    bool HighQuality() const;
    void LoadPreview(const GameDescription& game, std::u16string_view name, std::int32_t& index);

    PackageManager& packages_;
    platform::Display& display_;
    ScreenManager* screens_ = nullptr;
    const Settings* settings_ = nullptr;
    const BitmapFont* font_ = nullptr;
    bool loading_ = false;
    std::int32_t progress_ = 0;
    std::int32_t count_ = 0;
    std::vector<std::u16string> previewProblems_;
};

}  // namespace bk
