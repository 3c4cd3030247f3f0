// The carry-less range decoder of PPMd variant I (after D. Subbotin): the model hands it the
// cumulative counts of a symbol, it narrows the range and takes in bytes as the top byte settles.
#include <cstdint>

#include "data/zip/ppmd_model.h"

namespace bk::zip::ppmd {

// Takes in bytes until the top byte is open again and the range wide enough.
void Model::NormalizeBytes() {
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

}  // namespace bk::zip::ppmd
