/*
 * Widgets add themselves to their screen's list when made and remove themselves when destroyed.
 * Setters only mark a widget dirty, and ReportDirty later turns that into an invalidated rectangle
 * on the manager. A mouse press inside the widget runs Click or DoubleClick, which play one click
 * sound and keep everything the handler triggers silent. Image buttons show their highlight
 * picture while active and click on Space or Return.
 */
#include "ui/widget.h"

#include <algorithm>

#include "ui/screen.h"
#include "ui/screen_manager.h"

namespace bk {

Widget::Widget(Screen& screen, std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height)
    : screen_(screen), left_(left), top_(top), width_(width), height_(height) {
    // The first widget made on a screen gets 0, so tab order follows creation order.
    TabOrder = static_cast<std::int32_t>(screen.widgets_.size());
    screen.widgets_.push_back(this);
}

Widget::~Widget() {
    auto& list = screen_.widgets_;
    // Taking the pointer out of the list keeps the screen from routing to a destroyed widget.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

ScreenManager& Widget::Manager() const {
    return screen_.Manager();
}

Rect Widget::DisplayRect() const {
    // Layout units are scaled to back-buffer pixels; TouchButton overrides this to use pixels
    // directly.
    return Manager().ScaleRect({left_, top_, left_ + width_, top_ + height_});
}

void Widget::SetLeft(std::int32_t value) {
    if (value != left_) {
        left_ = value;
        dirty_ = true;
    }
}

void Widget::SetTop(std::int32_t value) {
    if (value != top_) {
        top_ = value;
        dirty_ = true;
    }
}

void Widget::SetWidth(std::int32_t value) {
    if (value != width_) {
        width_ = value;
        dirty_ = true;
    }
}

void Widget::SetHeight(std::int32_t value) {
    if (value != height_) {
        height_ = value;
        dirty_ = true;
    }
}

void Widget::SetVisible(bool value) {
    if (value == visible_) {
        return;
    }
    visible_ = value;
    dirty_ = true;
    // A hidden widget stops being the active one, so it no longer receives focus-driven input.
    if (!value && screen_.ActiveWidget() == this) {
        screen_.SetActiveWidget(nullptr);
    }
}

void Widget::Enter() {
    dirty_ = true;
    // Inside a click handler, Click's mute keeps this select sound quiet.
    Manager().PlaySelectSound();
}

void Widget::Leave() {
    dirty_ = true;
}

void Widget::KeyDown(VirtualKey&, ShiftState) {}
void Widget::KeyUp(VirtualKey&, ShiftState) {}

void Widget::MouseDown(platform::MouseButton, ShiftState shift, int x, int y) {
    if (!visible_ || !Manager().HitTest(x, y, DisplayRect())) {
        return;
    }
    // Only exactly left plus double counts as a double click; any other state, modifiers included,
    // is a single click.
    if (shift == (ShiftState::Left | ShiftState::Double)) {
        DoubleClick();
    } else {
        Click();
    }
}

void Widget::ReportDirty() {
    if (dirty_) {
        Manager().InvalidateRect(DisplayRect());
        dirty_ = false;
    }
}

void Widget::Click() {
    ScreenManager& manager = Manager();
    manager.PlayClickSound();
    // Whatever the handler changes (a new screen with a widget under the mouse) stays quiet:
    // one click sound per user action.
    manager.MuteSounds();
    if (OnClick) {
        OnClick(*this);
    }
    manager.UnmuteSounds();
}

void Widget::DoubleClick() {
    ScreenManager& manager = Manager();
    manager.PlayClickSound();
    manager.MuteSounds();
    if (OnDoubleClick) {
        OnDoubleClick(*this);
    } else if (OnClick) {
        OnClick(*this);
    }
    manager.UnmuteSounds();
}

ImageButton::ImageButton(Screen& screen, std::function<void(Widget&)> onClick, const std::int32_t& highlightPicture,
                         const std::int32_t& normalPicture, std::int32_t left, std::int32_t top, std::int32_t width,
                         std::int32_t height)
    : Widget(screen, left, top, width, height), HighlightPicture(highlightPicture), NormalPicture(normalPicture) {
    OnClick = std::move(onClick);
}

void ImageButton::Paint() {
    // The highlight picture shows while this button is the screen's active widget.
    std::int32_t index = Owner().ActiveWidget() == this ? HighlightPicture : NormalPicture;
    Manager().DrawPictureAt(Left(), Top(), index);
}

void ImageButton::KeyDown(VirtualKey& key, ShiftState shift) {
    Widget::KeyDown(key, shift);
    if (key == VK_SPACE || key == VK_RETURN) {
        Click();
        // Zeroing the caller's key (it is passed by reference) marks it as handled.
        key = 0;
    }
}

ImageButton& MakeBackButton(Screen& screen, std::function<void()> back) {
    const MenuPictureIds& p = screen.Manager().Pictures;
    // Back1 is the highlight picture and Back0 the normal one. The handler ignores the widget
    // argument and just calls `back`.
    return screen.Make<ImageButton>([back = std::move(back)](Widget&) { back(); }, p.Back1, p.Back0, 16, 416);
}

}  // namespace bk
