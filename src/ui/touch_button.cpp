#include "ui/touch_button.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/screen.h"
#include "ui/screen_manager.h"

namespace bk {
namespace {

// The interface font's two greens (its normal and highlighted text) set the colours, so the
// buttons sit with the menus' text.
struct TouchColours {
    Pixel Edge;
    Pixel Face;
};
constexpr TouchColours kLooks[] = {
    // Normal: a dim edge on a face just lighter than the black around it.
    {0x5F7A4E, 0x161D12},
    // Hovered: the edge in the text's green.
    {0x9FBD88, 0x1F2919},
    // Pressed: a bright edge on a lit face; the label switches to the highlighted font.
    {0xE6F6CE, 0x46603A},
};

// A rectangle with its corners rounded off by `radius` pixels, row by row.
void FillRounded(Canvas& canvas, const Rect& r, std::int32_t radius, Pixel colour) {
    if (r.IsEmpty()) {
        return;
    }
    radius = std::clamp(radius, 0, std::min(r.Width(), r.Height()) / 2);
    for (std::int32_t i = 0; i < radius; ++i) {
        // How far the corner's circle stands in from the side at the middle of row i.
        const double dy = radius - i - 0.5;
        const auto inset =
            radius - static_cast<std::int32_t>(std::lround(std::sqrt(static_cast<double>(radius) * radius - dy * dy)));
        canvas.FillRect({r.Left + inset, r.Top + i, r.Right - inset, r.Top + i + 1}, colour);
        canvas.FillRect({r.Left + inset, r.Bottom - 1 - i, r.Right - inset, r.Bottom - i}, colour);
    }
    canvas.FillRect({r.Left, r.Top + radius, r.Right, r.Bottom - radius}, colour);
}

}  // namespace

void DrawTouchButton(ScreenManager& manager, const Rect& place, std::u16string_view label, TouchLook look) {
    Canvas& canvas = manager.Canvas();
    if (place.IsEmpty() || !canvas.RowsInClip(place.Top, place.Bottom)) {
        return;
    }
    const TouchColours& colours = kLooks[static_cast<std::size_t>(look)];
    const std::int32_t shortSide = std::min(place.Width(), place.Height());
    const std::int32_t radius = std::min(shortSide / 5, 14);
    const std::int32_t edge = shortSide >= 24 ? 2 : 1;
    FillRounded(canvas, place, radius, colours.Edge);
    FillRounded(canvas, {place.Left + edge, place.Top + edge, place.Right - edge, place.Bottom - edge}, radius - edge,
                colours.Face);
    const std::int32_t pad = std::max(edge + 2, radius / 2);
    const std::u16string text = canvas.FitText(label, place.Width() - 2 * pad);
    // The font's cells leave room above the capitals for accents: centred on the cell, a label
    // sits low, so it goes up by a fifth of the cell.
    const std::int32_t y = place.Top + (place.Height() - canvas.GlyphHeight()) / 2 - canvas.GlyphHeight() / 5;
    canvas.DrawTextCentered(place.Left, place.Right, y, text, look == TouchLook::Pressed);
}

TouchButton::TouchButton(Screen& screen, std::function<void(Widget&)> onClick, std::u16string labelId)
    : Widget(screen, 0, 0, 0, 0), LabelId(std::move(labelId)) {
    OnClick = std::move(onClick);
    TabStop = false;
}

void TouchButton::SetPlace(const Rect& place) {
    if (place != place_) {
        // The old place shows whatever comes there next.
        Manager().InvalidateRect(place_);
        place_ = place;
        Invalidate();
    }
}

void TouchButton::Paint() {
    const bool lit = IsLit();
    const TouchLook look = held_ || lit                     ? TouchLook::Pressed
                           : Owner().ActiveWidget() == this ? TouchLook::Hovered
                                                            : TouchLook::Normal;
    ScreenManager& m = Manager();
    DrawTouchButton(m, place_, m.LocalText(lit && !LitLabelId.empty() ? LitLabelId : LabelId), look);
}

void TouchButton::MouseDown(platform::MouseButton button, ShiftState shift, int x, int y) {
    if (Visible() && Manager().HitTest(x, y, place_)) {
        held_ = true;
        Invalidate();
    }
    // The click may take the player to another screen; the widget stays.
    Widget::MouseDown(button, shift, x, y);
}

void TouchButton::MouseUp(platform::MouseButton, ShiftState, int, int) {
    if (held_) {
        held_ = false;
        Invalidate();
    }
}

void TouchButton::Leave() {
    held_ = false;
    Widget::Leave();
}

void TouchButton::ReportDirty() {
    if (IsLit() != shownLit_) {
        shownLit_ = !shownLit_;
        Invalidate();
    }
    Widget::ReportDirty();
}

}  // namespace bk
