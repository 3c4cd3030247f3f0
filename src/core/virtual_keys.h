// Windows virtual-key codes. The whole program names keys by these codes, whatever the
// platform underneath delivers, so that key assignments in settings files mean the same key
// everywhere. Digits and letters are their ASCII capitals: '0' to '9' (0x30-0x39) and
// 'A' to 'Z' (0x41-0x5A).
#pragma once

#include <cstdint>

namespace bk {

using VirtualKey = std::uint16_t;

inline constexpr VirtualKey VK_LBUTTON = 0x01;
inline constexpr VirtualKey VK_RBUTTON = 0x02;
inline constexpr VirtualKey VK_CANCEL = 0x03;
inline constexpr VirtualKey VK_MBUTTON = 0x04;
inline constexpr VirtualKey VK_BACK = 0x08;
inline constexpr VirtualKey VK_TAB = 0x09;
inline constexpr VirtualKey VK_CLEAR = 0x0C;
inline constexpr VirtualKey VK_RETURN = 0x0D;
inline constexpr VirtualKey VK_SHIFT = 0x10;
inline constexpr VirtualKey VK_CONTROL = 0x11;
inline constexpr VirtualKey VK_MENU = 0x12;  // Alt
inline constexpr VirtualKey VK_PAUSE = 0x13;
inline constexpr VirtualKey VK_CAPITAL = 0x14;  // Caps Lock
inline constexpr VirtualKey VK_ESCAPE = 0x1B;
inline constexpr VirtualKey VK_SPACE = 0x20;
inline constexpr VirtualKey VK_PRIOR = 0x21;  // Page Up
inline constexpr VirtualKey VK_NEXT = 0x22;   // Page Down
inline constexpr VirtualKey VK_END = 0x23;
inline constexpr VirtualKey VK_HOME = 0x24;
inline constexpr VirtualKey VK_LEFT = 0x25;
inline constexpr VirtualKey VK_UP = 0x26;
inline constexpr VirtualKey VK_RIGHT = 0x27;
inline constexpr VirtualKey VK_DOWN = 0x28;
inline constexpr VirtualKey VK_SELECT = 0x29;
inline constexpr VirtualKey VK_PRINT = 0x2A;
inline constexpr VirtualKey VK_EXECUTE = 0x2B;
inline constexpr VirtualKey VK_SNAPSHOT = 0x2C;  // Print Screen
inline constexpr VirtualKey VK_INSERT = 0x2D;
inline constexpr VirtualKey VK_DELETE = 0x2E;
inline constexpr VirtualKey VK_HELP = 0x2F;
inline constexpr VirtualKey VK_0 = 0x30;  // VK_0 + n is the digit n of the main keyboard
inline constexpr VirtualKey VK_A = 0x41;  // VK_A + n is the n-th letter of the alphabet
inline constexpr VirtualKey VK_LWIN = 0x5B;
inline constexpr VirtualKey VK_RWIN = 0x5C;
inline constexpr VirtualKey VK_APPS = 0x5D;  // context menu key
inline constexpr VirtualKey VK_SLEEP = 0x5F;
inline constexpr VirtualKey VK_NUMPAD0 = 0x60;  // VK_NUMPAD0 + n is the keypad digit n
inline constexpr VirtualKey VK_MULTIPLY = 0x6A;
inline constexpr VirtualKey VK_ADD = 0x6B;
inline constexpr VirtualKey VK_SEPARATOR = 0x6C;
inline constexpr VirtualKey VK_SUBTRACT = 0x6D;
inline constexpr VirtualKey VK_DECIMAL = 0x6E;
inline constexpr VirtualKey VK_DIVIDE = 0x6F;
inline constexpr VirtualKey VK_F1 = 0x70;  // VK_F1 + n - 1 is the function key Fn, up to F24
inline constexpr VirtualKey VK_F24 = 0x87;
inline constexpr VirtualKey VK_NUMLOCK = 0x90;
inline constexpr VirtualKey VK_SCROLL = 0x91;
inline constexpr VirtualKey VK_LSHIFT = 0xA0;
inline constexpr VirtualKey VK_RSHIFT = 0xA1;
inline constexpr VirtualKey VK_LCONTROL = 0xA2;
inline constexpr VirtualKey VK_RCONTROL = 0xA3;
inline constexpr VirtualKey VK_LMENU = 0xA4;
inline constexpr VirtualKey VK_RMENU = 0xA5;
inline constexpr VirtualKey VK_BROWSER_BACK = 0xA6;
inline constexpr VirtualKey VK_BROWSER_FORWARD = 0xA7;
inline constexpr VirtualKey VK_BROWSER_REFRESH = 0xA8;
inline constexpr VirtualKey VK_BROWSER_STOP = 0xA9;
inline constexpr VirtualKey VK_BROWSER_SEARCH = 0xAA;
inline constexpr VirtualKey VK_BROWSER_FAVORITES = 0xAB;
inline constexpr VirtualKey VK_BROWSER_HOME = 0xAC;
inline constexpr VirtualKey VK_VOLUME_MUTE = 0xAD;
inline constexpr VirtualKey VK_VOLUME_DOWN = 0xAE;
inline constexpr VirtualKey VK_VOLUME_UP = 0xAF;
inline constexpr VirtualKey VK_MEDIA_NEXT_TRACK = 0xB0;
inline constexpr VirtualKey VK_MEDIA_PREV_TRACK = 0xB1;
inline constexpr VirtualKey VK_MEDIA_STOP = 0xB2;
inline constexpr VirtualKey VK_MEDIA_PLAY_PAUSE = 0xB3;
inline constexpr VirtualKey VK_LAUNCH_MAIL = 0xB4;
inline constexpr VirtualKey VK_LAUNCH_MEDIA_SELECT = 0xB5;
inline constexpr VirtualKey VK_LAUNCH_APP1 = 0xB6;
inline constexpr VirtualKey VK_LAUNCH_APP2 = 0xB7;
inline constexpr VirtualKey VK_OEM_1 = 0xBA;       // ";:" on a US layout
inline constexpr VirtualKey VK_OEM_PLUS = 0xBB;    // "=+"
inline constexpr VirtualKey VK_OEM_COMMA = 0xBC;   // ",<"
inline constexpr VirtualKey VK_OEM_MINUS = 0xBD;   // "-_"
inline constexpr VirtualKey VK_OEM_PERIOD = 0xBE;  // ".>"
inline constexpr VirtualKey VK_OEM_2 = 0xBF;       // "/?"
inline constexpr VirtualKey VK_OEM_3 = 0xC0;       // "`~"
inline constexpr VirtualKey VK_OEM_4 = 0xDB;       // "[{"
inline constexpr VirtualKey VK_OEM_5 = 0xDC;       // "\|"
inline constexpr VirtualKey VK_OEM_6 = 0xDD;       // "]}"
inline constexpr VirtualKey VK_OEM_7 = 0xDE;       // "'\""
inline constexpr VirtualKey VK_OEM_8 = 0xDF;
inline constexpr VirtualKey VK_OEM_102 = 0xE2;  // the extra key beside the left Shift on ISO keyboards

// Key codes beyond this are not keys a shortcut can hold.
inline constexpr VirtualKey kLastVirtualKey = 0xFF;

}  // namespace bk
