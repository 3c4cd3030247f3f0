// Keyboard, joystick and game-controller state for the game screen, in the program's own
// terms: virtual-key codes, four joystick direction flags and the pads' buttons by name.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/virtual_keys.h"
#include "data/shortcut.h"

namespace bk::platform {

struct JoystickDirections {
    bool Left = false;
    bool Right = false;
    bool Up = false;
    bool Down = false;
    bool operator==(const JoystickDirections&) const = default;
};

// A game controller's buttons by their place on a standard pad: A, B, X and Y are the face
// buttons with A the bottom one, whatever the pad prints on them. What a button does is
// decided above the platform (ui/pad_bindings.h).
enum class PadButton : std::uint8_t {
    A,
    B,
    X,
    Y,
    Back,
    Guide,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
};
inline constexpr int kPadButtonCount = static_cast<int>(PadButton::DpadRight) + 1;

class Input {
public:
    Input() = default;
    virtual ~Input() = default;
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // The keyboard state, kept up to date by the event loop from key events.
    bool KeyHeld(VirtualKey key) const { return key < keys_.size() && keys_[key]; }
    // Held now, or pressed since the last ForgetPresses: a quick tap whose press and release
    // both fall between two looks (a tick of the game) still counts for the next one.
    bool KeyPressedOrHeld(VirtualKey key) const { return KeyHeld(key) || (key < pressed_.size() && pressed_[key]); }
    void SetKey(VirtualKey key, bool down);
    // Forgets the presses KeyPressedOrHeld remembers; keys still held stay held.
    void ForgetPresses() { pressed_.fill(false); }
    // Forgets every held key (the window lost the focus, so releases will not arrive).
    void ReleaseAllKeys();

    // Game controllers and joysticks: every device present is opened at start; the front end
    // follows devices plugged in or out while the program runs.
    virtual void OpenJoysticks() = 0;
    virtual bool HasJoystick() const = 0;
    // The directions held on any open device: axes beyond the dead zone, the hat, the d-pad.
    virtual JoystickDirections Joystick() const = 0;
    // Whether `button` is held on any open game controller (a device whose buttons have
    // standard names; a plain joystick's never are).
    virtual bool PadButtonHeld(PadButton button) const = 0;

protected:
    std::array<bool, 256> keys_{};
    std::array<bool, 256> pressed_{};
};

// The front end's keyboard and pads.
std::unique_ptr<Input> CreateInput();
// Key names as the front end's keyboard layout gives them, for the shortcut texts.
std::unique_ptr<KeyNameSource> CreateKeyNames();

}  // namespace bk::platform
