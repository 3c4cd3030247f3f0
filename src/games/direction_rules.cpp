/*
 * Turns held directions into button presses, at most once in every 21 calls. Countdown runs down
 * from 20, and only the call that takes it below zero builds a mask; it starts at 0, so the first
 * call presses. A diagonal pair presses its corner. A single direction, after a corner, moves to a
 * neighbouring corner, which LastCorner then remembers.
 */
#include "games/direction_rules.h"

namespace bk {
namespace {

enum Corner : std::uint8_t { NoCorner = 0, UpLeft = 1, UpRight = 2, DownLeft = 3, DownRight = 4 };
constexpr ButtonMask kCornerBits[5] = {0, ButtonUpLeft, ButtonUpRight, ButtonDownLeft, ButtonDownRight};

}  // namespace

ButtonMask DirectionRules::Step(const Directions& d) {
    if (--Countdown >= 0) {
        return 0;
    }
    Countdown = 20;
    ButtonMask mask = 0;
    if (d.Left) {
        mask |= ButtonLeft;
    }
    if (d.Right) {
        mask |= ButtonRight;
    }
    std::uint8_t corner = NoCorner;
    // The later checks win, so Up, Down and Left held together give DownLeft.
    if (d.Up && d.Left) {
        corner = UpLeft;
    }
    if (d.Up && d.Right) {
        corner = UpRight;
    }
    if (d.Down && d.Left) {
        corner = DownLeft;
    }
    if (d.Down && d.Right) {
        corner = DownRight;
    }
    if (corner == NoCorner) {
        switch (LastCorner) {
            case UpLeft:
                // From UpLeft, Right alone gives UpRight and Down alone gives DownLeft; Up or Left
                // alone gives no corner.
                corner = d.Right ? UpRight : d.Down ? DownLeft : NoCorner;
                break;
            case UpRight:
                corner = d.Left ? UpLeft : d.Down ? DownRight : NoCorner;
                break;
            case DownLeft:
                corner = d.Right ? DownRight : d.Up ? UpLeft : NoCorner;
                break;
            case DownRight:
                corner = d.Left ? DownLeft : d.Up ? UpRight : NoCorner;
                break;
            default:
                break;
        }
    }
    if (corner != NoCorner && corner < 5) {
        mask |= kCornerBits[corner];
        LastCorner = corner;
    }
    return mask;
}

}  // namespace bk
