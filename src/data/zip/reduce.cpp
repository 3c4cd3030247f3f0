// Reducing (ZIP methods 2 to 5, compression factor 1 to 4) as PKWARE's APPNOTE describes it.
// Two stages: a probabilistic stage that codes each byte relative to a "follower set" of the
// byte before it, and a run stage in which the byte 144 (DLE) introduces a back-reference of
// length and distance packed into the following bytes. Bits are read least-significant first.
// The APPNOTE defines the bytes before the start of the output as zeros, so a back-reference
// may reach up to 4096 bytes back from the very first byte.
#include <array>
#include <cstdint>
#include <memory>
#include <new>

#include "data/zip/legacy_methods.h"

namespace bk::zip {
namespace {

constexpr unsigned kDle = 144;
constexpr unsigned kMaxFollowers = 32;
// The farthest back-reference: (upper 4 bits of V) * 256 + 255 + 1 with factor 4.
constexpr std::size_t kWindowSize = 4096;

// B(N): the bits that index a follower set of N bytes, at least one (so a set of one byte
// still costs a bit).
constexpr std::array<std::uint8_t, kMaxFollowers + 1> kIndexBits = {0, 1, 1, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4,
                                                                    5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};

class Expander {
public:
    Expander(EntryInput& in, EntryOutput& out, int factor) : bits_(in), out_(out), factor_(factor) {}

    Result Run() {
        if (out_.Full()) {
            return out_.Flush() ? kResultOk : out_.FailWrite();
        }
        if (!ReadFollowerSets()) {
            return kResultFailed;  // it said why
        }
        // Length and distance live in the V byte: the low (8 - factor) bits hold the length,
        // the top `factor` bits the distance's high byte.
        const unsigned lengthMask = 0xFFu >> factor_;
        int state = 0;
        unsigned v = 0;
        std::size_t length = 0;
        while (!out_.Full()) {
            int c = NextByte();
            if (c < 0) {
                return kResultFailed;  // NextByte said why
            }
            const unsigned b = static_cast<unsigned>(c);
            bool ok = true;
            switch (state) {
                case 0:
                    if (b == kDle) {
                        state = 1;
                    } else {
                        ok = Emit(static_cast<std::uint8_t>(b));
                    }
                    break;
                case 1:
                    if (b == 0) {
                        ok = Emit(kDle);
                        state = 0;
                    } else {
                        v = b;
                        length = v & lengthMask;
                        state = length == lengthMask ? 2 : 3;
                    }
                    break;
                case 2:
                    length += b;
                    state = 3;
                    break;
                default: {
                    const std::size_t distance = ((v >> (8 - factor_)) << 8) + b + 1;
                    ok = Copy(distance, length + 3);
                    state = 0;
                    break;
                }
            }
            if (!ok) {
                return out_.FailWrite();  // more data than the entry declares, or a write error
            }
        }
        return out_.Flush() ? kResultOk : out_.FailWrite();
    }

private:
    // Follower sets are stored from S(255) down to S(0): a 6-bit count, then that many bytes.
    bool ReadFollowerSets() {
        for (int j = 255; j >= 0; --j) {
            bool ok = true;
            const unsigned count = bits_.Get(6, ok);
            if (!ok || count > kMaxFollowers) {
                out_.Fail(ok ? "a follower set of more than 32 bytes" : kReasonCutShort);
                return false;
            }
            setSize_[j] = static_cast<std::uint8_t>(count);
            for (unsigned i = 0; i < count; ++i) {
                followers_[j][i] = static_cast<std::uint8_t>(bits_.Get(8, ok));
            }
            if (!ok) {
                out_.Fail(kReasonCutShort);
                return false;
            }
        }
        return true;
    }

    // The next byte of the probabilistic stage, or -1 (with the reason given to the output)
    // when the input ended or is bad.
    int NextByte() {
        bool ok = true;
        const unsigned size = setSize_[last_];
        unsigned b = 0;
        if (size == 0 || bits_.Get(1, ok) != 0) {
            b = bits_.Get(8, ok);
        } else {
            const unsigned index = bits_.Get(kIndexBits[size], ok);
            if (index >= size) {
                out_.Fail("a follower index past the end of its set");
                return -1;
            }
            b = followers_[last_][index];
        }
        if (!ok) {
            out_.Fail(kReasonCutShort);
            return -1;
        }
        last_ = static_cast<std::uint8_t>(b);
        return static_cast<int>(b);
    }

    bool Emit(std::uint8_t b) {
        window_[pos_++ & (kWindowSize - 1)] = b;
        return out_.Put(b);
    }

    bool Copy(std::size_t distance, std::size_t length) {
        for (std::size_t i = 0; i < length; ++i) {
            if (!Emit(window_[(pos_ - distance) & (kWindowSize - 1)])) {
                return false;
            }
        }
        return true;
    }

    BitReader bits_;
    EntryOutput& out_;
    const int factor_;
    std::uint8_t last_ = 0;
    std::array<std::uint8_t, 256> setSize_{};
    std::array<std::array<std::uint8_t, kMaxFollowers>, 256> followers_{};
    // Zero-filled, which gives the zeros before the start of the output.
    std::array<std::uint8_t, kWindowSize> window_{};
    std::size_t pos_ = 0;
};

}  // namespace

Result DecodeReduce(EntryInput& in, EntryOutput& out, int factor) {
    if (factor < 1 || factor > 4) {
        return out.Fail("no such reduction factor");
    }
    // The decoder's tables live on the heap; without memory for them the entry cannot be decoded.
    std::unique_ptr<Expander> expander(new (std::nothrow) Expander(in, out, factor));
    if (!expander) {
        return out.Fail(kReasonNoMemory);
    }
    return expander->Run();
}

}  // namespace bk::zip
