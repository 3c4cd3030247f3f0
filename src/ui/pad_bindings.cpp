#include "ui/pad_bindings.h"

#include <algorithm>
#include <cmath>

#include "core/clock.h"

namespace bk {
namespace {

using platform::PadButton;

struct PadRow {
    PadButton button;
    VirtualKey menuKey;        // the key it gives on the menu screens, 0 none
    VirtualKey gameKey;        // the key it gives on the game screen, 0 none
    ButtonMask deviceButtons;  // the device buttons it holds on the game screen
};
// The one pad table. The d-pad is not in here: it gives directions, like the left stick
// (Input::Joystick).
constexpr PadRow kPadButtons[] = {
    {PadButton::A, VK_RETURN, 0, ButtonGameA},
    {PadButton::B, VK_ESCAPE, 0, ButtonGameB},
    {PadButton::X, 0, 0, ButtonTime},
    {PadButton::Y, 0, 0, ButtonAlarm},
    {PadButton::LeftShoulder, VK_PRIOR, 0, ButtonLeft},
    {PadButton::RightShoulder, VK_NEXT, 0, ButtonRight},
    {PadButton::Start, VK_RETURN, VK_PAUSE, 0},  // the Pause command button
    {PadButton::Back, VK_ESCAPE, VK_ESCAPE, 0},  // the Back command button
};

const PadRow* Find(PadButton button) {
    auto row = std::find_if(std::begin(kPadButtons), std::end(kPadButtons),
                            [button](const PadRow& r) { return r.button == button; });
    return row == std::end(kPadButtons) ? nullptr : row;
}

// The d-pad's buttons in the order of the arrow keys: Left, Up, Right, Down.
constexpr PadButton kDirections[] = {PadButton::DpadLeft, PadButton::DpadUp, PadButton::DpadRight, PadButton::DpadDown};

}  // namespace

VirtualKey PadKey(PadButton button, bool playsDevice) {
    const PadRow* row = Find(button);
    return row == nullptr ? 0 : playsDevice ? row->gameKey : row->menuKey;
}

ButtonMask PadDeviceBits(PadButton button) {
    const PadRow* row = Find(button);
    return row == nullptr ? 0 : row->deviceButtons;
}

bool PadIsDirection(PadButton button) {
    return std::find(std::begin(kDirections), std::end(kDirections), button) != std::end(kDirections);
}

ButtonMask PadDeviceMask(const platform::Input& input) {
    ButtonMask mask = 0;
    for (const PadRow& row : kPadButtons) {
        if (row.deviceButtons != 0 && input.PadButtonHeld(row.button)) {
            mask |= row.deviceButtons;
        }
    }
    return mask;
}

PadKeys::PadKeys(platform::EventSink& keys, const platform::Input& input, const platform::Application& loop,
                 std::function<bool()> playsDevice)
    : keys_(keys), input_(input), loop_(loop), playsDevice_(std::move(playsDevice)) {}

double PadKeys::Now() const {
    return clock_ ? clock_() : MonotonicMs();
}

void PadKeys::ButtonChanged(PadButton button, bool down) {
    if (PadIsDirection(button)) {
        // Directions are read as a whole after the events (LookAtDirections); a press is
        // noted so that it counts even if released before then.
        if (down && loop_.Active()) {
            auto at = std::find(std::begin(kDirections), std::end(kDirections), button) - std::begin(kDirections);
            arrowTaps_[static_cast<std::size_t>(at)] = true;
        }
        return;
    }
    VirtualKey key = PadKey(button, playsDevice_());
    if (key == 0) {
        return;
    }
    if (down) {
        keys_.KeyDown(key, ShiftState::None);
    } else {
        keys_.KeyUp(key, ShiftState::None);
    }
}

void PadKeys::Forget() {
    arrowsHeld_.fill(false);
    arrowTaps_.fill(false);
    repeatKey_ = 0;
}

int PadKeys::MsUntilRepeat() const {
    if (repeatKey_ == 0) {
        return -1;
    }
    return std::max(static_cast<int>(std::ceil(nextRepeat_ - Now())), 0);
}

void PadKeys::LookAtDirections() {
    // On the game screen the directions are the game screen's own (its joystick rules); an
    // arrow held when it became current is let go here.
    bool menus = !playsDevice_();
    platform::JoystickDirections d = menus ? input_.Joystick() : platform::JoystickDirections{};
    const std::array<bool, 4> held = {d.Left, d.Up, d.Right, d.Down};
    std::array<bool, 4> taps = arrowTaps_;
    arrowTaps_.fill(false);
    double now = Now();
    for (std::size_t i = 0; i < held.size() && !loop_.Terminated(); ++i) {
        auto key = static_cast<VirtualKey>(VK_LEFT + i);
        bool tapped = menus && taps[i];
        if ((held[i] || tapped) && !arrowsHeld_[i]) {
            keys_.KeyDown(key, ShiftState::None);
            if (held[i]) {
                repeatKey_ = key;
                nextRepeat_ = now + kPadRepeatDelayMs;
            }
        }
        if (!held[i] && (arrowsHeld_[i] || tapped)) {
            keys_.KeyUp(key, ShiftState::None);
            if (repeatKey_ == key) {
                repeatKey_ = 0;
            }
        }
        arrowsHeld_[i] = held[i];
    }
    if (repeatKey_ != 0 && now >= nextRepeat_ && !loop_.Terminated()) {
        keys_.KeyDown(repeatKey_, ShiftState::None);
        nextRepeat_ += kPadRepeatIntervalMs;
        if (nextRepeat_ <= now) {
            nextRepeat_ = now + kPadRepeatIntervalMs;  // after a stall: no burst of repeats
        }
    }
}

}  // namespace bk
