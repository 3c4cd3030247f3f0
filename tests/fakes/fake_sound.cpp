/*
 * Wave items are kept in a vector, and the index Add returns addresses each item. Fill, SetVolume
 * and Play record what was asked; Volume, PlayCount and Filled read it back. An index outside the
 * list is ignored, or answered with 0 or false.
 */
#include "fakes/fake_sound.h"

#include <algorithm>

namespace bk::test {

// The attenuation range a wave list keeps, in hundredths of a decibel.
constexpr std::int32_t kSilence = -10000;

std::int32_t FakeWaveList::Add() {
    items_.emplace_back();
    // The new item's index is the count before it was added, so the first item is 0.
    return Count() - 1;
}

void FakeWaveList::Fill(std::int32_t index, const Wave&) {
    if (Valid(index)) {
        items_[static_cast<std::size_t>(index)].filled = true;
    }
}

void FakeWaveList::SetVolume(std::int32_t index, std::int32_t attenuation) {
    if (Valid(index)) {
        // Clamped to -10000..0, so 500 is stored as 0 and -20000 as -10000.
        items_[static_cast<std::size_t>(index)].volume = std::clamp(attenuation, kSilence, 0);
    }
}

std::int32_t FakeWaveList::Volume(std::int32_t index) const {
    return Valid(index) ? items_[static_cast<std::size_t>(index)].volume : 0;
}

void FakeWaveList::Play(std::int32_t index) {
    if (Valid(index)) {
        ++items_[static_cast<std::size_t>(index)].plays;
    }
}

std::uint64_t FakeWaveList::PlayCount(std::int32_t index) const {
    return Valid(index) ? items_[static_cast<std::size_t>(index)].plays : 0;
}

bool FakeWaveList::Filled(std::int32_t index) const {
    return Valid(index) && items_[static_cast<std::size_t>(index)].filled;
}

}  // namespace bk::test
