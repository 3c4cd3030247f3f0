#include "platform/surface.h"

#include <algorithm>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace bk::platform {
namespace {

// Four fixed entries (the darkest colour, a deep blue, magenta for colour keys and the
// lightest grey) and a 6 x 7 x 6 colour cube in between: green gets one more step because the
// eye tells greens apart best.
std::array<PaletteEntry, 256> MakePalette() {
    std::array<PaletteEntry, 256> palette{};
    int cube = 0;
    for (int r = 0; r < 6; ++r) {
        for (int g = 0; g < 7; ++g) {
            for (int b = 0; b < 6; ++b) {
                // Entries 2..173 and 175..254; 174 is kept for magenta.
                int index = 2 + cube;
                if (index >= 174) {
                    ++index;
                }
                palette[index] = {static_cast<std::uint8_t>(r * 51), static_cast<std::uint8_t>(g * 255 / 6),
                                  static_cast<std::uint8_t>(b * 51)};
                ++cube;
            }
        }
    }
    palette[0] = {4, 3, 4};
    palette[1] = {5, 15, 48};
    palette[174] = {255, 0, 255};
    palette[255] = {250, 249, 246};
    return palette;
}

// Nearest entries for every colour at 5 bits a channel, built once.
const std::vector<std::uint8_t>& NearestTable() {
    static const std::vector<std::uint8_t> table = [] {
        const auto& palette = FixedPalette();
        std::vector<std::uint8_t> t(32 * 32 * 32);
        for (int i = 0; i < 32 * 32 * 32; ++i) {
            int r = ((i >> 10) & 31) * 255 / 31;
            int g = ((i >> 5) & 31) * 255 / 31;
            int b = (i & 31) * 255 / 31;
            int best = 0;
            int bestDistance = std::numeric_limits<int>::max();
            for (int e = 0; e < 256; ++e) {
                int dr = r - palette[e][0];
                int dg = g - palette[e][1];
                int db = b - palette[e][2];
                int d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
                if (d < bestDistance) {
                    bestDistance = d;
                    best = e;
                }
            }
            t[i] = static_cast<std::uint8_t>(best);
        }
        return t;
    }();
    return table;
}

bool ClipTo(const Rect& clip, const Rect& target, int& x0, int& y0, int& x1, int& y1) {
    x0 = std::max(clip.Left, target.Left);
    y0 = std::max(clip.Top, target.Top);
    x1 = std::min(clip.Right, target.Right);
    y1 = std::min(clip.Bottom, target.Bottom);
    return x0 < x1 && y0 < y1;
}

void StoreNative(std::uint8_t* p, int bytes, std::uint32_t value) {
    switch (bytes) {
        case 1:
            *p = static_cast<std::uint8_t>(value);
            break;
        case 2:
            std::memcpy(p, &value, 2);
            break;  // little-endian machines only, as everywhere here
        case 3:
            p[0] = static_cast<std::uint8_t>(value);
            p[1] = static_cast<std::uint8_t>(value >> 8);
            p[2] = static_cast<std::uint8_t>(value >> 16);
            break;
        default:
            std::memcpy(p, &value, 4);
            break;
    }
}

// The first index from i on (up to n) where the opaque mask is not `drawn` (a drawn pixel
// being any nonzero byte): the end of a run of skipped or of drawn pixels.
int SkipMask(const std::uint8_t* mask, int i, int n, bool drawn) {
#if defined(__SSE2__)
    // Sixteen mask bytes a step: a bit for each byte that ends the run.
    const __m128i zero = _mm_setzero_si128();
    const int flip = drawn ? 0 : 0xFFFF;
    for (; i + 16 <= n; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + i));
        int ends = _mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)) ^ flip;
        if (ends != 0) {
            return i + __builtin_ctz(static_cast<unsigned>(ends));
        }
    }
#endif
    while (i < n && (mask[i] != 0) == drawn) {
        ++i;
    }
    return i;
}

#if defined(__x86_64__) && defined(__GNUC__)
// Presented pixels made opaque 32 at a time where the processor has 256-bit integer
// operations; returns how many it did (the rest is under 32).
__attribute__((target("avx2"))) int DecodeRow32Avx2(const std::uint32_t* pixels, std::uint32_t* out, int n) {
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i* from = reinterpret_cast<const __m256i*>(pixels + i);
        __m256i* to = reinterpret_cast<__m256i*>(out + i);
        __m256i v0 = _mm256_loadu_si256(from), v1 = _mm256_loadu_si256(from + 1);
        __m256i v2 = _mm256_loadu_si256(from + 2), v3 = _mm256_loadu_si256(from + 3);
        _mm256_storeu_si256(to, _mm256_or_si256(v0, opaque));
        _mm256_storeu_si256(to + 1, _mm256_or_si256(v1, opaque));
        _mm256_storeu_si256(to + 2, _mm256_or_si256(v2, opaque));
        _mm256_storeu_si256(to + 3, _mm256_or_si256(v3, opaque));
    }
    // Back to the SSE code of the caller without the cost of mixing the two.
    _mm256_zeroupper();
    return i;
}
#endif

#if defined(__SSE2__)
// A keyed row at 32 bits, sixteen pixels a step: a step with nothing drawn is passed over, one
// drawn whole is copied, a mixed one takes the drawn pixels under the mask and writes the
// others back as they were. Returns how many pixels it did: all of a row of 16 or more (the
// last step ends at the row's end, overlapping the one before; merging a pixel twice leaves
// what merging it once did), none of a shorter one.
int MergeKeyedRow32(std::uint32_t* dst, const std::uint32_t* src, const std::uint8_t* mask, int n) {
    if (n < 16) {
        return 0;
    }
    const __m128i zero = _mm_setzero_si128();
    auto step = [&](int i) {
        const __m128i skipped = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + i)), zero);
        const int bits = _mm_movemask_epi8(skipped);
        if (bits == 0xFFFF) {
            return;
        }
        const __m128i* from = reinterpret_cast<const __m128i*>(src + i);
        __m128i* to = reinterpret_cast<__m128i*>(dst + i);
        if (bits == 0) {
            for (int k = 0; k < 4; ++k) {
                _mm_storeu_si128(to + k, _mm_loadu_si128(from + k));
            }
            return;
        }
        // Each mask byte widened to a pixel's four bytes: all ones where the target keeps its pixel.
        const __m128i low = _mm_unpacklo_epi8(skipped, skipped), high = _mm_unpackhi_epi8(skipped, skipped);
        const __m128i keep[4] = {_mm_unpacklo_epi16(low, low), _mm_unpackhi_epi16(low, low),
                                 _mm_unpacklo_epi16(high, high), _mm_unpackhi_epi16(high, high)};
        for (int k = 0; k < 4; ++k) {
            __m128i merged = _mm_or_si128(_mm_and_si128(keep[k], _mm_loadu_si128(to + k)),
                                          _mm_andnot_si128(keep[k], _mm_loadu_si128(from + k)));
            _mm_storeu_si128(to + k, merged);
        }
    };
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        step(i);
    }
    if (i < n) {
        step(n - 16);
    }
    return n;
}
#endif

}  // namespace

const std::array<PaletteEntry, 256>& FixedPalette() {
    static const std::array<PaletteEntry, 256> palette = MakePalette();
    return palette;
}

std::uint8_t DitheredPaletteIndex(Pixel rgb, int x, int y) {
    // Colours the palette holds exactly stay as they are: the colour key and the fixed entries.
    switch (rgb & 0xFFFFFF) {
        case 0xFF00FF:
        case 0x040304:
        case 0x050F30:
        case 0xFAF9F6:
            return NearestPaletteIndex(rgb);
        default:
            break;
    }
    // An 8 x 8 ordered (Bayer) dither, each channel on its own steps of the colour cube: a
    // gradient becomes a fine even pattern of its two neighbouring cube colours, in the
    // proportion that averages to the colour, instead of bands of whichever entry lies nearest
    // (which, with green's extra step, tinted greys green and blue by turns).
    static constexpr std::uint8_t kBayer[8][8] = {
        {0, 32, 8, 40, 2, 34, 10, 42},   {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
        {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
        {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21},
    };
    const int threshold = kBayer[y & 7][x & 7];  // 0..63
    // The level of one channel among `levels` steps of the cube (step k is k × 255 ÷ (levels
    // − 1), as the palette holds it): the lower step, plus one where the way to the next step,
    // in 64ths, lies above the threshold. A value on a step stays on it.
    auto level = [threshold](int value, int levels) {
        int lower = value * (levels - 1) / 255;
        if (lower >= levels - 1) {
            return levels - 1;
        }
        int from = lower * 255 / (levels - 1);
        int to = (lower + 1) * 255 / (levels - 1);
        int fraction = (value - from) * 64 / (to - from);
        return lower + (fraction > threshold ? 1 : 0);
    };
    const int r = level(PixelRed(rgb), 6);
    const int g = level(PixelGreen(rgb), 7);
    const int b = level(PixelBlue(rgb), 6);
    int index = 2 + (r * 7 + g) * 6 + b;
    if (index >= 174) {
        ++index;
    }
    return static_cast<std::uint8_t>(index);
}

std::uint8_t NearestPaletteIndex(Pixel rgb) {
    // The four fixed entries are exact matches for the colours they exist for.
    switch (rgb & 0xFFFFFF) {
        case 0xFF00FF:
            return 174;
        case 0x040304:
            return 0;
        case 0x050F30:
            return 1;
        case 0xFAF9F6:
            return 255;
        default:
            break;
    }
    int index = ((PixelRed(rgb) >> 3) << 10) | ((PixelGreen(rgb) >> 3) << 5) | (PixelBlue(rgb) >> 3);
    return NearestTable()[static_cast<std::size_t>(index)];
}

bool IsValidDepth(int bits) {
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

Surface::Surface(int width, int height, int bits)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), bits_(bits) {
    pitch_ = (static_cast<std::size_t>(width_) * static_cast<std::size_t>(bits_ / 8) + 3) & ~std::size_t{3};
    bytes_.assign(pitch_ * static_cast<std::size_t>(height_), 0);
    if (bits_ == 8) {
        // Black at 8 bits is the palette's darkest entry, which is entry 0.
        std::fill(bytes_.begin(), bytes_.end(), std::uint8_t{0});
    }
}

std::uint32_t Surface::Encode(Pixel rgb) const {
    switch (bits_) {
        case 8:
            return NearestPaletteIndex(rgb);
        case 16:
            return ((PixelRed(rgb) >> 3) << 11) | ((PixelGreen(rgb) >> 2) << 5) | (PixelBlue(rgb) >> 3);
        default:
            return rgb & 0xFFFFFF;
    }
}

Pixel Surface::Decode(std::uint32_t native) const {
    switch (bits_) {
        case 8: {
            const auto& e = FixedPalette()[native & 0xFF];
            return MakePixel(e[0], e[1], e[2]);
        }
        case 16: {
            std::uint32_t r = (native >> 11) & 31, g = (native >> 5) & 63, b = native & 31;
            return MakePixel(static_cast<std::uint8_t>((r << 3) | (r >> 2)),
                             static_cast<std::uint8_t>((g << 2) | (g >> 4)),
                             static_cast<std::uint8_t>((b << 3) | (b >> 2)));
        }
        default:
            return 0xFF000000u | (native & 0xFFFFFF);
    }
}

Pixel Surface::PixelAt(int x, int y) const {
    std::uint32_t out = 0;
    DecodeRow(y, x, x + 1, &out);
    return out;
}

void Surface::DecodeRow(int y, int x0, int x1, std::uint32_t* out) const {
    const std::uint8_t* row = Row(y);
    switch (bits_) {
        case 8: {
            const auto& palette = FixedPalette();
            for (int x = x0; x < x1; ++x) {
                const auto& e = palette[row[x]];
                *out++ = MakePixel(e[0], e[1], e[2]);
            }
            break;
        }
        case 16:
            for (int x = x0; x < x1; ++x) {
                std::uint16_t v;
                std::memcpy(&v, row + 2 * x, 2);
                *out++ = Decode(v);
            }
            break;
        case 24:
            for (int x = x0; x < x1; ++x) {
                const std::uint8_t* p = row + 3 * x;
                *out++ = MakePixel(p[2], p[1], p[0]);
            }
            break;
        default: {
            const std::uint32_t* pixels = reinterpret_cast<const std::uint32_t*>(row) + x0;
            const int n = x1 - x0;
            int i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
            static const bool avx2 = __builtin_cpu_supports("avx2");
            if (avx2) {
                i = DecodeRow32Avx2(pixels, out, n);
            }
#endif
#if defined(__SSE2__)
            // Every presented pixel passes here: sixteen, then four at a time.
            const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
            for (; i + 16 <= n; i += 16) {
                const __m128i* from = reinterpret_cast<const __m128i*>(pixels + i);
                __m128i* to = reinterpret_cast<__m128i*>(out + i);
                __m128i v0 = _mm_loadu_si128(from), v1 = _mm_loadu_si128(from + 1);
                __m128i v2 = _mm_loadu_si128(from + 2), v3 = _mm_loadu_si128(from + 3);
                _mm_storeu_si128(to, _mm_or_si128(v0, opaque));
                _mm_storeu_si128(to + 1, _mm_or_si128(v1, opaque));
                _mm_storeu_si128(to + 2, _mm_or_si128(v2, opaque));
                _mm_storeu_si128(to + 3, _mm_or_si128(v3, opaque));
            }
            for (; i + 4 <= n; i += 4) {
                __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(v, opaque));
            }
#endif
            for (; i < n; ++i) {
                out[i] = 0xFF000000u | pixels[i];
            }
            break;
        }
    }
}

void Surface::DecodeRect(const Rect& r, std::uint32_t* out, std::ptrdiff_t outStride) const {
    const std::size_t span = static_cast<std::size_t>(std::max(r.Width(), 0)) * static_cast<std::size_t>(bits_ / 8);
    for (int y = r.Top; y < r.Bottom; ++y, out += outStride) {
        if (y + 2 < r.Bottom) {
            // The rows of a small rectangle lie a whole screen row apart, where the processor
            // does not guess the next one: ask for the one two rows ahead, here and where it goes.
            const std::uint8_t* ahead =
                Row(y + 2) + static_cast<std::size_t>(r.Left) * static_cast<std::size_t>(bits_ / 8);
            // Its first and last lines: the processor follows on from those by itself.
            const std::uint8_t* to = reinterpret_cast<const std::uint8_t*>(out + 2 * outStride);
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + span - 1);
            __builtin_prefetch(to, 1);
            __builtin_prefetch(to + static_cast<std::size_t>(r.Width()) * 4 - 1, 1);
        }
        DecodeRow(y, r.Left, r.Right, out);
    }
}

NativePicture ConvertPicture(const Bitmap& picture, int bits, bool transparent, Pixel transparentColour) {
    NativePicture result;
    result.Pixels = Surface(picture.Width(), picture.Height(), bits);
    int bytes = bits / 8;
    Pixel key = transparentColour & 0xFFFFFF;
    if (transparent) {
        result.Opaque.resize(static_cast<std::size_t>(picture.Width()) * static_cast<std::size_t>(picture.Height()));
    }
    for (int y = 0; y < picture.Height(); ++y) {
        std::uint8_t* row = result.Pixels.Row(y);
        const Pixel* source = picture.Data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.Width());
        if (bits == 32) {
            for (int x = 0; x < picture.Width(); ++x) {
                std::uint32_t v = source[x] & 0xFFFFFF;
                std::memcpy(row + 4 * x, &v, 4);
            }
        } else if (bits == 8) {
            for (int x = 0; x < picture.Width(); ++x) {
                row[x] = DitheredPaletteIndex(source[x], x, y);
            }
        } else {
            for (int x = 0; x < picture.Width(); ++x) {
                StoreNative(row + bytes * x, bytes, result.Pixels.Encode(source[x]));
            }
        }
        if (transparent) {
            std::uint8_t* mask =
                result.Opaque.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.Width());
            for (int x = 0; x < picture.Width(); ++x) {
                mask[x] = (source[x] & 0xFFFFFF) != key ? 1 : 0;
            }
        }
    }
    return result;
}

void FillRect(Surface& target, const Rect& r, Pixel rgb, std::span<const Rect> clip) {
    Rect area = Intersect(r, target.Bounds());
    if (area.IsEmpty()) {
        return;
    }
    std::uint32_t value = target.Encode(rgb);
    int bytes = target.BytesPerPixel();
    for (const Rect& c : clip) {
        int x0, y0, x1, y1;
        if (!ClipTo(c, area, x0, y0, x1, y1)) {
            continue;
        }
        for (int y = y0; y < y1; ++y) {
            std::uint8_t* p = target.Row(y) + static_cast<std::size_t>(x0) * bytes;
            if (bytes == 1) {
                std::memset(p, static_cast<int>(value), static_cast<std::size_t>(x1 - x0));
            } else if (bytes == 4) {
                std::uint32_t* row = reinterpret_cast<std::uint32_t*>(p);
                std::fill(row, row + (x1 - x0), value);
            } else if (bytes == 2) {
                std::uint16_t* row = reinterpret_cast<std::uint16_t*>(p);
                std::fill(row, row + (x1 - x0), static_cast<std::uint16_t>(value));
            } else {
                for (int x = x0; x < x1; ++x, p += bytes) {
                    StoreNative(p, bytes, value);
                }
            }
        }
    }
}

void DrawNative(Surface& target, const NativePicture& source, const Rect& sourceRect, int x, int y,
                std::span<const Rect> clip) {
    const Surface& s = source.Pixels;
    if (s.Bits() != target.Bits()) {
        return;
    }
    Rect from = Intersect(sourceRect, s.Bounds());
    if (from.IsEmpty()) {
        return;
    }
    // Where the visible part of the source lands on the target.
    int dx = x + (from.Left - sourceRect.Left);
    int dy = y + (from.Top - sourceRect.Top);
    Rect to = Intersect({dx, dy, dx + from.Width(), dy + from.Height()}, target.Bounds());
    if (to.IsEmpty()) {
        return;
    }
    int bytes = target.BytesPerPixel();
    for (const Rect& c : clip) {
        int x0, y0, x1, y1;
        if (!ClipTo(c, to, x0, y0, x1, y1)) {
            continue;
        }
        int sx0 = from.Left + (x0 - dx);
        for (int ty = y0; ty < y1; ++ty) {
            int sy = from.Top + (ty - dy);
            const std::uint8_t* src = s.Row(sy) + static_cast<std::size_t>(sx0) * bytes;
            std::uint8_t* dst = target.Row(ty) + static_cast<std::size_t>(x0) * bytes;
            if (ty + 2 < y1) {
                // The rows of a small rectangle lie a whole picture row apart, where the
                // processor does not guess the next one: ask for it two rows ahead.
                // Its first and last lines: the processor follows on from those by itself.
                const std::size_t last = static_cast<std::size_t>(x1 - x0) * bytes - 1;
                __builtin_prefetch(src + 2 * s.Pitch());
                __builtin_prefetch(src + 2 * s.Pitch() + last);
                __builtin_prefetch(dst + 2 * target.Pitch(), 1);
                __builtin_prefetch(dst + 2 * target.Pitch() + last, 1);
            }
            if (source.Opaque.empty()) {
                std::memcpy(dst, src, static_cast<std::size_t>(x1 - x0) * bytes);
                continue;
            }
            const std::uint8_t* mask =
                source.Opaque.data() + static_cast<std::size_t>(sy) * static_cast<std::size_t>(s.Width()) + sx0;
            int n = x1 - x0;
            int i = 0;
#if defined(__SSE2__)
            if (bytes == 4) {
                i = MergeKeyedRow32(reinterpret_cast<std::uint32_t*>(dst), reinterpret_cast<const std::uint32_t*>(src),
                                    mask, n);
            }
#endif
            while (i < n) {
                // Copy runs of drawn pixels at once: glyphs and segments are mostly runs.
                i = SkipMask(mask, i, n, false);
                int start = i;
                i = SkipMask(mask, i, n, true);
                if (i > start) {
                    std::memcpy(dst + static_cast<std::size_t>(start) * bytes,
                                src + static_cast<std::size_t>(start) * bytes,
                                static_cast<std::size_t>(i - start) * bytes);
                }
            }
        }
    }
}

void BlendPicture(Surface& target, const Bitmap& picture, std::span<const std::uint8_t> opaque, int x, int y,
                  std::span<const Rect> clip, int percent) {
    percent = std::clamp(percent, 0, 100);
    if (percent == 0 || picture.Empty()) {
        return;
    }
    if (!opaque.empty() && opaque.size() != static_cast<std::size_t>(picture.Width()) * picture.Height()) {
        return;
    }
    Rect to = Intersect({x, y, x + picture.Width(), y + picture.Height()}, target.Bounds());
    if (to.IsEmpty()) {
        return;
    }
    const int keep = 100 - percent;
    const int bytes = target.BytesPerPixel();
    std::vector<std::uint32_t> row;
    for (const Rect& c : clip) {
        int x0, y0, x1, y1;
        if (!ClipTo(c, to, x0, y0, x1, y1)) {
            continue;
        }
        row.resize(static_cast<std::size_t>(to.Width()));
        for (int ty = y0; ty < y1; ++ty) {
            int sy = ty - y;
            const Pixel* source = picture.Data() + static_cast<std::size_t>(sy) * picture.Width();
            const std::uint8_t* mask =
                opaque.empty() ? nullptr : opaque.data() + static_cast<std::size_t>(sy) * picture.Width();
            target.DecodeRow(ty, x0, x1, row.data());
            std::uint8_t* out = target.Row(ty);
            for (int tx = x0; tx < x1; ++tx) {
                int sx = tx - x;
                if (mask != nullptr && mask[sx] == 0) {
                    continue;
                }
                Pixel d = row[static_cast<std::size_t>(tx - x0)];
                Pixel p = source[sx];
                auto mix = [&](std::uint8_t a, std::uint8_t b) {
                    return static_cast<std::uint8_t>((a * keep + b * percent + 50) / 100);
                };
                Pixel blended = MakePixel(mix(PixelRed(d), PixelRed(p)), mix(PixelGreen(d), PixelGreen(p)),
                                          mix(PixelBlue(d), PixelBlue(p)));
                StoreNative(out + static_cast<std::size_t>(tx) * bytes, bytes,
                            bytes == 1 ? DitheredPaletteIndex(blended, tx, ty) : target.Encode(blended));
            }
        }
    }
}

}  // namespace bk::platform
