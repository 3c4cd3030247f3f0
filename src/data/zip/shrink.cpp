// Shrinking (ZIP method 1) as PKWARE's APPNOTE describes it: dynamic LZW with codes of 9 to 13
// bits, read least-significant bit first. Codes 0..255 stand for themselves; code 256 is an
// escape whose following code (at the current size) says what to do: 1 raises the code size by
// one bit, 2 clears every leaf of the string tree so that its codes can be used again, the
// lowest first. New strings take the lowest free code from 257 up; the table never grows
// beyond 8192 codes, and when it is full no string is added until a partial clear.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <new>

#include "data/zip/legacy_methods.h"

namespace bk::zip {
namespace {

constexpr int kInitialCodeSize = 9;
constexpr int kMaxCodeSize = 13;
constexpr int kTableSize = 1 << kMaxCodeSize;
constexpr int kControlCode = 256;
constexpr int kFirstFreeCode = 257;
constexpr unsigned kRaiseCodeSize = 1;
constexpr unsigned kPartialClear = 2;

class Unshrinker {
public:
    Unshrinker(EntryInput& in, EntryOutput& out) : bits_(in), out_(out) {}

    Result Run() {
        while (!out_.Full()) {
            bool ok = true;
            const unsigned code = bits_.Get(codeSize_, ok);
            if (!ok) {
                return out_.Fail(kReasonCutShort);  // the input ended before the declared size was reached
            }
            if (code == kControlCode) {
                const unsigned control = bits_.Get(codeSize_, ok);
                if (!ok) {
                    return out_.Fail(kReasonCutShort);
                }
                if (control == kRaiseCodeSize) {
                    if (codeSize_ == kMaxCodeSize) {
                        return out_.Fail("code size beyond 13 bits");
                    }
                    ++codeSize_;
                } else if (control == kPartialClear) {
                    PartialClear();
                } else {
                    return out_.Fail("unknown escape code");  // no other escape is defined
                }
                continue;
            }
            if (!Expand(code)) {
                return kResultFailed;  // Expand said why
            }
        }
        return out_.Flush() ? kResultOk : out_.FailWrite();
    }

private:
    // Writes the string of `code` and adds the string of the previous code followed by this
    // string's first byte to the table. On failure the output holds the reason.
    bool Expand(unsigned code) {
        if (previous_ < 0) {
            // The first code has nothing before it and must be a plain byte.
            if (code > 255) {
                out_.Fail("the first code is not a byte");
                return false;
            }
            previous_ = static_cast<int>(code);
            return out_.Put(static_cast<std::uint8_t>(code)) || (out_.FailWrite(), false);
        }
        const std::size_t end = scratch_.size();
        std::size_t start = 0;
        if (code < kControlCode || inUse_[code]) {
            if (!Spell(code, end, start)) {
                return false;
            }
        } else if (static_cast<int>(code) == nextFree_) {
            // The code being defined right now: the previous string plus its own first byte.
            if (!Spell(static_cast<unsigned>(previous_), end - 1, start)) {
                return false;
            }
            scratch_[end - 1] = scratch_[start];
        } else {
            out_.Fail("a code that is not defined");
            return false;
        }
        if (nextFree_ < kTableSize) {
            prefix_[nextFree_] = static_cast<std::uint16_t>(previous_);
            suffix_[nextFree_] = scratch_[start];
            inUse_[nextFree_] = true;
            highestAssigned_ = std::max(highestAssigned_, nextFree_);
            AdvanceFree(nextFree_ + 1);
        }
        previous_ = static_cast<int>(code);
        return out_.Write(scratch_.data() + start, end - start) || (out_.FailWrite(), false);
    }

    // Writes the string of `code` into scratch_ so that it ends before `end`, and sets start to
    // its first byte. The walk along the prefixes is bounded by the buffer, so a damaged chain
    // cannot loop.
    bool Spell(unsigned code, std::size_t end, std::size_t& start) {
        std::size_t pos = end;
        while (code >= kFirstFreeCode) {
            if (pos <= 1) {
                out_.Fail("a code whose string never ends");  // its prefixes loop
                return false;
            }
            scratch_[--pos] = suffix_[code];
            code = prefix_[code];
        }
        if (code == kControlCode) {
            out_.Fail("a string that starts with the escape code");
            return false;
        }
        scratch_[--pos] = static_cast<std::uint8_t>(code);
        start = pos;
        return true;
    }

    // Frees every code that no other code uses as its prefix (the leaves of the string tree).
    // Codes above the highest one ever given out were never used and need no look.
    void PartialClear() {
        std::array<bool, kTableSize> isPrefix{};
        for (int c = kFirstFreeCode; c <= highestAssigned_; ++c) {
            if (inUse_[c]) {
                isPrefix[prefix_[c]] = true;
            }
        }
        for (int c = kFirstFreeCode; c <= highestAssigned_; ++c) {
            if (!isPrefix[c]) {
                inUse_[c] = false;
            }
        }
        AdvanceFree(kFirstFreeCode);
    }

    void AdvanceFree(int from) {
        nextFree_ = from;
        while (nextFree_ < kTableSize && inUse_[nextFree_]) {
            ++nextFree_;
        }
    }

    BitReader bits_;
    EntryOutput& out_;
    int codeSize_ = kInitialCodeSize;
    int previous_ = -1;
    int nextFree_ = kFirstFreeCode;
    int highestAssigned_ = kFirstFreeCode - 1;
    std::array<std::uint16_t, kTableSize> prefix_{};
    std::array<std::uint8_t, kTableSize> suffix_{};
    std::array<bool, kTableSize> inUse_{};
    // A string is at most one byte per table code long.
    std::array<std::uint8_t, kTableSize + 1> scratch_{};
};

}  // namespace

Result DecodeShrink(EntryInput& in, EntryOutput& out) {
    // The decoder's tables live on the heap; without memory for them the entry cannot be decoded.
    std::unique_ptr<Unshrinker> unshrinker(new (std::nothrow) Unshrinker(in, out));
    if (!unshrinker) {
        return out.Fail(kReasonNoMemory);
    }
    return unshrinker->Run();
}

}  // namespace bk::zip
