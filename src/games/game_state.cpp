/*
 * Encodes and checks save states: StateArchive writes or reads each field as fixed-width
 * little-endian bytes and range-checks values while reading, WrapState puts a body inside the
 * envelope, and UnwrapState checks an envelope and returns its body. A reader keeps its first
 * error in error_; from then on Take returns nullptr, so every later Field leaves its value
 * untouched. Finish then reports that error, or any bytes left over. A state is made by a writing
 * Serialize followed by WrapState, and read back by UnwrapState, a reading Serialize over the
 * returned body, and Finish.
 */
#include "games/game_state.h"

#include <zlib.h>

#include <algorithm>

namespace bk {
namespace {

// Magic, format version and the length of the game id.
constexpr std::size_t kFixedStart = 4 + 2 + 1;
// Logic version and body length, after the game id.
constexpr std::size_t kFixedMiddle = 2 + 4;
constexpr std::size_t kCrcSize = 4;

// Starting from 0, zlib's crc32_z gives the plain CRC-32 of the bytes, which the envelope stores
// and checks.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint32_t>(crc32_z(0, bytes.data(), bytes.size()));
}

// Folds from the last byte down, so the bytes 34 12 with byteCount 2 give 0x1234.
std::uint32_t Le(const std::uint8_t* p, int byteCount) {
    std::uint32_t value = 0;
    for (int i = byteCount - 1; i >= 0; --i) {
        value = value << 8 | p[i];
    }
    return value;
}

// Used only to name the other game in an error message; a character outside ASCII shows as '?'.
std::string Ascii(std::u16string_view text) {
    std::string result;
    for (char16_t c : text) {
        result += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return result;
}

}  // namespace

// A writer never sets error_, so it gets an empty string here. A reader whose fields stop short of
// the end, such as a body one byte longer than its fields, is refused.
std::string StateArchive::Finish() const {
    if (!Loading() || Failed()) {
        return error_;
    }
    if (position_ != in_.size()) {
        return "the state is damaged (bytes left over after its fields)";
    }
    return {};
}

const std::uint8_t* StateArchive::Take(std::size_t count) {
    if (Failed()) {
        return nullptr;
    }
    // position_ never passes in_.size(), so this subtraction cannot wrap. Comparing what remains,
    // rather than adding count to position_, also avoids an overflowing sum.
    if (in_.size() - position_ < count) {
        error_ = "the state is damaged (it ends inside its fields)";
        return nullptr;
    }
    const std::uint8_t* p = in_.data() + position_;
    position_ += count;
    return p;
}

// Take has already moved past the value, so position_ - width is the value's first byte: a 4-byte
// field at bytes 8..11 reports byte 8.
void StateArchive::OutOfRange(std::int64_t value, std::int64_t min, std::int64_t max, std::size_t width) {
    error_ = "the state is damaged (a value " + std::to_string(value) + " outside " + std::to_string(min) + ".." +
             std::to_string(max) + " at byte " + std::to_string(position_ - width) + " of the fields)";
}

// Writes the low byteCount bytes, lowest first: 0x1234 with byteCount 2 gives 34 12.
void StateArchive::Put(std::uint64_t value, int byteCount) {
    for (int i = 0; i < byteCount; ++i) {
        out_->push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// The range 0..1 makes any byte other than 0 or 1 a damaged state, and value changes only when the
// read succeeded.
void StateArchive::Field(bool& value) {
    std::uint8_t byte = value ? 1 : 0;
    Field(byte, 0, 1);
    if (Loading() && !Failed()) {
        value = byte != 0;
    }
}

// min and max are checked only while reading; a writer puts down whatever value holds.
void StateArchive::Field(std::uint8_t& value, std::uint8_t min, std::uint8_t max) {
    if (!Loading()) {
        Put(value, 1);
    } else if (const std::uint8_t* p = Take(1)) {
        if (*p < min || *p > max) {
            OutOfRange(*p, min, max, 1);
        } else {
            value = *p;
        }
    }
}

void StateArchive::Field(std::uint16_t& value) {
    if (!Loading()) {
        Put(value, 2);
    } else if (const std::uint8_t* p = Take(2)) {
        value = static_cast<std::uint16_t>(Le(p, 2));
    }
}

void StateArchive::Field(std::int32_t& value, std::int32_t min, std::int32_t max) {
    if (!Loading()) {
        // A negative value goes out in two's complement: -1 becomes FF FF FF FF and comes back as
        // -1 through the cast on reading.
        Put(static_cast<std::uint32_t>(value), 4);
    } else if (const std::uint8_t* p = Take(4)) {
        auto read = static_cast<std::int32_t>(Le(p, 4));
        if (read < min || read > max) {
            OutOfRange(read, min, max, 4);
        } else {
            value = read;
        }
    }
}

void StateArchive::Field(std::uint32_t& value) {
    if (!Loading()) {
        Put(value, 4);
    } else if (const std::uint8_t* p = Take(4)) {
        value = Le(p, 4);
    }
}

void StateArchive::Field(std::uint64_t& value) {
    if (!Loading()) {
        Put(value, 8);
    } else if (const std::uint8_t* p = Take(8)) {
        // Two 32-bit little-endian halves, the low half first.
        value = Le(p, 4) | std::uint64_t{Le(p + 4, 4)} << 32;
    }
}

std::vector<std::uint8_t> WrapState(const StateHeader& header, std::span<const std::uint8_t> body) {
    // Each character is written as a single byte, and the length must fit in 8 bits.
    if (header.GameId.size() > 255 ||
        std::any_of(header.GameId.begin(), header.GameId.end(), [](char16_t c) { return c >= 0x80; })) {
        return {};
    }
    // The magic goes into the vector before the archive starts appending, so every later field
    // follows it.
    std::vector<std::uint8_t> bytes(StateHeader::kMagic.begin(), StateHeader::kMagic.end());
    StateArchive out(bytes);
    std::uint16_t format = StateHeader::kFormatVersion;
    out.Field(format);
    auto idLength = static_cast<std::uint8_t>(header.GameId.size());
    out.Field(idLength);
    for (char16_t c : header.GameId) {
        bytes.push_back(static_cast<std::uint8_t>(c));
    }
    std::uint16_t logicVersion = header.LogicVersion;
    out.Field(logicVersion);
    auto bodyLength = static_cast<std::uint32_t>(body.size());
    out.Field(bodyLength);
    bytes.insert(bytes.end(), body.begin(), body.end());
    // Covers everything from the magic through the body; the CRC itself is then appended as four
    // more bytes.
    std::uint32_t crc = Crc32(bytes);
    out.Field(crc);
    return bytes;
}

std::span<const std::uint8_t> UnwrapState(std::span<const std::uint8_t> bytes, const StateHeader& expected,
                                          std::string& error) {
    error.clear();
    const std::size_t size = bytes.size();
    const std::uint8_t* p = bytes.data();
    auto truncated = [&](std::size_t needed) {
        error = "the state is truncated (" + std::to_string(size) + " of " + std::to_string(needed) + " bytes)";
        return std::span<const std::uint8_t>{};
    };
    // A prefix of the magic is a state cut short; anything else is not ours.
    std::size_t magicSeen = std::min(size, StateHeader::kMagic.size());
    // Empty input, or "BK" alone, passes this test and is then reported as truncated against the
    // seven fixed bytes.
    if (!std::equal(p, p + magicSeen, StateHeader::kMagic.begin())) {
        error = "not a game state";
        return {};
    }
    // The format version comes first, so that a newer layout is named as such rather than as
    // damage.
    if (size < kFixedStart) {
        return truncated(kFixedStart);
    }
    std::uint32_t format = Le(p + 4, 2);
    if (format > StateHeader::kFormatVersion) {
        error = "the state is of a newer format (" + std::to_string(format) + ") than this program reads (" +
                std::to_string(StateHeader::kFormatVersion) + ")";
        return {};
    }
    if (format == 0) {
        error = "the state is damaged (format 0)";
        return {};
    }
    std::size_t idLength = p[6];
    // For a five-character id, the header is 7 + 5 + 6 = 18 bytes, counted before the body and the
    // CRC.
    std::size_t headerSize = kFixedStart + idLength + kFixedMiddle;
    if (size < headerSize) {
        return truncated(headerSize);
    }
    std::size_t bodyLength = Le(p + kFixedStart + idLength + 2, 4);
    // Compared by subtraction: the sum could overflow where size_t has 32 bits.
    if (size - headerSize < kCrcSize || size - headerSize - kCrcSize < bodyLength) {
        std::uint64_t needed = std::uint64_t{headerSize} + bodyLength + kCrcSize;
        error = "the state is truncated (" + std::to_string(size) + " of " + std::to_string(needed) + " bytes)";
        return {};
    }
    std::size_t wholeSize = headerSize + bodyLength + kCrcSize;
    // The length test above has already proved size >= wholeSize, so only extra bytes remain to be
    // refused.
    if (size > wholeSize) {
        error = "the state is damaged (bytes after its end)";
        return {};
    }
    // The checksum is tested before the id and the version, so a corrupted id is reported as
    // damage rather than as another game.
    if (Crc32(bytes.first(size - kCrcSize)) != Le(p + size - kCrcSize, 4)) {
        error = "the state is damaged (its checksum does not match)";
        return {};
    }
    std::u16string gameId;
    for (std::size_t i = 0; i < idLength; ++i) {
        gameId += static_cast<char16_t>(p[kFixedStart + i]);
    }
    if (gameId != expected.GameId) {
        error = "the state is of another game (" + Ascii(gameId) + ")";
        return {};
    }
    std::uint32_t logicVersion = Le(p + kFixedStart + idLength, 2);
    // Together with the next test, only a logic version equal to the expected one is accepted.
    if (logicVersion > expected.LogicVersion) {
        error = "the state is of a newer version of this game (" + std::to_string(logicVersion) +
                ") than this program reads (" + std::to_string(expected.LogicVersion) + ")";
        return {};
    }
    if (logicVersion < expected.LogicVersion) {
        error = "the state is of an older version of this game (" + std::to_string(logicVersion) +
                ") that this program no longer reads";
        return {};
    }
    return bytes.subspan(headerSize, bodyLength);
}

}  // namespace bk
