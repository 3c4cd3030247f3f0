// The carry-less range decoder of PPMd variant I (after D. Subbotin): the model hands it the
// cumulative counts of a symbol, it narrows the range and takes in bytes as the top byte settles.
#include <cstdint>

#include "data/zip/ppmd_model.h"

namespace bk::zip::ppmd {

void Model::Normalize() {
    for (;;) {
        if ((low_ ^ (low_ + range_)) >= kTop) {
            if (range_ >= kBottom) {
                return;
            }
            range_ = (0u - low_) & (kBottom - 1);
        }
        if (range_ == 0) {
            Fail(kRangeCollapsed);
            return;
        }
        code_ = (code_ << 8) | NextByte();
        range_ <<= 8;
        low_ <<= 8;
    }
}

bool Model::GetCount(std::uint32_t total, std::uint32_t& count) {
    if (total == 0 || (range_ /= total) == 0) {
        return false;
    }
    count = (code_ - low_) / range_;
    return count < total;
}

void Model::Decode(std::uint32_t lowCount, std::uint32_t highCount) {
    low_ += range_ * lowCount;
    range_ *= highCount - lowCount;
    Normalize();
}

}  // namespace bk::zip::ppmd
