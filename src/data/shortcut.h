// Key assignments: a 16-bit value in memory, a text such as "Ctrl+L" in the settings file and
// on the controls page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/shift_state.h"
#include "core/virtual_keys.h"

namespace bk {

// Bits 0-7: the virtual-key code; bit 13 Shift, bit 14 Ctrl, bit 15 Alt; bits 8-12 zero.
// 0 means no key.
using ShortCut = std::uint16_t;

inline constexpr ShortCut kShortCutShift = 0x2000;
inline constexpr ShortCut kShortCutCtrl = 0x4000;
inline constexpr ShortCut kShortCutAlt = 0x8000;

// Names of the keys that the fixed table does not name (punctuation, keypad operators, lock
// keys and so on), as the keyboard layout calls them. The platform layer installs one at
// start-up; formatting and parsing both use it, so a text written with a name reads back.
class KeyNameSource {
public:
    virtual ~KeyNameSource() = default;
    // The name of the key, empty when the layout has no such key.
    virtual std::u16string KeyName(std::uint8_t virtualKey) const = 0;
};

// Installs the source of key names (nullptr: none, and keys outside the table have no name).
// The source must outlive its installation.
void SetKeyNameSource(const KeyNameSource* source);
const KeyNameSource* InstalledKeyNameSource();

// 0 when the key code does not fit in 8 bits; Shift, Ctrl and Alt of `shift` become flags.
ShortCut MakeShortCut(VirtualKey key, ShiftState shift);
// "Shift+", "Ctrl+", "Alt+" as held, then the key name; empty when the key has no name.
std::u16string FormatShortCut(ShortCut shortCut);
// Modifiers in any order and case ("^" for "Ctrl+"), then a key name as FormatShortCut writes
// it, compared without regard to case; 0 when the text names no key.
ShortCut ParseShortCut(std::u16string_view text);

}  // namespace bk
