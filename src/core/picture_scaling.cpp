#include "core/picture_scaling.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define BK_BILINEAR_AVX2 1
#endif
#endif

namespace bk {
namespace {

// The resamplers read a pixel's blue, green and red as its bytes 0, 1 and 2 in memory.
static_assert(std::endian::native == std::endian::little, "pixels are read byte by byte as blue, green, red");

constexpr Pixel kOpaque = 0xFF000000u;
constexpr Pixel kColourBits = 0x00FFFFFFu;
constexpr Pixel kWhite = 0x00FFFFFFu;

Rect Bounds(const Bitmap& b) {
    return {0, 0, b.Width(), b.Height()};
}

// The filter weights are defined by single-precision arithmetic done one operation at a time:
// a fused multiply-add rounds once instead of twice and would change some weights. GCC does not
// fuse in ISO C++ mode; clang needs telling.
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#endif

// The cubic B-spline, in single precision.
float BSpline(float t) {
    const float a = std::fabs(t);
    if (a < 1.0f) {
        return a * a * a / 2.0f - a * a + 2.0f / 3.0f;
    }
    if (a < 2.0f) {
        const float b = 2.0f - a;
        return b * b * b / 6.0f;
    }
    return 0.0f;
}

// Round half to even, as the default floating-point rounding mode does.
std::int32_t RoundWeight(float v) {
    return static_cast<std::int32_t>(std::nearbyint(v));
}

// One axis of a filtered resampling: computes the contributors of any destination index.
class AxisFilter {
public:
    AxisFilter(std::int64_t dstCount, int srcSize, std::int64_t srcStart, std::int64_t srcEnd)
        : srcSize_(srcSize), valid_(srcSize > 0 && srcEnd >= srcStart && dstCount > 1) {
        if (!valid_) {
            return;
        }
        // An empty source range counts as an infinite enlargement: every destination index
        // then centres on srcStart.
        const std::int64_t span = srcEnd - srcStart;
        scale_ = span == 0 ? std::numeric_limits<float>::infinity()
                           : static_cast<float>(dstCount) / static_cast<float>(span);
        width_ = 1.0f / scale_;
        start_ = static_cast<float>(srcStart);
    }

    bool Valid() const { return valid_; }

    // The contributors of destination index i, in increasing source order, into out.
    void Entry(std::int64_t i, std::vector<Contributor>& out) const {
        out.clear();
        if (scale_ < 1.0f) {
            // Shrinking: the filter is stretched by 1 / scale and its height lowered by scale,
            // over source indexes within width of the centre only; the weights are then
            // renormalised so that a flat colour stays the same.
            const float centre = static_cast<float>(i) * width_ + start_;
            const auto from = static_cast<std::int64_t>(std::floor(centre - width_));
            const auto to = static_cast<std::int64_t>(std::ceil(centre + width_));
            float sum = 0.0f;
            for (std::int64_t j = from; j <= to; ++j) {
                const std::int32_t weight =
                    RoundWeight(BSpline((centre - static_cast<float>(j)) * scale_) * 256.0f * scale_);
                if (weight != 0) {
                    out.push_back({Clamp(j), weight});
                    sum += static_cast<float>(weight) / 256.0f;
                }
            }
            if (sum > 0.0f && sum != 1.0f) {
                const float factor = 1.0f / sum;
                for (Contributor& c : out) {
                    c.Weight = RoundWeight(static_cast<float>(c.Weight) * factor);
                }
            }
        } else {
            // Growing: the filter at its own size; the weights add up to about 256 and are left so.
            const float centre = static_cast<float>(i) / scale_ + start_;
            const auto from = static_cast<std::int64_t>(std::floor(centre - 1.0f));
            const auto to = static_cast<std::int64_t>(std::ceil(centre + 1.0f));
            for (std::int64_t j = from; j <= to; ++j) {
                const std::int32_t weight = RoundWeight(BSpline(centre - static_cast<float>(j)) * 256.0f);
                if (weight != 0) {
                    out.push_back({Clamp(j), weight});
                }
            }
        }
    }

private:
    std::int32_t Clamp(std::int64_t j) const {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(j, 0, srcSize_ - 1));
    }

    int srcSize_ = 0;
    bool valid_ = false;
    float scale_ = 1.0f;
    float width_ = 1.0f;
    float start_ = 0.0f;
};

// The contributors of a run of destination indexes as windows of one length, which the inner
// loops can walk without looking up indexes: destination index n reads Taps consecutive source
// indexes from Start[n], with weights Weights[n * Taps + k]. Repeated (clamped) indexes are
// merged by adding their weights, which leaves every weighted sum unchanged; windows are padded
// with zero weights and kept inside the source.
struct WindowTable {
    int Taps = 1;
    std::vector<std::int32_t> Start;
    std::vector<std::int32_t> Weights;
};

WindowTable BuildWindows(const AxisFilter& axis, std::int64_t first, int count, int srcSize) {
    std::vector<Contributor> all;
    std::vector<std::size_t> ends(static_cast<std::size_t>(count));
    std::vector<Contributor> entry;
    WindowTable table;
    for (int n = 0; n < count; ++n) {
        axis.Entry(first + n, entry);
        if (!entry.empty()) {
            table.Taps = std::max(table.Taps, entry.back().Index - entry.front().Index + 1);
        }
        all.insert(all.end(), entry.begin(), entry.end());
        ends[static_cast<std::size_t>(n)] = all.size();
    }
    const auto taps = static_cast<std::size_t>(table.Taps);
    table.Start.assign(static_cast<std::size_t>(count), 0);
    table.Weights.assign(static_cast<std::size_t>(count) * taps, 0);
    std::size_t begin = 0;
    for (std::size_t n = 0; n < ends.size(); ++n) {
        if (ends[n] > begin) {
            const std::int32_t start = std::min(all[begin].Index, srcSize - table.Taps);
            table.Start[n] = start;
            for (std::size_t k = begin; k < ends[n]; ++k) {
                table.Weights[n * taps + static_cast<std::size_t>(all[k].Index - start)] += all[k].Weight;
            }
        }
        begin = ends[n];
    }
    return table;
}

// A channel sum holds 65536 times the channel: saturate, then keep the channel's byte.
inline Pixel FinishChannel(std::int32_t sum) {
    return sum > 0xFF0000 ? Pixel{0xFF0000} : static_cast<Pixel>(sum) & 0xFF0000u;
}

// The vertical half of the filter for one destination row: the weighted sums of the source
// rows, per byte of the source columns first..last (blue, green, red and the unused fourth).
// rows is scratch space for the rows that carry a weight.
void FilterColumns(const Bitmap& src, std::int32_t rowStart, const std::int32_t* weights, int taps, int first, int last,
                   std::vector<std::pair<const std::uint8_t*, std::int32_t>>& rows, std::vector<std::int32_t>& sums) {
    const std::size_t count = static_cast<std::size_t>(last - first + 1) * 4;
    rows.clear();
    for (int k = 0; k < taps; ++k) {
        if (weights[k] != 0) {
            const Pixel* row =
                src.Data() + static_cast<std::size_t>(rowStart + k) * static_cast<std::size_t>(src.Width()) + first;
            rows.emplace_back(reinterpret_cast<const std::uint8_t*>(row), weights[k]);
        }
    }
    std::int32_t* out = sums.data();
    std::size_t i = 0;
#if defined(__SSE2__)
    // Two rows at a time: their bytes interleaved as 16-bit pairs, multiplied by the two weights
    // and added pairwise in one step. Weights are at most 512 (a window's weights add up to at
    // most that), so they fit in 16 signed bits.
    if (rows.size() % 2 != 0) {
        rows.emplace_back(rows.back().first, 0);
    }
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= count; i += 16) {
        __m128i acc0 = zero;
        __m128i acc1 = zero;
        __m128i acc2 = zero;
        __m128i acc3 = zero;
        for (std::size_t t = 0; t < rows.size(); t += 2) {
            const __m128i pair =
                _mm_set1_epi32(static_cast<int>((static_cast<std::uint32_t>(rows[t].second) & 0xFFFFu) |
                                                (static_cast<std::uint32_t>(rows[t + 1].second) << 16)));
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[t].first + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[t + 1].first + i));
            const __m128i aLow = _mm_unpacklo_epi8(a, zero);
            const __m128i aHigh = _mm_unpackhi_epi8(a, zero);
            const __m128i bLow = _mm_unpacklo_epi8(b, zero);
            const __m128i bHigh = _mm_unpackhi_epi8(b, zero);
            acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_unpacklo_epi16(aLow, bLow), pair));
            acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_unpackhi_epi16(aLow, bLow), pair));
            acc2 = _mm_add_epi32(acc2, _mm_madd_epi16(_mm_unpacklo_epi16(aHigh, bHigh), pair));
            acc3 = _mm_add_epi32(acc3, _mm_madd_epi16(_mm_unpackhi_epi16(aHigh, bHigh), pair));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), acc0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), acc1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), acc2);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 12), acc3);
    }
#endif
    for (; i < count; ++i) {
        std::int32_t sum = 0;
        for (const auto& [row, weight] : rows) {
            sum += weight * row[i];
        }
        out[i] = sum;
    }
}

// The horizontal half for one destination row, from the column sums above.
void FilterRow(const WindowTable& columns, const std::int32_t* sums, int first, Pixel* out, int count) {
    const int taps = columns.Taps;
    const std::int32_t* weights = columns.Weights.data();
    const auto sumsOf = [&](int x) {
        return sums + static_cast<std::ptrdiff_t>(columns.Start[static_cast<std::size_t>(x)] - first) * 4;
    };
    int x = 0;
#if defined(__SSE2__)
    // Four channels at a time in 64-bit lanes: blue and red in one product, green and the
    // fourth byte in the other. Weights and sums are non-negative and every product and total
    // stays below 2^32, so the low halves hold them exactly.
    const __m128i limit = _mm_set1_epi32(0xFF0000);
    const auto pixel = [&](int n) {
        const std::int32_t* v = sumsOf(n);
        const std::int32_t* w = weights + static_cast<std::ptrdiff_t>(n) * taps;
        __m128i blueRed = _mm_setzero_si128();
        __m128i greenFourth = _mm_setzero_si128();
        for (int k = 0; k < taps; ++k, v += 4) {
            const __m128i channels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v));
            const __m128i weight = _mm_set1_epi32(w[k]);
            blueRed = _mm_add_epi32(blueRed, _mm_mul_epu32(channels, weight));
            greenFourth = _mm_add_epi32(greenFourth, _mm_mul_epu32(_mm_srli_epi64(channels, 32), weight));
        }
        const __m128i total = _mm_or_si128(blueRed, _mm_slli_epi64(greenFourth, 32));
        const __m128i over = _mm_cmpgt_epi32(total, limit);
        const __m128i finished = _mm_or_si128(_mm_and_si128(over, limit), _mm_andnot_si128(over, total));
        return _mm_srli_epi32(_mm_and_si128(finished, limit), 16);
    };
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(kOpaque));
    for (; x + 4 <= count; x += 4) {
        const __m128i low = _mm_packs_epi32(pixel(x), pixel(x + 1));
        const __m128i high = _mm_packs_epi32(pixel(x + 2), pixel(x + 3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(_mm_packus_epi16(low, high), opaque));
    }
#endif
    for (; x < count; ++x) {
        const std::int32_t* v = sumsOf(x);
        const std::int32_t* w = weights + static_cast<std::ptrdiff_t>(x) * taps;
        std::int32_t blue = 0;
        std::int32_t green = 0;
        std::int32_t red = 0;
        for (int k = 0; k < taps; ++k, v += 4) {
            blue += w[k] * v[0];
            green += w[k] * v[1];
            red += w[k] * v[2];
        }
        out[x] = kOpaque | FinishChannel(red) | (FinishChannel(green) >> 8) | (FinishChannel(blue) >> 16);
    }
}

// The bilinear enlarger. Destination row k (rows counted from the bottom edge of both bitmaps)
// reads source rows r = fy >> 16 and r1 = r + 1 (r itself on the top row) with fy = k * yStep,
// and weights w0 = 65537 - gy and w1 = gy, gy = (fy & 0xFFFF) + 1. Destination column j reads
// source columns c = fx >> 16 and c + 1 with fx = j * xStep and fraction gx = fx & 0xFFFF; the
// corner weights are a1 = (w0 * gx) >> 16, a0 = w0 - a1 on row r and b1 = (w1 * gx) >> 16,
// b0 = w1 - b1 on row r1, and a channel is (p00 * a0 + p01 * a1 + p10 * b0 + p11 * b1) >> 16.
// Every sum is an integer below 255 * 65537 < 2^24.
//
// Since j * xStep < (srcWidth - 1) << 16, c + 1 lies inside the source whenever gx is not 0.
// A source 1 pixel wide has xStep = 0: column c + 1 would be outside but has weight 0.
struct BilinearSteps {
    std::int64_t XStep;
    std::int64_t YStep;
    std::vector<std::uint32_t> Left;      // c of every destination column
    std::vector<std::uint16_t> Fraction;  // gx of every destination column
};

BilinearSteps MakeBilinearSteps(const Bitmap& src, const Bitmap& dst) {
    BilinearSteps steps;
    steps.XStep = (std::int64_t{src.Width() - 1} << 16) / dst.Width();
    steps.YStep = (std::int64_t{src.Height() - 1} << 16) / dst.Height();
    const auto columns = static_cast<std::size_t>(dst.Width());
    steps.Left.resize(columns);
    steps.Fraction.resize(columns);
    for (std::size_t j = 0; j < columns; ++j) {
        const std::int64_t fx = static_cast<std::int64_t>(j) * steps.XStep;
        steps.Left[j] = static_cast<std::uint32_t>(fx >> 16);
        steps.Fraction[j] = static_cast<std::uint16_t>(fx & 0xFFFF);
    }
    return steps;
}

const Pixel* SourceRowFromBottom(const Bitmap& src, int fromBottom) {
    return src.Data() + static_cast<std::size_t>(src.Height() - 1 - fromBottom) * static_cast<std::size_t>(src.Width());
}

Pixel* DestinationRowFromBottom(Bitmap& dst, int fromBottom) {
    return dst.Data() + static_cast<std::size_t>(dst.Height() - 1 - fromBottom) * static_cast<std::size_t>(dst.Width());
}

// The rule as it reads, one pixel at a time.
void BilinearPlain(const Bitmap& src, Bitmap& dst) {
    const BilinearSteps steps = MakeBilinearSteps(src, dst);
    const int srcWidth = src.Width();
    const int srcHeight = src.Height();
    for (int k = 0; k < dst.Height(); ++k) {
        const std::int64_t fy = k * steps.YStep;
        const auto r = static_cast<int>(fy >> 16);
        const int r1 = r < srcHeight - 1 ? r + 1 : r;
        const auto gy = static_cast<std::uint32_t>(fy & 0xFFFF) + 1;
        const std::uint32_t w0 = 65537 - gy;
        const std::uint32_t w1 = gy;
        const Pixel* row0 = SourceRowFromBottom(src, r);
        const Pixel* row1 = SourceRowFromBottom(src, r1);
        Pixel* out = DestinationRowFromBottom(dst, k);
        for (std::size_t j = 0; j < steps.Left.size(); ++j) {
            const std::uint32_t c = steps.Left[j];
            const std::uint32_t c1 = static_cast<int>(c) + 1 < srcWidth ? c + 1 : c;
            const std::uint32_t gx = steps.Fraction[j];
            const std::uint32_t a1 = (w0 * gx) >> 16;
            const std::uint32_t a0 = w0 - a1;
            const std::uint32_t b1 = (w1 * gx) >> 16;
            const std::uint32_t b0 = w1 - b1;
            Pixel value = kOpaque;
            for (int shift = 0; shift < 24; shift += 8) {
                const auto channel = [shift](Pixel p) { return (p >> shift) & 0xFF; };
                const std::uint32_t sum = channel(row0[c]) * a0 + channel(row0[c1]) * a1 + channel(row1[c]) * b0 +
                                          channel(row1[c1]) * b1;
                value |= (sum >> 16) << shift;
            }
            out[j] = value;
        }
    }
}

#if defined(__SSE2__)
// The same pixels with SSE2's 16 x 16-bit multiply-add (pmaddwd), whose weights must fit in
// signed 16 bits while the rule's weights reach 65536. Two rearrangements bring them there.
//
// Across a pixel. With v(x) = p0(x) * w0 + p1(x) * w1 (p0 on row r, p1 on row r1), the two
// corner terms of a row, taking the left or the right column as the base, are
//     p0(c) * a0 + p0(c + 1) * a1 = p0(c) * w0 + d0(c) * a1 = p0(c + 1) * w0 - d0(c) * a0
// with d0(c) = p0(c + 1) - p0(c); likewise on row r1 with b. So the sum is
//     v(c + s) + d0(c) * A + d1(c) * B
// with s = 0, A = a1, B = b1 when gx < 32768 and s = 1, A = -a0, B = -b0 otherwise. A and B
// lie in -32768 .. 32767: for gx < 32768, a1 <= w0 * 32767 / 65536 < 32768; for gx >= 32768,
// a0 = ceil(w0 * (65536 - gx) / 65536) <= ceil(w0 / 2) <= 32768.
//
// Down a column. v(x) is computed with each row weight taken modulo 65536 as a signed 16-bit
// value (w - 65536 from 32768 up, 0 for 65536); the 65536 * p(x) so taken off comes back by
// shifting the pixel value into the high half of the 32-bit sum.
//
// Per destination row, one pass over the source columns forms v(x) (and, for a new pair of
// rows, d0 and d1), each channel's values of the two rows side by side in 16 bits so that one
// pmaddwd weighs them; a destination pixel then costs one pmaddwd and one addition.

// One pass over source rows r and r1 for row weights w0 and w1 (held modulo 65536 in `weights`):
// v(x) into `blended`, and with Differences, per channel the 16-bit pairs (d0(x), d1(x)) into
// `differences` (0 for the last column). `ahead`, the row after r1, is asked into the cache
// for the next pass. Carry0 and Carry1 tell which rows' weights are 32768 or more (row r, row
// r1 or, for weights 32768 and 32769, both).
template <bool Carry0, bool Carry1, bool Differences>
void BilinearColumns(const Pixel* row0, const Pixel* row1, const Pixel* ahead, int width, __m128i weights,
                     __m128i* blended, __m128i* differences) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i high = _mm_set1_epi32(static_cast<int>(0xFFFF0000u));
    // Per channel the 16-bit pair (p0(x), p1(x)), the fourth byte computed along and not used.
    const auto blend = [&](__m128i pair) {
        __m128i v = _mm_madd_epi16(pair, weights);
        if constexpr (Carry0) {
            v = _mm_add_epi32(v, _mm_slli_epi32(pair, 16));
        }
        if constexpr (Carry1) {
            v = _mm_add_epi32(v, _mm_and_si128(pair, high));
        }
        return v;
    };
    int x = 0;
    __m128i before = zero;
    for (; x + 4 <= width; x += 4) {
        _mm_prefetch(reinterpret_cast<const char*>(ahead + x), _MM_HINT_T0);
        const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row0 + x));
        const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row1 + x));
        const __m128i low = _mm_unpacklo_epi8(p0, p1);
        const __m128i upper = _mm_unpackhi_epi8(p0, p1);
        const __m128i q0 = _mm_unpacklo_epi8(low, zero);
        const __m128i q1 = _mm_unpackhi_epi8(low, zero);
        const __m128i q2 = _mm_unpacklo_epi8(upper, zero);
        const __m128i q3 = _mm_unpackhi_epi8(upper, zero);
        blended[x] = blend(q0);
        blended[x + 1] = blend(q1);
        blended[x + 2] = blend(q2);
        blended[x + 3] = blend(q3);
        if constexpr (Differences) {
            if (x != 0) {
                differences[x - 1] = _mm_sub_epi16(q0, before);
            }
            differences[x] = _mm_sub_epi16(q1, q0);
            differences[x + 1] = _mm_sub_epi16(q2, q1);
            differences[x + 2] = _mm_sub_epi16(q3, q2);
            before = q3;
        }
    }
    for (; x < width; ++x) {
        const __m128i p0 = _mm_cvtsi32_si128(static_cast<int>(row0[x]));
        const __m128i p1 = _mm_cvtsi32_si128(static_cast<int>(row1[x]));
        const __m128i q = _mm_unpacklo_epi8(_mm_unpacklo_epi8(p0, p1), zero);
        blended[x] = blend(q);
        if constexpr (Differences) {
            if (x != 0) {
                differences[x - 1] = _mm_sub_epi16(q, before);
            }
            before = q;
        }
    }
    if constexpr (Differences) {
        differences[width - 1] = zero;
    }
}

// Calls f with the carries of row weights w0 and w1 as std::bool_constant values. One of the
// two is at least 32768, since they add up to 65537.
template <typename F>
void WithCarries(std::uint32_t w0, std::uint32_t w1, F f) {
    if (w0 >= 32768 && w1 >= 32768) {
        f(std::true_type{}, std::true_type{});
    } else if (w0 >= 32768) {
        f(std::true_type{}, std::false_type{});
    } else {
        f(std::false_type{}, std::true_type{});
    }
}

__m128i RowWeights(std::uint32_t w0, std::uint32_t w1) {
    return _mm_set1_epi32(static_cast<int>(((w1 & 0xFFFF) << 16) | (w0 & 0xFFFF)));
}

#if defined(BK_BILINEAR_AVX2)
// The same pass eight source columns a step with AVX2, where the processor has it. Per step the
// 16-bit pairs of columns x .. x + 7 come out of the in-lane unpacks as [x | x + 4], [x + 1 |
// x + 5], ...; they are put in order as [x | x + 1], [x + 2 | x + 3], ... so that v and d go to
// memory as they do from the SSE2 pass. The differences d(x + 6) and d(x + 7) need column
// x + 8: the next step writes them, and the SSE2 pass does the last columns, from two before
// the first it leaves (writing v and d again there gives the same values).
template <bool Carry0, bool Carry1>
__attribute__((target("avx2"), always_inline)) inline __m256i BlendAvx2(__m256i pair, __m256i weights, __m256i high) {
    __m256i v = _mm256_madd_epi16(pair, weights);
    if constexpr (Carry0) {
        v = _mm256_add_epi32(v, _mm256_slli_epi32(pair, 16));
    }
    if constexpr (Carry1) {
        v = _mm256_add_epi32(v, _mm256_and_si256(pair, high));
    }
    return v;
}

// Two destination rows that read the same source rows go through one pass: Carry2 and Carry3
// tell the second row's carries, and its v goes to `blendedNext` (Next false: one row).
template <bool Carry0, bool Carry1, bool Differences, bool Next = false, bool Carry2 = false, bool Carry3 = false>
__attribute__((target("avx2"))) void BilinearColumnsAvx2(const Pixel* row0, const Pixel* row1, const Pixel* ahead,
                                                         int width, __m128i weights, __m128i* blended,
                                                         __m128i* differences, __m128i weightsNext,
                                                         __m128i* blendedNext) {
    if (width < 10) {
        BilinearColumns<Carry0, Carry1, Differences>(row0, row1, ahead, width, weights, blended, differences);
        if constexpr (Next) {
            BilinearColumns<Carry2, Carry3, false>(row0, row1, ahead, width, weightsNext, blendedNext, nullptr);
        }
        return;
    }
    const __m256i zero = _mm256_setzero_si256();
    const __m256i high = _mm256_set1_epi32(static_cast<int>(0xFFFF0000u));
    const __m256i wide = _mm256_broadcastsi128_si256(weights);
    const __m256i wideNext = _mm256_broadcastsi128_si256(weightsNext);
    auto* out = reinterpret_cast<__m256i*>(blended);
    auto* diff = reinterpret_cast<__m256i*>(differences);
    int x = 0;
    __m256i last = zero;  // columns x - 2 and x - 1 of the step before
    for (; x + 8 <= width; x += 8) {
        _mm_prefetch(reinterpret_cast<const char*>(ahead + x), _MM_HINT_T0);
        const __m256i p0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row0 + x));
        const __m256i p1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row1 + x));
        const __m256i low = _mm256_unpacklo_epi8(p0, p1);
        const __m256i upper = _mm256_unpackhi_epi8(p0, p1);
        const __m256i q0 = _mm256_unpacklo_epi8(low, zero);    // x | x + 4
        const __m256i q1 = _mm256_unpackhi_epi8(low, zero);    // x + 1 | x + 5
        const __m256i q2 = _mm256_unpacklo_epi8(upper, zero);  // x + 2 | x + 6
        const __m256i q3 = _mm256_unpackhi_epi8(upper, zero);  // x + 3 | x + 7
        const __m256i a0 = _mm256_permute2x128_si256(q0, q1, 0x20);
        const __m256i a1 = _mm256_permute2x128_si256(q2, q3, 0x20);
        const __m256i a2 = _mm256_permute2x128_si256(q0, q1, 0x31);
        const __m256i a3 = _mm256_permute2x128_si256(q2, q3, 0x31);
        // blended and differences hold one __m128i a column: a __m256i covers two.
        __m256i* v = reinterpret_cast<__m256i*>(reinterpret_cast<__m128i*>(out) + x);
        _mm256_storeu_si256(v, BlendAvx2<Carry0, Carry1>(a0, wide, high));
        _mm256_storeu_si256(v + 1, BlendAvx2<Carry0, Carry1>(a1, wide, high));
        _mm256_storeu_si256(v + 2, BlendAvx2<Carry0, Carry1>(a2, wide, high));
        _mm256_storeu_si256(v + 3, BlendAvx2<Carry0, Carry1>(a3, wide, high));
        if constexpr (Next) {
            __m256i* n = reinterpret_cast<__m256i*>(blendedNext + x);
            _mm256_storeu_si256(n, BlendAvx2<Carry2, Carry3>(a0, wideNext, high));
            _mm256_storeu_si256(n + 1, BlendAvx2<Carry2, Carry3>(a1, wideNext, high));
            _mm256_storeu_si256(n + 2, BlendAvx2<Carry2, Carry3>(a2, wideNext, high));
            _mm256_storeu_si256(n + 3, BlendAvx2<Carry2, Carry3>(a3, wideNext, high));
        }
        if constexpr (Differences) {
            __m256i* d = reinterpret_cast<__m256i*>(reinterpret_cast<__m128i*>(diff) + x);
            if (x != 0) {
                _mm256_storeu_si256(d - 1, _mm256_sub_epi16(_mm256_permute2x128_si256(last, a0, 0x21), last));
            }
            _mm256_storeu_si256(d, _mm256_sub_epi16(_mm256_permute2x128_si256(a0, a1, 0x21), a0));
            _mm256_storeu_si256(d + 1, _mm256_sub_epi16(_mm256_permute2x128_si256(a1, a2, 0x21), a1));
            _mm256_storeu_si256(d + 2, _mm256_sub_epi16(_mm256_permute2x128_si256(a2, a3, 0x21), a2));
            last = a3;
        }
    }
    _mm256_zeroupper();
    const int from = x - 2;
    BilinearColumns<Carry0, Carry1, Differences>(row0 + from, row1 + from, ahead + from, width - from, weights,
                                                 blended + from, Differences ? differences + from : nullptr);
    if constexpr (Next) {
        BilinearColumns<Carry2, Carry3, false>(row0 + from, row1 + from, ahead + from, width - from, weightsNext,
                                               blendedNext + from, nullptr);
    }
}

// The pass for two destination rows over the same source rows, with weights (w0, w1) and
// (w2, w3): v of the first into `blended`, of the second into `blendedNext`.
template <bool Differences>
void BilinearColumnsTwoRows(const Pixel* row0, const Pixel* row1, const Pixel* ahead, int width, std::uint32_t w0,
                            std::uint32_t w1, std::uint32_t w2, std::uint32_t w3, __m128i* blended,
                            __m128i* blendedNext, __m128i* differences) {
    WithCarries(w0, w1, [&](auto carry0, auto carry1) {
        WithCarries(w2, w3, [&](auto carry2, auto carry3) {
            BilinearColumnsAvx2<decltype(carry0)::value, decltype(carry1)::value, Differences, true,
                                decltype(carry2)::value, decltype(carry3)::value>(
                row0, row1, ahead, width, RowWeights(w0, w1), blended, differences, RowWeights(w2, w3), blendedNext);
        });
    });
}
#endif

template <bool Differences>
void BilinearColumns(const Pixel* row0, const Pixel* row1, const Pixel* ahead, int width, std::uint32_t w0,
                     std::uint32_t w1, __m128i* blended, __m128i* differences, bool wide) {
    WithCarries(w0, w1, [&](auto carry0, auto carry1) {
        constexpr bool kCarry0 = decltype(carry0)::value;
        constexpr bool kCarry1 = decltype(carry1)::value;
#if defined(BK_BILINEAR_AVX2)
        if (wide) {
            BilinearColumnsAvx2<kCarry0, kCarry1, Differences>(row0, row1, ahead, width, RowWeights(w0, w1), blended,
                                                               differences, _mm_setzero_si128(), nullptr);
            return;
        }
#else
        (void)wide;
#endif
        BilinearColumns<kCarry0, kCarry1, Differences>(row0, row1, ahead, width, RowWeights(w0, w1), blended,
                                                       differences);
    });
}

// Destination columns per stretch (a multiple of 8).
constexpr std::size_t kBilinearStretch = 256;

#if defined(BK_BILINEAR_AVX2)
// The pixel stage for destination columns first .. end - 1 eight a step with AVX2: each
// vpmaddwd weighs two pixels, j in the low half and j + 4 in the high one, so that the in-lane
// packs put the eight results in order without a permute. Same arithmetic as the SSE2 stage.
// The high half is loaded by a broadcast and blended in: a broadcast from memory is a plain
// load, where an insert would take a shuffle unit, which the packs and (A, B) need.
__attribute__((target("avx2"), always_inline)) inline __m256i BothHalvesAvx2(const char* bytes, std::uint32_t low,
                                                                             std::uint32_t high) {
    return _mm256_blend_epi32(
        _mm256_castsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(bytes + low))),
        _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(bytes + high))), 0xF0);
}

struct BilinearPixelTables {
    const char* DifferenceBytes;
    // v of each row done at once (two rows when they read the same pair of source rows).
    const char* BlendedBytes[2];
    const std::uint64_t* At;  // per column the offset of d(c), and that of v(c + s) above it
    const std::uint16_t* Fraction;
};

// One destination row's weights as the pixel stage uses them.
struct BilinearRowWeights {
    __m128i Weight0;  // w0 and w1 modulo 65536 in every 16-bit lane
    __m128i Weight1;
    __m128i Full0;  // all ones for w0 = 65536, where the high half of the product misses gx
    __m128i Full1;
};

BilinearRowWeights MakeBilinearRowWeights(std::uint32_t w0, std::uint32_t w1) {
    return {_mm_set1_epi16(static_cast<short>(w0 & 0xFFFF)), _mm_set1_epi16(static_cast<short>(w1 & 0xFFFF)),
            _mm_set1_epi16(static_cast<short>(w0 == 65536 ? -1 : 0)),
            _mm_set1_epi16(static_cast<short>(w1 == 65536 ? -1 : 0))};
}

// (A, B) of columns j .. j + 3 in the low half, j + 4 .. j + 7 in the high one. For w = 65536
// the high half of the product is 0 and gx comes in through the mask; Full tells whether a row
// of the call has such a weight.
template <bool Full>
__attribute__((target("avx2"), always_inline)) inline __m256i PairsAvx2(__m128i gx, __m128i upper,
                                                                        const BilinearRowWeights& w) {
    __m128i a1 = _mm_mulhi_epu16(gx, w.Weight0);
    __m128i b1 = _mm_mulhi_epu16(gx, w.Weight1);
    if constexpr (Full) {
        a1 = _mm_or_si128(a1, _mm_and_si128(gx, w.Full0));
        b1 = _mm_or_si128(b1, _mm_and_si128(gx, w.Full1));
    }
    const __m128i a = _mm_sub_epi16(a1, _mm_and_si128(upper, w.Weight0));
    const __m128i b = _mm_sub_epi16(b1, _mm_and_si128(upper, w.Weight1));
    return _mm256_set_m128i(_mm_unpackhi_epi16(a, b), _mm_unpacklo_epi16(a, b));
}

// Columns j + I and j + I + 4, weighed with their (A, B) pairs broadcast in each half, of one
// row or (Rows 2) of two, which share the offsets (both come in one load) and d.
template <int Rows, int I>
__attribute__((target("avx2"), always_inline)) inline void TwoPixelsAvx2(const BilinearPixelTables& t, std::size_t j,
                                                                         __m256i ab, __m256i abNext, __m256i& sum,
                                                                         __m256i& sumNext) {
    const std::uint64_t low = t.At[j + I];
    const std::uint64_t high = t.At[j + I + 4];
    const auto lowD = static_cast<std::uint32_t>(low);
    const auto highD = static_cast<std::uint32_t>(high);
    const auto lowV = static_cast<std::uint32_t>(low >> 32);
    const auto highV = static_cast<std::uint32_t>(high >> 32);
    const __m256i d = BothHalvesAvx2(t.DifferenceBytes, lowD, highD);
    const __m256i v = BothHalvesAvx2(t.BlendedBytes[0], lowV, highV);
    sum = _mm256_srai_epi32(_mm256_add_epi32(v, _mm256_madd_epi16(d, _mm256_shuffle_epi32(ab, I * 0x55))), 16);
    if constexpr (Rows == 2) {
        const __m256i vNext = BothHalvesAvx2(t.BlendedBytes[1], lowV, highV);
        sumNext = _mm256_srai_epi32(
            _mm256_add_epi32(vNext, _mm256_madd_epi16(d, _mm256_shuffle_epi32(abNext, I * 0x55))), 16);
    }
}

__attribute__((target("avx2"), always_inline)) inline void StoreEightAvx2(__m256i s0, __m256i s1, __m256i s2,
                                                                          __m256i s3, Pixel* to) {
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(kOpaque));
    const __m256i low = _mm256_packs_epi32(s0, s1);
    const __m256i high = _mm256_packs_epi32(s2, s3);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_or_si256(_mm256_packus_epi16(low, high), opaque));
}

template <int Rows, bool Full>
__attribute__((target("avx2"), always_inline)) inline void EightPixelsAvx2(const BilinearPixelTables& t, std::size_t j,
                                                                           const BilinearRowWeights& w,
                                                                           const BilinearRowWeights& wNext, Pixel* to,
                                                                           Pixel* toNext) {
    const __m128i gx = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.Fraction + j));
    const __m128i upper = _mm_srai_epi16(gx, 15);
    const __m256i ab = PairsAvx2<Full>(gx, upper, w);
    const __m256i abNext = Rows == 2 ? PairsAvx2<Full>(gx, upper, wNext) : ab;
    __m256i s0, s1, s2, s3, n0, n1, n2, n3;
    TwoPixelsAvx2<Rows, 0>(t, j, ab, abNext, s0, n0);
    TwoPixelsAvx2<Rows, 1>(t, j, ab, abNext, s1, n1);
    TwoPixelsAvx2<Rows, 2>(t, j, ab, abNext, s2, n2);
    TwoPixelsAvx2<Rows, 3>(t, j, ab, abNext, s3, n3);
    StoreEightAvx2(s0, s1, s2, s3, to);
    if constexpr (Rows == 2) {
        StoreEightAvx2(n0, n1, n2, n3, toNext);
    }
}

// The pixel stage for destination columns first .. end - 1 of one row (`out`, weights `w`) or
// of two rows that read the same pair of source rows (also `outNext` with `wNext`). Full: a
// weight of 65536 among them.
template <int Rows, bool Full>
__attribute__((target("avx2,prfchw"))) void BilinearPixelsAvx2(const BilinearPixelTables& t, BilinearRowWeights w,
                                                               BilinearRowWeights wNext, std::size_t first,
                                                               std::size_t end, Pixel* out, Pixel* outNext) {
    // A copy held in registers: the stores to `out` could otherwise alias the tables' pointers.
    const BilinearPixelTables local = t;
    std::size_t j = first;
    // The destination's lines are asked for with the intent to write a few lines ahead: the
    // destination is larger than the caches, and its stores otherwise wait for each line.
    for (; j + 16 <= end; j += 16) {
        _m_prefetchw(out + j + 64);
        if constexpr (Rows == 2) {
            _m_prefetchw(outNext + j + 64);
        }
        EightPixelsAvx2<Rows, Full>(local, j, w, wNext, out + j, outNext + j);
        EightPixelsAvx2<Rows, Full>(local, j + 8, w, wNext, out + j + 8, outNext + j + 8);
    }
    for (; j + 8 <= end; j += 8) {
        EightPixelsAvx2<Rows, Full>(local, j, w, wNext, out + j, outNext + j);
    }
    if (j < end) {
        alignas(32) Pixel last[2][8];
        EightPixelsAvx2<Rows, Full>(local, j, w, wNext, last[0], last[1]);
        std::copy(last[0], last[0] + (end - j), out + j);
        if constexpr (Rows == 2) {
            std::copy(last[1], last[1] + (end - j), outNext + j);
        }
    }
    _mm256_zeroupper();
}
#endif

void BilinearSse2(const Bitmap& src, Bitmap& dst, bool wide) {
    const BilinearSteps steps = MakeBilinearSteps(src, dst);
    const int srcWidth = src.Width();
    const int srcHeight = src.Height();
    const std::size_t columns = steps.Left.size();
    // Per destination column, in groups of 8 padded with column 0: the byte offsets of d(c)
    // and v(c + s), together so that one load fetches both, and gx.
    const std::size_t padded = (columns + 7) & ~std::size_t{7};
    std::vector<std::uint64_t> at(padded, 0);  // v's offset in the high half
    std::vector<std::uint16_t> fraction(padded, 0);
    for (std::size_t j = 0; j < columns; ++j) {
        const std::uint32_t gx = steps.Fraction[j];
        const std::uint64_t atDifference = steps.Left[j] * sizeof(__m128i);
        const std::uint64_t atBlended = (steps.Left[j] + (gx >= 32768 ? 1 : 0)) * sizeof(__m128i);
        at[j] = atDifference | atBlended << 32;
        fraction[j] = static_cast<std::uint16_t>(gx);
    }
    const auto width = static_cast<std::size_t>(srcWidth);
    // __m128i carries attributes that std::vector's template argument would drop; the
    // allocator's 16-byte alignment is all these need.
    struct alignas(16) Lanes {
        __m128i Value;
    };
    std::vector<Lanes> differences(width);
    std::vector<Lanes> blended(width);
    std::vector<Lanes> blendedNext(wide ? width : 0);  // v of a second row done together with the first
    auto* differenceVectors = reinterpret_cast<__m128i*>(differences.data());
    auto* blendedVectors = reinterpret_cast<__m128i*>(blended.data());
    const auto* differenceBytes = reinterpret_cast<const char*>(differences.data());
    const auto* blendedBytes = reinterpret_cast<const char*>(blended.data());
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(kOpaque));

    int pairOf = -1;  // the row r whose pair's differences are prepared
    int rows = 1;     // destination rows done in one go
    for (int k = 0; k < dst.Height(); k += rows) {
        const std::int64_t fy = k * steps.YStep;
        const auto r = static_cast<int>(fy >> 16);
        const int r1 = r < srcHeight - 1 ? r + 1 : r;
        const auto gy = static_cast<std::uint32_t>(fy & 0xFFFF) + 1;
        const std::uint32_t w0 = 65537 - gy;
        const std::uint32_t w1 = gy;
        const Pixel* row0 = SourceRowFromBottom(src, r);
        const Pixel* row1 = SourceRowFromBottom(src, r1);
        const Pixel* ahead = SourceRowFromBottom(src, r1 + 1 < srcHeight ? r1 + 1 : r1);
        const bool newPair = r != pairOf;
        pairOf = r;
        // With AVX2, two destination rows that read the same source rows go together: they share
        // the pass's loads and unpacks and the pixel stage's offsets and differences. Only the
        // second row of such a pair can have w1 = 65536, only the first w0 = 65536.
        rows = 1;
#if defined(BK_BILINEAR_AVX2)
        std::uint32_t w2 = 0;
        std::uint32_t w3 = 0;
        if (wide && k + 1 < dst.Height()) {
            const std::int64_t fyNext = (k + 1) * steps.YStep;
            if (static_cast<int>(fyNext >> 16) == r) {
                rows = 2;
                w3 = static_cast<std::uint32_t>(fyNext & 0xFFFF) + 1;
                w2 = 65537 - w3;
            }
        }
#endif
        // A = a1 - (gx >= 32768 ? w0 : 0) modulo 65536, read as signed; (w0 * gx) >> 16 is the
        // high half of the 16 x 16-bit product, or gx itself for w0 = 65536. B likewise.
        const __m128i weight0 = _mm_set1_epi16(static_cast<short>(w0 & 0xFFFF));
        const __m128i weight1 = _mm_set1_epi16(static_cast<short>(w1 & 0xFFFF));
        const auto pixel = [&](std::size_t j, __m128i ab) {
            const __m128i d =
                _mm_load_si128(reinterpret_cast<const __m128i*>(differenceBytes + static_cast<std::uint32_t>(at[j])));
            const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(blendedBytes + (at[j] >> 32)));
            return _mm_srai_epi32(_mm_add_epi32(v, _mm_madd_epi16(d, ab)), 16);
        };
        const auto four = [&](std::size_t j, __m128i ab) {
            const __m128i low =
                _mm_packs_epi32(pixel(j, _mm_shuffle_epi32(ab, 0x00)), pixel(j + 1, _mm_shuffle_epi32(ab, 0x55)));
            const __m128i high =
                _mm_packs_epi32(pixel(j + 2, _mm_shuffle_epi32(ab, 0xAA)), pixel(j + 3, _mm_shuffle_epi32(ab, 0xFF)));
            return _mm_or_si128(_mm_packus_epi16(low, high), opaque);
        };
        const auto eight = [&](std::size_t j, Pixel* out) {
            const __m128i gx = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&fraction[j]));
            const __m128i upper = _mm_srai_epi16(gx, 15);
            const __m128i a1 = w0 < 65536 ? _mm_mulhi_epu16(gx, weight0) : gx;
            const __m128i b1 = w1 < 65536 ? _mm_mulhi_epu16(gx, weight1) : gx;
            const __m128i a = _mm_sub_epi16(a1, _mm_and_si128(upper, weight0));
            const __m128i b = _mm_sub_epi16(b1, _mm_and_si128(upper, weight1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), four(j, _mm_unpacklo_epi16(a, b)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), four(j + 4, _mm_unpackhi_epi16(a, b)));
        };
        // The row goes in stretches of destination columns, each after the pass over the source
        // columns it reads, so that what the pass writes is still in the first-level cache.
        Pixel* out = DestinationRowFromBottom(dst, k);
        for (std::size_t first = 0; first < columns; first += kBilinearStretch) {
            const std::size_t end = std::min(columns, first + kBilinearStretch);
            const auto lo = static_cast<int>(steps.Left[first]);
            const int hi = std::min(static_cast<int>(steps.Left[end - 1]) + 1, srcWidth - 1);
#if defined(BK_BILINEAR_AVX2)
            if (rows == 2) {
                auto* nextVectors = reinterpret_cast<__m128i*>(blendedNext.data());
                if (newPair) {
                    BilinearColumnsTwoRows<true>(row0 + lo, row1 + lo, ahead + lo, hi - lo + 1, w0, w1, w2, w3,
                                                 blendedVectors + lo, nextVectors + lo, differenceVectors + lo);
                } else {
                    BilinearColumnsTwoRows<false>(row0 + lo, row1 + lo, ahead + lo, hi - lo + 1, w0, w1, w2, w3,
                                                  blendedVectors + lo, nextVectors + lo, nullptr);
                }
                const BilinearPixelTables tables{differenceBytes,
                                                 {blendedBytes, reinterpret_cast<const char*>(blendedNext.data())},
                                                 at.data(),
                                                 fraction.data()};
                Pixel* outNext = DestinationRowFromBottom(dst, k + 1);
                const BilinearRowWeights weights = MakeBilinearRowWeights(w0, w1);
                const BilinearRowWeights weightsNext = MakeBilinearRowWeights(w2, w3);
                if (w0 == 65536 || w3 == 65536) {
                    BilinearPixelsAvx2<2, true>(tables, weights, weightsNext, first, end, out, outNext);
                } else {
                    BilinearPixelsAvx2<2, false>(tables, weights, weightsNext, first, end, out, outNext);
                }
                continue;
            }
#endif
            if (newPair) {
                BilinearColumns<true>(row0 + lo, row1 + lo, ahead + lo, hi - lo + 1, w0, w1, blendedVectors + lo,
                                      differenceVectors + lo, wide);
            } else {
                BilinearColumns<false>(row0 + lo, row1 + lo, ahead + lo, hi - lo + 1, w0, w1, blendedVectors + lo,
                                       nullptr, wide);
            }
#if defined(BK_BILINEAR_AVX2)
            if (wide) {
                const BilinearPixelTables tables{differenceBytes, {blendedBytes, nullptr}, at.data(), fraction.data()};
                const BilinearRowWeights weights = MakeBilinearRowWeights(w0, w1);
                if (w0 == 65536 || w1 == 65536) {
                    BilinearPixelsAvx2<1, true>(tables, weights, weights, first, end, out, out);
                } else {
                    BilinearPixelsAvx2<1, false>(tables, weights, weights, first, end, out, out);
                }
                continue;
            }
#endif
            std::size_t j = first;
            for (; j + 8 <= end; j += 8) {
                eight(j, out + j);
            }
            if (j < end) {
                alignas(16) Pixel last[8];
                eight(j, last);
                std::copy(last, last + (end - j), out + j);
            }
        }
    }
}
#endif

// Nearest-neighbour stretch with a per-pixel combination of the old destination pixel and the
// source pixel (both as colour bits); the result is written opaque. Destination pixel x of
// dstRect samples the source at the centre of its span: srcRect.Left + (2i + 1) * srcWidth /
// (2 * dstWidth), with i = x - dstRect.Left.
template <typename Combine>
void StretchNearest(const Bitmap& src, const Rect& srcRect, Bitmap& dst, const Rect& dstRect, Combine combine) {
    if (src.Empty() || dst.Empty() || srcRect.IsEmpty() || dstRect.IsEmpty()) {
        return;
    }
    const Rect work = Intersect(dstRect, Bounds(dst));
    if (work.IsEmpty()) {
        return;
    }
    // Rectangles are int32, so the products below need more than 64 bits in the worst case.
    __extension__ using Wide = __int128;
    const auto position = [](std::int64_t i, std::int32_t srcFrom, std::int32_t srcTo, std::int32_t dstFrom,
                             std::int32_t dstTo, int srcSize) {
        const Wide srcSpan = Wide{srcTo} - srcFrom;
        const Wide dstSpan = Wide{dstTo} - dstFrom;
        const Wide at = srcFrom + (Wide{2} * i + 1) * srcSpan / (2 * dstSpan);
        return static_cast<int>(std::clamp<Wide>(at, 0, srcSize - 1));
    };
    std::vector<int> columns(static_cast<std::size_t>(work.Width()));
    for (int x = work.Left; x < work.Right; ++x) {
        columns[static_cast<std::size_t>(x - work.Left)] = position(
            std::int64_t{x} - dstRect.Left, srcRect.Left, srcRect.Right, dstRect.Left, dstRect.Right, src.Width());
    }
    for (int y = work.Top; y < work.Bottom; ++y) {
        const int sy = position(std::int64_t{y} - dstRect.Top, srcRect.Top, srcRect.Bottom, dstRect.Top, dstRect.Bottom,
                                src.Height());
        const Pixel* in = src.Data() + static_cast<std::size_t>(sy) * static_cast<std::size_t>(src.Width());
        Pixel* out = dst.Data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(dst.Width()) + work.Left;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            out[i] = kOpaque | (combine(out[i], in[columns[i]]) & kColourBits);
        }
    }
}

}  // namespace

std::vector<std::vector<Contributor>> BuildContributors(int dstCount, int srcSize, int srcStart, int srcEnd) {
    std::vector<std::vector<Contributor>> lists;
    if (srcSize <= 0) {
        return lists;
    }
    lists.resize(static_cast<std::size_t>(std::max(dstCount, 0)));
    const AxisFilter axis(dstCount, srcSize, srcStart, srcEnd);
    if (axis.Valid()) {
        for (int i = 0; i < dstCount; ++i) {
            axis.Entry(i, lists[static_cast<std::size_t>(i)]);
        }
    }
    return lists;
}

// Separable: the sum over a destination pixel's source rows r and columns c of
// wr * wc * byte(c, r) equals the sum over c of wc * (sum over r of wr * byte(c, r)). All
// weights and bytes are integers, so computing the inner sums once per destination row and
// source column gives exactly the same totals with far fewer multiplications. One entry's
// weights add up to at most 512 (a rounded weight is at most twice the unrounded one, and those
// add up to 256), so every total stays below 512 * 512 * 255 < 2^26.
void ResampleFiltered(Bitmap& dst, const Rect& dstRect, const Bitmap& src, const Rect& srcRect) {
    if (&dst == &src) {
        const Bitmap copy = src;
        ResampleFiltered(dst, dstRect, copy, srcRect);
        return;
    }
    const std::int64_t dstWidth = std::int64_t{dstRect.Right} - dstRect.Left;
    const std::int64_t dstHeight = std::int64_t{dstRect.Bottom} - dstRect.Top;
    const std::int64_t srcWidth = std::int64_t{srcRect.Right} - srcRect.Left;
    const std::int64_t srcHeight = std::int64_t{srcRect.Bottom} - srcRect.Top;
    if (srcWidth <= 1 || srcHeight <= 1 || dstWidth <= 1 || dstHeight <= 1 || src.Empty()) {
        return;
    }
    const Rect work = Intersect(dstRect, Bounds(dst));
    if (work.IsEmpty()) {
        return;
    }
    const AxisFilter columnAxis(dstWidth, src.Width(), srcRect.Left, srcRect.Right);
    const AxisFilter rowAxis(dstHeight, src.Height(), srcRect.Top, srcRect.Bottom);
    const WindowTable columns =
        BuildWindows(columnAxis, std::int64_t{work.Left} - dstRect.Left, work.Width(), src.Width());
    const WindowTable rows = BuildWindows(rowAxis, std::int64_t{work.Top} - dstRect.Top, work.Height(), src.Height());

    const int first = *std::min_element(columns.Start.begin(), columns.Start.end());
    const int last = *std::max_element(columns.Start.begin(), columns.Start.end()) + columns.Taps - 1;
    std::vector<std::int32_t> sums(static_cast<std::size_t>(last - first + 1) * 4);
    std::vector<std::pair<const std::uint8_t*, std::int32_t>> weightedRows;
    for (int y = work.Top; y < work.Bottom; ++y) {
        const auto n = static_cast<std::size_t>(y - work.Top);
        FilterColumns(src, rows.Start[n], &rows.Weights[n * static_cast<std::size_t>(rows.Taps)], rows.Taps, first,
                      last, weightedRows, sums);
        Pixel* out = dst.Data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(dst.Width()) + work.Left;
        FilterRow(columns, sums.data(), first, out, work.Width());
    }
}

namespace {

bool HasAvx2() {
#if defined(BK_BILINEAR_AVX2)
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

}  // namespace

bool ResampleBilinearWith(BilinearCode code, const Bitmap& src, Bitmap& dst) {
#if !defined(__SSE2__)
    if (code == BilinearCode::kSse2) {
        return false;
    }
#endif
    if (code == BilinearCode::kAvx2 && !HasAvx2()) {
        return false;
    }
    if (src.Empty() || dst.Empty()) {
        return true;
    }
    if (&dst == &src) {
        const Bitmap copy = src;
        return ResampleBilinearWith(code, copy, dst);
    }
#if defined(__SSE2__)
    if (code == BilinearCode::kSse2 || code == BilinearCode::kAvx2) {
        BilinearSse2(src, dst, code == BilinearCode::kAvx2);
        return true;
    }
#endif
    BilinearPlain(src, dst);
    return true;
}

void ResampleBilinear(const Bitmap& src, Bitmap& dst) {
#if defined(__SSE2__)
    ResampleBilinearWith(HasAvx2() ? BilinearCode::kAvx2 : BilinearCode::kSse2, src, dst);
#else
    ResampleBilinearWith(BilinearCode::kPlain, src, dst);
#endif
}

void StretchPlain(const Bitmap& src, const Rect& srcRect, Bitmap& dst, const Rect& dstRect) {
    if (&dst == &src) {
        const Bitmap copy = src;
        StretchPlain(copy, srcRect, dst, dstRect);
        return;
    }
    StretchNearest(src, srcRect, dst, dstRect, [](Pixel, Pixel s) { return s; });
}

void ResizePicture(const Bitmap& picture, Bitmap& dst, bool highQuality) {
    if (!highQuality) {
        StretchPlain(picture, Bounds(picture), dst, Bounds(dst));
    } else if (dst.Width() >= picture.Width() && dst.Height() >= picture.Height()) {
        ResampleBilinear(picture, dst);
    } else {
        ResampleFiltered(dst, Bounds(dst), picture, Bounds(picture));
    }
}

void CompositeSegment(const Rect& backgroundRect, const Bitmap& background, const Bitmap& segment, Bitmap& dst) {
    const int width = dst.Width();
    const int height = dst.Height();

    // The segment takes the device picture's colours where it is white and stays dark where
    // it is dark (the two ANDed), so that resampling blends its edges into the device picture.
    Bitmap combined = segment;
    StretchNearest(background, backgroundRect, combined, Bounds(combined), [](Pixel d, Pixel s) { return d & s; });

    // The cut-out: pixels within one pixel of a dark pixel of the plainly stretched segment
    // stay, the rest turns white (transparent). Computed before dst is written, in case dst is
    // the segment itself.
    Bitmap plain(width, height, kOpaque | kWhite);
    StretchPlain(segment, Bounds(segment), plain, Bounds(plain));
    const auto w = static_cast<std::size_t>(width);
    std::vector<std::uint8_t> nearDark(w * static_cast<std::size_t>(height), 0);
    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
        const Pixel* row = plain.Data() + y * w;
        std::uint8_t* mark = nearDark.data() + y * w;
        for (std::size_t x = 0; x < w; ++x) {
            if ((row[x] & kColourBits) != kWhite) {
                mark[x] = 1;
                if (x > 0) {
                    mark[x - 1] = 1;
                }
                if (x + 1 < w) {
                    mark[x + 1] = 1;
                }
            }
        }
    }

    if (width >= combined.Width() && height >= combined.Height()) {
        ResampleBilinear(combined, dst);
    } else {
        ResampleFiltered(dst, Bounds(dst), combined, Bounds(combined));
    }

    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
        const std::uint8_t* above = nearDark.data() + (y > 0 ? y - 1 : y) * w;
        const std::uint8_t* here = nearDark.data() + y * w;
        const std::uint8_t* below = nearDark.data() + (y + 1 < static_cast<std::size_t>(height) ? y + 1 : y) * w;
        Pixel* out = dst.Data() + y * w;
        for (std::size_t x = 0; x < w; ++x) {
            if ((above[x] | here[x] | below[x]) == 0) {
                out[x] = kOpaque | kWhite;
            }
        }
    }
}

void PreparePicture(const Bitmap& picture, int width, int height, Bitmap& dst, const PrepareOptions& options) {
    if ((picture.Width() == width && picture.Height() == height) ||
        (options.Transparent && !options.ScaleTransparent)) {
        Bitmap copy(picture.Width(), picture.Height());
        const std::size_t count =
            static_cast<std::size_t>(picture.Width()) * static_cast<std::size_t>(picture.Height());
        for (std::size_t i = 0; i < count; ++i) {
            copy.Data()[i] = picture.Data()[i] | kOpaque;
        }
        dst = std::move(copy);
        return;
    }
    // Built aside and moved in last, so that dst may be the picture or the background.
    Bitmap result(width, height, kOpaque);
    if (options.Transparent && options.HighQuality && options.Background != nullptr) {
        CompositeSegment(options.BackgroundRect, *options.Background, picture, result);
    } else {
        ResizePicture(picture, result, options.HighQuality);
    }
    dst = std::move(result);
}

}  // namespace bk
