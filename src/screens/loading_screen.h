// The game loading screen: prepares the chosen game's device and segment pictures one step a
// frame, with a growing bar, then hands over to the game screen.
#pragma once

#include <cstdint>

#include "ui/screen.h"

namespace bk {

class LoadingScreen : public Screen {
public:
    using Screen::Screen;

    // True while a game's pictures are being prepared; the display's loading pass then leaves
    // the menu pictures alone and Alt+Enter waits.
    bool Busy() const { return busy_; }
    std::uint8_t LoadStep = 0;  // 0 start, 1 prepare, 2 segments, 3 finish, 4 done
    std::int32_t LoadedSegments = 0;

    void Activate() override;
    void Update() override;
    void Draw() override;
    // The bar's width in back-buffer pixels for the current progress.
    std::int32_t BarWidth() const;

private:
    std::int32_t Total() const;
    void Step();
    // Stops after a step whose game failed.
    void Abandon();

    bool busy_ = false;
    bool firstFrame_ = true;
};

}  // namespace bk
