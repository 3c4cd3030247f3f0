// Widgets: rectangular controls of a screen, laid out in 640 x 480 units, and the image
// button, the push button drawn with one of two pictures.
#pragma once

#include <cstdint>
#include <functional>

#include "core/rect.h"
#include "core/shift_state.h"
#include "core/virtual_keys.h"
#include "platform/application.h"

namespace bk {

class Screen;
class ScreenManager;

class Widget {
public:
    // Adds the widget to the end of the screen's widget list; its tab order is its position.
    Widget(Screen& screen, std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);
    virtual ~Widget();
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    Screen& Owner() const { return screen_; }
    ScreenManager& Manager() const;

    std::int32_t Left() const { return left_; }
    std::int32_t Top() const { return top_; }
    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    bool Visible() const { return visible_; }
    bool Dirty() const { return dirty_; }
    // The rectangle in back-buffer pixels: the layout rectangle scaled, unless the widget is
    // placed in pixels of its own.
    virtual Rect DisplayRect() const;

    std::int32_t TabOrder = 0;
    bool TabStop = true;
    std::function<void(Widget&)> OnClick;
    std::function<void(Widget&)> OnDoubleClick;

    virtual void SetLeft(std::int32_t value);
    virtual void SetTop(std::int32_t value);
    virtual void SetWidth(std::int32_t value);
    virtual void SetHeight(std::int32_t value);
    virtual void SetVisible(bool value);
    virtual void Enter();
    virtual void Leave();
    virtual void Paint() {}
    virtual void KeyDown(VirtualKey& key, ShiftState shift);
    virtual void KeyUp(VirtualKey& key, ShiftState shift);
    virtual void MouseDown(platform::MouseButton button, ShiftState shift, int x, int y);
    virtual void MouseUp(platform::MouseButton, ShiftState, int, int) {}
    virtual void MouseMove(ShiftState, int, int) {}
    virtual void MouseWheel(int) {}
    virtual void SurfaceInitialized() {}
    virtual void SurfaceFinalized() {}
    virtual void SurfaceRestored() {}
    virtual void ReportDirty();
    virtual void Click();
    virtual void DoubleClick();

    Widget& Invalidate() {
        dirty_ = true;
        return *this;
    }

protected:
    // For widgets that report their own rectangles.
    void ClearDirty() { dirty_ = false; }

private:
    Screen& screen_;
    std::int32_t left_, top_, width_, height_;
    bool visible_ = true;
    bool dirty_ = true;
};

class ImageButton : public Widget {
public:
    // The pictures are given as the index variables that every loading pass rewrites.
    ImageButton(Screen& screen, std::function<void(Widget&)> onClick, const std::int32_t& highlightPicture,
                const std::int32_t& normalPicture, std::int32_t left, std::int32_t top, std::int32_t width = 128,
                std::int32_t height = 64);

    const std::int32_t& HighlightPicture;
    const std::int32_t& NormalPicture;

    void Paint() override;
    void KeyDown(VirtualKey& key, ShiftState shift) override;
};

// The Back button in the bottom-left corner that the menu screens share; a click calls `back`.
ImageButton& MakeBackButton(Screen& screen, std::function<void()> back);

}  // namespace bk
