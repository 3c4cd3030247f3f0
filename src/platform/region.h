// Merging dirty rectangles into the non-overlapping rectangles of their union.
#pragma once

#include <vector>

#include "core/rect.h"

namespace bk::platform {

// Replaces `rects` by the rectangles of their union within (0, 0, boundWidth, boundHeight),
// banded: sorted by top, then left; the rectangles of one band share top and bottom.
void MergeRects(std::vector<Rect>& rects, int boundWidth, int boundHeight);

}  // namespace bk::platform
