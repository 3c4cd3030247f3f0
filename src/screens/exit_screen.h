// The exit confirmation: a localised help text, wrapped, centred and scrolled when it does not
// fit, above Yes (leave the program), Credits (the hall of fame) and No (back to the games).
#pragma once

#include <cstdint>
#include <string>

#include "core/wide_string_list.h"
#include "ui/screen.h"
#include "ui/widget.h"

namespace bk {

class ExitScreen : public Screen {
public:
    explicit ExitScreen(ScreenManager& manager);

    ImageButton& YesButton;
    ImageButton& CreditsButton;
    ImageButton& NoButton;
    ImageButton& ScrollUpButton;
    ImageButton& ScrollDownButton;

    std::int32_t TopLine = 0;
    WideStringList Lines;
    std::int32_t VisibleLines = 1;
    // The whole text fits without the scroll arrows.
    bool FitsAll = true;

    void Scroll(std::int64_t delta);

    void Activate() override;
    void Draw() override;
    void KeyDown(VirtualKey& key, ShiftState shift) override;
    void MouseWheel(int delta) override;
    void SurfaceRestored() override;
    void Update() override;

private:
    // Wraps the help text for the current display width and decides whether it needs arrows.
    void WrapLines();
    void ShowArrows();
    std::u16string text_;
};

}  // namespace bk
