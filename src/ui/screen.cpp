/*
 * ScreenHost holds the display buffer's size, the pending dirty rectangles and the cursor, and
 * routes input to the current screen. Screen owns its widgets, tracks the active one, and passes
 * events, painting and surface changes on to them. Screens join the manager's list when built and
 * leave it when destroyed, so surface events reach every live screen. Layout coordinates are 640 x
 * 480 and are scaled to the buffer, and dirty rectangles are clipped to it.
 */
#include "ui/screen.h"

#include <algorithm>

#include "platform/display.h"
#include "ui/screen_manager.h"
#include "ui/widget.h"

namespace bk {

std::int32_t ScreenHost::BufferWidth() const {
    return Display != nullptr ? Display->SurfaceWidth() : 0;
}
std::int32_t ScreenHost::BufferHeight() const {
    return Display != nullptr ? Display->SurfaceHeight() : 0;
}
// Multiplies before dividing: on a 1280-wide buffer x 100 becomes 200. Without a display every
// scaled value is 0.
std::int32_t ScreenHost::ScaleX(std::int32_t x) const {
    return x * BufferWidth() / 640;
}
std::int32_t ScreenHost::ScaleY(std::int32_t y) const {
    return y * BufferHeight() / 480;
}

Rect ScreenHost::ScaleRect(const Rect& r) const {
    return {ScaleX(r.Left), ScaleY(r.Top), ScaleX(r.Right), ScaleY(r.Bottom)};
}

// Clips to the buffer: {-10, 5, 20, 30} on 640 x 480 becomes {0, 5, 20, 30}. Rectangles wholly
// outside, or empty after clipping, are dropped.
void ScreenHost::InvalidateRect(const Rect& r) {
    std::int32_t w = BufferWidth(), h = BufferHeight();
    if (r.Left >= w || r.Top >= h || r.Right <= 0 || r.Bottom <= 0) {
        return;
    }
    Rect c{std::max(r.Left, 0), std::max(r.Top, 0), std::min(r.Right, w), std::min(r.Bottom, h)};
    // Also catches inverted rectangles that passed the first test.
    if (c.Left >= c.Right || c.Top >= c.Bottom) {
        return;
    }
    DirtyRects.push_back(c);
}

void ScreenHost::InvalidateAll() {
    // Replaces every pending rectangle with one that covers the whole buffer.
    DirtyRects.assign(1, Rect{0, 0, BufferWidth(), BufferHeight()});
}

void ScreenHost::MoveCursor(std::int32_t x, std::int32_t y) {
    // Returns early only when the cursor is already shown at that spot; otherwise both the old and
    // the new cursor areas are redrawn.
    if (x == CursorX && y == CursorY && CursorShown) {
        return;
    }
    if (CursorShown) {
        InvalidateRect({CursorX, CursorY, CursorX + CursorWidth, CursorY + CursorHeight});
    }
    InvalidateRect({x, y, x + CursorWidth, y + CursorHeight});
    CursorX = x;
    CursorY = y;
    CursorShown = true;
}

void ScreenHost::HideCursor() {
    if (CursorShown) {
        CursorShown = false;
        InvalidateRect({CursorX, CursorY, CursorX + CursorWidth, CursorY + CursorHeight});
    }
}

void ScreenHost::KeyDown(VirtualKey key, ShiftState shift) {
    if (Screen* s = CurrentScreen()) {
        s->KeyDown(key, shift);  // a local copy: what the screen does to it stays here
    }
}

void ScreenHost::KeyUp(VirtualKey key, ShiftState shift) {
    if (Screen* s = CurrentScreen()) {
        s->KeyUp(key, shift);
    }
}

void ScreenHost::MouseDown(platform::MouseButton button, ShiftState shift, int x, int y) {
    if (Screen* s = CurrentScreen()) {
        s->MouseDown(button, shift, x, y);
    }
    // After the button event the cursor and the active widget follow the press position, with no
    // shift state.
    MouseMove(ShiftState::None, x, y);
}

void ScreenHost::MouseUp(platform::MouseButton button, ShiftState shift, int x, int y) {
    if (Screen* s = CurrentScreen()) {
        s->MouseUp(button, shift, x, y);
    }
    MouseMove(ShiftState::None, x, y);
}

void ScreenHost::MouseMove(ShiftState shift, int x, int y) {
    if (Screen* s = CurrentScreen()) {
        s->MouseMove(shift, x, y);
    }
    MoveCursor(x, y);
}

void ScreenHost::MouseWheel(int delta) {
    if (Screen* s = CurrentScreen()) {
        s->MouseWheel(delta);
    }
}

void ScreenHost::TouchesChanged(const std::vector<platform::TouchPoint>& fingers) {
    if (Screen* s = CurrentScreen()) {
        s->TouchesChanged(fingers);
    }
}

void ScreenHost::SurfaceInitialized() {
    for (Screen* s : Screens) {
        s->SurfaceInitialized();
    }
}

void ScreenHost::SurfaceFinalized() {
    for (Screen* s : Screens) {
        s->SurfaceFinalized();
    }
}

void ScreenHost::SurfaceRestored() {
    for (Screen* s : Screens) {
        s->SurfaceRestored();
    }
    // After a restore the whole buffer is redrawn.
    InvalidateAll();
}

// The manager must outlive the screen, since the destructor erases the screen from the manager's
// list.
Screen::Screen(ScreenManager& manager) : manager_(manager) {
    manager.Screens.push_back(this);
}

Screen::~Screen() {
    auto& list = manager_.Screens;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    active_ = nullptr;
    // From the front of the list, as they were made.
    for (auto& widget : owned_) {
        widget.reset();
    }
    owned_.clear();
}

// Erasing the unique_ptr destroys the widget; a widget this screen does not own is left alone.
void Screen::FreeWidget(Widget* widget) {
    auto it = std::find_if(owned_.begin(), owned_.end(), [&](const auto& w) { return w.get() == widget; });
    if (it != owned_.end()) {
        owned_.erase(it);
    }
}

void Screen::Activate() {
    // Enter and Leave calls made during activation, including the one for the widget under the
    // cursor, run while sounds are muted.
    manager_.MuteSounds();
    SetActiveWidget(nullptr);
    if (manager_.Display != nullptr) {
        manager_.InvalidateAll();
        int x = 0, y = 0;
        if (manager_.Display->CursorPosition(x, y)) {
            MouseMove(ShiftState::None, x, y);  // the widget under the cursor becomes active at once
        }
    }
    manager_.UnmuteSounds();
}

void Screen::Draw() {
    for (Widget* w : widgets_) {
        if (w->Visible()) {
            w->Paint();
        }
    }
}

// key is a reference that the active widget may change; ScreenHost passes a local copy.
void Screen::KeyDown(VirtualKey& key, ShiftState shift) {
    if (key == VK_TAB && shift == ShiftState::None) {
        FocusNext(true);
    } else if (key == VK_TAB && shift == ShiftState::Shift) {
        FocusNext(false);
    } else if (active_ != nullptr) {
        active_->KeyDown(key, shift);
    }
}

void Screen::KeyUp(VirtualKey& key, ShiftState shift) {
    if (active_ != nullptr) {
        active_->KeyUp(key, shift);
    }
}

// Handlers may change the widget list (a screen change, a widget freed): walk a copy.
void Screen::MouseDown(platform::MouseButton button, ShiftState shift, int x, int y) {
    for (Widget* w : std::vector<Widget*>(widgets_)) {
        w->MouseDown(button, shift, x, y);
    }
}

void Screen::MouseUp(platform::MouseButton button, ShiftState shift, int x, int y) {
    for (Widget* w : std::vector<Widget*>(widgets_)) {
        w->MouseUp(button, shift, x, y);
    }
}

// The first visible widget under the point becomes active and the walk stops there, so widgets
// after it get no MouseMove. If no widget is hit, the active widget stays as it was.
void Screen::MouseMove(ShiftState shift, int x, int y) {
    for (Widget* w : std::vector<Widget*>(widgets_)) {
        if (w->Visible() && manager_.HitTest(x, y, w->DisplayRect())) {
            SetActiveWidget(w);
            return;
        }
        w->MouseMove(shift, x, y);
    }
}

void Screen::MouseWheel(int delta) {
    for (Widget* w : std::vector<Widget*>(widgets_)) {
        w->MouseWheel(delta);
    }
}

void Screen::SurfaceInitialized() {
    for (Widget* w : widgets_) {
        w->SurfaceInitialized();
    }
}

void Screen::SurfaceFinalized() {
    for (Widget* w : widgets_) {
        w->SurfaceFinalized();
    }
}

void Screen::SurfaceRestored() {
    for (Widget* w : widgets_) {
        w->SurfaceRestored();
    }
}

void Screen::Update() {
    for (Widget* w : widgets_) {
        w->ReportDirty();
    }
}

void Screen::SetActiveWidget(Widget* widget) {
    if (widget == active_) {
        return;
    }
    if (active_ != nullptr) {
        active_->Leave();
    }
    active_ = widget;
    if (active_ != nullptr) {
        active_->Enter();
    }
}

// Picks the tab stop with the nearest higher TabOrder, or wraps to the lowest one below. With
// orders 1, 3 and 5 and 3 active, forward gives 5 and back gives 1; with 5 active, forward wraps
// to 1. Widgets with the same order as the active one are never chosen.
void Screen::FocusNext(bool forward) {
    if (widgets_.empty()) {
        return;
    }
    // With none active, the first (or last) widget is tried without a TabStop check; if it is
    // hidden it only serves as the start of the search.
    if (active_ == nullptr) {
        SetActiveWidget(forward ? widgets_.front() : widgets_.back());
        if (active_ != nullptr && active_->Visible()) {
            return;
        }
    }
    if (active_ == nullptr) {
        return;
    }
    std::int32_t c = active_->TabOrder;
    Widget* next = nullptr;
    Widget* previous = nullptr;
    Widget* lowest = nullptr;
    Widget* highest = nullptr;
    for (Widget* w : widgets_) {
        if (!w->TabStop || !w->Visible()) {
            continue;
        }
        std::int32_t t = w->TabOrder;
        if (t > c && (next == nullptr || t < next->TabOrder)) {
            next = w;
        }
        if (t < c && (previous == nullptr || t > previous->TabOrder)) {
            previous = w;
        }
        if (t < c && (lowest == nullptr || t < lowest->TabOrder)) {
            lowest = w;
        }
        if (t > c && (highest == nullptr || t > highest->TabOrder)) {
            highest = w;
        }
    }
    Widget* target = forward ? (next != nullptr ? next : lowest) : (previous != nullptr ? previous : highest);
    if (target != nullptr) {
        SetActiveWidget(target);
    }
}

}  // namespace bk
