// The sub-allocator of the PPMd model: blocks of 1 to 128 units of 12 bytes from 38 free lists,
// carved from the units area at the top of the arena, with the text area growing up from its
// bottom. How it hands out, merges and gives back memory decides when the model is full, and so
// is part of the format.
#include <cstdint>

#include "data/zip/ppmd_model.h"

namespace bk::zip::ppmd {

// A unit at the bottom of the units area goes back to the text area instead of a free list.
void Model::SpecialFreeUnit(std::uint32_t ptr) {
    if (ptr != unitsStart_) {
        InsertNode(ptr, 0);
    } else {
        unitsStart_ += kUnitSize;
    }
}

void Model::SplitBlock(std::uint32_t ptr, unsigned oldIndex, unsigned newIndex) {
    unsigned units = IndexUnits(oldIndex) - IndexUnits(newIndex);
    std::uint32_t p = ptr + IndexUnits(newIndex) * kUnitSize;
    unsigned i = UnitsIndex(units);
    if (IndexUnits(i) != units) {
        unsigned k = IndexUnits(--i);
        InsertNode(p + k * kUnitSize, units - k - 1);
    }
    InsertNode(p, i);
}

// Merges free blocks that lie next to each other and sorts them onto the free lists again.
void Model::GlueFreeBlocks() {
    glueCount_ = 1u << 13;
    stamps_.fill(0);
    // A zero stamp right after the handed-out units stops the merging there.
    if (loUnit_ != hiUnit_) {
        Set32(loUnit_, 0);
    }
    const std::uint32_t maxUnits = size_ / kUnitSize;
    std::uint32_t budget = maxUnits + 1;
    std::uint32_t head = 0;
    std::uint32_t tail = 0;
    for (unsigned i = 0; i < kNumIndexes; i++) {
        std::uint32_t n = freeList_[i];
        freeList_[i] = 0;
        while (n != 0) {
            if (budget-- == 0) {
                Fail(kBrokenFreeLists);
                return;
            }
            std::uint32_t next = NodeNext(n);
            std::uint32_t units = NodeUnits(n);
            if (units != 0) {
                if (tail != 0) {
                    SetNodeNext(tail, n);
                } else {
                    head = n;
                }
                tail = n;
                for (;;) {
                    std::uint32_t n2 = n + units * kUnitSize;
                    if (Get32(n2) != kFreeStamp) {
                        break;
                    }
                    std::uint32_t units2 = NodeUnits(n2);
                    if (units2 == 0 || units2 > maxUnits - units) {
                        Fail(kBrokenFreeLists);
                        return;
                    }
                    units += units2;
                    SetNodeUnits(n2, 0);
                }
                SetNodeUnits(n, units);
            }
            n = next;
        }
    }
    if (tail != 0) {
        SetNodeNext(tail, 0);
    }
    budget = maxUnits + 1;
    for (std::uint32_t n = head; n != 0;) {
        if (budget-- == 0) {
            Fail(kBrokenFreeLists);
            return;
        }
        std::uint32_t next = NodeNext(n);
        std::uint32_t units = NodeUnits(n);
        if (units != 0) {
            for (; units > 128; units -= 128, n += 128 * kUnitSize) {
                InsertNode(n, kNumIndexes - 1);
            }
            unsigned i = UnitsIndex(units);
            if (IndexUnits(i) != units) {
                unsigned k = IndexUnits(--i);
                InsertNode(n + k * kUnitSize, units - k - 1);
            }
            InsertNode(n, i);
        }
        n = next;
    }
}

std::uint32_t Model::AllocUnitsRare(unsigned index) {
    if (glueCount_ == 0) {
        GlueFreeBlocks();
        if (freeList_[index] != 0) {
            return RemoveNode(index);
        }
    }
    unsigned i = index;
    do {
        if (++i == kNumIndexes) {
            // No larger free block either: take the units from the top of the text area.
            std::uint32_t bytes = IndexUnits(index) * kUnitSize;
            glueCount_--;
            if (unitsStart_ - text_ > bytes) {
                unitsStart_ -= bytes;
                return unitsStart_;
            }
            return 0;
        }
    } while (freeList_[i] == 0);
    std::uint32_t block = RemoveNode(i);
    SplitBlock(block, i, index);
    return block;
}

std::uint32_t Model::ShrinkUnits(std::uint32_t oldPtr, unsigned oldUnits, unsigned newUnits) {
    unsigned i0 = UnitsIndex(oldUnits);
    unsigned i1 = UnitsIndex(newUnits);
    if (i0 == i1) {
        return oldPtr;
    }
    if (freeList_[i1] != 0) {
        std::uint32_t ptr = RemoveNode(i1);
        CopyUnits(ptr, oldPtr, newUnits);
        InsertNode(oldPtr, i0);
        return ptr;
    }
    SplitBlock(oldPtr, i0, i1);
    return oldPtr;
}

// Gives the free blocks at the bottom of the units area back to the text area.
void Model::ExpandTextArea() {
    std::array<std::uint32_t, kNumIndexes> count{};
    if (loUnit_ != hiUnit_) {
        Set32(loUnit_, 0);
    }
    std::uint32_t budget = size_ / kUnitSize + 1;
    std::uint32_t node = unitsStart_;
    while (Get32(node) == kFreeStamp) {
        std::uint32_t units = NodeUnits(node);
        if (units == 0 || units > 128 || budget-- == 0) {
            Fail(kBrokenFreeLists);
            return;
        }
        Set32(node, 0);
        count[UnitsIndex(units)]++;
        node += units * kUnitSize;
    }
    unitsStart_ = node;
    for (unsigned i = 0; i < kNumIndexes; i++) {
        std::uint32_t left = count[i];
        if (left == 0) {
            continue;
        }
        stamps_[i] -= left;
        // Unlink the blocks just cleared: their stamps are now zero.
        std::uint32_t prev = 0;
        std::uint32_t n = freeList_[i];
        budget = size_ / kUnitSize + 1;
        while (left != 0) {
            if (n == 0 || budget-- == 0) {
                Fail(kBrokenFreeLists);
                return;
            }
            std::uint32_t next = NodeNext(n);
            if (Get32(n) == 0) {
                if (prev == 0) {
                    freeList_[i] = next;
                } else {
                    SetNodeNext(prev, next);
                }
                left--;
            } else {
                prev = n;
            }
            n = next;
        }
    }
}

std::uint32_t Model::UsedMemory() const {
    std::uint32_t freeUnits = 0;
    for (unsigned i = 0; i < kNumIndexes; i++) {
        freeUnits += stamps_[i] * IndexUnits(i);
    }
    return size_ - (hiUnit_ - loUnit_) - (unitsStart_ - text_) - freeUnits * kUnitSize;
}

}  // namespace bk::zip::ppmd
