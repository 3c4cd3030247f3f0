// Screens: the host that keeps the dirty rectangles, the cursor and the menu sounds' muting,
// and the screen base that owns widgets, keeps one active widget and routes input to them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/rect.h"
#include "core/shift_state.h"
#include "core/virtual_keys.h"
#include "platform/application.h"

namespace bk {

class Screen;
class Widget;

namespace platform {
class Display;
}

class ScreenHost {
public:
    ScreenHost() = default;
    virtual ~ScreenHost() = default;
    ScreenHost(const ScreenHost&) = delete;
    ScreenHost& operator=(const ScreenHost&) = delete;

    virtual Screen* CurrentScreen() const = 0;
    virtual void PlayClickSound() {}
    virtual void PlaySelectSound() {}

    std::vector<Screen*> Screens;  // creation order; screens add and remove themselves
    platform::Display* Display = nullptr;
    std::int32_t CursorWidth = 32;
    std::int32_t CursorHeight = 32;
    std::vector<Rect> DirtyRects;
    std::int32_t CursorX = 0;
    std::int32_t CursorY = 0;
    // Whether the arrow is drawn: not while the pointer is outside the window.
    bool CursorShown = true;
    std::int32_t MuteDepth = 0;

    // The back buffer's size (0 without a display).
    std::int32_t BufferWidth() const;
    std::int32_t BufferHeight() const;
    // 640 x 480 layout units to back-buffer pixels, truncating toward zero.
    std::int32_t ScaleX(std::int32_t x) const;
    std::int32_t ScaleY(std::int32_t y) const;
    Rect ScaleRect(const Rect& r) const;
    bool HitTest(int x, int y, const Rect& r) const { return r.Contains(x, y); }

    void InvalidateRect(const Rect& r);
    void InvalidateAll();
    void ClearDirtyRects() { DirtyRects.clear(); }
    // Puts the arrow there, drawn again if it was hidden.
    void MoveCursor(std::int32_t x, std::int32_t y);
    // Takes the arrow off the screen where it is.
    void HideCursor();
    void MuteSounds() { ++MuteDepth; }
    void UnmuteSounds() { --MuteDepth; }

    // Input from the main window, routed to the current screen.
    void KeyDown(VirtualKey key, ShiftState shift);
    void KeyUp(VirtualKey key, ShiftState shift);
    void MouseDown(platform::MouseButton button, ShiftState shift, int x, int y);
    void MouseUp(platform::MouseButton button, ShiftState shift, int x, int y);
    void MouseMove(ShiftState shift, int x, int y);
    void MouseWheel(int delta);
    void TouchesChanged(const std::vector<platform::TouchPoint>& fingers);
    // Display events, told to every screen.
    void SurfaceInitialized();
    void SurfaceFinalized();
    void SurfaceRestored();
};

class Screen {
public:
    explicit Screen(class ScreenManager& manager);
    virtual ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    class ScreenManager& Manager() const {
        return manager_;
    }
    Widget* ActiveWidget() const { return active_; }

    virtual void Activate();
    virtual void Draw();
    virtual void KeyDown(VirtualKey& key, ShiftState shift);
    virtual void KeyUp(VirtualKey& key, ShiftState shift);
    virtual void MouseDown(platform::MouseButton button, ShiftState shift, int x, int y);
    virtual void MouseUp(platform::MouseButton button, ShiftState shift, int x, int y);
    virtual void MouseMove(ShiftState shift, int x, int y);
    virtual void MouseWheel(int delta);
    // Every finger on a touch screen (the first also acts as the mouse); none by default.
    virtual void TouchesChanged(const std::vector<platform::TouchPoint>& fingers) { (void)fingers; }
    virtual void SurfaceInitialized();
    virtual void SurfaceFinalized();
    virtual void SurfaceRestored();
    virtual void Update();
    // How long the program may sleep when a frame drew nothing and no event comes: still
    // screens may sleep long, animated ones want their next frame on time.
    virtual int IdleWaitMs() const { return 40; }
    // Whether a game controller's buttons press the handheld's buttons on this screen rather
    // than acting as menu keys (the game screen).
    virtual bool PadPlaysDevice() const { return false; }

    void SetActiveWidget(Widget* widget);
    void FocusNext(bool forward);
    std::int32_t WidgetCount() const { return static_cast<std::int32_t>(widgets_.size()); }
    Widget* WidgetAt(std::int32_t index) const { return widgets_.at(static_cast<std::size_t>(index)); }

    // Creates a widget owned by this screen (it adds itself to the list).
    template <typename W, typename... Args>
    W& Make(Args&&... args) {
        auto widget = std::make_unique<W>(*this, std::forward<Args>(args)...);
        W& ref = *widget;
        owned_.push_back(std::move(widget));
        return ref;
    }
    // Frees a widget of this screen while the screen lives. The caller clears the active
    // widget first when it may be this one.
    void FreeWidget(Widget* widget);

private:
    friend class Widget;
    class ScreenManager& manager_;
    Widget* active_ = nullptr;
    std::vector<Widget*> widgets_;
    std::vector<std::unique_ptr<Widget>> owned_;
};

}  // namespace bk
