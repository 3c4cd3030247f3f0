// The keyboard, joysticks and game controllers as SDL reports them, turned into the program's
// virtual-key codes, direction flags and pad buttons.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/virtual_keys.h"
#include "data/shortcut.h"
#include "platform/input.h"

namespace bk::platform {

class SdlInput : public Input {
public:
    SdlInput();
    ~SdlInput() override;

    // One key event as SDL reports it (an SDL_Keycode and an SDL_Scancode): translated with
    // VirtualKeyFromSdl and recorded. For Shift, Ctrl and Alt the sided codes (VK_LSHIFT, ...)
    // are kept too, and the generic code stays held while either side is. Returns the
    // virtual-key code of the event, 0 for a key the program does not know.
    VirtualKey KeyEvent(std::int32_t sdlKeycode, std::int32_t sdlScancode, bool down);

    // Every device present is opened at start; the event loop reports devices plugged in or
    // out while the program runs.
    void OpenJoysticks() override;
    void JoystickAdded(std::int32_t deviceIndex);
    void JoystickRemoved(std::int32_t instanceId);
    bool HasJoystick() const override;
    JoystickDirections Joystick() const override;
    bool PadButtonHeld(PadButton button) const override;

    struct Devices;

private:
    std::unique_ptr<Devices> devices_;
};

// The one table from SDL key codes to virtual-key codes; 0 for keys the program does not use.
// `sdlKeycode` is an SDL_Keycode and `sdlScancode` an SDL_Scancode (the scancode decides for
// keys whose keycode depends on the layout, such as the keypad).
VirtualKey VirtualKeyFromSdl(std::int32_t sdlKeycode, std::int32_t sdlScancode);

// The pad button of an SDL_GameControllerButton; false for the buttons the program does not
// name (the paddles, the touchpad).
bool PadButtonFromSdl(std::int32_t sdlButton, PadButton& button);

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
