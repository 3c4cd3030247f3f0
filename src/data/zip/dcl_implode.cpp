// PKWARE Data Compression Library "implode" (ZIP method 10), after the format's published
// descriptions. Two header bytes: 0 for literals stored as plain bytes or 1 for literals coded
// with a fixed table tuned for text, then the dictionary size as 4, 5 or 6 (1024, 2048 or 4096
// bytes). Then a bit stream, least-significant bit first: a 0 bit and a literal, or a 1 bit,
// a length and a distance. The length 519 ends the stream. All three codes are fixed; a code
// arrives most-significant bit first, each code being the complement of the canonical Huffman
// code for its length table. A distance that reaches before the first output byte is bad data.
#include <array>
#include <cstdint>
#include <memory>
#include <new>

#include "data/zip/legacy_methods.h"

namespace bk::zip {
namespace {

constexpr unsigned kBinaryLiterals = 0;
constexpr unsigned kCodedLiterals = 1;
constexpr unsigned kMinDictionaryBits = 4;
constexpr unsigned kMaxDictionaryBits = 6;
constexpr std::size_t kWindowSize = 4096;
constexpr std::size_t kEndOfStream = 519;

// Bit lengths of the literal code, by byte value.
constexpr std::array<std::uint8_t, 256> kLiteralBits = {
    11, 12, 12, 12, 12, 12, 12, 12, 12, 8,  7,  12, 12, 7,  12, 12,  // 0x00..0x0F
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 13, 12, 12, 12, 12, 12,  // 0x10..0x1F
    4,  10, 8,  12, 10, 12, 10, 8,  7,  7,  8,  9,  7,  6,  7,  8,   // 0x20..0x2F
    7,  6,  7,  7,  7,  7,  8,  7,  7,  8,  8,  12, 11, 7,  9,  11,  // 0x30..0x3F
    12, 6,  7,  6,  6,  5,  7,  8,  8,  6,  11, 9,  6,  7,  6,  6,   // 0x40..0x4F
    7,  11, 6,  6,  6,  7,  9,  8,  9,  9,  11, 8,  11, 9,  12, 8,   // 0x50..0x5F
    12, 5,  6,  6,  6,  5,  6,  6,  6,  5,  11, 7,  5,  6,  5,  5,   // 0x60..0x6F
    6,  10, 5,  5,  5,  5,  8,  7,  8,  8,  10, 11, 11, 12, 12, 12,  // 0x70..0x7F
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,  // 0x80..0x8F
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,  // 0x90..0x9F
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,  // 0xA0..0xAF
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,  // 0xB0..0xBF
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,  // 0xC0..0xCF
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,  // 0xD0..0xDF
    13, 12, 13, 13, 13, 12, 13, 13, 13, 12, 13, 13, 13, 13, 12, 13,  // 0xE0..0xEF
    13, 13, 12, 12, 12, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,  // 0xF0..0xFF
};
// Length symbols 0..15: code bit lengths, base lengths and extra bits.
constexpr std::array<std::uint8_t, 16> kLengthBits = {2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 7, 7};
constexpr std::array<std::uint16_t, 16> kLengthBase = {3, 2, 4, 5, 6, 7, 8, 9, 10, 12, 16, 24, 40, 72, 136, 264};
constexpr std::array<std::uint8_t, 16> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
// Distance symbols 0..63 (the high bits of the distance): code bit lengths.
constexpr std::array<std::uint8_t, 64> kDistanceBits = {
    2, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};

// Each table must describe a complete prefix code (its code space used exactly once).
template <std::size_t N>
constexpr bool IsComplete(const std::array<std::uint8_t, N>& lengths) {
    std::uint32_t space = 0;
    for (std::uint8_t len : lengths) {
        space += std::uint32_t{1} << (16 - len);
    }
    return space == std::uint32_t{1} << 16;
}
static_assert(IsComplete(kLiteralBits) && IsComplete(kLengthBits) && IsComplete(kDistanceBits));

constexpr int kLiteralTableBits = 13;
constexpr int kLengthTableBits = 7;
constexpr int kDistanceTableBits = 8;

// A look-up table indexed by the next `Bits` input bits; each entry holds the symbol in the
// low byte and its code length above it.
template <int Bits>
struct FixedCode {
    std::array<std::uint16_t, std::size_t{1} << Bits> entries{};

    template <std::size_t N>
    constexpr explicit FixedCode(const std::array<std::uint8_t, N>& lengths) {
        std::array<unsigned, Bits + 2> perLength{};
        for (std::uint8_t len : lengths) {
            ++perLength[len];
        }
        std::array<unsigned, Bits + 2> next{};
        unsigned code = 0;
        for (int len = 1; len <= Bits; ++len) {
            code = (code + perLength[len - 1]) << 1;
            next[len] = code;
        }
        for (std::size_t s = 0; s < N; ++s) {
            const int len = lengths[s];
            // The stream carries the complement of the canonical code, first bit first; the
            // table is indexed least-significant bit first, so the bits are also reversed.
            const unsigned stored = ~next[len]++ & ((1u << len) - 1);
            unsigned index = 0;
            for (int i = 0; i < len; ++i) {
                index |= ((stored >> (len - 1 - i)) & 1u) << i;
            }
            for (std::size_t i = index; i < entries.size(); i += std::size_t{1} << len) {
                entries[i] = static_cast<std::uint16_t>(s | (static_cast<unsigned>(len) << 8));
            }
        }
    }
};

constexpr FixedCode<kLiteralTableBits> kLiteralCode(kLiteralBits);
constexpr FixedCode<kLengthTableBits> kLengthCode(kLengthBits);
constexpr FixedCode<kDistanceTableBits> kDistanceCode(kDistanceBits);

class DclExploder {
public:
    DclExploder(EntryInput& in, EntryOutput& out) : in_(in), bits_(in), out_(out) {}

    Result Run() {
        // An empty entry may come without any data at all.
        if (out_.Full() && in_.Remaining() == 0) {
            return out_.Flush() ? kResultOk : out_.FailWrite();
        }
        bool ok = true;
        const unsigned literalMode = bits_.Get(8, ok);
        const unsigned dictionaryBits = bits_.Get(8, ok);
        if (!ok) {
            return out_.Fail(kReasonCutShort);
        }
        if (literalMode != kBinaryLiterals && literalMode != kCodedLiterals) {
            return out_.Fail("no such literal mode");
        }
        if (dictionaryBits < kMinDictionaryBits || dictionaryBits > kMaxDictionaryBits) {
            return out_.Fail("no such dictionary size");
        }
        for (;;) {
            if (bits_.Get(1, ok) == 0) {
                const int literal =
                    literalMode == kCodedLiterals ? Decode(kLiteralCode) : static_cast<int>(bits_.Get(8, ok));
                if (!ok || literal < 0) {
                    return out_.Fail(kReasonCutShort);
                }
                if (!Emit(static_cast<std::uint8_t>(literal))) {
                    return out_.FailWrite();
                }
                continue;
            }
            const int lengthSymbol = Decode(kLengthCode);
            if (!ok || lengthSymbol < 0) {
                return out_.Fail(kReasonCutShort);
            }
            const std::size_t length = kLengthBase[lengthSymbol] + bits_.Get(kLengthExtra[lengthSymbol], ok);
            if (!ok) {
                return out_.Fail(kReasonCutShort);
            }
            if (length == kEndOfStream) {
                break;
            }
            const int high = Decode(kDistanceCode);
            // A two-byte match keeps only two low distance bits.
            const int lowBits = length == 2 ? 2 : static_cast<int>(dictionaryBits);
            const unsigned low = bits_.Get(lowBits, ok);
            if (high < 0 || !ok) {
                return out_.Fail(kReasonCutShort);
            }
            const std::size_t distance = ((static_cast<std::size_t>(high) << lowBits) | low) + 1;
            if (distance > pos_) {
                return out_.Fail("distance beyond the window");  // reaches before the first byte
            }
            for (std::size_t i = 0; i < length; ++i) {
                if (!Emit(window_[(pos_ - distance) & (kWindowSize - 1)])) {
                    return out_.FailWrite();
                }
            }
        }
        if (!out_.Full()) {
            return out_.Fail(kReasonTooLittleOutput);  // the stream ended before the declared size
        }
        return out_.Flush() ? kResultOk : out_.FailWrite();
    }

private:
    // The next symbol of a fixed code, or -1 when the input ended inside the code.
    template <int Bits>
    int Decode(const FixedCode<Bits>& code) {
        bits_.Need(Bits);  // near the end fewer bits may be left; the code may still fit
        const unsigned entry = code.entries[bits_.Peek(Bits)];
        const int length = static_cast<int>(entry >> 8);
        if (length > bits_.Available()) {
            return -1;
        }
        bits_.Drop(length);
        return static_cast<int>(entry & 0xFFu);
    }

    bool Emit(std::uint8_t b) {
        window_[pos_++ & (kWindowSize - 1)] = b;
        return out_.Put(b);
    }

    EntryInput& in_;
    BitReader bits_;
    EntryOutput& out_;
    std::array<std::uint8_t, kWindowSize> window_{};
    std::size_t pos_ = 0;
};

}  // namespace

Result DecodeDclImplode(EntryInput& in, EntryOutput& out) {
    // The decoder's tables live on the heap; without memory for them the entry cannot be decoded.
    std::unique_ptr<DclExploder> exploder(new (std::nothrow) DclExploder(in, out));
    if (!exploder) {
        return out.Fail(kReasonNoMemory);
    }
    return exploder->Run();
}

}  // namespace bk::zip
