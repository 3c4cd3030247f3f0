// The display: a window (or the whole screen), a back buffer that everything is drawn into,
// the clip list that every drawing operation honours, and presentation of changed rectangles.
// A front end shows it (CreateDisplay); the tests keep it in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/display_component.h"
#include "core/rect.h"
#include "platform/surface.h"

namespace bk::platform {

// A failure of the display (a mode that cannot be set, a depth that does not exist). The text
// is shown to the user; the program goes on.
class DisplayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct DisplayMode {
    int Width = 0;
    int Height = 0;
    int BitCount = 0;
    bool operator==(const DisplayMode&) const = default;
};

// Full screen never switches the monitor's mode: the back buffer is shown scaled to fit, with
// black bars. So besides the monitor's own sizes these are offered, each that fits in the
// desktop, and the menus' 4:3 layout keeps its shape on a wide monitor.
inline constexpr DisplayMode kFourByThreeSizes[] = {
    {640, 480, 0},   {800, 600, 0},   {1024, 768, 0},  {1152, 864, 0},
    {1280, 960, 0},  {1400, 1050, 0}, {1440, 1080, 0}, {1600, 1200, 0},
};

// Tried in this order when the requested full-screen mode is not offered.
inline constexpr DisplayMode kFallbackModes[] = {
    {1024, 768, 32}, {1024, 768, 16}, {800, 600, 32}, {800, 600, 16}, {640, 480, 32}, {640, 480, 16}, {640, 480, 8},
};

class Display : public DisplayComponent {
public:
    ~Display() override = default;

    // Raised in this order by Initialize: starting (before anything exists), surfaces ready
    // (the back buffer exists: load pictures), surfaces restored. By Finalize: surfaces
    // released, finalised.
    std::function<void()> OnStarting;
    std::function<void()> OnSurfacesReady;
    std::function<void()> OnSurfacesReleased;
    std::function<void()> OnFinalized;
    std::function<void()> OnSurfacesRestored;

    // Makes the back buffer in the mode settings (full screen: the requested mode, else the
    // first offered mode of the fallback list, else the desktop's own size). Throws
    // DisplayError when no surface can be made. Initialising an initialised display
    // finalises it first.
    void Initialize();
    void Finalize();
    // Redraws everything after a loss (raises surfaces restored).
    void Restore();
    // The monitor or the desktop changed size under the program (a page resized, a phone
    // turned): the sizes offered are read again.
    void DesktopChanged();
    // The size Initialize would now make the back buffer for this requested mode (in full
    // screen the same rule as Initialize; in a window the control size).
    DisplayMode SizeToMake(DisplayMode requested);
    bool CanDraw() const { return initialized_ && !initializing_; }
    bool Initialized() const { return initialized_; }
    // Counts the initialisations: whoever shows values read from the display notices that it
    // changed under them (Alt+Enter, a resized window).
    std::uint64_t Generation() const { return generation_; }

    // Mode settings (DisplayComponent). SetDisplayMode throws DisplayError for a depth other
    // than 8, 16, 24 or 32, with the text "It should be either of 8 or 16 or 24 or 32".
    void SetDisplayMode(std::int32_t width, std::int32_t height, std::int32_t bitCount) override;
    void SetControlSize(std::int32_t width, std::int32_t height) override;
    void SetWaitForVerticalBlank(bool wait) override { waitForVerticalBlank_ = wait; }
    void SetFullScreen(bool fullScreen) override { fullScreen_ = fullScreen; }
    bool FullScreen() const { return fullScreen_; }
    DisplayMode Mode() const { return mode_; }
    int ControlWidth() const { return controlWidth_; }
    int ControlHeight() const { return controlHeight_; }

    // The modes offered, at 8, 16 and 32 bits, smallest first: every size the monitor
    // offers, the 4:3 sizes that fit in the desktop, and the size in use while the display
    // is initialised (a window the user resized, a full-screen fallback), so that it can be
    // shown and chosen again. The list changes with the size in use.
    const std::vector<DisplayMode>& Modes();
    int IndexOfMode(int width, int height, int bitCount);
    // The index of the mode in use; DisplayError "A present display mode cannot be acquired"
    // when it is not in the list.
    int CurrentModeIndex();

    Surface& BackBuffer() { return backBuffer_; }
    int SurfaceWidth() const { return backBuffer_.Width(); }
    int SurfaceHeight() const { return backBuffer_.Height(); }

    // The clip list: drawing lands only inside these rectangles. Without one, the whole
    // back buffer.
    void SetClipList(std::vector<Rect> rects);
    void RemoveClipList() { clipped_ = false; }
    std::span<const Rect> ClipList() const;
    void Fill(const Rect& r, Pixel rgb) { FillRect(backBuffer_, r, rgb, ClipList()); }

    // Copies these back-buffer rectangles to the screen.
    void Present(std::span<const Rect> rects);
    std::uint64_t PresentCount() const { return presentCount_; }
    std::uint64_t PresentedRectCount() const { return presentedRects_; }

    // Shapes the window for full screen or a window of the control size, centred in the
    // desktop's work area (never at negative coordinates).
    virtual void ShapeWindow(bool fullScreen) = 0;
    // Paints the loading bar straight onto the window, outside the back buffer; `erase`
    // clears the window first. Percent is clamped to 100; 0 or less paints no bar.
    virtual void PaintLoadingProgress(bool erase, int percent) = 0;
    // The mouse position in back-buffer pixels; false when unknown or outside the window
    // (the program's own arrow is then not drawn).
    virtual bool CursorPosition(int& x, int& y) const = 0;
    // Window pixels to back-buffer pixels (full screen shows the back buffer scaled).
    virtual void WindowToBuffer(int& x, int& y) const = 0;
    virtual void SetSystemCursorVisible(bool visible) = 0;
    // The window's icon (a 32-bit picture); displays without a window ignore it.
    virtual void SetIcon(const Bitmap&) {}
    // The client size in pixels that the user gave the window by resizing or maximising it;
    // false in full screen, without a window, and right after the program itself shaped the
    // window (the window manager's answer to that is not the user's choice).
    virtual bool UserWindowSize(int& width, int& height) const {
        (void)width;
        (void)height;
        return false;
    }
    // The next initialisation keeps the window where and as large as it is (its size is the
    // new control size already).
    virtual void KeepWindowAsItIs() {}
    // A size the surface must have whatever the settings ask; none while 0 x 0. (A page held
    // upright takes its own shape, so that the game screen can lay itself out for it.)
    virtual DisplayMode ForcedSize() const { return {0, 0, 0}; }

protected:
    // Makes the window ready for a back buffer of this size; throws DisplayError.
    virtual void PrepareSurfaces(int width, int height) = 0;
    virtual void ReleaseSurfaces() = 0;
    virtual void PresentRects(std::span<const Rect> rects) = 0;
    // Sizes the monitor offers, and its current (desktop) size.
    virtual std::vector<DisplayMode> MonitorSizes() const = 0;
    virtual DisplayMode DesktopSize() const = 0;

    DisplayMode mode_{1024, 768, 32};

private:
    DisplayMode ChooseFullScreenMode(DisplayMode requested);
    // The sizes offered whatever is in use: the monitor's and the 4:3 sizes that fit.
    const std::vector<DisplayMode>& OfferedSizes();

    bool initialized_ = false;
    bool initializing_ = false;
    bool fullScreen_ = false;
    bool waitForVerticalBlank_ = false;
    int controlWidth_ = 1024;
    int controlHeight_ = 768;
    Surface backBuffer_;
    bool clipped_ = false;
    std::vector<Rect> clip_;
    Rect whole_;
    std::vector<DisplayMode> offered_;
    bool offeredRead_ = false;
    std::vector<DisplayMode> modes_;
    DisplayMode modesInUse_{-1, -1, 0};  // the size in use the list was made for
    std::uint64_t generation_ = 0;
    std::uint64_t presentCount_ = 0;
    std::uint64_t presentedRects_ = 0;
};

// The front end's display: a window with this title. Throws DisplayError when there is no
// display to show it on.
std::unique_ptr<Display> CreateDisplay(const std::string& title);

}  // namespace bk::platform
