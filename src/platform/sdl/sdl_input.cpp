#include "platform/sdl/sdl_input.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/text.h"
#include "platform/sdl/sdl_handles.h"

namespace bk::platform {
namespace {

struct KeyRow {
    // Where the key sits, named after the key of a US layout in that place.
    SDL_Scancode scancode;
    // For keys that move with the layout (the letters): the key code that names the key
    // wherever the layout puts it, so that "A" is the key labelled A on a French keyboard too.
    // SDLK_UNKNOWN for keys known by their place alone.
    SDL_Keycode symbol;
    // The program's code for the key.
    VirtualKey key;
};

constexpr KeyRow Letter(SDL_Scancode scancode, char letter) {
    return {scancode, static_cast<SDL_Keycode>(letter - 'A' + 'a'), static_cast<VirtualKey>(VK_A + (letter - 'A'))};
}

constexpr KeyRow Place(SDL_Scancode scancode, VirtualKey key) {
    return {scancode, SDLK_UNKNOWN, key};
}

// Every key the program knows. Where two rows give the same code, the first is the one whose
// name the controls page shows.
//
// The digits of the main keyboard, the punctuation and the keypad go by place: a French
// layout puts "&" on the key of 1, and the program still calls it 1, and punctuation keys are
// known by where they sit on a US keyboard. The keypad's digits and its decimal point are
// VK_NUMPAD0..9 and VK_DECIMAL whether Num Lock is on or off, so that a game key assigned on
// the keypad works in either state and never doubles an arrow or Home key of the cursor
// block. Both Enter keys are VK_RETURN. The left and right Shift, Ctrl and Alt keys give the
// generic VK_SHIFT, VK_CONTROL and VK_MENU, the codes the program asks about (Input keeps
// the sided codes beside them, see SdlInput::KeyEvent).
constexpr KeyRow kKeys[] = {
    Letter(SDL_SCANCODE_A, 'A'),
    Letter(SDL_SCANCODE_B, 'B'),
    Letter(SDL_SCANCODE_C, 'C'),
    Letter(SDL_SCANCODE_D, 'D'),
    Letter(SDL_SCANCODE_E, 'E'),
    Letter(SDL_SCANCODE_F, 'F'),
    Letter(SDL_SCANCODE_G, 'G'),
    Letter(SDL_SCANCODE_H, 'H'),
    Letter(SDL_SCANCODE_I, 'I'),
    Letter(SDL_SCANCODE_J, 'J'),
    Letter(SDL_SCANCODE_K, 'K'),
    Letter(SDL_SCANCODE_L, 'L'),
    Letter(SDL_SCANCODE_M, 'M'),
    Letter(SDL_SCANCODE_N, 'N'),
    Letter(SDL_SCANCODE_O, 'O'),
    Letter(SDL_SCANCODE_P, 'P'),
    Letter(SDL_SCANCODE_Q, 'Q'),
    Letter(SDL_SCANCODE_R, 'R'),
    Letter(SDL_SCANCODE_S, 'S'),
    Letter(SDL_SCANCODE_T, 'T'),
    Letter(SDL_SCANCODE_U, 'U'),
    Letter(SDL_SCANCODE_V, 'V'),
    Letter(SDL_SCANCODE_W, 'W'),
    Letter(SDL_SCANCODE_X, 'X'),
    Letter(SDL_SCANCODE_Y, 'Y'),
    Letter(SDL_SCANCODE_Z, 'Z'),

    Place(SDL_SCANCODE_1, VK_0 + 1),
    Place(SDL_SCANCODE_2, VK_0 + 2),
    Place(SDL_SCANCODE_3, VK_0 + 3),
    Place(SDL_SCANCODE_4, VK_0 + 4),
    Place(SDL_SCANCODE_5, VK_0 + 5),
    Place(SDL_SCANCODE_6, VK_0 + 6),
    Place(SDL_SCANCODE_7, VK_0 + 7),
    Place(SDL_SCANCODE_8, VK_0 + 8),
    Place(SDL_SCANCODE_9, VK_0 + 9),
    Place(SDL_SCANCODE_0, VK_0),

    Place(SDL_SCANCODE_F1, VK_F1),
    Place(SDL_SCANCODE_F2, VK_F1 + 1),
    Place(SDL_SCANCODE_F3, VK_F1 + 2),
    Place(SDL_SCANCODE_F4, VK_F1 + 3),
    Place(SDL_SCANCODE_F5, VK_F1 + 4),
    Place(SDL_SCANCODE_F6, VK_F1 + 5),
    Place(SDL_SCANCODE_F7, VK_F1 + 6),
    Place(SDL_SCANCODE_F8, VK_F1 + 7),
    Place(SDL_SCANCODE_F9, VK_F1 + 8),
    Place(SDL_SCANCODE_F10, VK_F1 + 9),
    Place(SDL_SCANCODE_F11, VK_F1 + 10),
    Place(SDL_SCANCODE_F12, VK_F1 + 11),
    Place(SDL_SCANCODE_F13, VK_F1 + 12),
    Place(SDL_SCANCODE_F14, VK_F1 + 13),
    Place(SDL_SCANCODE_F15, VK_F1 + 14),
    Place(SDL_SCANCODE_F16, VK_F1 + 15),
    Place(SDL_SCANCODE_F17, VK_F1 + 16),
    Place(SDL_SCANCODE_F18, VK_F1 + 17),
    Place(SDL_SCANCODE_F19, VK_F1 + 18),
    Place(SDL_SCANCODE_F20, VK_F1 + 19),
    Place(SDL_SCANCODE_F21, VK_F1 + 20),
    Place(SDL_SCANCODE_F22, VK_F1 + 21),
    Place(SDL_SCANCODE_F23, VK_F1 + 22),
    Place(SDL_SCANCODE_F24, VK_F24),

    Place(SDL_SCANCODE_LEFT, VK_LEFT),
    Place(SDL_SCANCODE_UP, VK_UP),
    Place(SDL_SCANCODE_RIGHT, VK_RIGHT),
    Place(SDL_SCANCODE_DOWN, VK_DOWN),
    Place(SDL_SCANCODE_HOME, VK_HOME),
    Place(SDL_SCANCODE_END, VK_END),
    Place(SDL_SCANCODE_PAGEUP, VK_PRIOR),
    Place(SDL_SCANCODE_PAGEDOWN, VK_NEXT),
    Place(SDL_SCANCODE_INSERT, VK_INSERT),
    Place(SDL_SCANCODE_DELETE, VK_DELETE),

    Place(SDL_SCANCODE_RETURN, VK_RETURN),
    Place(SDL_SCANCODE_KP_ENTER, VK_RETURN),
    Place(SDL_SCANCODE_RETURN2, VK_RETURN),
    Place(SDL_SCANCODE_ESCAPE, VK_ESCAPE),
    Place(SDL_SCANCODE_TAB, VK_TAB),
    Place(SDL_SCANCODE_SPACE, VK_SPACE),
    Place(SDL_SCANCODE_BACKSPACE, VK_BACK),

    Place(SDL_SCANCODE_LSHIFT, VK_SHIFT),
    Place(SDL_SCANCODE_RSHIFT, VK_SHIFT),
    Place(SDL_SCANCODE_LCTRL, VK_CONTROL),
    Place(SDL_SCANCODE_RCTRL, VK_CONTROL),
    Place(SDL_SCANCODE_LALT, VK_MENU),
    Place(SDL_SCANCODE_RALT, VK_MENU),
    Place(SDL_SCANCODE_LGUI, VK_LWIN),
    Place(SDL_SCANCODE_RGUI, VK_RWIN),
    Place(SDL_SCANCODE_APPLICATION, VK_APPS),
    Place(SDL_SCANCODE_MENU, VK_APPS),

    Place(SDL_SCANCODE_KP_0, VK_NUMPAD0),
    Place(SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1),
    Place(SDL_SCANCODE_KP_2, VK_NUMPAD0 + 2),
    Place(SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3),
    Place(SDL_SCANCODE_KP_4, VK_NUMPAD0 + 4),
    Place(SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5),
    Place(SDL_SCANCODE_KP_6, VK_NUMPAD0 + 6),
    Place(SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7),
    Place(SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8),
    Place(SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9),
    Place(SDL_SCANCODE_KP_PERIOD, VK_DECIMAL),
    Place(SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE),
    Place(SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY),
    Place(SDL_SCANCODE_KP_MINUS, VK_SUBTRACT),
    Place(SDL_SCANCODE_KP_PLUS, VK_ADD),
    Place(SDL_SCANCODE_KP_COMMA, VK_SEPARATOR),

    Place(SDL_SCANCODE_SEMICOLON, VK_OEM_1),
    Place(SDL_SCANCODE_EQUALS, VK_OEM_PLUS),
    Place(SDL_SCANCODE_COMMA, VK_OEM_COMMA),
    Place(SDL_SCANCODE_MINUS, VK_OEM_MINUS),
    Place(SDL_SCANCODE_PERIOD, VK_OEM_PERIOD),
    Place(SDL_SCANCODE_SLASH, VK_OEM_2),
    Place(SDL_SCANCODE_GRAVE, VK_OEM_3),
    Place(SDL_SCANCODE_LEFTBRACKET, VK_OEM_4),
    Place(SDL_SCANCODE_BACKSLASH, VK_OEM_5),
    Place(SDL_SCANCODE_NONUSHASH, VK_OEM_5),
    Place(SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6),
    Place(SDL_SCANCODE_APOSTROPHE, VK_OEM_7),
    Place(SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102),

    Place(SDL_SCANCODE_PAUSE, VK_PAUSE),
    Place(SDL_SCANCODE_CAPSLOCK, VK_CAPITAL),
    Place(SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK),
    Place(SDL_SCANCODE_SCROLLLOCK, VK_SCROLL),
    Place(SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT),
    Place(SDL_SCANCODE_CLEAR, VK_CLEAR),
    Place(SDL_SCANCODE_SELECT, VK_SELECT),
    Place(SDL_SCANCODE_EXECUTE, VK_EXECUTE),
    Place(SDL_SCANCODE_HELP, VK_HELP),
    Place(SDL_SCANCODE_SLEEP, VK_SLEEP),

    Place(SDL_SCANCODE_AUDIOMUTE, VK_VOLUME_MUTE),
    Place(SDL_SCANCODE_MUTE, VK_VOLUME_MUTE),
    Place(SDL_SCANCODE_VOLUMEDOWN, VK_VOLUME_DOWN),
    Place(SDL_SCANCODE_VOLUMEUP, VK_VOLUME_UP),
    Place(SDL_SCANCODE_AUDIONEXT, VK_MEDIA_NEXT_TRACK),
    Place(SDL_SCANCODE_AUDIOPREV, VK_MEDIA_PREV_TRACK),
    Place(SDL_SCANCODE_AUDIOSTOP, VK_MEDIA_STOP),
    Place(SDL_SCANCODE_AUDIOPLAY, VK_MEDIA_PLAY_PAUSE),
    Place(SDL_SCANCODE_MAIL, VK_LAUNCH_MAIL),
    Place(SDL_SCANCODE_MEDIASELECT, VK_LAUNCH_MEDIA_SELECT),
    Place(SDL_SCANCODE_APP1, VK_LAUNCH_APP1),
    Place(SDL_SCANCODE_APP2, VK_LAUNCH_APP2),
    Place(SDL_SCANCODE_AC_BACK, VK_BROWSER_BACK),
    Place(SDL_SCANCODE_AC_FORWARD, VK_BROWSER_FORWARD),
    Place(SDL_SCANCODE_AC_REFRESH, VK_BROWSER_REFRESH),
    Place(SDL_SCANCODE_AC_STOP, VK_BROWSER_STOP),
    Place(SDL_SCANCODE_AC_SEARCH, VK_BROWSER_SEARCH),
    Place(SDL_SCANCODE_AC_BOOKMARKS, VK_BROWSER_FAVORITES),
    Place(SDL_SCANCODE_AC_HOME, VK_BROWSER_HOME),
};

// The sided codes kept beside the generic ones, for the six modifier keys.
struct SidedModifier {
    SDL_Scancode scancode;  // the physical key
    VirtualKey sided;       // its own code, such as VK_LSHIFT
    VirtualKey other;       // the code of the same modifier on the other side
    VirtualKey generic;     // the code both sides share, such as VK_SHIFT
};
constexpr SidedModifier kSidedModifiers[] = {
    {SDL_SCANCODE_LSHIFT, VK_LSHIFT, VK_RSHIFT, VK_SHIFT},
    {SDL_SCANCODE_RSHIFT, VK_RSHIFT, VK_LSHIFT, VK_SHIFT},
    {SDL_SCANCODE_LCTRL, VK_LCONTROL, VK_RCONTROL, VK_CONTROL},
    {SDL_SCANCODE_RCTRL, VK_RCONTROL, VK_LCONTROL, VK_CONTROL},
    {SDL_SCANCODE_LALT, VK_LMENU, VK_RMENU, VK_MENU},
    {SDL_SCANCODE_RALT, VK_RMENU, VK_LMENU, VK_MENU},
};

// SDL's standard controller buttons by the program's names for them.
struct PadRow {
    SDL_GameControllerButton sdl;
    PadButton button;
};
constexpr PadRow kPadButtons[] = {
    {SDL_CONTROLLER_BUTTON_A, PadButton::A},
    {SDL_CONTROLLER_BUTTON_B, PadButton::B},
    {SDL_CONTROLLER_BUTTON_X, PadButton::X},
    {SDL_CONTROLLER_BUTTON_Y, PadButton::Y},
    {SDL_CONTROLLER_BUTTON_BACK, PadButton::Back},
    {SDL_CONTROLLER_BUTTON_GUIDE, PadButton::Guide},
    {SDL_CONTROLLER_BUTTON_START, PadButton::Start},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, PadButton::LeftStick},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, PadButton::RightStick},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PadButton::LeftShoulder},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PadButton::RightShoulder},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, PadButton::DpadUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PadButton::DpadDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PadButton::DpadLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PadButton::DpadRight},
};

// Files of controller mappings beyond those SDL knows itself: the one a distribution installs,
// and one the user names the way SDL's own documentation suggests.
constexpr const char* kSystemMappings = "/usr/share/sdl2/gamecontrollerdb.txt";
constexpr const char* kMappingsVariable = "SDL_GAMECONTROLLERCONFIG_FILE";

}  // namespace

VirtualKey VirtualKeyFromSdl(std::int32_t sdlKeycode, std::int32_t sdlScancode) {
    if (sdlKeycode != SDLK_UNKNOWN) {
        for (const KeyRow& row : kKeys) {
            if (row.symbol == sdlKeycode) {
                return row.key;
            }
        }
    }
    for (const KeyRow& row : kKeys) {
        if (row.scancode == sdlScancode) {
            return row.key;
        }
    }
    return 0;
}

JoystickDirections DirectionsFromAxes(std::int32_t x, std::int32_t y, std::uint8_t hat) {
    JoystickDirections d;
    d.Left = x < -kJoystickDeadZone || (hat & SDL_HAT_LEFT) != 0;
    d.Right = x > kJoystickDeadZone || (hat & SDL_HAT_RIGHT) != 0;
    // SDL's vertical axes grow downwards.
    d.Up = y < -kJoystickDeadZone || (hat & SDL_HAT_UP) != 0;
    d.Down = y > kJoystickDeadZone || (hat & SDL_HAT_DOWN) != 0;
    return d;
}

bool PadButtonFromSdl(std::int32_t sdlButton, PadButton& button) {
    for (const PadRow& row : kPadButtons) {
        if (row.sdl == sdlButton) {
            button = row.button;
            return true;
        }
    }
    return false;
}

std::u16string SdlKeyNames::KeyName(std::uint8_t virtualKey) const {
    if (virtualKey == 0) {
        return {};
    }
    for (const KeyRow& row : kKeys) {
        if (row.key != virtualKey) {
            continue;
        }
        // The layout's key in that place names it; before the video subsystem has read the
        // layout, SDL's own name for the place does.
        SDL_Keycode keycode = SDL_GetKeyFromScancode(row.scancode);
        const char* name = keycode != SDLK_UNKNOWN ? SDL_GetKeyName(keycode) : "";
        if (name == nullptr || *name == '\0') {
            name = SDL_GetScancodeName(row.scancode);
        }
        return name != nullptr ? Utf8ToUtf16(name) : std::u16string();
    }
    return {};
}

struct SdlInput::Devices {
    struct Device {
        SDL_JoystickID instanceId = -1;
        GameControllerPtr controller;  // when SDL knows a mapping for the device
        JoystickPtr joystick;          // otherwise
    };

    bool subsystem = false;  // SDL's game controller and joystick subsystems are held
    std::vector<Device> open;
};

SdlInput::SdlInput() : devices_(std::make_unique<Devices>()) {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK) != 0) {
        // Without the subsystem there are no joysticks; the keyboard works regardless.
        return;
    }
    devices_->subsystem = true;
    // A missing or unreadable file only means fewer controllers get their mapping.
    SDL_GameControllerAddMappingsFromFile(kSystemMappings);
    if (const char* file = std::getenv(kMappingsVariable); file != nullptr && *file != '\0') {
        SDL_GameControllerAddMappingsFromFile(file);
    }
}

SdlInput::~SdlInput() {
    bool subsystem = devices_->subsystem;
    devices_.reset();  // every device closes before the subsystem goes
    if (subsystem) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK);
    }
}

VirtualKey SdlInput::KeyEvent(std::int32_t sdlKeycode, std::int32_t sdlScancode, bool down) {
    VirtualKey key = VirtualKeyFromSdl(sdlKeycode, sdlScancode);
    for (const SidedModifier& m : kSidedModifiers) {
        if (m.scancode == sdlScancode) {
            // The generic code stays held while either side is, so letting go of one Shift
            // while the other is down does not release Shift.
            keys_[m.sided] = down;
            keys_[m.generic] = keys_[m.sided] || keys_[m.other];
            if (down) {
                // A quick tap of a modifier with its key counts as held too.
                pressed_[m.sided] = true;
                pressed_[m.generic] = true;
            }
            return key;
        }
    }
    SetKey(key, down);
    return key;
}

void SdlInput::OpenJoysticks() {
    if (!devices_->subsystem) {
        return;
    }
    int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        JoystickAdded(i);
    }
}

void SdlInput::JoystickAdded(std::int32_t deviceIndex) {
    if (!devices_->subsystem) {
        return;
    }
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    if (id < 0) {
        return;
    }
    // SDL announces a controller both as a joystick and as a controller, and announces the
    // devices present at start as added too: a device already open stays as it is.
    auto& open = devices_->open;
    if (std::any_of(open.begin(), open.end(), [&](const Devices::Device& d) { return d.instanceId == id; })) {
        return;
    }
    Devices::Device device;
    device.instanceId = id;
    if (SDL_IsGameController(deviceIndex)) {
        device.controller.reset(SDL_GameControllerOpen(deviceIndex));
    }
    if (device.controller == nullptr) {
        device.joystick.reset(SDL_JoystickOpen(deviceIndex));
        if (device.joystick == nullptr) {
            return;
        }
    }
    open.push_back(std::move(device));
}

void SdlInput::JoystickRemoved(std::int32_t instanceId) {
    auto& open = devices_->open;
    std::erase_if(open, [&](const Devices::Device& d) { return d.instanceId == instanceId; });
}

bool SdlInput::HasJoystick() const {
    return !devices_->open.empty();
}

JoystickDirections SdlInput::Joystick() const {
    JoystickDirections all;
    for (const Devices::Device& device : devices_->open) {
        SDL_Joystick* joystick = device.joystick.get();
        std::int32_t x = 0;
        std::int32_t y = 0;
        JoystickDirections pad;
        if (device.controller != nullptr) {
            SDL_GameController* c = device.controller.get();
            joystick = SDL_GameControllerGetJoystick(c);
            x = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
            y = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY);
            pad.Left = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_LEFT) != 0;
            pad.Right = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_RIGHT) != 0;
            pad.Up = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_UP) != 0;
            pad.Down = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_DOWN) != 0;
        } else {
            int axes = SDL_JoystickNumAxes(joystick);
            x = axes > 0 ? SDL_JoystickGetAxis(joystick, 0) : 0;
            y = axes > 1 ? SDL_JoystickGetAxis(joystick, 1) : 0;
        }
        std::uint8_t hat =
            joystick != nullptr && SDL_JoystickNumHats(joystick) > 0 ? SDL_JoystickGetHat(joystick, 0) : 0;
        JoystickDirections d = DirectionsFromAxes(x, y, hat);
        all.Left = all.Left || d.Left || pad.Left;
        all.Right = all.Right || d.Right || pad.Right;
        all.Up = all.Up || d.Up || pad.Up;
        all.Down = all.Down || d.Down || pad.Down;
    }
    return all;
}

bool SdlInput::PadButtonHeld(PadButton button) const {
    const PadRow* row = nullptr;
    for (const PadRow& r : kPadButtons) {
        if (r.button == button) {
            row = &r;
        }
    }
    if (row == nullptr) {
        return false;
    }
    for (const Devices::Device& device : devices_->open) {
        // A plain joystick's buttons have no standard names to go by.
        if (device.controller != nullptr && SDL_GameControllerGetButton(device.controller.get(), row->sdl) != 0) {
            return true;
        }
    }
    return false;
}

std::unique_ptr<Input> CreateInput() {
    return std::make_unique<SdlInput>();
}

std::unique_ptr<KeyNameSource> CreateKeyNames() {
    return std::make_unique<SdlKeyNames>();
}

}  // namespace bk::platform
