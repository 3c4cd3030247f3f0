// The back buffer and the pictures drawn onto it, in the display's pixel format: 8 bits
// through the fixed palette, 16 bits as RGB 5:6:5, 24 bits as blue, green, red bytes, or 32
// bits as 0x00RRGGBB. Drawing honours a clip list: nothing lands outside its rectangles.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/bitmap.h"
#include "core/rect.h"

namespace bk::platform {

// The fixed 256-colour palette of 8-bit modes: red, green, blue of every entry.
using PaletteEntry = std::array<std::uint8_t, 3>;
const std::array<PaletteEntry, 256>& FixedPalette();
// The palette entry closest to a colour (0x..RRGGBB).
std::uint8_t NearestPaletteIndex(Pixel rgb);
// The palette entry for a colour at pixel (x, y) of an ordered dither over the colour cube:
// an area of one colour averages to that colour, and gradients show no bands. The colour key
// and the fixed entries map to themselves wherever they stand.
std::uint8_t DitheredPaletteIndex(Pixel rgb, int x, int y);

bool IsValidDepth(int bits);

class Surface {
public:
    Surface() = default;
    // A surface of the given size and depth (8, 16, 24 or 32), filled with black.
    Surface(int width, int height, int bits);

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Bits() const { return bits_; }
    int BytesPerPixel() const { return bits_ / 8; }
    std::size_t Pitch() const { return pitch_; }
    bool Empty() const { return width_ <= 0 || height_ <= 0; }
    std::uint8_t* Row(int y) { return bytes_.data() + static_cast<std::size_t>(y) * pitch_; }
    const std::uint8_t* Row(int y) const { return bytes_.data() + static_cast<std::size_t>(y) * pitch_; }
    Rect Bounds() const { return {0, 0, width_, height_}; }

    // A colour 0x..RRGGBB in this surface's format, and back (alpha always 0xFF).
    std::uint32_t Encode(Pixel rgb) const;
    Pixel Decode(std::uint32_t native) const;
    Pixel PixelAt(int x, int y) const;
    // The pixels of row y from x0 (inclusive) to x1 (exclusive) as 0xFFRRGGBB.
    void DecodeRow(int y, int x0, int x1, std::uint32_t* out) const;
    // DecodeRow for each row of r (inside the surface), row k going to out + k * outStride
    // pixels; the rows a little ahead are asked into the cache as it goes.
    void DecodeRect(const Rect& r, std::uint32_t* out, std::ptrdiff_t outStride) const;

private:
    int width_ = 0;
    int height_ = 0;
    int bits_ = 32;
    std::size_t pitch_ = 0;
    std::vector<std::uint8_t> bytes_;
};

// A 32-bit picture converted to a surface format, with its colour-key mask when transparent
// (decided on the original colours, so that two colours that the format cannot tell apart
// never change which pixels show).
struct NativePicture {
    Surface Pixels;
    std::vector<std::uint8_t> Opaque;  // one byte a pixel, 1 = drawn; empty when not transparent
};

NativePicture ConvertPicture(const Bitmap& picture, int bits, bool transparent, Pixel transparentColour);

// Fills `r` with a colour, clipped to every rectangle of `clip`.
void FillRect(Surface& target, const Rect& r, Pixel rgb, std::span<const Rect> clip);
// Copies `source` (part `sourceRect` of it) to (x, y) of the target, clipped; transparent
// pixels are skipped.
void DrawNative(Surface& target, const NativePicture& source, const Rect& sourceRect, int x, int y,
                std::span<const Rect> clip);
// Lays `picture` (its pixels marked in `opaque`, one byte a pixel; all when empty) over the
// target at (x, y) at `percent` opacity (0..100), clipped: each drawn pixel becomes
// (target × (100 − percent) + picture × percent) / 100, rounded, per channel.
void BlendPicture(Surface& target, const Bitmap& picture, std::span<const std::uint8_t> opaque, int x, int y,
                  std::span<const Rect> clip, int percent);

}  // namespace bk::platform
