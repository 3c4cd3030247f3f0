// Resizing pictures from their design size to the size of the current display, once, when they
// are loaded. Two qualities: a plain nearest-neighbour stretch, or our own filtered resampling
// (a cubic B-spline when the picture shrinks in any direction, bilinear interpolation when it
// grows). LCD segment pictures get their own treatment in high quality: they are combined with
// the part of the device picture they cover, resampled, then cut out again, so that their edges
// blend into the device picture while the rest stays transparent (white).
//
// Every rule works on the colour bits 0x00RRGGBB and ignores the alpha byte of its inputs;
// every pixel written is opaque (alpha 0xFF). The results are exact integer results: any
// faster way of computing them must give the same pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "core/bitmap.h"
#include "core/rect.h"

namespace bk {

// One source index and its weight, in units of 1/256, for one destination column or row.
struct Contributor {
    std::int32_t Index;
    std::int32_t Weight;
};

// The contributors of every destination index of one axis: dstCount destination pixels drawn
// from source indexes srcStart..srcEnd of a source srcSize long. Indexes are clamped into the
// source, so the edge pixels repeat. No list at all when srcSize is 0; empty lists when
// srcEnd < srcStart or dstCount <= 1.
std::vector<std::vector<Contributor>> BuildContributors(int dstCount, int srcSize, int srcStart, int srcEnd);

// Cubic B-spline resampling of srcRect of src into dstRect of dst. Only the part of dstRect
// inside dst is written. Leaves dst unchanged when either rectangle is at most 1 pixel wide
// or high. srcRect may reach outside src (edge pixels repeat). Meant for rectangles of
// picture size: the work per destination pixel grows with the shrink factor.
void ResampleFiltered(Bitmap& dst, const Rect& dstRect, const Bitmap& src, const Rect& srcRect);

// Bilinear enlargement (16.16 fixed point) of the whole of src into the whole of dst, whose size
// is already set. Does nothing when either bitmap is empty.
void ResampleBilinear(const Bitmap& src, Bitmap& dst);

// ResampleBilinear's implementations, which give the same pixels: plain C++, SSE2 (built where
// the compiler targets it, as on every x86-64), and SSE2 with its pass over the source columns
// in AVX2 (used where the processor has AVX2). ResampleBilinear takes the widest there is.
// False, with dst untouched, when the code asked for is not built into this program or the
// processor lacks it.
enum class BilinearCode { kPlain, kSse2, kAvx2 };
bool ResampleBilinearWith(BilinearCode code, const Bitmap& src, Bitmap& dst);

// Plain nearest-neighbour stretch of srcRect of src into dstRect of dst (the part inside dst);
// source positions outside src take the nearest edge pixel. Nothing happens when a rectangle
// or src is empty.
void StretchPlain(const Bitmap& src, const Rect& srcRect, Bitmap& dst, const Rect& dstRect);

// The whole picture into the whole of dst, whose size is already set.
void ResizePicture(const Bitmap& picture, Bitmap& dst, bool highQuality);

// The high-quality treatment of a segment picture whose white pixels are transparent:
// backgroundRect is the area of background (the device picture, in display pixels) the segment
// will cover; dst, already sized, receives the segment at display size with a one-pixel rim of
// blended pixels around its dark parts and white everywhere else. Parts of backgroundRect
// outside background repeat its edge pixels.
void CompositeSegment(const Rect& backgroundRect, const Bitmap& background, const Bitmap& segment, Bitmap& dst);

// How a picture is prepared for the display.
struct PrepareOptions {
    // Its key colour shows through, so it is drawn over something.
    bool Transparent = false;
    // A transparent picture is scaled too; off for the cursor, which keeps its own size.
    bool ScaleTransparent = true;
    // Filtered resampling instead of the plain stretch.
    bool HighQuality = false;
    // In high quality a transparent picture is composited over this part of this picture (the
    // device picture, in display pixels), with CompositeSegment.
    const Bitmap* Background = nullptr;
    Rect BackgroundRect{};
};

// The loaders' entry point: fills dst (resizing it) with the picture shown at width x height.
// A transparent picture with ScaleTransparent off keeps its own size. dst may be the picture or
// the background itself; a size of 0 or less leaves it empty.
void PreparePicture(const Bitmap& picture, int width, int height, Bitmap& dst, const PrepareOptions& options);

}  // namespace bk
