// The PPMII model of PPMd variant I: contexts and their statistics, how they grow with every
// symbol, how the model restarts, cuts off or freezes when its memory is used up, and how one
// symbol is decoded from the contexts of decreasing order.
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "data/zip/ppmd_model.h"

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#define BK_PPMD_MMAP 1
#endif

namespace bk::zip::ppmd {

bool Arena::Allocate(std::size_t bytes) {
    Release();
#if defined(BK_PPMD_MMAP)
    // A model of 2 MiB or more starts on a 2 MiB boundary and asks for large pages: its contexts
    // are reached in no order, and with 4 KiB pages every new page costs a fault and the lookups
    // miss the address-translation cache. The extra 2 MiB of address space is never touched.
    const bool large = bytes >= kLargePage;
    const std::size_t mapBytes = large ? bytes + kLargePage : bytes;
    void* p = mmap(nullptr, mapBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED) {
        map_ = static_cast<std::uint8_t*>(p);
        mapBytes_ = mapBytes;
        data_ = map_;
        if (large) {
            const auto address = reinterpret_cast<std::uintptr_t>(p);
            data_ += ((address + kLargePage - 1) & ~std::uintptr_t{kLargePage - 1}) - address;
#if defined(MADV_HUGEPAGE)
            // Advice only: where large pages are not to be had, the model works as well.
            madvise(data_, bytes & ~std::size_t{kLargePage - 1}, MADV_HUGEPAGE);
#endif
        }
        return true;
    }
#endif
    data_ = static_cast<std::uint8_t*>(std::calloc(bytes, 1));
    return data_ != nullptr;
}

void Arena::Release() {
    if (data_ == nullptr) {
        return;
    }
#if defined(BK_PPMD_MMAP)
    if (map_ != nullptr) {
        munmap(map_, mapBytes_);
    } else {
        std::free(data_);
    }
#else
    std::free(data_);
#endif
    data_ = nullptr;
    map_ = nullptr;
    mapBytes_ = 0;
}

inline StateView Model::FindState(ContextView c, unsigned symbol) {
    const StateView first = State(c.Stats());
    // The states are kept roughly by frequency, so the symbol is often the first one: tested
    // apart from the loop, that case gets a branch of its own, which predicts far better.
    if (first.Symbol() == symbol) {
        return first;
    }
    const StateView end = first + (c.NumStats() + 1);
    for (StateView s = first + 1; s != end; ++s) {
        if (s.Symbol() == symbol) {
            return s;
        }
    }
    Fail("a symbol missing from its context");
    return first;
}

void Model::RestartModel() {
    freeList_.fill(0);
    stamps_.fill(0);
    text_ = 0;
    hiUnit_ = size_;
    loUnit_ = unitsStart_ = hiUnit_ - size_ / 8 / kUnitSize * 7 * kUnitSize;
    glueCount_ = 0;

    orderFall_ = static_cast<int>(maxOrder_);
    runLength_ = initRunLength_ = -static_cast<int>(maxOrder_ < 12 ? maxOrder_ : 12) - 1;
    prevSuccess_ = 0;

    // The order-0 context with all 256 symbols, each seen once.
    hiUnit_ -= kUnitSize;
    std::uint32_t root = hiUnit_;
    std::uint32_t stats = loUnit_;
    loUnit_ += 128 * kUnitSize;
    minContext_ = maxContext_ = root;
    foundState_ = stats;
    SetNumStats(root, 255);
    SetFlags(root, 0);
    SetSummFreq(root, 256 + 1);
    SetStats(root, stats);
    SetSuffix(root, 0);
    for (unsigned i = 0; i < 256; i++) {
        std::uint32_t s = stats + i * kStateSize;
        SetSymbol(s, i);
        SetFreq(s, 1);
        SetSuccessor(s, 0);
    }

    for (unsigned i = 0, m = 0; m < kBinRows; m++) {
        while (i < 256 && kTables.quantised[i] == m) {
            i++;
        }
        for (unsigned k = 0; k < 8; k++) {
            auto value = static_cast<std::uint16_t>(kBinScale - kInitBinEsc[k] / (i + 1));
            for (unsigned r = 0; r < 64; r += 8) {
                binSumm_[m][k + r] = value;
            }
        }
    }
    for (unsigned i = 0, m = 0; m < kSeeRows; m++) {
        while (kTables.quantised[i + 3] == m + 3) {
            i++;
        }
        for (See& see : see_[m]) {
            see = {static_cast<std::uint16_t>((2 * i + 5) << (kPeriodBits - 4)), kPeriodBits - 4, 7};
        }
    }
    dummySee_ = {0, kPeriodBits, 64};
}

// Halves the frequencies of the current context, keeping its states sorted by frequency; at the
// highest order, states that fall to zero are dropped.
void Model::Rescale() {
    std::uint32_t c = minContext_;
    std::uint32_t stats = Stats(c);
    // The found state moves to the front.
    std::uint32_t s = foundState_;
    if (s != stats) {
        StateBytes tmp = LoadState(State(s));
        for (unsigned n = 0; s != stats && n < 256; s -= kStateSize, n++) {
            CopyState(s, s - kStateSize);
        }
        StoreState(State(stats), tmp);
    }
    unsigned ns = NumStats(c);
    unsigned escFreq = SummFreq(c) - Freq(stats);
    unsigned adder = (orderFall_ != 0 || restoration_ == kFrozen) ? 1 : 0;
    unsigned sumFreq = (Freq(stats) + 4 + adder) >> 1;
    SetFreq(stats, sumFreq);
    s = stats;
    for (unsigned k = 0; k < ns; k++) {
        s += kStateSize;
        unsigned freq = Freq(s);
        escFreq -= freq;
        freq = (freq + adder) >> 1;
        sumFreq += freq;
        SetFreq(s, freq);
        if (freq > Freq(s - kStateSize)) {
            StateBytes tmp = LoadState(State(s));
            std::uint32_t s1 = s;
            do {
                CopyState(s1, s1 - kStateSize);
                s1 -= kStateSize;
            } while (s1 != stats && freq > Freq(s1 - kStateSize));
            StoreState(State(s1), tmp);
        }
    }
    if (ns != 0 && Freq(s) == 0) {
        unsigned removed = 0;
        do {
            removed++;
            s -= kStateSize;
        } while (removed < ns && Freq(s) == 0);
        escFreq += removed;
        unsigned newNs = ns - removed;
        SetNumStats(c, newNs);
        unsigned oldUnits = (ns + 2) >> 1;
        if (newNs == 0) {
            unsigned freq = escFreq != 0 ? (2 * Freq(stats) + escFreq - 1) / escFreq : kMaxFreq / 3;
            if (freq > kMaxFreq / 3) {
                freq = kMaxFreq / 3;
            }
            SetFlags(c, (Flags(c) & kFlagPreviousHigh) + SymbolHigh(Symbol(stats)));
            std::uint32_t one = OneState(c);
            SetSymbol(one, Symbol(stats));
            SetSuccessor(one, Successor(stats));
            SetFreq(one, freq);
            foundState_ = one;
            InsertNode(stats, UnitsIndex(oldUnits));
            return;
        }
        unsigned newUnits = (newNs + 2) >> 1;
        if (oldUnits != newUnits) {
            stats = ShrinkUnits(stats, oldUnits, newUnits);
            SetStats(c, stats);
        }
        unsigned flags = Flags(c) & ~kFlagSymbolHigh;
        for (unsigned k = 0; k <= newNs; k++) {
            flags |= SymbolHigh(Symbol(stats + k * kStateSize));
        }
        SetFlags(c, flags);
    }
    SetSummFreq(c, sumFreq + escFreq - (escFreq >> 1));
    SetFlags(c, Flags(c) | kFlagRescaled);
    foundState_ = Stats(c);
}

// Shrinks the states of c to their count and, with scale 1, halves their frequencies. As in
// revision 1, a total frequency that a frozen model let grow past 2^15 is not forced down here
// (revision 2 does that); the range decoder refuses totals it cannot divide its range by.
void Model::Refresh(std::uint32_t c, unsigned oldUnits, unsigned scale) {
    unsigned ns = NumStats(c);
    std::uint32_t s = ShrinkUnits(Stats(c), oldUnits, (ns + 2) >> 1);
    SetStats(c, s);
    unsigned flags = 0;
    unsigned escFreq = SummFreq(c);
    unsigned sumFreq = 0;
    for (unsigned k = 0; k <= ns; k++, s += kStateSize) {
        unsigned freq = Freq(s);
        escFreq -= freq;
        freq = (freq + scale) >> scale;
        sumFreq += freq;
        SetFreq(s, freq);
        flags |= SymbolHigh(Symbol(s));
    }
    SetSummFreq(c, sumFreq + ((escFreq + scale) >> scale));
    SetFlags(c, (Flags(c) & (kFlagPreviousHigh + kFlagRescaled * scale)) + flags);
}

// After a symbol found in the first context tried: at the highest order the found state's
// successor is already the next context; otherwise the model grows.
inline void Model::NextContext(StateView found) {
    std::uint32_t successor = found.Successor();
    if (orderFall_ == 0 && IsContext(successor)) {
        maxContext_ = successor;
        // Decoding in the next context needs one more line from memory, which can be asked for
        // now: a context with one symbol is coded with the help of its suffix's symbol count,
        // one with more symbols reads its states.
        const ContextView next = Context(successor);
        __builtin_prefetch(At(next.NumStats() != 0 ? next.Stats() : next.Suffix()));
    } else {
        UpdateModel();
    }
}

// The symbol of state s was the first one of the current context, c.
void Model::Update1First(ContextView c, StateView s) {
    foundState_ = RefOf(s);
    unsigned freq = s.Freq();
    unsigned summFreq = c.SummFreq();
    prevSuccess_ = 2 * freq >= summFreq ? 1 : 0;
    runLength_ = WrappingAdd(runLength_, prevSuccess_);
    c.SetSummFreq(summFreq + 4);
    s.SetFreq(freq + 4);
    if (freq + 4 > kMaxFreq) {
        Rescale();
        s = State(foundState_);
    }
    NextContext(s);
}

// The symbol of state s, not the first one, was found in the current context, c.
void Model::Update1(ContextView c, StateView s) {
    const unsigned freq = s.Freq() + 4;
    s.SetFreq(freq);
    c.SetSummFreq(c.SummFreq() + 4);
    const StateView before = s - 1;
    if (freq > before.Freq()) {
        SwapStates(s, before);
        s = before;
        foundState_ = RefOf(s);
        if (freq > kMaxFreq) {
            Rescale();
            s = State(foundState_);
        }
    } else {
        foundState_ = RefOf(s);
    }
    NextContext(s);
}

// The symbol of state s was found in c after escapes from the contexts above.
void Model::Update2(ContextView c, StateView s) {
    foundState_ = RefOf(s);
    unsigned freq = s.Freq() + 4;
    s.SetFreq(freq);
    c.SetSummFreq(c.SummFreq() + 4);
    if (freq > kMaxFreq) {
        Rescale();
    }
    runLength_ = initRunLength_;
    UpdateModel();
}

// The symbol of the single state s of a binary context was coded.
inline void Model::UpdateBin(StateView s) {
    foundState_ = RefOf(s);
    unsigned freq = s.Freq();
    s.SetFreq(freq + (freq < 196 ? 1 : 0));
    prevSuccess_ = 1;
    runLength_ = WrappingAdd(runLength_, 1);
    NextContext(s);
}

// Adds the found symbol to every context between the highest tried and the one that held it,
// and makes sure the next context (one order up from where the symbol was found) exists.
void Model::UpdateModel() {
    const StateView fs = State(foundState_);
    const unsigned fSymbol = fs.Symbol();
    const unsigned fFreq = fs.Freq();
    std::uint32_t minSuccessor = fs.Successor();
    const ContextView minContext = Context(minContext_);
    std::uint32_t s = 0;

    // The symbol becomes more likely in the suffix context too.
    if (fFreq < kMaxFreq / 4 && minContext.Suffix() != 0) {
        const ContextView c = Context(minContext.Suffix());
        if (c.NumStats() == 0) {
            const StateView one = c.OneState();
            if (one.Freq() < 32) {
                one.SetFreq(one.Freq() + 1);
            }
            s = RefOf(one);
        } else {
            StateView found = FindState(c, fSymbol);
            if (found.Ptr() != At(c.Stats()) && found.Freq() >= (found - 1).Freq()) {
                SwapStates(found, found - 1);
                found = found - 1;
            }
            if (found.Freq() < kMaxFreq - 9) {
                found.SetFreq(found.Freq() + 2);
                c.SetSummFreq(c.SummFreq() + 2);
            }
            s = RefOf(found);
        }
    }

    std::uint32_t cref = maxContext_;
    if (orderFall_ == 0 && minSuccessor != 0) {
        std::uint32_t cs = CreateSuccessors(true, s, minContext_);
        if (cs == 0) {
            SetSuccessor(foundState_, 0);
            RestoreModel(cref, minSuccessor);
            return;
        }
        SetSuccessor(foundState_, cs);
        maxContext_ = cs;
        return;
    }

    Set8(text_++, fSymbol);
    std::uint32_t maxSuccessor = text_;
    if (text_ >= unitsStart_) {
        RestoreModel(cref, minSuccessor);
        return;
    }

    if (minSuccessor == 0) {
        std::uint32_t cs = ReduceOrder(s, minContext_);
        if (cs == 0) {
            RestoreModel(cref, 0);
            return;
        }
        minSuccessor = cs;
    } else if (minSuccessor < unitsStart_) {
        std::uint32_t cs = CreateSuccessors(false, s, minContext_);
        if (cs == 0) {
            RestoreModel(cref, 0);
            return;
        }
        minSuccessor = cs;
    }

    if (--orderFall_ == 0) {
        maxSuccessor = minSuccessor;
        text_ -= maxContext_ != minContext_ ? 1 : 0;
    } else if (restoration_ == kFrozen) {
        maxSuccessor = minSuccessor;
        text_ = 0;
        orderFall_ = 0;
    }

    const unsigned flag = SymbolHigh(fSymbol);
    const unsigned ns = minContext.NumStats();
    const unsigned s0 = minContext.SummFreq() - ns - fFreq;
    unsigned steps = 0;
    for (; cref != minContext_;) {
        if (!Step(steps)) {
            return;
        }
        const ContextView c = Context(cref);
        unsigned ns1 = c.NumStats();
        if (ns1 != 0) {
            if ((ns1 & 1) != 0) {
                // The states fill their block exactly: move them to one a unit larger.
                unsigned oldUnits = (ns1 + 1) >> 1;
                unsigned i = UnitsIndex(oldUnits);
                if (i != UnitsIndex(oldUnits + 1)) {
                    std::uint32_t ptr = AllocUnits(i + 1);
                    if (ptr == 0) {
                        RestoreModel(cref, minSuccessor);
                        return;
                    }
                    const std::uint32_t stats = c.Stats();
                    CopyUnits(ptr, stats, oldUnits);
                    InsertNode(stats, i);
                    c.SetStats(ptr);
                }
            }
            c.SetSummFreq(c.SummFreq() + (3 * ns1 + 1 < ns ? 1 : 0));
        } else {
            std::uint32_t stats = AllocUnits(0);
            if (stats == 0) {
                RestoreModel(cref, minSuccessor);
                return;
            }
            const StateView s2 = State(stats);
            CopyState(s2, c.OneState());
            c.SetStats(stats);
            unsigned freq = s2.Freq();
            freq = freq < kMaxFreq / 4 - 1 ? freq * 2 : kMaxFreq - 4;
            s2.SetFreq(freq);
            c.SetSummFreq(freq + initEsc_ + (ns > 2 ? 1 : 0));
        }
        unsigned summ = c.SummFreq();
        std::uint32_t cf = 2 * fFreq * (summ + 6);
        std::uint32_t sf = s0 + summ;
        if (cf < 6 * sf) {
            cf = 1 + (cf > sf ? 1 : 0) + (cf >= 4 * sf ? 1 : 0);
            c.SetSummFreq(summ + 4);
        } else {
            cf = 4 + (cf > 9 * sf ? 1 : 0) + (cf > 12 * sf ? 1 : 0) + (cf > 15 * sf ? 1 : 0);
            c.SetSummFreq(summ + cf);
        }
        const StateView s2 = State(c.Stats()) + (ns1 + 1);
        s2.Set(fSymbol, cf, maxSuccessor);
        c.SetFlags(c.Flags() | flag);
        c.SetNumStats(ns1 + 1);
        cref = c.Suffix();
    }
    maxContext_ = minSuccessor;
}

// Creates the contexts that the text after the found state's successor position shows, from
// the lowest order that lacks one up to the current order, as single-symbol contexts.
std::uint32_t Model::CreateSuccessors(bool skip, std::uint32_t s1, std::uint32_t c) {
    const StateView found = State(foundState_);
    const std::uint32_t upBranch = found.Successor();
    const unsigned fSymbol = found.Symbol();
    StateView ps[kMaxChain];
    unsigned numPs = 0;
    if (!skip) {
        ps[numPs++] = found;
    }
    for (;;) {
        const std::uint32_t suffix = Suffix(c);
        if (suffix == 0) {
            break;
        }
        c = suffix;
        const ContextView context = Context(c);
        StateView s;
        if (s1 != 0) {
            s = State(s1);
            s1 = 0;
        } else if (context.NumStats() != 0) {
            s = FindState(context, fSymbol);
            if (s.Freq() < kMaxFreq - 9) {
                s.SetFreq(s.Freq() + 1);
                context.SetSummFreq(context.SummFreq() + 1);
            }
        } else {
            s = context.OneState();
            if (NumStats(context.Suffix()) == 0 && s.Freq() < 24) {
                s.SetFreq(s.Freq() + 1);
            }
        }
        std::uint32_t successor = s.Successor();
        if (successor != upBranch) {
            c = successor;
            break;
        }
        if (numPs == kMaxChain) {
            Fail(kLongChain);
            return 0;
        }
        ps[numPs++] = s;
    }
    if (numPs == 0) {
        return c;
    }

    const unsigned newSymbol = Get8(upBranch);
    const unsigned flags = PreviousHigh(fSymbol) + SymbolHigh(newSymbol);
    unsigned newFreq;
    const ContextView context = Context(c);
    if (context.NumStats() == 0) {
        newFreq = context.OneState().Freq();
    } else {
        const StateView s = FindState(context, newSymbol);
        unsigned cf = s.Freq() - 1;
        unsigned s0 = context.SummFreq() - context.NumStats() - cf;
        if (2 * cf <= s0) {
            newFreq = 1 + (5 * cf > s0 ? 1 : 0);
        } else {
            newFreq = 1 + (s0 != 0 ? (cf + 2 * s0 - 3) / s0 : cf);
        }
    }
    do {
        std::uint32_t c1 = AllocContext();
        if (c1 == 0) {
            return 0;
        }
        const ContextView made = Context(c1);
        made.SetNumStats(0);
        made.SetFlags(flags);
        const StateView one = made.OneState();
        one.Set(newSymbol, newFreq, upBranch + 1);
        made.SetSuffix(c);
        ps[--numPs].SetSuccessor(c1);
        c = c1;
    } while (numPs != 0);
    return c;
}

// The found state has no successor at all: point it and the states of the same symbol in the
// suffix contexts that have none to the text, and find the context to go on in.
std::uint32_t Model::ReduceOrder(std::uint32_t s1, std::uint32_t c) {
    const std::uint32_t c1 = c;
    const std::uint32_t upBranch = text_;
    const unsigned fSymbol = Symbol(foundState_);
    std::uint32_t ps[kMaxChain];
    unsigned numPs = 0;
    ps[numPs++] = foundState_;
    SetSuccessor(foundState_, upBranch);
    orderFall_++;
    std::uint32_t s = 0;
    for (;;) {
        if (s1 != 0) {
            c = Suffix(c);
            s = s1;
            s1 = 0;
        } else {
            if (Suffix(c) == 0) {
                if (restoration_ == kFrozen) {
                    do {
                        SetSuccessor(ps[--numPs], c);
                    } while (numPs != 0);
                    text_ = 1;
                    orderFall_ = 1;
                }
                return c;
            }
            c = Suffix(c);
            if (NumStats(c) != 0) {
                s = FindState(c, fSymbol);
                if (Freq(s) < kMaxFreq - 9) {
                    SetFreq(s, Freq(s) + 2);
                    SetSummFreq(c, SummFreq(c) + 2);
                }
            } else {
                s = OneState(c);
                if (Freq(s) < 32) {
                    SetFreq(s, Freq(s) + 1);
                }
            }
        }
        if (Successor(s) != 0) {
            break;
        }
        if (numPs == kMaxChain) {
            Fail(kLongChain);
            return 0;
        }
        ps[numPs++] = s;
        SetSuccessor(s, upBranch);
        orderFall_++;
    }

    if (restoration_ == kFrozen) {
        c = Successor(s);
        do {
            SetSuccessor(ps[--numPs], c);
        } while (numPs != 0);
        text_ = 1;
        orderFall_ = 1;
        return c;
    }
    if (Successor(s) <= upBranch) {
        std::uint32_t saved = foundState_;
        foundState_ = s;
        SetSuccessor(s, CreateSuccessors(false, 0, c));
        foundState_ = saved;
    }
    std::uint32_t successor = Successor(s);
    if (orderFall_ == 1 && c1 == maxContext_) {
        SetSuccessor(foundState_, successor);
        text_--;
    }
    return successor;
}

// The memory is used up while adding a symbol: take the symbol back out of the contexts that
// already had it, then restart, cut off or freeze the model.
void Model::RestoreModel(std::uint32_t contextError, std::uint32_t foundSuccessor) {
    text_ = 0;
    std::uint32_t c = maxContext_;
    unsigned steps = 0;
    for (; c != contextError; c = Suffix(c)) {
        if (!Step(steps)) {
            return;
        }
        unsigned ns = NumStats(c) - 1;
        SetNumStats(c, ns);
        if ((ns & 255) == 0) {
            std::uint32_t s = Stats(c);
            SetFlags(c, (Flags(c) & kFlagPreviousHigh) + SymbolHigh(Symbol(s)));
            std::uint32_t one = OneState(c);
            CopyState(one, s);
            SpecialFreeUnit(s);
            SetFreq(one, (Freq(one) + 11) >> 3);
        } else {
            Refresh(c, ((ns & 255) + 3) >> 1, 0);
        }
    }
    for (; c != minContext_; c = Suffix(c)) {
        if (!Step(steps)) {
            return;
        }
        if (NumStats(c) == 0) {
            std::uint32_t one = OneState(c);
            SetFreq(one, Freq(one) - (Freq(one) >> 1));
        } else {
            unsigned summ = (SummFreq(c) + 4) & 0xFFFF;
            SetSummFreq(c, summ);
            if (summ > 128 + 4 * NumStats(c)) {
                Refresh(c, (NumStats(c) + 2) >> 1, 1);
            }
        }
    }

    if (restoration_ == kFrozen) {
        // A frozen model only drops what it could not add. Where the symbol's next context
        // could not be made at all, go on from order 0.
        if (!IsContext(foundSuccessor)) {
            foundSuccessor = maxContext_;
            for (unsigned n = 0; Suffix(foundSuccessor) != 0 && n < kMaxChain; n++) {
                foundSuccessor = Suffix(foundSuccessor);
            }
        }
        maxContext_ = foundSuccessor;
        glueCount_ += (stamps_[1] & 1) == 0 ? 1 : 0;
    } else if (restoration_ == static_cast<unsigned>(PpmdRestoration::kFreeze)) {
        steps = 0;
        while (Suffix(maxContext_) != 0 && Step(steps)) {
            maxContext_ = Suffix(maxContext_);
        }
        visits_ = size_ / kUnitSize + 1;
        RemoveBinContexts(maxContext_, 0);
        restoration_ = kFrozen;
        glueCount_ = 0;
        orderFall_ = static_cast<int>(maxOrder_);
    } else if (restoration_ == static_cast<unsigned>(PpmdRestoration::kRestart) || UsedMemory() < (size_ >> 1)) {
        RestartModel();
    } else {
        steps = 0;
        while (Suffix(maxContext_) != 0 && Step(steps)) {
            maxContext_ = Suffix(maxContext_);
        }
        // Prune until a quarter of the memory is free. A pass that frees nothing leaves the
        // model as it was, so no later pass would free anything either: rather than prune
        // forever (or again at almost every symbol), such a model starts afresh.
        std::uint32_t used = UsedMemory();
        for (;;) {
            visits_ = size_ / kUnitSize + 1;
            CutOff(maxContext_, 0);
            ExpandTextArea();
            std::uint32_t before = used;
            used = UsedMemory();
            if ((halt_ & kFailed) != 0) {
                return;
            }
            if (used <= 3 * (size_ >> 2)) {
                glueCount_ = 0;
                orderFall_ = static_cast<int>(maxOrder_);
                return;
            }
            if (used >= before) {
                RestartModel();
                return;
            }
        }
    }
}

// Removes from the model what the text area holds (states whose successor is still a text
// position) and everything past the maximum order; returns the context, or 0 when it is gone.
std::uint32_t Model::CutOff(std::uint32_t c, unsigned order) {
    if (!Visit()) {
        return 0;
    }
    int ns = static_cast<int>(NumStats(c));
    if (ns == 0) {
        std::uint32_t s = OneState(c);
        std::uint32_t successor = Successor(s);
        if (IsContext(successor)) {
            successor = order < maxOrder_ ? CutOff(successor, order + 1) : 0;
            SetSuccessor(s, successor);
            if (successor != 0 || order <= kOrderBound) {
                return c;
            }
        }
        SpecialFreeUnit(c);
        return 0;
    }

    const unsigned units = (static_cast<unsigned>(ns) + 2) >> 1;
    std::uint32_t stats = Stats(c);
    // States near the bottom of the units area move up into a free block, so that the bottom
    // can go back to the text area.
    {
        unsigned index = UnitsIndex(units);
        if (stats - unitsStart_ <= (1u << 14) && freeList_[index] != 0 && stats <= freeList_[index]) {
            std::uint32_t ptr = RemoveNode(index);
            CopyUnits(ptr, stats, units);
            if (stats != unitsStart_) {
                InsertNode(stats, index);
            } else {
                unitsStart_ += IndexUnits(index) * kUnitSize;
            }
            stats = ptr;
            SetStats(c, stats);
        }
    }

    for (int k = ns; k >= 0; k--) {
        std::uint32_t s = stats + static_cast<std::uint32_t>(k) * kStateSize;
        std::uint32_t successor = Successor(s);
        if (successor < unitsStart_) {
            std::uint32_t s2 = stats + static_cast<std::uint32_t>(ns--) * kStateSize;
            if (order != 0) {
                if (s != s2) {
                    CopyState(s, s2);
                }
            } else {
                SwapStates(s, s2);
                SetSuccessor(s2, 0);
            }
        } else {
            SetSuccessor(s, order < maxOrder_ ? CutOff(successor, order + 1) : 0);
        }
    }

    if (ns != static_cast<int>(NumStats(c)) && order != 0) {
        if (ns < 0) {
            FreeUnits(stats, units);
            SpecialFreeUnit(c);
            return 0;
        }
        SetNumStats(c, static_cast<unsigned>(ns));
        if (ns == 0) {
            SetFlags(c, (Flags(c) & kFlagPreviousHigh) + SymbolHigh(Symbol(stats)));
            std::uint32_t one = OneState(c);
            SetSymbol(one, Symbol(stats));
            SetFreq(one, (Freq(stats) + 11) >> 3);
            SetSuccessor(one, Successor(stats));
            FreeUnits(stats, units);
        } else {
            Refresh(c, units, SummFreq(c) > 16 * static_cast<unsigned>(ns) ? 1 : 0);
        }
    }
    return c;
}

// Freezing: drops every single-symbol context that leads nowhere and whose suffix is one too,
// and every successor that is still a text position.
std::uint32_t Model::RemoveBinContexts(std::uint32_t c, unsigned order) {
    if (!Visit()) {
        return 0;
    }
    if (NumStats(c) == 0) {
        std::uint32_t s = OneState(c);
        std::uint32_t successor = Successor(s);
        successor = IsContext(successor) && order < maxOrder_ ? RemoveBinContexts(successor, order + 1) : 0;
        SetSuccessor(s, successor);
        // The suffix may be gone already (several successors can lead to one context); a freed
        // unit shows 0xFF where a context keeps its flags.
        std::uint32_t suffix = Suffix(c);
        if (successor == 0 && (NumStats(suffix) == 0 || Flags(suffix) == 0xFF)) {
            FreeUnits(c, 1);
            return 0;
        }
        return c;
    }
    std::uint32_t stats = Stats(c);
    for (int k = static_cast<int>(NumStats(c)); k >= 0; k--) {
        std::uint32_t s = stats + static_cast<std::uint32_t>(k) * kStateSize;
        std::uint32_t successor = Successor(s);
        SetSuccessor(s, IsContext(successor) && order < maxOrder_ ? RemoveBinContexts(successor, order + 1) : 0);
    }
    return c;
}

inline Model::See& Model::MakeEscFreq(ContextView c, unsigned numMasked, std::uint32_t& escFreq) {
    unsigned ns = c.NumStats();
    if (ns == 255) {
        escFreq = 1;
        return dummySee_;
    }
    unsigned column = (c.SummFreq() > 11 * (ns + 1) ? 1 : 0) +
                      2 * (2 * ns < Context(c.Suffix()).NumStats() + numMasked ? 1 : 0) + c.Flags();
    See& see = see_[kTables.quantised[ns + 2] - 3][column & 31];
    unsigned r = see.summ >> see.shift;
    see.summ = static_cast<std::uint16_t>(see.summ - r);
    escFreq = r + (r == 0 ? 1 : 0);
    return see;
}

// ---------------------------------------------------------------------------------------------
// Decoding

bool Model::Start(EntryInput& in, int order, std::uint32_t memoryBytes, PpmdRestoration restoration) {
    startFailure_ = {};
    if (order < kMinOrder || order > PpmdDecoder::kMaxOrder || memoryBytes < kMinMemoryBytes ||
        memoryBytes > std::uint32_t{kMaxMemoryMegabytes} << 20 || static_cast<unsigned>(restoration) > 2) {
        startFailure_ = "PPMd parameters out of range";
        return false;
    }
    const std::uint32_t size = memoryBytes;
    if (arena_.Data() == nullptr || size != size_) {
        // Fresh pages read as zeros: a model that stays small costs little memory.
        std::uint32_t span = std::bit_ceil(size);
        if (!arena_.Allocate(std::size_t{span} + kSlack)) {
            size_ = 0;
            startFailure_ = "no memory for the PPMd model";
            return false;
        }
        base_ = arena_.Data();
        mask_ = span - 1;
        size_ = size;
    }
    heapEnd_ = size_;
    maxOrder_ = static_cast<unsigned>(order);
    restoration_ = static_cast<unsigned>(restoration);
    in_ = &in;
    halt_ = 0;
    reason_ = {};
    charMask_.fill(0);
    escCount_ = 0;
    initEsc_ = 0;
    RestartModel();

    low_ = 0;
    code_ = 0;
    range_ = 0xFFFFFFFFu;
    for (int i = 0; i < 4; i++) {
        code_ = (code_ << 8) | NextByte();
    }
    return (halt_ & kInputEnded) == 0;
}

// One symbol; inlined into both entry points, so that the loop of DecodeBytes keeps its
// registers from one symbol to the next instead of saving and restoring them around a call.
[[gnu::always_inline]] inline int Model::DecodeOne() {
    if ((halt_ & kFailed) != 0) {
        return kError;
    }
    minContext_ = maxContext_;
    const ContextView c = Context(minContext_);
    unsigned numMasked;
    if (c.NumStats() != 0) {
        const StateView first = State(c.Stats());
        const unsigned summ = c.SummFreq();
        // The coded count is (code_ - low_) / range_ once the range is scaled to the total; it
        // is below n exactly when code_ - low_ is below n * range_, which cannot overflow since
        // n * range_ <= summ * range_ is at most the range before scaling. Comparing so saves
        // a division.
        if (summ == 0 || (range_ /= summ) == 0 || code_ - low_ >= summ * range_) {
            Fail(kCodeBeyondCounts);
            return kError;
        }
        const std::uint32_t value = code_ - low_;
        std::uint32_t hiCnt = first.Freq();
        if (value < hiCnt * range_) {
            PrefetchSuccessor(first);
            Decode(0, hiCnt);
            unsigned symbol = first.Symbol();
            Update1First(c, first);
            return halt_ != 0 ? kError : static_cast<int>(symbol);
        }
        prevSuccess_ = 0;
        const unsigned ns = c.NumStats();
        StateView s = first;
        const StateView last = first + ns;
        while (s != last) {
            ++s;
            unsigned freq = s.Freq();
            hiCnt += freq;
            if (value < hiCnt * range_) {
                PrefetchSuccessor(s);
                Decode(hiCnt - freq, hiCnt);
                unsigned symbol = s.Symbol();
                Update1(c, s);
                return halt_ != 0 ? kError : static_cast<int>(symbol);
            }
        }
        Decode(hiCnt, summ);
        NewMask();
        s = first;
        for (unsigned k = 0; k <= ns; k++, ++s) {
            charMask_[s.Symbol()] = escCount_;
        }
        numMasked = ns;
    } else {
        const StateView one = c.OneState();
        unsigned row = kTables.quantised[(one.Freq() - 1) & 255];
        unsigned column = prevSuccess_ + kTables.suffixColumn[Context(c.Suffix()).NumStats()] + c.Flags() +
                          (static_cast<unsigned>(runLength_ >> 26) & 0x20);
        std::uint16_t& prob = binSumm_[row][column & 63];
        if ((range_ >>= kBinBits) == 0) {
            Fail(kRangeCollapsed);
            return kError;
        }
        // As above, the count is below prob exactly when code_ - low_ is below prob * range_
        // (range_ < 2^18 and prob < 2^14 here).
        const std::uint32_t value = code_ - low_;
        if (value < prob * range_) {
            PrefetchSuccessor(one);
            Decode(0, prob);
            prob = static_cast<std::uint16_t>(prob + kInterval - ((prob + 32) >> kPeriodBits));
            unsigned symbol = one.Symbol();
            UpdateBin(one);
            return halt_ != 0 ? kError : static_cast<int>(symbol);
        }
        if (value >= kBinScale * range_) {
            Fail(kCodeBeyondCounts);
            return kError;
        }
        Decode(prob, kBinScale);
        prob = static_cast<std::uint16_t>(prob - ((prob + 32) >> kPeriodBits));
        initEsc_ = kExpEscape[prob >> 10];
        NewMask();
        charMask_[one.Symbol()] = escCount_;
        prevSuccess_ = 0;
        numMasked = 0;
    }

    return DecodeAfterEscape(numMasked);
}

// Escapes: go down the suffixes to a context with symbols not yet excluded. Kept apart from
// DecodeSymbol, whose paths for a symbol found at once are the common ones and then need
// neither this part's registers nor its stack.
int Model::DecodeAfterEscape(unsigned numMasked) {
    std::uint32_t cref;
    for (unsigned steps = 0;;) {
        if (halt_ != 0) {
            halt_ |= kFailed;
            return kError;
        }
        ContextView c = Context(minContext_);
        unsigned ns;
        do {
            orderFall_++;
            cref = c.Suffix();
            if (cref == 0) {
                return kEndMark;
            }
            if (!Step(steps)) {
                return kError;
            }
            c = Context(cref);
            ns = c.NumStats();
        } while (ns == numMasked);
        if (ns < numMasked) {
            // A suffix context always holds every symbol of the contexts above it.
            Fail("a suffix context with fewer symbols than its child");
            return kError;
        }
        minContext_ = cref;

        // The states not excluded, and their total frequency.
        // (escCount_ is read once: stores into charMask_, a byte array, could change it.)
        const std::uint8_t esc = escCount_;
        StateView ps[256];
        unsigned n = 0;
        std::uint32_t hiCnt = 0;
        // Whether a state is excluded follows no pattern that a branch predictor could learn:
        // every state is written to the list, and only those not excluded advance it.
        const StateView first = State(c.Stats());
        const StateView end = first + (ns + 1);
        for (StateView s = first; s != end; ++s) {
            const unsigned isOpen = charMask_[s.Symbol()] != esc ? 1u : 0u;
            ps[n] = s;
            n += isOpen;
            hiCnt += s.Freq() * isOpen;
        }
        if (n == 0) {
            Fail("no symbol left after an escape");
            return kError;
        }
        std::uint32_t escFreq;
        See& see = MakeEscFreq(c, numMasked, escFreq);
        std::uint32_t freqSum = escFreq + hiCnt;
        std::uint32_t count;
        if (!GetCount(freqSum, count)) {
            Fail(kCodeBeyondCounts);
            return kError;
        }
        if (count < hiCnt) {
            std::uint32_t acc = 0;
            unsigned k = 0;
            for (; k < n - 1; k++) {
                if ((acc += ps[k].Freq()) > count) {
                    break;
                }
            }
            if (k == n - 1) {
                acc += ps[k].Freq();
            }
            Decode(acc - ps[k].Freq(), acc);
            if (see.shift < kPeriodBits && --see.count == 0) {
                see.summ = static_cast<std::uint16_t>(see.summ << 1);
                see.count = static_cast<std::uint8_t>(3 << see.shift++);
            }
            unsigned symbol = ps[k].Symbol();
            Update2(c, ps[k]);
            return halt_ != 0 ? kError : static_cast<int>(symbol);
        }
        Decode(hiCnt, freqSum);
        see.summ = static_cast<std::uint16_t>(see.summ + freqSum);
        for (unsigned k = 0; k < n; k++) {
            charMask_[ps[k].Symbol()] = esc;
        }
        numMasked = ns;
    }
}

int Model::DecodeSymbol() {
    return DecodeOne();
}

std::size_t Model::DecodeBytes(std::uint8_t* out, std::size_t count, int& stop) {
    for (std::size_t n = 0; n < count; n++) {
        const int symbol = DecodeOne();
        if (symbol < 0) {
            stop = symbol;
            return n;
        }
        out[n] = static_cast<std::uint8_t>(symbol);
    }
    return count;
}

}  // namespace bk::zip::ppmd
