#include "platform/region.h"

#include <pixman.h>

#include <algorithm>
#include <memory>

namespace bk::platform {
namespace {

struct RegionDeleter {
    void operator()(pixman_region32_t* region) const {
        pixman_region32_fini(region);
        delete region;
    }
};
using RegionHandle = std::unique_ptr<pixman_region32_t, RegionDeleter>;

RegionHandle MakeRegion() {
    auto* region = new pixman_region32_t;
    pixman_region32_init(region);
    return RegionHandle(region);
}

}  // namespace

void MergeRects(std::vector<Rect>& rects, int boundWidth, int boundHeight) {
    // A running game's frame mostly brings a few rectangles, each in rows of its own: then
    // each is a band alone and the union is the rectangles sorted by top, with no region to
    // build. Rows that touch or overlap go to the region, which joins and splits them.
    {
        std::vector<Rect> clipped;
        clipped.reserve(rects.size());
        for (const Rect& r : rects) {
            Rect c = Intersect(r, {0, 0, boundWidth, boundHeight});
            if (!c.IsEmpty()) {
                clipped.push_back(c);
            }
        }
        std::sort(clipped.begin(), clipped.end(), [](const Rect& a, const Rect& b) { return a.Top < b.Top; });
        bool apart = true;
        for (std::size_t i = 1; apart && i < clipped.size(); ++i) {
            apart = clipped[i - 1].Bottom < clipped[i].Top;
        }
        if (apart) {
            rects = std::move(clipped);
            return;
        }
    }
    std::vector<pixman_box32_t> boxes;
    boxes.reserve(rects.size());
    for (const Rect& r : rects) {
        Rect c = Intersect(r, {0, 0, boundWidth, boundHeight});
        if (!c.IsEmpty()) {
            boxes.push_back({c.Left, c.Top, c.Right, c.Bottom});
        }
    }
    RegionHandle region = MakeRegion();
    if (!boxes.empty() && !pixman_region32_init_rects(region.get(), boxes.data(), static_cast<int>(boxes.size()))) {
        return;  // out of memory: keep the rectangles as they are; they still cover the area
    }
    int count = 0;
    const pixman_box32_t* merged = pixman_region32_rectangles(region.get(), &count);
    rects.clear();
    for (int i = 0; i < count; ++i) {
        rects.push_back({merged[i].x1, merged[i].y1, merged[i].x2, merged[i].y2});
    }
}

}  // namespace bk::platform
