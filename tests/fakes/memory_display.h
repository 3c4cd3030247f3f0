// A display in memory for tests and benchmarks: what would be shown is kept as a picture.
#pragma once

#include <vector>

#include "core/bitmap.h"
#include "core/rect.h"
#include "platform/display.h"

namespace bk::platform {

// A display in memory: presentation copies into `Screen`, the mouse is wherever the test puts
// it. The mode list is given.
class MemoryDisplay : public Display {
public:
    explicit MemoryDisplay(std::vector<DisplayMode> monitorSizes = {{640, 480, 0}, {800, 600, 0}, {1024, 768, 0}},
                           DisplayMode desktop = {1024, 768, 0});

    void ShapeWindow(bool fullScreen) override { shapedFullScreen = fullScreen; }
    void PaintLoadingProgress(bool erase, int percent) override;
    bool CursorPosition(int& x, int& y) const override;
    void WindowToBuffer(int&, int&) const override {}
    bool UserWindowSize(int& width, int& height) const override {
        width = UserWidth;
        height = UserHeight;
        return !FullScreen() && UserWidth > 0 && UserHeight > 0;
    }
    void SetSystemCursorVisible(bool visible) override { systemCursorVisible = visible; }
    DisplayMode ForcedSize() const override { return Forced; }
    // The monitor changes under the program (the display is told with DesktopChanged).
    void SetMonitor(std::vector<DisplayMode> monitorSizes, DisplayMode desktop) {
        monitorSizes_ = std::move(monitorSizes);
        desktop_ = desktop;
    }

    // What the screen shows, as 0xFFRRGGBB pixels; sized with the back buffer.
    Bitmap Screen;
    std::vector<std::vector<Rect>> Presented;  // every presentation's rectangles
    std::vector<int> ProgressPainted;          // every loading-bar percent painted
    int MouseX = -1;
    int MouseY = -1;
    // False while the pointer is outside the window.
    bool PointerInside = true;
    // A size the user resized the window to; none while 0.
    int UserWidth = 0;
    int UserHeight = 0;
    bool shapedFullScreen = false;
    // The size the front end would force (a page held upright); none while 0 x 0.
    DisplayMode Forced{0, 0, 0};
    bool systemCursorVisible = true;

protected:
    void PrepareSurfaces(int width, int height) override;
    void ReleaseSurfaces() override {}
    void PresentRects(std::span<const Rect> rects) override;
    std::vector<DisplayMode> MonitorSizes() const override { return monitorSizes_; }
    DisplayMode DesktopSize() const override { return desktop_; }

private:
    std::vector<DisplayMode> monitorSizes_;
    DisplayMode desktop_;
};

}  // namespace bk::platform
