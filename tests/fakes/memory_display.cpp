/*
 * Keeps what a display would show in memory: each loading percent, and the rectangles of each
 * presentation. Presented rectangles are copied from the back buffer into the Screen bitmap, which
 * PrepareSurfaces sizes with the buffer.
 */
#include "fakes/memory_display.h"

#include <algorithm>

namespace bk::platform {

MemoryDisplay::MemoryDisplay(std::vector<DisplayMode> monitorSizes, DisplayMode desktop)
    : monitorSizes_(std::move(monitorSizes)), desktop_(desktop) {}

void MemoryDisplay::PaintLoadingProgress(bool, int percent) {
    // Values above 100 are stored as 100; lower values are stored unchanged.
    ProgressPainted.push_back(std::min(percent, 100));
}

bool MemoryDisplay::CursorPosition(int& x, int& y) const {
    x = MouseX;
    y = MouseY;
    return PointerInside;
}

void MemoryDisplay::PrepareSurfaces(int width, int height) {
    Screen = Bitmap(width, height, 0xFF000000u);
}

void MemoryDisplay::PresentRects(std::span<const Rect> rects) {
    Presented.emplace_back(rects.begin(), rects.end());
    const Surface& back = BackBuffer();
    for (const Rect& r : rects) {
        // Each rectangle is clipped to the back buffer, and empty ones are skipped. DecodeRect
        // writes with Screen's width as the row stride, which relies on Screen being as large as
        // the buffer.
        Rect c = Intersect(r, back.Bounds());
        if (!c.IsEmpty()) {
            back.DecodeRect(c, &Screen.At(c.Left, c.Top), Screen.Width());
        }
    }
}

}  // namespace bk::platform
