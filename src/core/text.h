// Text encodings. All text shown or used as a name is UTF-16 (std::u16string); files carry
// UTF-8, UTF-16, Windows-1252 (the "ANSI" code page) or code page 437 (old ZIP names).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace bk {

// Invalid UTF-8 sequences become U+FFFD, one per bad byte.
std::u16string Utf8ToUtf16(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

std::u16string Cp1252ToUtf16(std::string_view text);
// Characters without a Windows-1252 form become '?'.
std::string Utf16ToCp1252(std::u16string_view text);

std::u16string Cp437ToUtf16(std::string_view text);
// Characters without a code page 437 form become '?'.
std::string Utf16ToCp437(std::u16string_view text);

char16_t Cp1252ToChar(std::uint8_t byte);
char16_t Cp437ToChar(std::uint8_t byte);

// Upper-case of one UTF-16 unit (Latin, Greek and Cyrillic letters; others unchanged).
char16_t UpperChar(char16_t c);
std::u16string UpperCase(std::u16string_view text);
// Comparison without regard to case, as names in packages compare.
bool EqualNoCase(std::u16string_view a, std::u16string_view b);

// Shorthand for tests and messages: UTF-8 literal to UTF-16.
inline std::u16string U16(std::string_view utf8) {
    return Utf8ToUtf16(utf8);
}

// The decimal text of a number, as the screens show counters and sizes.
std::u16string DecimalText(std::int64_t value);

}  // namespace bk
