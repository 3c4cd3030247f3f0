// Buttons for fingers: a rounded rectangle with a label in the interface font. They are placed
// in back-buffer pixels rather than in 640 x 480 layout units, so that a layout made for an
// upright phone screen keeps its shapes instead of being stretched from a landscape one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/rect.h"
#include "ui/widget.h"

namespace bk {

class ScreenManager;

// How a touch button looks: at rest, under the mouse, or held down (or switched on).
enum class TouchLook : std::uint8_t { Normal, Hovered, Pressed };

// Draws one touch button at `place`: its edge, its face and the label centred on it (cut with
// "…" when it is wider than the face). Nothing when no row of it is being redrawn.
void DrawTouchButton(ScreenManager& manager, const Rect& place, std::u16string_view label, TouchLook look);

// A touch button that runs its click handler when the mouse (or the first finger) presses it.
class TouchButton : public Widget {
public:
    // `labelId` is looked up in the language's texts whenever the button is drawn.
    TouchButton(Screen& screen, std::function<void(Widget&)> onClick, std::u16string labelId);

    std::u16string LabelId;
    // While it says true the button looks pressed and shows `LitLabelId` (a switch that is on).
    std::function<bool()> Lit;
    std::u16string LitLabelId;

    // Where the button lies on the back buffer; empty while it has no place.
    const Rect& Place() const { return place_; }
    void SetPlace(const Rect& place);
    Rect DisplayRect() const override { return place_; }

    void Paint() override;
    void MouseDown(platform::MouseButton button, ShiftState shift, int x, int y) override;
    void MouseUp(platform::MouseButton button, ShiftState shift, int x, int y) override;
    void Leave() override;
    void ReportDirty() override;

private:
    bool IsLit() const { return Lit && Lit(); }

    Rect place_{};
    bool held_ = false;
    bool shownLit_ = false;
};

}  // namespace bk
