#include "data/config_binary.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace bk {

namespace {

// The number whose bytes are these (std::bit_cast, which the browser build's standard library
// lacks).
template <typename To, typename From>
To BitsAs(From bits) {
    static_assert(sizeof(To) == sizeof(From));
    To value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

namespace {
constexpr std::size_t kPieceSize = 65536;
}  // namespace

void BinaryConfigReader::ReadBytes(void* buffer, std::size_t count) {
    if (count > 0 && !Source().ReadExact(buffer, count)) {
        throw ConfigError("configuration data ends before the value is complete");
    }
}

std::uint64_t BinaryConfigReader::ReadLittleEndian(std::size_t byteCount) {
    std::uint8_t bytes[8] = {};
    ReadBytes(bytes, byteCount);
    std::uint64_t value = 0;
    for (std::size_t i = byteCount; i > 0; --i) {
        value = (value << 8) | bytes[i - 1];
    }
    return value;
}

std::string BinaryConfigReader::ReadCountedBytes(std::size_t unitSize) {
    auto count = static_cast<std::int32_t>(static_cast<std::uint32_t>(ReadLittleEndian(4)));
    if (count < 0) {
        throw ConfigError("configuration data holds a negative length");
    }
    // Read piece by piece, so that a damaged length costs no more memory than the data that is
    // really there.
    std::size_t remaining = static_cast<std::size_t>(count) * unitSize;
    std::string bytes;
    while (remaining > 0) {
        std::size_t piece = std::min(remaining, kPieceSize);
        std::size_t start = bytes.size();
        bytes.resize(start + piece);
        ReadBytes(bytes.data() + start, piece);
        remaining -= piece;
    }
    return bytes;
}

void BinaryConfigReader::EnterGroup(std::string_view) {}

void BinaryConfigReader::LeaveGroup() {}

void BinaryConfigReader::ReadBinary(std::string_view, void* buffer, std::size_t count) {
    std::uint64_t length = ReadLittleEndian(4);
    if (length != count) {
        throw ConfigError("binary value in configuration data has the wrong length");
    }
    ReadBytes(buffer, count);
}

std::string BinaryConfigReader::ReadString(std::string_view, std::string_view) {
    return ReadCountedBytes(1);
}

std::u16string BinaryConfigReader::ReadWideString(std::string_view, std::u16string_view) {
    std::string bytes = ReadCountedBytes(2);
    std::u16string text(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                        static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8);
    }
    return text;
}

std::string BinaryConfigReader::ReadShortString(std::string_view, std::string_view) {
    std::string text(static_cast<std::size_t>(ReadLittleEndian(1)), '\0');
    ReadBytes(text.data(), text.size());
    return text;
}

std::uint8_t BinaryConfigReader::ReadByte(std::string_view, std::uint8_t) {
    return static_cast<std::uint8_t>(ReadLittleEndian(1));
}

std::uint16_t BinaryConfigReader::ReadWord(std::string_view, std::uint16_t) {
    return static_cast<std::uint16_t>(ReadLittleEndian(2));
}

std::int32_t BinaryConfigReader::ReadInteger(std::string_view, std::int32_t) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(ReadLittleEndian(4)));
}

std::int64_t BinaryConfigReader::ReadInt64(std::string_view, std::int64_t) {
    return static_cast<std::int64_t>(ReadLittleEndian(8));
}

float BinaryConfigReader::ReadSingle(std::string_view, float) {
    return BitsAs<float>(static_cast<std::uint32_t>(ReadLittleEndian(4)));
}

double BinaryConfigReader::ReadDouble(std::string_view, double) {
    return BitsAs<double>(ReadLittleEndian(8));
}

long double BinaryConfigReader::ReadExtended(std::string_view, long double) {
    std::uint64_t significand = ReadLittleEndian(8);
    auto signAndExponent = static_cast<std::uint16_t>(ReadLittleEndian(2));
    bool negative = (signAndExponent & 0x8000) != 0;
    int exponent = signAndExponent & 0x7FFF;
    long double value = 0;
    if (exponent == 0x7FFF) {
        // All fraction bits clear is infinity; anything else is not a number.
        value = (significand << 1) == 0 ? std::numeric_limits<long double>::infinity()
                                        : std::numeric_limits<long double>::quiet_NaN();
    } else {
        // The integer bit is explicit, so the significand is a plain 64-bit integer scaled by
        // 2^(exponent - 16383 - 63); exponent 0 (denormals) scales like exponent 1.
        value = std::ldexp(static_cast<long double>(significand), std::max(exponent, 1) - 16383 - 63);
    }
    return negative ? -value : value;
}

bool BinaryConfigReader::ReadBoolean(std::string_view, bool) {
    return ReadLittleEndian(1) != 0;
}

}  // namespace bk
