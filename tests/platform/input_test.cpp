// The keyboard in virtual-key codes and the joystick's four directions. Joysticks are SDL's
// virtual devices, so the whole path from a device to the direction flags runs without
// hardware.
#include "platform/sdl/sdl_input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "core/text.h"
#include "platform/headless.h"
#include "ui/pad_bindings.h"

namespace bk::platform {
namespace {

// One row: the layout's keycode, the key's physical place (scancode), and the virtual key
// expected, where 0 means the key has no code.
struct KeyCase {
    const char* what;
    SDL_Keycode keycode;
    SDL_Scancode scancode;
    VirtualKey expected;
};

// The rows pin down the rules. A letter keycode wins, so `a` in the Q place gives 'A'. A letter of
// a non-Latin layout goes by place instead. Digits go by place, so '&' in the 1 place gives '1'.
// Keypad keys go by place whether or not Num Lock is on, so End in the keypad 1 place is still
// keypad 1. Left and right modifiers both give the side-neutral code, and a letter keycode on a
// punctuation place gives the letter.
TEST(Keyboard, SdlKeysBecomeVirtualKeys) {
    const KeyCase cases[] = {
        {"letter", SDLK_q, SDL_SCANCODE_Q, 'Q'},
        {"letter on a French layout follows the label", SDLK_a, SDL_SCANCODE_Q, 'A'},
        {"letter the French layout moved", SDLK_q, SDL_SCANCODE_A, 'Q'},
        {"letter on a Cyrillic layout goes by place", 0x0430, SDL_SCANCODE_F, 'F'},
        {"digit", SDLK_7, SDL_SCANCODE_7, '7'},
        {"digit under a French '&'", SDLK_AMPERSAND, SDL_SCANCODE_1, '1'},
        {"zero", SDLK_0, SDL_SCANCODE_0, '0'},
        {"keypad digit with Num Lock on", SDLK_KP_1, SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1},
        {"keypad digit with Num Lock off", SDLK_END, SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1},
        {"keypad 5 with Num Lock off", SDLK_UNKNOWN, SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5},
        {"keypad point with Num Lock off", SDLK_DELETE, SDL_SCANCODE_KP_PERIOD, VK_DECIMAL},
        {"keypad plus", SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, VK_ADD},
        {"keypad minus", SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, VK_SUBTRACT},
        {"keypad times", SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY},
        {"keypad divide", SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE},
        {"keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, VK_RETURN},
        {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, VK_RETURN},
        {"F1", SDLK_F1, SDL_SCANCODE_F1, VK_F1},
        {"F12", SDLK_F12, SDL_SCANCODE_F12, VK_F1 + 11},
        {"F13", SDLK_F13, SDL_SCANCODE_F13, VK_F1 + 12},
        {"F24", SDLK_F24, SDL_SCANCODE_F24, VK_F24},
        {"left", SDLK_LEFT, SDL_SCANCODE_LEFT, VK_LEFT},
        {"up", SDLK_UP, SDL_SCANCODE_UP, VK_UP},
        {"right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, VK_RIGHT},
        {"down", SDLK_DOWN, SDL_SCANCODE_DOWN, VK_DOWN},
        {"Page Up", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, VK_PRIOR},
        {"Page Down", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, VK_NEXT},
        {"Home", SDLK_HOME, SDL_SCANCODE_HOME, VK_HOME},
        {"Delete", SDLK_DELETE, SDL_SCANCODE_DELETE, VK_DELETE},
        {"left Shift", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, VK_SHIFT},
        {"right Shift", SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, VK_SHIFT},
        {"left Ctrl", SDLK_LCTRL, SDL_SCANCODE_LCTRL, VK_CONTROL},
        {"right Ctrl", SDLK_RCTRL, SDL_SCANCODE_RCTRL, VK_CONTROL},
        {"left Alt", SDLK_LALT, SDL_SCANCODE_LALT, VK_MENU},
        {"AltGr", SDLK_RALT, SDL_SCANCODE_RALT, VK_MENU},
        {"Windows key", SDLK_LGUI, SDL_SCANCODE_LGUI, VK_LWIN},
        {"menu key", SDLK_APPLICATION, SDL_SCANCODE_APPLICATION, VK_APPS},
        {"semicolon", SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, VK_OEM_1},
        {"punctuation by its US place", SDLK_m, SDL_SCANCODE_SEMICOLON, 'M'},
        {"minus", SDLK_MINUS, SDL_SCANCODE_MINUS, VK_OEM_MINUS},
        {"ISO extra key", SDLK_LESS, SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102},
        {"Caps Lock", SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, VK_CAPITAL},
        {"Pause", SDLK_PAUSE, SDL_SCANCODE_PAUSE, VK_PAUSE},
        {"Print Screen", SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT},
        {"unknown key", SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, 0},
        {"key the program has no code for", SDLK_BRIGHTNESSUP, SDL_SCANCODE_BRIGHTNESSUP, 0},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(VirtualKeyFromSdl(c.keycode, c.scancode), c.expected) << c.what;
    }
}

// KeyPressedOrHeld is true for a key pressed since the last ForgetPresses, even if it has already
// been released. A Ctrl press marks VK_CONTROL and VK_LCONTROL but not VK_RCONTROL.
TEST(Keyboard, APressIsRememberedUntilForgottenAndAHeldKeyStaysHeld) {
    SdlInput input;
    // Ctrl+A tapped (all four events before anyone looks), B held.
    input.KeyEvent(SDLK_LCTRL, SDL_SCANCODE_LCTRL, true);
    input.KeyEvent(SDLK_a, SDL_SCANCODE_A, true);
    input.KeyEvent(SDLK_a, SDL_SCANCODE_A, false);
    input.KeyEvent(SDLK_LCTRL, SDL_SCANCODE_LCTRL, false);
    input.KeyEvent(SDLK_b, SDL_SCANCODE_B, true);
    for (VirtualKey key : {VirtualKey('A'), VirtualKey(VK_CONTROL), VirtualKey(VK_LCONTROL), VirtualKey('B')}) {
        EXPECT_TRUE(input.KeyPressedOrHeld(key)) << int(key);
    }
    // 'A' was released, so it is only remembered as pressed, not held.
    EXPECT_FALSE(input.KeyHeld('A'));
    EXPECT_FALSE(input.KeyPressedOrHeld(VK_RCONTROL));
    // Forgets the presses but keeps what is still down.
    input.ForgetPresses();
    EXPECT_FALSE(input.KeyPressedOrHeld('A'));
    EXPECT_FALSE(input.KeyPressedOrHeld(VK_CONTROL));
    EXPECT_TRUE(input.KeyPressedOrHeld('B')) << "still held";
    input.KeyEvent(SDLK_a, SDL_SCANCODE_A, true);
    // Drops the held keys too, so a key pressed just before is gone.
    input.ReleaseAllKeys();
    EXPECT_FALSE(input.KeyPressedOrHeld('A')) << "the focus went: nothing pressed is kept";
}

// The side-neutral modifier stays held while either side is down; each side's own code follows
// only that side.
TEST(Keyboard, ModifiersStayHeldWhileEitherSideIs) {
    SdlInput input;
    // KeyEvent returns the virtual key the event maps to.
    EXPECT_EQ(input.KeyEvent(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, true), VK_SHIFT);
    input.KeyEvent(SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, true);
    input.KeyEvent(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, false);
    EXPECT_TRUE(input.KeyHeld(VK_SHIFT));
    EXPECT_FALSE(input.KeyHeld(VK_LSHIFT));
    EXPECT_TRUE(input.KeyHeld(VK_RSHIFT));
    input.KeyEvent(SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, false);
    EXPECT_FALSE(input.KeyHeld(VK_SHIFT));

    input.KeyEvent(SDLK_RCTRL, SDL_SCANCODE_RCTRL, true);
    // The held key is stored under the code the mapping gives, 'A', not under its place.
    input.KeyEvent(SDLK_a, SDL_SCANCODE_Q, true);  // French layout
    EXPECT_TRUE(input.KeyHeld(VK_CONTROL));
    EXPECT_TRUE(input.KeyHeld(VK_RCONTROL));
    EXPECT_TRUE(input.KeyHeld('A'));
    EXPECT_FALSE(input.KeyHeld('Q'));
    input.ReleaseAllKeys();
    EXPECT_FALSE(input.KeyHeld(VK_CONTROL));
    EXPECT_FALSE(input.KeyHeld(VK_RCONTROL));
    EXPECT_FALSE(input.KeyHeld('A'));
}

// Starts SDL video so the layout can name keys, and installs names_ as the global key name source
// for each test. The previous source is saved and put back in TearDown before video stops, so
// later tests see it again.
class KeyNames : public ::testing::Test {
protected:
    void SetUp() override {
        test::UseHeadlessDrivers();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        previous_ = InstalledKeyNameSource();
        SetKeyNameSource(&names_);
    }
    void TearDown() override {
        SetKeyNameSource(previous_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    SdlKeyNames names_;
    const KeyNameSource* previous_ = nullptr;
};

TEST_F(KeyNames, TheLayoutNamesKeysAndShortcutTextsReadBack) {
    struct NameCase {
        VirtualKey key;
        const char* name;
    };
    // Names come from the layout; a code with no name, and zero, both give empty text.
    const NameCase cases[] = {
        {VK_OEM_1, ";"},
        {VK_OEM_2, "/"},
        {VK_OEM_PLUS, "="},
        {VK_ADD, "Keypad +"},
        {VK_DECIMAL, "Keypad ."},
        {VK_CAPITAL, "CapsLock"},
        {VK_SHIFT, "Left Shift"},
        {VK_PAUSE, "Pause"},
        {VK_NUMPAD0 + 7, "Keypad 7"},
        {0xE9, ""},
        {0, ""},
    };
    for (const NameCase& c : cases) {
        // KeyName takes the key as a single byte.
        EXPECT_EQ(Utf16ToUtf8(names_.KeyName(static_cast<std::uint8_t>(c.key))), c.name) << int{c.key};
    }
    // A key the fixed names do not cover is written with the layout's name and read back.
    for (VirtualKey key : {VK_OEM_1, VK_OEM_2, VK_ADD, VK_CAPITAL, VK_SNAPSHOT}) {
        ShortCut shortCut = MakeShortCut(key, ShiftState::Ctrl | ShiftState::Alt);
        std::u16string text = FormatShortCut(shortCut);
        EXPECT_FALSE(text.empty()) << int{key};
        EXPECT_EQ(ParseShortCut(text), shortCut) << Utf16ToUtf8(text);
    }
}

TEST(Joystick, DirectionsFromAxesAndHat) {
    struct Case {
        std::int32_t x, y;
        std::uint8_t hat;
        JoystickDirections expected;  // left, right, up, down
    };
    // The dead zone is exclusive: exactly ±kJoystickDeadZone gives nothing, and one step beyond
    // gives a direction. A negative y is up. The hat is combined with the axes rather than
    // replacing them, so the last row gives left from the stick and right from the hat.
    const Case cases[] = {
        {0, 0, SDL_HAT_CENTERED, {}},
        {kJoystickDeadZone, kJoystickDeadZone, 0, {}},
        {-kJoystickDeadZone, -kJoystickDeadZone, 0, {}},
        {kJoystickDeadZone + 1, 0, 0, {false, true, false, false}},
        {-kJoystickDeadZone - 1, 0, 0, {true, false, false, false}},
        {0, -kJoystickDeadZone - 1, 0, {false, false, true, false}},
        {0, kJoystickDeadZone + 1, 0, {false, false, false, true}},
        {-32768, -32768, 0, {true, false, true, false}},
        {32767, 32767, 0, {false, true, false, true}},
        {0, 0, SDL_HAT_UP, {false, false, true, false}},
        {0, 0, SDL_HAT_LEFTDOWN, {true, false, false, true}},
        {0, 0, SDL_HAT_RIGHTUP, {false, true, true, false}},
        {-32768, 0, SDL_HAT_RIGHT, {true, true, false, false}},
    };
    for (const Case& c : cases) {
        JoystickDirections d = DirectionsFromAxes(c.x, c.y, c.hat);
        EXPECT_EQ(d, c.expected) << c.x << "," << c.y << " hat " << int{c.hat} << ": " << d.Left << d.Right << d.Up
                                 << d.Down;
    }
}

// A virtual device attached for one test; the test sets its controls through its own handle.
class VirtualJoystick : public ::testing::Test {
protected:
    // Starts the controller and joystick subsystems that a virtual device needs, after the
    // headless drivers are chosen.
    void SetUp() override {
        test::UseHeadlessDrivers();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    }
    // The device is removed before the subsystems stop.
    void TearDown() override {
        Detach();
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK);
    }

    // A virtual device is found by its device index, but removal reports its instance ID, so both
    // are kept.
    void Attach(SDL_JoystickType type, int axes, int buttons, int hats) {
        deviceIndex_ = SDL_JoystickAttachVirtual(type, axes, buttons, hats);
        ASSERT_GE(deviceIndex_, 0) << SDL_GetError();
        handle_ = SDL_JoystickOpen(deviceIndex_);
        ASSERT_NE(handle_, nullptr) << SDL_GetError();
        instanceId_ = SDL_JoystickInstanceID(handle_);
    }
    // The fields are reset, so a test may call Detach itself and TearDown then does nothing more.
    void Detach() {
        if (handle_ != nullptr) {
            SDL_JoystickClose(handle_);
            handle_ = nullptr;
        }
        if (deviceIndex_ >= 0) {
            SDL_JoystickDetachVirtual(deviceIndex_);
            deviceIndex_ = -1;
        }
    }
    // Sets the controls and lets SDL take them over, as the event loop's pump does.
    void Set(int x, int y, Uint8 hat) {
        SDL_JoystickSetVirtualAxis(handle_, 0, static_cast<Sint16>(x));
        SDL_JoystickSetVirtualAxis(handle_, 1, static_cast<Sint16>(y));
        // Game controllers are attached with no hats, so setting one is skipped for them.
        if (SDL_JoystickNumHats(handle_) > 0) {
            SDL_JoystickSetVirtualHat(handle_, 0, hat);
        }
        // Values set on a virtual device take effect only once SDL updates it.
        SDL_JoystickUpdate();
    }

    int deviceIndex_ = -1;
    SDL_Joystick* handle_ = nullptr;
    SDL_JoystickID instanceId_ = -1;
};

TEST_F(VirtualJoystick, AxesAndHatOfAPlainJoystickGiveDirections) {
    Attach(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 2, 1);
    SdlInput input;
    // Before OpenJoysticks no device is known, even though one is attached.
    EXPECT_FALSE(input.HasJoystick());
    input.OpenJoysticks();
    ASSERT_TRUE(input.HasJoystick());
    // SDL announces the device again with its added event; nothing changes.
    input.JoystickAdded(deviceIndex_);

    Set(-20000, 0, SDL_HAT_CENTERED);
    EXPECT_EQ(input.Joystick(), (JoystickDirections{true, false, false, false}));
    // x exactly at the dead zone gives nothing; y at 30000 gives down.
    Set(kJoystickDeadZone, 30000, SDL_HAT_CENTERED);
    EXPECT_EQ(input.Joystick(), (JoystickDirections{false, false, false, true}));
    Set(0, 0, SDL_HAT_RIGHTUP);
    EXPECT_EQ(input.Joystick(), (JoystickDirections{false, true, true, false}));
    Set(0, 0, SDL_HAT_CENTERED);
    EXPECT_EQ(input.Joystick(), JoystickDirections{});

    Set(-20000, 0, SDL_HAT_CENTERED);
    // The ID of another device leaves this one open.
    input.JoystickRemoved(instanceId_ + 1000);  // some other device
    EXPECT_TRUE(input.HasJoystick());
    input.JoystickRemoved(instanceId_);
    EXPECT_FALSE(input.HasJoystick());
    // With the device gone, the stick still pushed left reads as no direction.
    EXPECT_EQ(input.Joystick(), JoystickDirections{});
}

// A controller attached after OpenJoysticks is picked up through JoystickAdded. Its left stick and
// its d-pad buttons give the directions.
TEST_F(VirtualJoystick, AControllerAddedLaterGivesItsStickAndDpad) {
    SdlInput input;
    input.OpenJoysticks();
    EXPECT_FALSE(input.HasJoystick());
    Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_TRUE(SDL_IsGameController(deviceIndex_));
    input.JoystickAdded(deviceIndex_);
    ASSERT_TRUE(input.HasJoystick());

    // Axes 0 and 1 of a controller are its left stick, and a negative y is up.
    Set(0, -20000, 0);  // the left stick pushed up
    EXPECT_EQ(input.Joystick(), (JoystickDirections{false, false, true, false}));
    Set(0, 0, 0);
    SDL_JoystickSetVirtualButton(handle_, SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(handle_, SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_PRESSED);
    SDL_JoystickUpdate();
    EXPECT_EQ(input.Joystick(), (JoystickDirections{true, false, false, true}));
}

// PadButtonFromSdl returns whether the SDL button has a name here. For the paddle and touchpad it
// returns false, and the out value is expected to keep its preset A.
TEST(PadButtons, SdlsControllerButtonsGoByTheirNames) {
    struct Case {
        SDL_GameControllerButton sdl;
        bool named;
        PadButton expected;
    };
    const Case cases[] = {
        {SDL_CONTROLLER_BUTTON_A, true, PadButton::A},
        {SDL_CONTROLLER_BUTTON_Y, true, PadButton::Y},
        {SDL_CONTROLLER_BUTTON_BACK, true, PadButton::Back},
        {SDL_CONTROLLER_BUTTON_START, true, PadButton::Start},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true, PadButton::LeftShoulder},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, true, PadButton::DpadUp},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true, PadButton::DpadRight},
        {SDL_CONTROLLER_BUTTON_PADDLE1, false, PadButton::A},
        {SDL_CONTROLLER_BUTTON_TOUCHPAD, false, PadButton::A},
    };
    for (const Case& c : cases) {
        PadButton button = PadButton::A;
        EXPECT_EQ(PadButtonFromSdl(c.sdl, button), c.named) << c.sdl;
        EXPECT_EQ(button, c.expected) << c.sdl;
    }
}

TEST_F(VirtualJoystick, AControllersHeldButtonsGiveTheDeviceButtonsAPlainJoystickNone) {
    Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    SdlInput input;
    input.OpenJoysticks();
    ASSERT_TRUE(input.HasJoystick());
    // No button is down yet, so the mask is 0.
    EXPECT_EQ(PadDeviceMask(input), 0u);
    SDL_JoystickSetVirtualButton(handle_, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(handle_, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(handle_, SDL_CONTROLLER_BUTTON_START, SDL_PRESSED);
    SDL_JoystickUpdate();
    // A, the right shoulder and Start together give 0x41; the next step shows that A is 0x01, so
    // the right shoulder and Start together make 0x40.
    EXPECT_EQ(PadDeviceMask(input), 0x41u);
    SDL_JoystickSetVirtualButton(handle_, SDL_CONTROLLER_BUTTON_A, SDL_RELEASED);
    SDL_JoystickUpdate();
    EXPECT_EQ(PadDeviceMask(input), 0x40u);
    Detach();

    // Without a mapping the buttons have no names to go by.
    Attach(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 4, 0);
    SdlInput plain;
    plain.OpenJoysticks();
    ASSERT_TRUE(plain.HasJoystick());
    SDL_JoystickSetVirtualButton(handle_, 0, SDL_PRESSED);
    SDL_JoystickUpdate();
    EXPECT_EQ(PadDeviceMask(plain), 0u);
}

}  // namespace
}  // namespace bk::platform
