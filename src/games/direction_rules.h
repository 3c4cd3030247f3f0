// How a front end's four directions (a d-pad, a stick) press a handheld's buttons: left and
// right press Left and Right, two directions together press the diagonal corner button, and
// one direction alone moves to the corner beside the one last held. A held direction presses
// for one step in every 21, as the handhelds' own buttons repeat no faster.
#pragma once

#include <cstdint>

#include "games/game_driver.h"

namespace bk {

struct Directions {
    bool Left = false;
    bool Right = false;
    bool Up = false;
    bool Down = false;
};

class DirectionRules {
public:
    // The buttons the directions press in this step (called once per game step).
    ButtonMask Step(const Directions& d);

    // The rules' memory, for save states.
    std::int32_t Countdown = 0;
    std::uint8_t LastCorner = 0;  // 0 none, 1 up-left, 2 up-right, 3 down-left, 4 down-right
};

}  // namespace bk
