// Keyboard and joystick state for the game screen, in the program's own terms: virtual-key
// codes and four joystick direction flags.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "data/shortcut.h"
#include "core/virtual_keys.h"

namespace bk::platform {

struct JoystickDirections {
    bool Left = false;
    bool Right = false;
    bool Up = false;
    bool Down = false;
    bool operator==(const JoystickDirections&) const = default;
};

class Input {
public:
    Input();
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // The keyboard state, kept up to date by the event loop from key events.
    bool KeyHeld(VirtualKey key) const { return key < keys_.size() && keys_[key]; }
    void SetKey(VirtualKey key, bool down);
    // One key event as SDL reports it (an SDL_Keycode and an SDL_Scancode): translated with
    // VirtualKeyFromSdl and recorded. For Shift, Ctrl and Alt the sided codes (VK_LSHIFT, ...)
    // are kept too, and the generic code stays held while either side is. Returns the
    // virtual-key code of the event, 0 for a key the program does not know.
    VirtualKey KeyEvent(std::int32_t sdlKeycode, std::int32_t sdlScancode, bool down);
    // Forgets every held key (the window lost the focus, so releases will not arrive).
    void ReleaseAllKeys();

    // Game controllers and joysticks: every device present is opened at start; the event loop
    // reports devices plugged in or out while the program runs.
    void OpenJoysticks();
    void JoystickAdded(std::int32_t deviceIndex);
    void JoystickRemoved(std::int32_t instanceId);
    bool HasJoystick() const;
    // The directions held on any open device: axes beyond the dead zone, the hat, the d-pad.
    JoystickDirections Joystick() const;
    // The device buttons (ButtonMask bits) that the buttons held on the open game controllers
    // press while the game screen is current; see PadDeviceBits.
    std::uint32_t PadMask() const;

    struct Devices;

private:
    std::array<bool, 256> keys_{};
    std::unique_ptr<Devices> devices_;
};

// The one table from SDL key codes to virtual-key codes; 0 for keys the program does not use.
// `sdlKeycode` is an SDL_Keycode and `sdlScancode` an SDL_Scancode (the scancode decides for
// keys whose keycode depends on the layout, such as the keypad).
VirtualKey VirtualKeyFromSdl(std::int32_t sdlKeycode, std::int32_t sdlScancode);

// A game controller plays the whole program. Its buttons go by SDL's standard controller
// names, so every pad SDL has a mapping for behaves the same. On the menu screens a button
// gives the key a keyboard player would press; on the game screen the face buttons and the
// shoulders hold the device's buttons down instead, and Start and Back give the keys of the
// Pause and Back command buttons. The d-pad is not in here: it gives directions, like the
// left stick (Input::Joystick).
//
// The key that `sdlButton` (an SDL_GameControllerButton) gives: `playsDevice` is true while
// the game screen is current. 0 when the button gives no key there.
VirtualKey PadKey(std::int32_t sdlButton, bool playsDevice);
// The device buttons (ButtonMask bits: bit 0 Game A, 1 Game B, 2 Time, 3 Alarm, 5 Left,
// 6 Right) that `sdlButton` holds down on the game screen; 0 for none.
std::uint32_t PadDeviceBits(std::int32_t sdlButton);
// Whether `sdlButton` is a button of the d-pad.
bool PadIsDirection(std::int32_t sdlButton);

// Axis values in SDL's range (-32768..32767) beyond this count as pressed.
inline constexpr std::int32_t kJoystickDeadZone = 8000;
// The direction flags for one device's main axes and its first hat (an SDL_HAT_* mask).
JoystickDirections DirectionsFromAxes(std::int32_t x, std::int32_t y, std::uint8_t hat);

// Key names as the keyboard layout gives them, for the shortcut texts.
class SdlKeyNames : public KeyNameSource {
public:
    std::u16string KeyName(std::uint8_t virtualKey) const override;
};

}  // namespace bk::platform
