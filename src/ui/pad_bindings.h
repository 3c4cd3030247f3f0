// What a game controller's buttons mean. The platform reports them by name; here one table
// gives each its key on the menu screens, its key on the game screen and the device buttons it
// holds there, and PadKeys turns the pads into the keys a keyboard player would press.
//
// A game controller plays the whole program. On the menu screens a button gives the key a
// keyboard player would press, and the d-pad and the left stick give arrow keys that repeat
// while held; on the game screen the face buttons and the shoulders hold the device's buttons
// down instead, Start and Back give the keys of the Pause and Back command buttons, and the
// directions are the game screen's own to read (its joystick rules).
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "core/virtual_keys.h"
#include "games/game_driver.h"
#include "platform/application.h"
#include "platform/input.h"

namespace bk {

// How long a pad direction is held before it repeats, and then how often, as a keyboard's
// arrow keys do.
inline constexpr double kPadRepeatDelayMs = 400;
inline constexpr double kPadRepeatIntervalMs = 120;

// The key that `button` gives: `playsDevice` is true while the game screen is current. 0 when
// the button gives no key there.
VirtualKey PadKey(platform::PadButton button, bool playsDevice);
// The device buttons that `button` holds down on the game screen; 0 for none.
ButtonMask PadDeviceBits(platform::PadButton button);
// Whether `button` is a button of the d-pad.
bool PadIsDirection(platform::PadButton button);
// The device buttons that the buttons held on the pads press now.
ButtonMask PadDeviceMask(const platform::Input& input);

// The pads as keys, for an event receiver: their buttons as the table's keys, their
// directions as arrow keys that repeat while held on the menu screens. The receiver forwards
// its EventSink calls PadButtonChanged, EventsDelivered, WakeWithinMs and Deactivated here;
// the keys come back through its KeyDown and KeyUp.
class PadKeys {
public:
    // `playsDevice` tells whether the game screen is current; asked at every pad event and
    // look, so it follows the current screen.
    PadKeys(platform::EventSink& keys, const platform::Input& input, const platform::Application& loop,
            std::function<bool()> playsDevice);

    void ButtonChanged(platform::PadButton button, bool down);
    // The pads' directions as arrow keys: a key down when a direction is pushed, repeated
    // while it stays, a key up when it is let go.
    void LookAtDirections();
    // How long the loop may sleep before the next arrow repeat is due; -1 when none is.
    int MsUntilRepeat() const;
    // The window lost the focus: what was held is forgotten.
    void Forget();

    // The clock of the repeat, in milliseconds (MonotonicMs unless a test drives it).
    void SetClock(std::function<double()> clock) { clock_ = std::move(clock); }

private:
    double Now() const;

    platform::EventSink& keys_;
    const platform::Input& input_;
    const platform::Application& loop_;
    std::function<bool()> playsDevice_;
    std::function<double()> clock_;
    // Left, Up, Right, Down (the order of their virtual keys).
    std::array<bool, 4> arrowsHeld_{};
    // D-pad presses seen as events since the last look, so a tap shorter than one pump still
    // moves the menus.
    std::array<bool, 4> arrowTaps_{};
    VirtualKey repeatKey_ = 0;
    double nextRepeat_ = 0;
};

}  // namespace bk
