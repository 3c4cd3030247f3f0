// Deflate64 ("Enhanced Deflating", ZIP method 9): the block format of RFC 1951 with a 65536-byte
// window, length code 285 carrying 16 extra bits on base 3, and distance codes 30 and 31 in use.
//
// The decoder is table driven: a primary table indexed by the next 11 (literal/length) or 8
// (distance) bits of the input answers most codes in one look-up, longer codes go through one
// second-level table. Bits are refilled a whole 64-bit word at a time, and the output is written
// straight into a flat buffer that keeps the last 64 KiB as history and is handed to the entry's
// output in large pieces.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "core/endian.h"
#include "data/zip/legacy_methods.h"

namespace bk::zip {
namespace {

constexpr std::size_t kWindowSize = 65536;
// The longest match: length code 285 with all 16 extra bits set (3 + 65535).
constexpr std::size_t kMaxMatch = 65538;
// Output collects in pieces of this size (beyond the history) before it is handed on.
constexpr std::size_t kOutputPiece = std::size_t{1} << 20;
// Match copies move 16 bytes at a time and may write this far past the match's end.
constexpr std::size_t kCopySlack = 32;

// Input is read in pieces of this size; a few bytes before the read position are kept so
// that whole bytes still in the bit buffer can be given back before a stored block.
constexpr std::size_t kInputPiece = 65536;
constexpr std::size_t kInputKeep = 8;
// Zero bytes appended after the end of the input, so that the last codes can be looked up
// with a full word; a stream that actually consumes them is truncated.
constexpr std::size_t kInputPad = 32;

// One decoding table entry.
enum Kind : std::uint8_t {
    kLiteral = 0,  // value: the byte (or, in the code-length table, the code-length symbol)
    kBase = 1,     // value: base of a length or distance; extra: how many extra bits follow
    kEnd = 2,      // end of block
    kLink = 3,     // value: offset of the second-level table; extra: its index bits
    kInvalid = 4,  // no code ends here: bad data
};

struct Entry {
    std::uint16_t value;
    std::uint8_t bits;  // code length, the bits consumed by this entry (0 for links and invalid)
    std::uint8_t info;  // kind in the top 3 bits, extra bits in the low 5
};

constexpr std::uint8_t Info(Kind kind, unsigned extra = 0) {
    return static_cast<std::uint8_t>((kind << 5) | extra);
}
constexpr Kind KindOf(Entry e) {
    return static_cast<Kind>(e.info >> 5);
}
constexpr unsigned ExtraOf(Entry e) {
    return e.info & 31u;
}

constexpr int kMaxCodeBits = 15;
constexpr int kLitBits = 11;  // primary index bits of the literal/length table
constexpr int kDistBits = 8;  // primary index bits of the distance table
constexpr int kCodeLenBits = 7;
constexpr int kLitSymbols = 288;
constexpr int kDistSymbols = 32;
constexpr int kCodeLenSymbols = 19;
// Second-level tables are uniform (max length - primary bits); there is at most one per code
// longer than the primary bits, which bounds the space they take.
constexpr std::size_t kLitTableSize = (std::size_t{1} << kLitBits) + kLitSymbols * (1u << (kMaxCodeBits - kLitBits));
constexpr std::size_t kDistTableSize =
    (std::size_t{1} << kDistBits) + kDistSymbols * (1u << (kMaxCodeBits - kDistBits));
constexpr std::size_t kCodeLenTableSize = std::size_t{1} << kCodeLenBits;

// Length codes 257..285: base length and extra bits (code 285 is the 64 KiB variant's).
constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                       31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 3};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16};
// Distance codes 0..31: base distance and extra bits (codes 30 and 31 reach 64 KiB back).
constexpr std::array<std::uint16_t, 32> kDistBase = {
    1,   2,   3,   4,   5,    7,    9,    13,   17,   25,   33,   49,    65,    97,    129,   193,
    257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr std::array<std::uint8_t, 32> kDistExtra = {0, 0, 0, 0, 1, 1, 2,  2,  3,  3,  4,  4,  5,  5,  6,  6,
                                                     7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
static_assert([] {
    for (std::size_t s = 0; s + 1 < kDistBase.size(); ++s) {
        if (kDistBase[s] + (1u << kDistExtra[s]) != kDistBase[s + 1]) {
            return false;
        }
    }
    for (std::size_t s = 0; s + 2 < kLengthBase.size(); ++s) {
        if (kLengthBase[s] + (1u << kLengthExtra[s]) != kLengthBase[s + 1]) {
            return false;
        }
    }
    return kDistBase[31] + (1u << kDistExtra[31]) == kWindowSize + 1;
}());
// The order in which the code-length code's lengths are stored.
constexpr std::array<std::uint8_t, kCodeLenSymbols> kCodeLenOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                                     11, 4,  12, 3, 13, 2, 14, 1, 15};

// What each symbol of an alphabet decodes to, before its code length is known.
struct Alphabets {
    std::array<Entry, kLitSymbols> lit{};
    std::array<Entry, kDistSymbols> dist{};
    std::array<Entry, kCodeLenSymbols> codeLen{};

    constexpr Alphabets() {
        for (int s = 0; s < 256; ++s) {
            lit[s] = {static_cast<std::uint16_t>(s), 0, Info(kLiteral)};
        }
        lit[256] = {0, 0, Info(kEnd)};
        for (int s = 257; s < 286; ++s) {
            lit[s] = {kLengthBase[s - 257], 0, Info(kBase, kLengthExtra[s - 257])};
        }
        // Symbols 286 and 287 take part in the fixed code but mean nothing.
        lit[286] = lit[287] = {0, 0, Info(kInvalid)};
        for (int s = 0; s < kDistSymbols; ++s) {
            dist[s] = {kDistBase[s], 0, Info(kBase, kDistExtra[s])};
        }
        for (int s = 0; s < kCodeLenSymbols; ++s) {
            codeLen[s] = {static_cast<std::uint16_t>(s), 0, Info(kLiteral)};
        }
    }
};
constexpr Alphabets kAlphabets;

enum class Completeness {
    kComplete,       // the code must use every bit pattern
    kSingleAllowed,  // incomplete only as one code of length 1
    kEmptyAllowed,   // also no code at all: a block without matches (distance codes)
};

unsigned Reverse(unsigned code, int bits) {
    unsigned r = 0;
    for (int i = 0; i < bits; ++i) {
        r = (r << 1) | (code & 1u);
        code >>= 1;
    }
    return r;
}

// Builds the decoding table of a canonical Huffman code from its code lengths (RFC 1951 3.2.2).
// Returns why the lengths make no code (they over-subscribe the code space or leave it
// incomplete where that is not allowed), or an empty text when the table was built.
std::string_view BuildTable(const std::uint8_t* lengths, int count, const Entry* symbols, int primaryBits, Entry* table,
                std::size_t tableSize, Completeness completeness) {
    std::array<int, kMaxCodeBits + 1> perLength{};
    for (int s = 0; s < count; ++s) {
        ++perLength[lengths[s]];
    }
    perLength[0] = 0;
    int maxLength = 0;
    int left = 1;
    for (int len = 1; len <= kMaxCodeBits; ++len) {
        left = (left << 1) - perLength[len];
        if (left < 0) {
            return "code lengths over-subscribed";
        }
        if (perLength[len] != 0) {
            maxLength = len;
        }
    }
    if (left > 0) {
        bool allowed = (completeness == Completeness::kEmptyAllowed && maxLength == 0) ||
                       (completeness != Completeness::kComplete && maxLength == 1);
        if (!allowed) {
            return "code lengths incomplete";
        }
    }

    std::array<unsigned, kMaxCodeBits + 2> nextCode{};
    unsigned code = 0;
    for (int len = 1; len <= kMaxCodeBits; ++len) {
        code = (code + static_cast<unsigned>(perLength[len - 1])) << 1;
        nextCode[len] = code;
    }

    const std::size_t primarySize = std::size_t{1} << primaryBits;
    const Entry invalid = {0, 0, Info(kInvalid)};
    std::fill(table, table + primarySize, invalid);
    const int subBits = std::max(0, maxLength - primaryBits);
    const std::size_t subSize = std::size_t{1} << subBits;
    std::size_t used = primarySize;

    for (int s = 0; s < count; ++s) {
        const int len = lengths[s];
        if (len == 0) {
            continue;
        }
        const unsigned reversed = Reverse(nextCode[len]++, len);
        Entry entry = symbols[s];
        entry.bits = static_cast<std::uint8_t>(len);
        if (len <= primaryBits) {
            for (std::size_t i = reversed; i < primarySize; i += std::size_t{1} << len) {
                table[i] = entry;
            }
            continue;
        }
        Entry& link = table[reversed & (primarySize - 1)];
        if (KindOf(link) != kLink) {
            if (used + subSize > tableSize) {
                return "code lengths over-subscribed";  // cannot happen after the checks above
            }
            link = {static_cast<std::uint16_t>(used), 0, Info(kLink, static_cast<unsigned>(subBits))};
            std::fill(table + used, table + used + subSize, invalid);
            used += subSize;
        }
        Entry* sub = table + link.value;
        for (std::size_t i = reversed >> primaryBits; i < subSize; i += std::size_t{1} << (len - primaryBits)) {
            sub[i] = entry;
        }
    }
    return {};
}

struct FixedTables {
    std::array<Entry, kLitTableSize> lit{};
    std::array<Entry, kDistTableSize> dist{};

    FixedTables() {
        std::array<std::uint8_t, kLitSymbols> litLengths{};
        std::fill(litLengths.begin(), litLengths.begin() + 144, 8);
        std::fill(litLengths.begin() + 144, litLengths.begin() + 256, 9);
        std::fill(litLengths.begin() + 256, litLengths.begin() + 280, 7);
        std::fill(litLengths.begin() + 280, litLengths.end(), 8);
        std::array<std::uint8_t, kDistSymbols> distLengths{};
        distLengths.fill(5);
        BuildTable(litLengths.data(), kLitSymbols, kAlphabets.lit.data(), kLitBits, lit.data(), lit.size(),
                   Completeness::kComplete);
        BuildTable(distLengths.data(), kDistSymbols, kAlphabets.dist.data(), kDistBits, dist.data(), dist.size(),
                   Completeness::kComplete);
    }
};

const FixedTables& Fixed() {
    static const FixedTables tables;
    return tables;
}

inline std::uint64_t Load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big) {
        v = __builtin_bswap64(v);
    }
    return v;
}

class Inflater {
public:
    Inflater(EntryInput& in, EntryOutput& out) : in_(in), out_(out), limit_(out.Limit()) {}

    Result Run();

private:
    // Records why decoding stopped (see EntryOutput::Fail); false, for the callers' returns.
    bool Fail(std::string_view reason) {
        out_.Fail(reason);
        return false;
    }
    bool RefillInput();
    bool Refill() {
        if (inLimit_ - ip_ < 8 && !RefillInput()) {
            return false;
        }
        bitBuf_ |= Load64(ip_) << bitCount_;
        ip_ += (63 - bitCount_) >> 3;
        bitCount_ |= 56;
        return true;
    }
    bool GetBits(unsigned n, unsigned& value) {
        if (bitCount_ < n && !Refill()) {
            return false;
        }
        value = static_cast<unsigned>(bitBuf_ & ((std::uint64_t{1} << n) - 1));
        bitBuf_ >>= n;
        bitCount_ -= n;
        return true;
    }
    // The next input byte, read directly (only between blocks, with the bit buffer empty).
    bool NextByte(std::uint8_t& b) {
        if (ip_ >= inBuf_.get() + realEnd_) {
            if (eof_) {
                return false;
            }
            RefillInput();
            if (ip_ >= inBuf_.get() + realEnd_) {
                return false;
            }
        }
        b = *ip_++;
        return true;
    }
    bool StoredBlock();
    bool ReadDynamicTables();
    bool HuffmanBlock(const Entry* lit, const Entry* dist);
    bool Flush();
    bool Truncated() const {
        // Bits consumed beyond the real end of the input (the zero padding) mean a cut stream.
        return eof_ && static_cast<std::uint64_t>(ip_ - inBuf_.get()) * 8 - bitCount_ > realEnd_ * 8;
    }

    EntryInput& in_;
    EntryOutput& out_;
    const std::uint64_t limit_;

    std::unique_ptr<std::uint8_t[]> inBuf_;
    std::size_t realEnd_ = 0;  // bytes of real input in inBuf_
    const std::uint8_t* ip_ = nullptr;
    const std::uint8_t* inLimit_ = nullptr;  // fast refills may load 8 bytes below this
    bool eof_ = false;
    std::uint64_t bitBuf_ = 0;
    unsigned bitCount_ = 0;

    std::unique_ptr<std::uint8_t[]> outBuf_;
    std::size_t op_ = 0;           // write position in outBuf_
    std::size_t written_ = 0;      // outBuf_ holds bytes up to here that were handed on already
    std::uint64_t discarded_ = 0;  // output bytes dropped from the front of outBuf_
    std::size_t flushAt_ = SIZE_MAX;
    std::size_t limitAt_ = 0;  // the declared end as a position in outBuf_

    std::unique_ptr<Entry[]> lit_;
    std::unique_ptr<Entry[]> dist_;
};

bool Inflater::RefillInput() {
    if (eof_) {
        return false;  // past the padding: the stream is cut short
    }
    std::uint8_t* buf = inBuf_.get();
    const std::size_t pos = static_cast<std::size_t>(ip_ - buf);
    const std::size_t keepFrom = pos > kInputKeep ? pos - kInputKeep : 0;
    std::memmove(buf, buf + keepFrom, realEnd_ - keepFrom);
    realEnd_ -= keepFrom;
    ip_ = buf + (pos - keepFrom);
    const std::size_t got = in_.Read(buf + realEnd_, kInputKeep + kInputPiece - realEnd_);
    realEnd_ += got;
    if (got == 0 || in_.Remaining() == 0 || in_.SourceFailed()) {
        eof_ = true;
        std::memset(buf + realEnd_, 0, kInputPad);
        inLimit_ = buf + realEnd_ + kInputPad;
    } else {
        inLimit_ = buf + realEnd_;
    }
    return inLimit_ - ip_ >= 8;
}

bool Inflater::Flush() {
    std::uint8_t* buf = outBuf_.get();
    if (op_ > written_ && !out_.Write(buf + written_, op_ - written_)) {
        out_.FailWrite();
        return false;
    }
    if (op_ > kWindowSize) {
        const std::size_t shift = op_ - kWindowSize;
        std::memmove(buf, buf + shift, kWindowSize);
        discarded_ += shift;
        op_ = kWindowSize;
    }
    written_ = op_;
    limitAt_ = static_cast<std::size_t>(limit_ - discarded_ > SIZE_MAX / 2 ? SIZE_MAX / 2 : limit_ - discarded_);
    return true;
}

bool Inflater::StoredBlock() {
    // Give back the whole bytes still held in the bit buffer; the block starts at a byte boundary.
    bitBuf_ >>= bitCount_ & 7u;
    bitCount_ &= ~7u;
    ip_ -= bitCount_ >> 3;
    bitBuf_ = 0;
    bitCount_ = 0;
    if (eof_ && static_cast<std::size_t>(ip_ - inBuf_.get()) > realEnd_) {
        return Fail(kReasonCutShort);
    }
    std::uint8_t header[4];
    for (std::uint8_t& b : header) {
        if (!NextByte(b)) {
            return Fail(kReasonCutShort);
        }
    }
    const unsigned length = ReadLe16(header);
    const unsigned check = ReadLe16(header + 2);
    if (length != (~check & 0xFFFFu)) {
        return Fail("stored block length does not match its complement");
    }
    std::size_t left = length;
    while (left > 0) {
        std::size_t available = static_cast<std::size_t>(inBuf_.get() + realEnd_ - ip_);
        if (available == 0) {
            if (eof_) {
                return Fail(kReasonCutShort);
            }
            RefillInput();
            available = static_cast<std::size_t>(inBuf_.get() + realEnd_ - ip_);
            if (available == 0) {
                return Fail(kReasonCutShort);
            }
        }
        if (op_ >= limitAt_) {
            return Fail(kReasonTooMuchOutput);
        }
        if (op_ >= flushAt_ && !Flush()) {
            return false;
        }
        std::size_t n = std::min({left, available, limitAt_ - op_});
        if (flushAt_ != SIZE_MAX) {
            n = std::min(n, flushAt_ + kMaxMatch - op_);
        }
        std::memcpy(outBuf_.get() + op_, ip_, n);
        ip_ += n;
        op_ += n;
        left -= n;
    }
    return true;
}

bool Inflater::ReadDynamicTables() {
    unsigned hlit = 0;
    unsigned hdist = 0;
    unsigned hclen = 0;
    if (!GetBits(5, hlit) || !GetBits(5, hdist) || !GetBits(4, hclen)) {
        return Fail(kReasonCutShort);
    }
    hlit += 257;
    hdist += 1;
    hclen += 4;
    if (hlit > 286) {
        return Fail("too many length codes");
    }
    std::array<std::uint8_t, kCodeLenSymbols> codeLenLengths{};
    for (unsigned i = 0; i < hclen; ++i) {
        unsigned len = 0;
        if (!GetBits(3, len)) {
            return Fail(kReasonCutShort);
        }
        codeLenLengths[kCodeLenOrder[i]] = static_cast<std::uint8_t>(len);
    }
    std::array<Entry, kCodeLenTableSize> codeLenTable{};
    if (std::string_view why = BuildTable(codeLenLengths.data(), kCodeLenSymbols, kAlphabets.codeLen.data(),
                                          kCodeLenBits, codeLenTable.data(), codeLenTable.size(),
                                          Completeness::kSingleAllowed);
        !why.empty()) {
        return Fail(why);
    }

    std::array<std::uint8_t, kLitSymbols + kDistSymbols> lengths{};
    const unsigned total = hlit + hdist;
    unsigned i = 0;
    while (i < total) {
        if (bitCount_ < 16 && !Refill()) {
            return Fail(kReasonCutShort);
        }
        const Entry e = codeLenTable[bitBuf_ & ((1u << kCodeLenBits) - 1)];
        if (KindOf(e) != kLiteral) {
            return Fail("a bit pattern that is no code");
        }
        bitBuf_ >>= e.bits;
        bitCount_ -= e.bits;
        if (e.value < 16) {
            lengths[i++] = static_cast<std::uint8_t>(e.value);
            continue;
        }
        unsigned repeat = 0;
        std::uint8_t value = 0;
        if (e.value == 16) {
            if (i == 0) {
                return Fail("a repeated code length with none before it");
            }
            if (!GetBits(2, repeat)) {
                return Fail(kReasonCutShort);
            }
            value = lengths[i - 1];
            repeat += 3;
        } else if (e.value == 17) {
            if (!GetBits(3, repeat)) {
                return Fail(kReasonCutShort);
            }
            repeat += 3;
        } else {
            if (!GetBits(7, repeat)) {
                return Fail(kReasonCutShort);
            }
            repeat += 11;
        }
        if (repeat > total - i) {
            return Fail("code lengths repeated past the last symbol");
        }
        std::fill_n(lengths.begin() + i, repeat, value);
        i += repeat;
    }
    if (lengths[256] == 0) {
        return Fail("no end-of-block code");  // a block must be able to end
    }
    std::string_view why = BuildTable(lengths.data(), static_cast<int>(hlit), kAlphabets.lit.data(), kLitBits,
                                      lit_.get(), kLitTableSize, Completeness::kSingleAllowed);
    if (why.empty()) {
        why = BuildTable(lengths.data() + hlit, static_cast<int>(hdist), kAlphabets.dist.data(), kDistBits,
                         dist_.get(), kDistTableSize, Completeness::kEmptyAllowed);
    }
    return why.empty() || Fail(why);
}

// The hot loop. State lives in locals while it runs: the output buffer is written through
// byte pointers, which the compiler would otherwise have to assume alias the members.
bool Inflater::HuffmanBlock(const Entry* lit, const Entry* dist) {
    std::uint64_t bitBuf = bitBuf_;
    unsigned bitCount = bitCount_;
    const std::uint8_t* ip = ip_;
    const std::uint8_t* inLimit = inLimit_;
    std::uint8_t* const ob = outBuf_.get();
    std::size_t op = op_;
    std::size_t limitAt = limitAt_;
    const std::size_t flushAt = flushAt_;
    std::size_t stopAt = std::min(limitAt, flushAt);
    bool ok = false;

    constexpr std::uint64_t kLitMask = (1u << kLitBits) - 1;
    constexpr std::uint64_t kDistMask = (1u << kDistBits) - 1;

    auto save = [&] {
        bitBuf_ = bitBuf;
        bitCount_ = bitCount;
        ip_ = ip;
        op_ = op;
    };
    auto load = [&] {
        bitBuf = bitBuf_;
        bitCount = bitCount_;
        ip = ip_;
        inLimit = inLimit_;
        op = op_;
        limitAt = limitAt_;
        stopAt = std::min(limitAt, flushAt);
    };

    for (;;) {
        if (inLimit - ip < 8) {
            save();
            if (!Refill()) {
                Fail(kReasonCutShort);
                break;
            }
            load();
        } else {
            bitBuf |= Load64(ip) << bitCount;
            ip += (63 - bitCount) >> 3;
            bitCount |= 56;
        }
        // At least 56 bits: a literal/length code (15) with its extra bits (16) fits.
        Entry e = lit[bitBuf & kLitMask];
        if (KindOf(e) == kLink) {
            e = lit[e.value + ((bitBuf >> kLitBits) & ((1u << ExtraOf(e)) - 1))];
        }
        bitBuf >>= e.bits;
        bitCount -= e.bits;
        if (e.info == Info(kLiteral)) {
            if (op >= stopAt) {
                if (op >= limitAt) {
                    Fail(kReasonTooMuchOutput);
                    break;
                }
                save();
                if (!Flush()) {
                    break;
                }
                load();
            }
            ob[op++] = static_cast<std::uint8_t>(e.value);
            // A second literal usually follows without a refill (56 - 15 bits are left).
            Entry e2 = lit[bitBuf & kLitMask];
            if (e2.info == Info(kLiteral) && op < stopAt) {
                bitBuf >>= e2.bits;
                bitCount -= e2.bits;
                ob[op++] = static_cast<std::uint8_t>(e2.value);
            }
            continue;
        }
        const Kind kind = KindOf(e);
        if (kind == kEnd) {
            ok = true;
            break;
        }
        if (kind != kBase) {
            Fail("a bit pattern that is no code");
            break;
        }
        unsigned extra = ExtraOf(e);
        const std::size_t length = e.value + static_cast<std::size_t>(bitBuf & ((std::uint64_t{1} << extra) - 1));
        bitBuf >>= extra;
        bitCount -= extra;

        if (bitCount < kMaxCodeBits + 14) {
            if (inLimit - ip < 8) {
                save();
                if (!Refill()) {
                    Fail(kReasonCutShort);
                    break;
                }
                load();
            } else {
                bitBuf |= Load64(ip) << bitCount;
                ip += (63 - bitCount) >> 3;
                bitCount |= 56;
            }
        }
        Entry d = dist[bitBuf & kDistMask];
        if (KindOf(d) == kLink) {
            d = dist[d.value + ((bitBuf >> kDistBits) & ((1u << ExtraOf(d)) - 1))];
        }
        if (KindOf(d) != kBase) {
            Fail("a bit pattern that is no code");
            break;
        }
        bitBuf >>= d.bits;
        bitCount -= d.bits;
        extra = ExtraOf(d);
        const std::size_t distance = d.value + static_cast<std::size_t>(bitBuf & ((std::uint64_t{1} << extra) - 1));
        bitBuf >>= extra;
        bitCount -= extra;

        // The history always holds the whole window once anything was flushed, so only a
        // distance reaching before the first output byte can be out of range.
        if (distance > op) {
            Fail("distance beyond the window");
            break;
        }
        if (length > limitAt - op) {
            Fail(kReasonTooMuchOutput);
            break;
        }
        std::uint8_t* dst = ob + op;
        const std::uint8_t* src = dst - distance;
        if (distance >= 16) {
            std::uint8_t* const end = dst + length;
            do {
                std::memcpy(dst, src, 16);
                dst += 16;
                src += 16;
            } while (dst < end);
        } else if (distance == 1) {
            std::memset(dst, *src, length);
        } else if (distance >= 8) {
            std::uint8_t* const end = dst + length;
            do {
                std::memcpy(dst, src, 8);
                dst += 8;
                src += 8;
            } while (dst < end);
        } else {
            for (std::size_t i = 0; i < length; ++i) {
                dst[i] = src[i];
            }
        }
        op += length;
        if (op >= flushAt) {
            save();
            if (!Flush()) {
                break;
            }
            load();
        }
    }
    save();
    return ok;
}

Result Inflater::Run() {
    // Room for the history, one piece of output and the longest match past it; a small entry
    // gets a buffer of its own size.
    const std::uint64_t wholeBuffer = kWindowSize + kOutputPiece;
    std::size_t outSize = 0;
    if (limit_ <= wholeBuffer) {
        outSize = static_cast<std::size_t>(limit_) + kCopySlack;
        limitAt_ = static_cast<std::size_t>(limit_);
    } else {
        outSize = static_cast<std::size_t>(wholeBuffer) + kMaxMatch + kCopySlack;
        flushAt_ = static_cast<std::size_t>(wholeBuffer);
        limitAt_ = static_cast<std::size_t>(std::min<std::uint64_t>(limit_, SIZE_MAX / 2));
    }
    outBuf_.reset(new (std::nothrow) std::uint8_t[outSize]);
    inBuf_.reset(new (std::nothrow) std::uint8_t[kInputKeep + kInputPiece + kInputPad]);
    if (!outBuf_ || !inBuf_) {
        return out_.Fail(kReasonNoMemory);
    }
    ip_ = inLimit_ = inBuf_.get();

    // An empty entry may come without any data at all.
    if (limit_ == 0 && in_.Remaining() == 0) {
        return kResultOk;
    }

    bool ok = true;
    for (bool last = false; ok && !last;) {
        unsigned header = 0;
        if (!GetBits(3, header)) {
            ok = Fail(kReasonCutShort);
            break;
        }
        last = (header & 1u) != 0;
        switch (header >> 1) {
            case 0:
                ok = StoredBlock();
                break;
            case 1:
                ok = HuffmanBlock(Fixed().lit.data(), Fixed().dist.data());
                break;
            case 2:
                if (!lit_) {
                    lit_.reset(new (std::nothrow) Entry[kLitTableSize]);
                    dist_.reset(new (std::nothrow) Entry[kDistTableSize]);
                }
                if (!lit_ || !dist_) {
                    ok = Fail(kReasonNoMemory);
                    break;
                }
                ok = ReadDynamicTables() && HuffmanBlock(lit_.get(), dist_.get());
                break;
            default:
                ok = Fail("reserved block type");
                break;
        }
        ok = ok && (!Truncated() || Fail(kReasonCutShort));
    }
    if (!ok) {
        return kResultFailed;  // the reason is recorded where the fault was found
    }
    if (discarded_ + op_ != limit_) {
        return out_.Fail(kReasonTooLittleOutput);
    }
    if (!Flush() || !out_.Flush()) {
        return out_.FailWrite();
    }
    return kResultOk;
}

}  // namespace

Result DecodeDeflate64(EntryInput& in, EntryOutput& out) {
    Inflater inflater(in, out);
    return inflater.Run();
}

}  // namespace bk::zip
