// The first screen: the intro picture; any of Space, Enter, Esc or a mouse press leads on.
#pragma once

#include "ui/screen.h"

namespace bk {

class IntroScreen : public Screen {
public:
    using Screen::Screen;
    void Draw() override;
    void KeyDown(VirtualKey& key, ShiftState shift) override;
    void MouseDown(platform::MouseButton button, ShiftState shift, int x, int y) override;
};

}  // namespace bk
