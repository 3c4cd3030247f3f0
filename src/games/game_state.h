// Save states: a running game's whole state as bytes, the same on every platform.
//
// A state is
//   magic "BKST", format version (16 bits),
//   game id (its length in 8 bits, then its characters, ASCII),
//   the logic's own state version (16 bits), the length of the body (32 bits),
//   the body: the logic's fields in the fixed order its Serialize names them,
//   CRC-32 (zlib's) of everything before it.
// Every number is little-endian; a bool is one byte, 0 or 1.
//
// Each logic names its fields once, in one Serialize function that runs with a writing
// StateArchive to save and with a reading one to load, so a field cannot be saved without
// being loaded or the other way round.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace bk {

class StateArchive {
public:
    // Appends the fields to `bytes`.
    explicit StateArchive(std::vector<std::uint8_t>& bytes) : out_(&bytes) {}
    // Reads the fields from `bytes`. Each value is checked against its range; the first read
    // beyond the end or value outside its range stops the reading (later fields keep what they
    // had) and is remembered as the archive's error.
    explicit StateArchive(std::span<const std::uint8_t> bytes) : in_(bytes) {}

    bool Loading() const { return out_ == nullptr; }
    bool Failed() const { return !error_.empty(); }
    const std::string& Error() const { return error_; }
    // A reader that failed, or did not read every byte, says why; else empty.
    std::string Finish() const;

    void Field(bool& value);
    void Field(std::uint8_t& value, std::uint8_t min = 0, std::uint8_t max = 255);
    void Field(std::uint16_t& value);
    void Field(std::int32_t& value, std::int32_t min, std::int32_t max);
    void Field(std::uint32_t& value);
    void Field(std::uint64_t& value);

    template <class E>
    requires std::is_enum_v<E>
    void Field(E& value, E first, E last) {
        using U = std::underlying_type_t<E>;
        std::int32_t n = static_cast<std::int32_t>(static_cast<U>(value));
        Field(n, static_cast<std::int32_t>(static_cast<U>(first)), static_cast<std::int32_t>(static_cast<U>(last)));
        if (Loading() && !Failed()) {
            value = static_cast<E>(static_cast<U>(n));
        }
    }

    // Every element with the same range.
    template <class T, std::size_t N, class... Range>
    void Fields(std::array<T, N>& values, Range... range) {
        for (T& value : values) {
            Field(value, range...);
        }
    }

private:
    // The next `count` bytes, or nullptr (and the archive fails) when there are fewer.
    const std::uint8_t* Take(std::size_t count);
    void OutOfRange(std::int64_t value, std::int64_t min, std::int64_t max, std::size_t width);
    void Put(std::uint64_t value, int byteCount);

    std::vector<std::uint8_t>* out_ = nullptr;
    std::span<const std::uint8_t> in_;
    std::size_t position_ = 0;
    std::string error_;
};

// What the envelope of a state says about the body inside.
struct StateHeader {
    static constexpr std::array<std::uint8_t, 4> kMagic = {'B', 'K', 'S', 'T'};
    // Raise when the envelope changes.
    static constexpr std::uint16_t kFormatVersion = 1;

    std::u16string_view GameId;
    std::uint16_t LogicVersion = 0;
};

// The whole state of a game: the envelope around `body`. Fails (empty result) only for a game
// id that is not ASCII or longer than 255 characters, which no registered game has.
std::vector<std::uint8_t> WrapState(const StateHeader& header, std::span<const std::uint8_t> body);

// Checks a whole state before anything of it is used: its length, magic, format, CRC-32, game
// id and logic version, in this order. Returns the body with `error` empty, or sets `error`
// to why the state is refused:
//   "not a game state", "the state is truncated", "the state is damaged (...)",
//   "the state is of a newer format (N) than this program reads (M)",
//   "the state is of another game (ID)",
//   "the state is of a newer version of this game (N) than this program reads (M)",
//   "the state is of an older version of this game (N) that this program no longer reads".
std::span<const std::uint8_t> UnwrapState(std::span<const std::uint8_t> bytes, const StateHeader& expected,
                                          std::string& error);

}  // namespace bk
