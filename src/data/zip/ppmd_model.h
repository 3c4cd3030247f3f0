// PPMd variant I revision 1 decoder, written from Shkarin's description of PPMII ("PPM: one
// step to practicality", DCC 2002), the notes of his variant I release and PKWARE's APPNOTE.
//
// The model: contexts (one 12-byte unit each) hold the statistics of the symbols seen after
// them, as 6-byte states (symbol, frequency, successor). A successor is either the context one
// order higher or, while that context does not exist yet, a position in the text area where the
// following bytes were kept. A context with a single symbol ("binary context") keeps its state
// inside the context unit and is coded with an adaptive bit probability (BinSumm); others code
// their symbols by frequency, and after an escape the lower-order contexts exclude the symbols
// already seen and estimate the escape from secondary statistics (SEE). All of the model lives
// in one arena: the text area grows up from its start, the units area sits at its end, and a
// sub-allocator hands out blocks of 1 to 128 units from 38 free lists.
//
// This header is shared by the three parts of the decoder alone: the sub-allocator
// (ppmd_allocator.cpp), the range decoder (ppmd_range_decoder.cpp) and the model
// (ppmd_model.cpp); the rest of the program sees only PpmdDecoder (ppmd.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "data/zip/entry_io.h"
#include "data/zip/ppmd.h"

namespace bk::zip::ppmd {

inline constexpr int kMinOrder = PpmdDecoder::kMinOrder;
inline constexpr int kMaxMemoryMegabytes = PpmdDecoder::kMaxMemoryMegabytes;
inline constexpr std::uint32_t kMinMemoryBytes = PpmdDecoder::kMinMemoryBytes;
inline constexpr int kEndMark = PpmdDecoder::kEndMark;
inline constexpr int kError = PpmdDecoder::kError;

inline constexpr std::uint32_t kUnitSize = 12;
inline constexpr std::uint32_t kStateSize = 6;
inline constexpr unsigned kNumIndexes = 38;  // free lists
inline constexpr unsigned kMaxFreq = 124;    // a symbol frequency above this halves the context's statistics
inline constexpr unsigned kPeriodBits = 7;   // adaptation period of the SEE and binary estimates
inline constexpr unsigned kInterval = 1u << kPeriodBits;
inline constexpr unsigned kBinBits = 14;  // binary probabilities are out of 2^14
inline constexpr std::uint32_t kBinScale = 1u << kBinBits;
inline constexpr unsigned kOrderBound = 9;                // cut-off keeps single-symbol contexts up to this order
inline constexpr std::uint32_t kTop = 1u << 24;           // range coder: a byte leaves when the top byte is settled
inline constexpr std::uint32_t kBottom = 1u << 15;        // range coder: smallest range before forced renormalising
inline constexpr std::uint32_t kFreeStamp = 0xFFFFFFFFu;  // first word of a unit on a free list
// Bytes allocated past the masked arena: more than any span read or written from one masked
// offset (257 states, or a block of 128 units copied as a whole).
inline constexpr std::uint32_t kSlack = 2048;
// Suffix chains and successor paths are at most as long as the model order (plus one); a walk
// longer than this means the model is corrupt.
inline constexpr unsigned kMaxChain = 256;

// Reasons of failure found in more than one place.
inline constexpr std::string_view kBrokenFreeLists = "the model's free lists are broken";
inline constexpr std::string_view kLongChain = "a context chain longer than the model order";
inline constexpr std::string_view kRangeCollapsed = "the range decoder's range collapsed";
inline constexpr std::string_view kCodeBeyondCounts = "a code beyond the symbol counts";

// Context flags.
inline constexpr unsigned kFlagRescaled = 0x04;      // its frequencies were halved
inline constexpr unsigned kFlagSymbolHigh = 0x08;    // it holds a symbol of 0x40 or above
inline constexpr unsigned kFlagPreviousHigh = 0x10;  // the symbol leading into it is 0x40 or above

constexpr unsigned SymbolHigh(unsigned symbol) {
    return symbol >= 0x40 ? kFlagSymbolHigh : 0;
}
constexpr unsigned PreviousHigh(unsigned symbol) {
    return symbol >= 0x40 ? kFlagPreviousHigh : 0;
}

// Initial escape estimates of binary contexts, by the low three bits of the column.
inline constexpr std::uint16_t kInitBinEsc[8] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3, 0x64A1, 0x5ABC, 0x6632, 0x6051};
// Initial escape frequency of a context that grows from one symbol to two, by the binary
// probability (its top four bits) of the escape just coded.
inline constexpr std::uint8_t kExpEscape[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};

struct Tables {
    // Free-list index -> block size in units: 1..4, then 6..12 by 2, 15..24 by 3, 28..128 by 4.
    std::array<std::uint8_t, kNumIndexes> indexUnits{};
    // Units - 1 -> the smallest free-list index whose blocks hold that many units (sizes above
    // 128 only arise in a corrupt model and map to the largest list).
    std::array<std::uint8_t, 256> unitsIndex{};
    // Quantisation of a symbol count or frequency: 0..4 stay, then classes growing by one.
    std::array<std::uint8_t, 260> quantised{};
    // Symbols - 1 of the suffix context -> column offset of a binary estimate.
    std::array<std::uint8_t, 256> suffixColumn{};
};

constexpr Tables MakeTables() {
    Tables t;
    unsigned units = 0;
    for (unsigned i = 0; i < kNumIndexes; i++) {
        units += i < 4 ? 1 : i < 8 ? 2 : i < 12 ? 3 : 4;
        t.indexUnits[i] = static_cast<std::uint8_t>(units);
    }
    for (unsigned u = 1, i = 0; u <= 256; u++) {
        while (i < kNumIndexes - 1 && t.indexUnits[i] < u) {
            i++;
        }
        t.unitsIndex[u - 1] = static_cast<std::uint8_t>(i);
    }
    unsigned i = 0;
    for (; i < 5; i++) {
        t.quantised[i] = static_cast<std::uint8_t>(i);
    }
    for (unsigned m = 5, k = 1; i < 260; i++) {
        t.quantised[i] = static_cast<std::uint8_t>(m);
        if (--k == 0) {
            k = ++m - 4;
        }
    }
    t.suffixColumn[0] = 0;
    t.suffixColumn[1] = 2;
    for (unsigned n = 2; n < 256; n++) {
        t.suffixColumn[n] = n < 11 ? 4 : 6;
    }
    return t;
}

inline constexpr Tables kTables = MakeTables();
inline constexpr unsigned kBinRows = kTables.quantised[255] + 1u;  // reachable rows, a corrupt model's included
inline constexpr unsigned kSeeRows = 24;
static_assert(kTables.indexUnits[kNumIndexes - 1] == 128);
static_assert(kTables.quantised[kTables.quantised.size() - 1] - 3u < 32);

// The type of every access to the model's arena. It is neither a character type nor the type of
// any member of the model, so the compiler may take a store into the arena to leave the model's
// own fields (the arena's base and mask, the range decoder, the current context...) unchanged
// and keep them in registers across it; and it is one type for all of the arena, so that its
// accesses stay ordered among themselves whatever their width. (Stores through uint8_t, a
// character type, made the compiler reload every field after each of them.)
enum class ArenaByte : std::uint8_t {};

// Loads and stores of the arena's little-endian fields through an already masked pointer.
inline unsigned Load8(const ArenaByte* p) {
    return static_cast<unsigned>(*p);
}
inline void Store8(ArenaByte* p, unsigned v) {
    *p = static_cast<ArenaByte>(v);
}
inline unsigned Load16(const ArenaByte* p) {
    return static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8;
}
inline void Store16(ArenaByte* p, unsigned v) {
    p[0] = static_cast<ArenaByte>(v);
    p[1] = static_cast<ArenaByte>(v >> 8);
}
inline std::uint32_t Load32(const ArenaByte* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline void Store32(ArenaByte* p, std::uint32_t v) {
    p[0] = static_cast<ArenaByte>(v);
    p[1] = static_cast<ArenaByte>(v >> 8);
    p[2] = static_cast<ArenaByte>(v >> 16);
    p[3] = static_cast<ArenaByte>(v >> 24);
}

// A state (Symbol, Freq, Successor) through a masked pointer. The states of one context are
// walked from a single masked pointer: at most 256 of them follow it, which the arena's slack
// covers, so the walk needs no mask per state.
class StateView {
public:
    StateView() = default;
    explicit StateView(ArenaByte* p) : p_(p) {}
    ArenaByte* Ptr() const { return p_; }
    unsigned Symbol() const { return Load8(p_); }
    void SetSymbol(unsigned v) const { Store8(p_, v); }
    unsigned Freq() const { return Load8(p_ + 1); }
    void SetFreq(unsigned v) const { Store8(p_ + 1, v); }
    std::uint32_t Successor() const { return Load32(p_ + 2); }
    void SetSuccessor(std::uint32_t v) const { Store32(p_ + 2, v); }
    // All three fields at once, as one 32- and one 16-bit store (written field by field, the
    // compiler merges the stores in ways that cost more).
    void Set(unsigned symbol, unsigned freq, std::uint32_t successor) const {
        Store32(p_, (symbol & 0xFF) | (freq & 0xFF) << 8 | successor << 16);
        Store16(p_ + 4, successor >> 16);
    }
    StateView operator+(unsigned k) const { return StateView(p_ + k * kStateSize); }
    StateView operator-(unsigned k) const { return StateView(p_ - k * kStateSize); }
    StateView& operator++() {
        p_ += kStateSize;
        return *this;
    }
    bool operator==(const StateView&) const = default;

private:
    ArenaByte* p_;  // left undefined by default: arrays of states to fill stay uncleared
};

// A context (see Model) through a masked pointer: its unit lies within the slack past it.
class ContextView {
public:
    explicit ContextView(ArenaByte* p) : p_(p) {}
    unsigned NumStats() const { return Load8(p_); }
    void SetNumStats(unsigned v) const { Store8(p_, v); }
    unsigned Flags() const { return Load8(p_ + 1); }
    void SetFlags(unsigned v) const { Store8(p_ + 1, v); }
    unsigned SummFreq() const { return Load16(p_ + 2); }
    void SetSummFreq(unsigned v) const { Store16(p_ + 2, v); }
    std::uint32_t Stats() const { return Load32(p_ + 4); }
    void SetStats(std::uint32_t v) const { Store32(p_ + 4, v); }
    std::uint32_t Suffix() const { return Load32(p_ + 8); }
    void SetSuffix(std::uint32_t v) const { Store32(p_ + 8, v); }
    StateView OneState() const { return StateView(p_ + 2); }

private:
    ArenaByte* p_;
};

// The run length only grows while predictions keep succeeding; it wraps rather than overflow on
// a stream longer than 2^31 symbols.
constexpr int WrappingAdd(int value, unsigned add) {
    return static_cast<int>(static_cast<unsigned>(value) + add);
}

// The model's memory, zeroed. It is mapped from the system where the system allows: untouched
// pages then cost nothing and every page comes zeroed, whereas the C library, once it has
// raised its threshold for mapping (it does after the first such block is freed), hands out
// the next model from its heap and clears all of it, used or not. A model of 2 MiB or more is
// also put on large pages where the system offers them (see Allocate).
class Arena {
public:
    Arena() = default;
    ~Arena() { Release(); }
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    // A fresh zeroed block of `bytes`; false when there is no memory.
    bool Allocate(std::size_t bytes);
    std::uint8_t* Data() const { return data_; }

private:
    void Release();

    static constexpr std::size_t kLargePage = std::size_t{2} << 20;

    std::uint8_t* data_ = nullptr;
    std::uint8_t* map_ = nullptr;  // the mapping that holds data_, if it was mapped
    std::size_t mapBytes_ = 0;
};

class Model {
public:
    bool Start(EntryInput& in, int order, std::uint32_t memoryBytes, PpmdRestoration restoration);
    int DecodeSymbol();
    std::size_t DecodeBytes(std::uint8_t* out, std::size_t count, int& stop);
    // Why the last Start or DecodeSymbol failed. Input that ran out explains everything after
    // it (the decoder reads zeros past the end), so it comes before the model's own reason.
    std::string_view FailureReason() const {
        return !startFailure_.empty() ? startFailure_ : (halt_ & kInputEnded) != 0 ? kReasonCutShort : reason_;
    }

private:
    // Secondary escape estimation: a running mean of escape frequencies.
    struct See {
        std::uint16_t summ;
        std::uint8_t shift;
        std::uint8_t count;
    };

    // ---- Arena access: every reference is masked into the allocation, and every access goes
    // through ArenaByte (see there), a 16- or 32-bit field as its bytes, which the compiler
    // merges into one load or store.
    ArenaByte* At(std::uint32_t ref) const { return reinterpret_cast<ArenaByte*>(base_ + (ref & mask_)); }
    unsigned Get8(std::uint32_t ref) const { return Load8(At(ref)); }
    void Set8(std::uint32_t ref, unsigned v) { Store8(At(ref), v); }
    unsigned Get16(std::uint32_t ref) const { return Load16(At(ref)); }
    void Set16(std::uint32_t ref, unsigned v) { Store16(At(ref), v); }
    std::uint32_t Get32(std::uint32_t ref) const { return Load32(At(ref)); }
    void Set32(std::uint32_t ref, std::uint32_t v) { Store32(At(ref), v); }
    ContextView Context(std::uint32_t ref) const { return ContextView(At(ref)); }
    StateView State(std::uint32_t ref) const { return StateView(At(ref)); }
    // The reference of a state reached by walking from a masked pointer.
    std::uint32_t RefOf(StateView s) const {
        return static_cast<std::uint32_t>(reinterpret_cast<std::uint8_t*>(s.Ptr()) - base_);
    }

    // A context: NumStats (symbols - 1), Flags, SummFreq (total frequency with the escape),
    // Stats (its states), Suffix (the context one order lower, 0 for order 0). With a single
    // symbol, the state takes the place of SummFreq and Stats.
    unsigned NumStats(std::uint32_t c) const { return Get8(c); }
    void SetNumStats(std::uint32_t c, unsigned v) { Set8(c, v); }
    unsigned Flags(std::uint32_t c) const { return Get8(c + 1); }
    void SetFlags(std::uint32_t c, unsigned v) { Set8(c + 1, v); }
    unsigned SummFreq(std::uint32_t c) const { return Get16(c + 2); }
    void SetSummFreq(std::uint32_t c, unsigned v) { Set16(c + 2, v); }
    std::uint32_t Stats(std::uint32_t c) const { return Get32(c + 4); }
    void SetStats(std::uint32_t c, std::uint32_t v) { Set32(c + 4, v); }
    std::uint32_t Suffix(std::uint32_t c) const { return Get32(c + 8); }
    void SetSuffix(std::uint32_t c, std::uint32_t v) { Set32(c + 8, v); }
    static std::uint32_t OneState(std::uint32_t c) { return c + 2; }

    // A state: Symbol, Freq, Successor.
    unsigned Symbol(std::uint32_t s) const { return Get8(s); }
    void SetSymbol(std::uint32_t s, unsigned v) { Set8(s, v); }
    unsigned Freq(std::uint32_t s) const { return Get8(s + 1); }
    void SetFreq(std::uint32_t s, unsigned v) { Set8(s + 1, v); }
    std::uint32_t Successor(std::uint32_t s) const { return Get32(s + 2); }
    void SetSuccessor(std::uint32_t s, std::uint32_t v) { Set32(s + 2, v); }
    // A state is six bytes, copied whole as a 32- and a 16-bit value. (memcpy of a known size
    // compiles to one move; built from ArenaByte fields instead, the compiler sometimes splits
    // it into single bytes, and a byte array in between ends up on the stack.)
    struct StateBytes {
        std::uint32_t head;
        std::uint16_t tail;
    };
    static StateBytes LoadState(StateView s) {
        StateBytes v;
        std::memcpy(&v.head, s.Ptr(), 4);
        std::memcpy(&v.tail, s.Ptr() + 4, 2);
        return v;
    }
    static void StoreState(StateView s, StateBytes v) {
        std::memcpy(s.Ptr(), &v.head, 4);
        std::memcpy(s.Ptr() + 4, &v.tail, 2);
    }
    static void CopyState(StateView to, StateView from) { StoreState(to, LoadState(from)); }
    static void SwapStates(StateView a, StateView b) {
        const StateBytes t = LoadState(a);
        CopyState(a, b);
        StoreState(b, t);
    }
    void CopyState(std::uint32_t to, std::uint32_t from) { CopyState(State(to), State(from)); }
    void SwapStates(std::uint32_t a, std::uint32_t b) { SwapStates(State(a), State(b)); }
    // The successor of a state just found is, most of the time, the context of the next symbol,
    // and loading a context is where decoding waits for memory: asking for its cache line at
    // once lets the range decoder and the statistics update run during the wait.
    void PrefetchSuccessor(StateView s) const { __builtin_prefetch(At(s.Successor())); }
    // The state of `symbol` among the states of context c (which has two or more).
    StateView FindState(ContextView c, unsigned symbol);
    std::uint32_t FindState(std::uint32_t c, unsigned symbol) { return RefOf(FindState(Context(c), symbol)); }

    // A free block: Stamp (kFreeStamp), Next, NU (its size in units).
    std::uint32_t NodeNext(std::uint32_t n) const { return Get32(n + 4); }
    void SetNodeNext(std::uint32_t n, std::uint32_t v) { Set32(n + 4, v); }
    std::uint32_t NodeUnits(std::uint32_t n) const { return Get32(n + 8); }
    void SetNodeUnits(std::uint32_t n, std::uint32_t v) { Set32(n + 8, v); }

    // ---- Sub-allocator.
    static unsigned IndexUnits(unsigned index) { return kTables.indexUnits[index]; }
    static unsigned UnitsIndex(unsigned units) { return kTables.unitsIndex[(units - 1) & 255]; }
    void CopyUnits(std::uint32_t to, std::uint32_t from, unsigned units) {
        std::memmove(At(to), At(from), (units & 255) * kUnitSize);
    }
    // The allocator's common steps are inline: they run for most symbols while a model grows.
    void InsertNode(std::uint32_t node, unsigned index) {
        Set32(node, kFreeStamp);
        SetNodeNext(node, freeList_[index]);
        SetNodeUnits(node, IndexUnits(index));
        freeList_[index] = node;
        stamps_[index]++;
    }
    std::uint32_t RemoveNode(unsigned index) {
        std::uint32_t node = freeList_[index];
        freeList_[index] = NodeNext(node);
        stamps_[index]--;
        return node;
    }
    void FreeUnits(std::uint32_t ptr, unsigned units) { InsertNode(ptr, UnitsIndex(units)); }
    void SpecialFreeUnit(std::uint32_t ptr);
    void SplitBlock(std::uint32_t ptr, unsigned oldIndex, unsigned newIndex);
    void GlueFreeBlocks();
    std::uint32_t AllocUnitsRare(unsigned index);
    std::uint32_t AllocUnits(unsigned index) {
        if (freeList_[index] != 0) {
            return RemoveNode(index);
        }
        std::uint32_t bytes = IndexUnits(index) * kUnitSize;
        if (bytes <= hiUnit_ - loUnit_) {
            std::uint32_t block = loUnit_;
            loUnit_ += bytes;
            return block;
        }
        return AllocUnitsRare(index);
    }
    std::uint32_t AllocContext() {
        if (hiUnit_ != loUnit_) {
            hiUnit_ -= kUnitSize;
            return hiUnit_;
        }
        if (freeList_[0] != 0) {
            return RemoveNode(0);
        }
        return AllocUnitsRare(0);
    }
    std::uint32_t ShrinkUnits(std::uint32_t oldPtr, unsigned oldUnits, unsigned newUnits);
    void ExpandTextArea();
    std::uint32_t UsedMemory() const;

    // ---- Model.
    void RestartModel();
    void Rescale();
    void Refresh(std::uint32_t c, unsigned oldUnits, unsigned scale);
    [[gnu::always_inline]] void NextContext(StateView found);
    void Update1(ContextView c, StateView s);
    void Update1First(ContextView c, StateView s);
    void Update2(ContextView c, StateView s);
    [[gnu::always_inline]] void UpdateBin(StateView s);
    void UpdateModel();
    std::uint32_t CreateSuccessors(bool skip, std::uint32_t s1, std::uint32_t c);
    std::uint32_t ReduceOrder(std::uint32_t s1, std::uint32_t c);
    void RestoreModel(std::uint32_t contextError, std::uint32_t foundSuccessor);
    std::uint32_t CutOff(std::uint32_t c, unsigned order);
    std::uint32_t RemoveBinContexts(std::uint32_t c, unsigned order);
    int DecodeOne();
    See& MakeEscFreq(ContextView c, unsigned numMasked, std::uint32_t& escFreq);
    [[gnu::noinline]] int DecodeAfterEscape(unsigned numMasked);
    bool IsContext(std::uint32_t ref) const { return ref >= unitsStart_ && ref < heapEnd_; }
    // Counts one step of a walk; false (and the model marked corrupt) past kMaxChain.
    bool Step(unsigned& steps) {
        if (++steps <= kMaxChain) {
            return true;
        }
        Fail(kLongChain);
        return false;
    }
    // Counts one visit of a walk over the whole model; false past what the arena can hold.
    bool Visit() {
        if (visits_-- != 0) {
            return true;
        }
        Fail("a walk over more contexts than the memory holds");
        return false;
    }
    // Marks the model broken; the first reason is the one kept.
    void Fail(std::string_view reason) {
        if ((halt_ & kFailed) == 0) {
            reason_ = reason;
        }
        halt_ |= kFailed;
    }

    // ---- Range decoder (carry-less, after D. Subbotin).
    std::uint32_t NextByte() {
        int b = in_->ReadByte();
        if (b < 0) {
            halt_ |= kInputEnded;
            return 0;
        }
        return static_cast<std::uint32_t>(b);
    }
    // These run once or twice per symbol: they stay in the header so that they inline into the
    // decoding loop, leaving only the byte input of the normalisation out of line.
    void Normalize() {
        // Mostly the top byte is still open and the range wide: nothing to take in.
        if ((low_ ^ (low_ + range_)) >= kTop && range_ >= kBottom) {
            return;
        }
        NormalizeBytes();
    }
    void NormalizeBytes();
    // Scales the range to `total` and gives the count of the coded value; false for bad data.
    bool GetCount(std::uint32_t total, std::uint32_t& count) {
        if (total == 0 || (range_ /= total) == 0) {
            return false;
        }
        count = (code_ - low_) / range_;
        return count < total;
    }
    void Decode(std::uint32_t lowCount, std::uint32_t highCount) {
        low_ += range_ * lowCount;
        range_ *= highCount - lowCount;
        Normalize();
    }
    // Masks symbols seen in the contexts that escaped; a new generation per symbol.
    void NewMask() {
        if (++escCount_ == 0) {
            charMask_.fill(0);
            escCount_ = 1;
        }
    }

    Arena arena_;
    std::uint8_t* base_ = nullptr;
    std::uint32_t mask_ = 0;
    std::uint32_t size_ = 0;     // model memory in bytes; the heap is [0, size_)
    std::uint32_t heapEnd_ = 0;  // == size_
    EntryInput* in_ = nullptr;

    std::uint32_t text_ = 0;  // next free byte of the text area
    std::uint32_t unitsStart_ = 0;
    std::uint32_t loUnit_ = 0;  // [loUnit_, hiUnit_) is not handed out yet
    std::uint32_t hiUnit_ = 0;
    std::uint32_t glueCount_ = 0;
    std::array<std::uint32_t, kNumIndexes> freeList_{};
    std::array<std::uint32_t, kNumIndexes> stamps_{};  // blocks on each free list

    std::uint32_t minContext_ = 0;
    std::uint32_t maxContext_ = 0;
    std::uint32_t foundState_ = 0;
    int orderFall_ = 0;
    int runLength_ = 0;
    int initRunLength_ = 0;
    unsigned prevSuccess_ = 0;
    unsigned initEsc_ = 0;
    unsigned maxOrder_ = 0;
    unsigned restoration_ = 0;  // PpmdRestoration, or kFrozen once a freezing model is full
    static constexpr unsigned kFrozen = 3;
    std::uint32_t visits_ = 0;

    std::uint16_t binSumm_[kBinRows][64] = {};
    See see_[kSeeRows][32] = {};
    See dummySee_ = {};
    std::array<std::uint8_t, 256> charMask_{};
    std::uint8_t escCount_ = 0;

    std::uint32_t low_ = 0;
    std::uint32_t code_ = 0;
    std::uint32_t range_ = 0;
    // Why decoding stops: the model or its data failed, or the input ran out. One byte, so that
    // the decoding loop tests both at once.
    static constexpr std::uint8_t kFailed = 1;
    static constexpr std::uint8_t kInputEnded = 2;
    std::uint8_t halt_ = 0;
    std::string_view reason_;        // the first fault found in the model or its data
    std::string_view startFailure_;  // why the last Start refused, if it did
};

}  // namespace bk::zip::ppmd
