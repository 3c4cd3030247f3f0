// Reading little-endian numbers out of byte buffers. Every format the program reads (ZIP
// headers, BMP and WAVE headers, the font description, the block container) stores its
// numbers least-significant byte first, whatever the machine's own order is; these read them
// byte by byte, so they need no alignment and mean the same on every host.
#pragma once

#include <cstdint>

namespace bk {

constexpr std::uint16_t ReadLe16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

constexpr std::uint32_t ReadLe32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

constexpr std::uint64_t ReadLe64(const std::uint8_t* p) {
    return ReadLe32(p) | (std::uint64_t{ReadLe32(p + 4)} << 32);
}

// A two's-complement signed 32-bit field.
constexpr std::int32_t ReadLeSigned32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(ReadLe32(p));
}

namespace endian_checks {
constexpr std::uint8_t kSample[8] = {0x78, 0x56, 0x34, 0x12, 0xF0, 0xDE, 0xBC, 0x9A};
static_assert(ReadLe16(kSample) == 0x5678);
static_assert(ReadLe32(kSample) == 0x12345678);
static_assert(ReadLe64(kSample) == 0x9ABCDEF012345678);
static_assert(ReadLeSigned32(kSample + 4) == -0x65432110);
}  // namespace endian_checks

}  // namespace bk
