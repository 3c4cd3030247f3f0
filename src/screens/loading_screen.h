// The game loading screen: prepares the chosen game's pictures one step per frame.
#pragma once

#include "ui/screen.h"

namespace bk {

class LoadingScreen : public Screen {
public:
    using Screen::Screen;
    // True while a game's pictures are being prepared step by step; the display's loading
    // pass then leaves the menu pictures alone and Alt+Enter waits.
    bool Busy() const { return busy_; }

protected:
    bool busy_ = false;
};

}  // namespace bk
