// Imploding (ZIP method 6) as PKWARE's APPNOTE describes it: a sliding dictionary of 4 or 8 KiB
// whose output is coded with two or three Shannon-Fano trees (literals if present, lengths,
// distances) stored at the start of the data. Bits are read least-significant first, and each
// code arrives most-significant bit first. The APPNOTE defines the bytes before the start of
// the output as zeros, so a match may reach back past the first byte.
#include <array>
#include <cstdint>
#include <memory>
#include <new>

#include "data/zip/legacy_methods.h"

namespace bk::zip {
namespace {

constexpr int kMaxCodeBits = 16;
constexpr int kLiteralSymbols = 256;
constexpr int kLengthSymbols = 64;
constexpr int kDistanceSymbols = 64;
constexpr std::size_t kWindowSize = 8192;

// A Shannon-Fano code: the codes of one length are consecutive numbers, given to the symbols
// of that length from the highest value down (the order the APPNOTE's construction uses).
struct ShannonFanoCode {
    std::array<std::uint32_t, kMaxCodeBits + 1> first{};   // first code of each length
    std::array<std::uint16_t, kMaxCodeBits + 1> count{};   // symbols of each length
    std::array<std::uint16_t, kMaxCodeBits + 1> offset{};  // where they start in `symbols`
    std::array<std::uint16_t, kLiteralSymbols> symbols{};  // by length, highest value first
};

class Exploder {
public:
    Exploder(EntryInput& in, EntryOutput& out, bool bigDictionary, bool literalTree)
        : bits_(in),
          out_(out),
          distanceLowBits_(bigDictionary ? 7 : 6),
          literalTree_(literalTree),
          minMatch_(literalTree ? 3 : 2) {}

    Result Run() {
        if (out_.Full()) {
            return out_.Flush() ? kResultOk : out_.FailWrite();
        }
        if ((literalTree_ && !ReadCode(kLiteralSymbols, literals_)) || !ReadCode(kLengthSymbols, lengths_) ||
            !ReadCode(kDistanceSymbols, distances_)) {
            return kResultFailed;  // ReadCode said why
        }
        while (!out_.Full()) {
            bool ok = true;
            if (bits_.Get(1, ok) != 0) {
                const int literal = literalTree_ ? Decode(literals_) : static_cast<int>(bits_.Get(8, ok));
                if (!ok) {
                    return out_.Fail(kReasonCutShort);
                }
                if (literal < 0) {
                    return kResultFailed;  // Decode said why
                }
                if (!Emit(static_cast<std::uint8_t>(literal))) {
                    return out_.FailWrite();
                }
                continue;
            }
            const unsigned low = bits_.Get(distanceLowBits_, ok);
            const int high = Decode(distances_);
            const int lengthCode = Decode(lengths_);
            if (!ok) {
                return out_.Fail(kReasonCutShort);
            }
            if (high < 0 || lengthCode < 0) {
                return kResultFailed;  // Decode said why
            }
            std::size_t length = static_cast<std::size_t>(lengthCode) + minMatch_;
            if (lengthCode == kLengthSymbols - 1) {
                length += bits_.Get(8, ok);
                if (!ok) {
                    return out_.Fail(kReasonCutShort);
                }
            }
            const std::size_t distance = ((static_cast<std::size_t>(high) << distanceLowBits_) | low) + 1;
            for (std::size_t i = 0; i < length; ++i) {
                if (!Emit(window_[(pos_ - distance) & (kWindowSize - 1)])) {
                    return out_.FailWrite();  // more data than the entry declares, or a write error
                }
            }
        }
        return out_.Flush() ? kResultOk : out_.FailWrite();
    }

private:
    // Reads a tree: one byte holding the number of bytes that follow minus one, then bytes of
    // (count - 1) << 4 | (bit length - 1), which give the bit lengths of all symbols in order.
    // The codes follow the APPNOTE's construction; lengths that over-subscribe the code space,
    // or that would give a code that starts with another code, are refused.
    bool ReadCode(int symbolCount, ShannonFanoCode& code) {
        bool ok = true;
        const unsigned groups = bits_.Get(8, ok) + 1;
        std::array<std::uint8_t, kLiteralSymbols> bitLength{};
        int filled = 0;
        for (unsigned g = 0; g < groups && ok; ++g) {
            const unsigned b = bits_.Get(8, ok);
            const int repeat = static_cast<int>(b >> 4) + 1;
            if (repeat > symbolCount - filled) {
                out_.Fail("a tree with more bit lengths than symbols");
                return false;
            }
            for (int i = 0; i < repeat; ++i) {
                bitLength[filled++] = static_cast<std::uint8_t>((b & 15u) + 1);
            }
        }
        if (!ok || filled != symbolCount) {
            out_.Fail(ok ? "a tree with fewer bit lengths than symbols" : kReasonCutShort);
            return false;
        }

        code = ShannonFanoCode{};
        for (int s = 0; s < symbolCount; ++s) {
            ++code.count[bitLength[s]];
        }
        for (int len = 1, at = 0; len <= kMaxCodeBits; ++len) {
            code.offset[len] = static_cast<std::uint16_t>(at);
            at += code.count[len];
        }
        // Codes are handed out from the longest length down, as 16-bit numbers aligned to the
        // left; each one must start at a multiple of its own width for the code to be prefix-free.
        std::uint32_t next = 0;
        for (int len = kMaxCodeBits; len >= 1; --len) {
            if (code.count[len] == 0) {
                continue;
            }
            const std::uint32_t width = std::uint32_t{1} << (kMaxCodeBits - len);
            if (next + code.count[len] * width > (std::uint32_t{1} << kMaxCodeBits)) {
                out_.Fail("code lengths over-subscribed");
                return false;
            }
            if (next % width != 0) {
                out_.Fail("codes that are not prefix-free");
                return false;
            }
            code.first[len] = next >> (kMaxCodeBits - len);
            next += code.count[len] * width;
            int at = code.offset[len];
            for (int s = symbolCount - 1; s >= 0; --s) {
                if (bitLength[s] == len) {
                    code.symbols[at++] = static_cast<std::uint16_t>(s);
                }
            }
        }
        return true;
    }

    // The next symbol, or -1 (with the reason given to the output) when the input ended or
    // holds no code here.
    int Decode(const ShannonFanoCode& code) {
        std::uint32_t value = 0;
        for (int len = 1; len <= kMaxCodeBits; ++len) {
            bool ok = true;
            value = (value << 1) | bits_.Get(1, ok);
            if (!ok) {
                out_.Fail(kReasonCutShort);
                return -1;
            }
            const std::uint32_t index = value - code.first[len];
            if (value >= code.first[len] && index < code.count[len]) {
                return code.symbols[code.offset[len] + index];
            }
        }
        out_.Fail("a bit pattern that is no code");
        return -1;
    }

    bool Emit(std::uint8_t b) {
        window_[pos_++ & (kWindowSize - 1)] = b;
        return out_.Put(b);
    }

    BitReader bits_;
    EntryOutput& out_;
    const int distanceLowBits_;
    const bool literalTree_;
    const std::size_t minMatch_;
    ShannonFanoCode literals_;
    ShannonFanoCode lengths_;
    ShannonFanoCode distances_;
    // Zero-filled, which gives the zeros before the start of the output.
    std::array<std::uint8_t, kWindowSize> window_{};
    std::size_t pos_ = 0;
};

}  // namespace

Result DecodeImplode(EntryInput& in, EntryOutput& out, bool bigDictionary, bool literalTree) {
    // The decoder's tables live on the heap; without memory for them the entry cannot be decoded.
    std::unique_ptr<Exploder> exploder(new (std::nothrow) Exploder(in, out, bigDictionary, literalTree));
    if (!exploder) {
        return out.Fail(kReasonNoMemory);
    }
    return exploder->Run();
}

}  // namespace bk::zip
