#include "core/picture_scaling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace bk {
namespace {

constexpr Pixel kOpaque = 0xFF000000u;
constexpr Pixel kOpaqueWhite = 0xFFFFFFFFu;
constexpr Pixel kSentinel = 0x12345678u;

Rect Whole(const Bitmap& b) {
    return {0, 0, b.Width(), b.Height()};
}

// Random pixels, alpha included: every rule must ignore the fourth byte of its input.
Bitmap RandomBitmap(std::mt19937& rng, int width, int height) {
    Bitmap b(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            b.At(x, y) = static_cast<Pixel>(rng());
        }
    }
    return b;
}

testing::AssertionResult SamePixels(const Bitmap& actual, const Bitmap& expected) {
    if (actual.Width() != expected.Width() || actual.Height() != expected.Height()) {
        return testing::AssertionFailure() << "size " << actual.Width() << "x" << actual.Height() << ", expected "
                                           << expected.Width() << "x" << expected.Height();
    }
    for (int y = 0; y < actual.Height(); ++y) {
        for (int x = 0; x < actual.Width(); ++x) {
            if (actual.At(x, y) != expected.At(x, y)) {
                return testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex
                                                   << actual.At(x, y) << ", expected " << expected.At(x, y);
            }
        }
    }
    return testing::AssertionSuccess();
}

// The filtered resampler as its rule reads: for every destination pixel, the sum over every
// row contributor and every column contributor of wr * wc * byte, saturated and masked.
Bitmap DirectFiltered(Bitmap dst, const Rect& dstRect, const Bitmap& src, const Rect& srcRect) {
    if (srcRect.Width() <= 1 || srcRect.Height() <= 1 || dstRect.Width() <= 1 || dstRect.Height() <= 1) {
        return dst;
    }
    const auto columns = BuildContributors(dstRect.Width(), src.Width(), srcRect.Left, srcRect.Right);
    const auto rows = BuildContributors(dstRect.Height(), src.Height(), srcRect.Top, srcRect.Bottom);
    if (columns.empty() || rows.empty()) {
        return dst;
    }
    const Rect work = Intersect(dstRect, Whole(dst));
    const auto finish = [](std::int64_t sum) -> Pixel {
        return sum > 0xFF0000 ? 0xFF0000u : static_cast<Pixel>(sum & 0xFF0000);
    };
    for (int y = work.Top; y < work.Bottom; ++y) {
        for (int x = work.Left; x < work.Right; ++x) {
            std::int64_t red = 0;
            std::int64_t green = 0;
            std::int64_t blue = 0;
            for (const Contributor& row : rows[static_cast<std::size_t>(y - dstRect.Top)]) {
                for (const Contributor& column : columns[static_cast<std::size_t>(x - dstRect.Left)]) {
                    const Pixel p = src.At(column.Index, row.Index);
                    const std::int64_t w = std::int64_t{row.Weight} * column.Weight;
                    red += w * PixelRed(p);
                    green += w * PixelGreen(p);
                    blue += w * PixelBlue(p);
                }
            }
            dst.At(x, y) = kOpaque | finish(red) | (finish(green) >> 8) | (finish(blue) >> 16);
        }
    }
    return dst;
}

// The bilinear rule as it reads, rows numbered from the bottom edge.
Bitmap DirectBilinear(const Bitmap& src, int width, int height) {
    Bitmap dst(width, height);
    const std::int64_t xStep = (std::int64_t{src.Width() - 1} << 16) / width;
    const std::int64_t yStep = (std::int64_t{src.Height() - 1} << 16) / height;
    const auto byte = [&](std::int64_t c, std::int64_t r, int shift) -> std::int64_t {
        c = std::min<std::int64_t>(c, src.Width() - 1);  // only ever with weight 0, checked below
        return (src.At(static_cast<int>(c), src.Height() - 1 - static_cast<int>(r)) >> shift) & 0xFF;
    };
    for (std::int64_t k = 0; k < height; ++k) {
        const std::int64_t fy = k * yStep;
        const std::int64_t r = fy >> 16;
        const std::int64_t r1 = r < src.Height() - 1 ? r + 1 : r;
        const std::int64_t gy = (fy & 0xFFFF) + 1;
        const std::int64_t w0 = 65537 - gy;
        const std::int64_t w1 = gy;
        for (std::int64_t j = 0; j < width; ++j) {
            const std::int64_t fx = j * xStep;
            const std::int64_t c = fx >> 16;
            const std::int64_t gx = fx & 0xFFFF;
            const std::int64_t a1 = (w0 * gx) >> 16;
            const std::int64_t a0 = w0 - a1;
            const std::int64_t b1 = (w1 * gx) >> 16;
            const std::int64_t b0 = w1 - b1;
            if (c + 1 >= src.Width()) {
                EXPECT_EQ(a1 + b1, 0) << "column " << c + 1 << " outside the source carries weight";
            }
            Pixel out = kOpaque;
            for (int shift : {0, 8, 16}) {
                const std::int64_t v = (byte(c, r, shift) * a0 + byte(c + 1, r, shift) * a1 + byte(c, r1, shift) * b0 +
                                        byte(c + 1, r1, shift) * b1) >>
                                       16;
                out |= static_cast<Pixel>(v) << shift;
            }
            dst.At(static_cast<int>(j), height - 1 - static_cast<int>(k)) = out;
        }
    }
    return dst;
}

// --- Contributor lists ---

struct ContributorCase {
    int DstCount, SrcSize, SrcStart, SrcEnd;
    std::vector<std::vector<Contributor>> Expected;
};

TEST(PictureScalingContributors, HandComputedLists) {
    const std::vector<ContributorCase> cases = {
        // Growing 2 -> 4: at an integral centre f(1) = 1/6 and f(0) = 2/3 give 43, 171, 43; at a
        // half 5, 123, 123, 5. Index -1 and 2 are clamped into the source.
        // clang-format off
        {4, 2, 0, 2, {{{0, 43}, {0, 171}, {1, 43}},
                      {{0, 5}, {0, 123}, {1, 123}, {1, 5}},
                      {{0, 43}, {1, 171}, {1, 43}},
                      {{0, 5}, {1, 123}, {1, 123}, {1, 5}}}},
        // clang-format on
        // Shrinking 4 -> 2 (scale 1/2, width 2): 21, 61, 85, 61, 21 add up to 249/256, and are
        // renormalised by 256/249 to 22, 63, 87, 63, 22.
        {2, 4, 0, 4, {{{0, 22}, {0, 63}, {0, 87}, {1, 63}, {2, 22}}, {{0, 22}, {1, 63}, {2, 87}, {3, 63}, {3, 22}}}},
        // The same from an offset range: the centres move with srcStart.
        {2, 6, 2, 6, {{{0, 22}, {1, 63}, {2, 87}, {3, 63}, {4, 22}}, {{2, 22}, {3, 63}, {4, 87}, {5, 63}, {5, 22}}}},
        // No source: no list at all. Reversed range or a single destination: empty lists.
        {3, 0, 0, 4, {}},
        {3, 4, 3, 1, {{}, {}, {}}},
        {1, 4, 0, 4, {{}}},
        {0, 4, 0, 4, {}},
        // An empty range enlarges infinitely: every index centres on srcStart.
        {2, 5, 2, 2, {{{1, 43}, {2, 171}, {3, 43}}, {{1, 43}, {2, 171}, {3, 43}}}},
    };
    for (const ContributorCase& c : cases) {
        const auto lists = BuildContributors(c.DstCount, c.SrcSize, c.SrcStart, c.SrcEnd);
        SCOPED_TRACE(std::to_string(c.DstCount) + " from " + std::to_string(c.SrcStart) + ".." +
                     std::to_string(c.SrcEnd) + " of " + std::to_string(c.SrcSize));
        ASSERT_EQ(lists.size(), c.Expected.size());
        for (std::size_t i = 0; i < lists.size(); ++i) {
            ASSERT_EQ(lists[i].size(), c.Expected[i].size()) << "entry " << i;
            for (std::size_t k = 0; k < lists[i].size(); ++k) {
                EXPECT_EQ(lists[i][k].Index, c.Expected[i][k].Index) << "entry " << i << ", contributor " << k;
                EXPECT_EQ(lists[i][k].Weight, c.Expected[i][k].Weight) << "entry " << i << ", contributor " << k;
            }
        }
    }
}

TEST(PictureScalingContributors, FollowsTheSinglePrecisionArithmetic) {
    struct EntryCase {
        int DstCount, SrcSize, SrcStart, SrcEnd, Entry;
        std::vector<std::pair<int, int>> Expected;  // index, weight
    };
    const std::vector<EntryCase> cases = {
        // Growing 12 -> 44: the centre of entry 43 is 43 / (44 / 12) = 11.727272, where
        // f(0.727272) * 256 is exactly 84.5; rounding half to even gives 84, half up 85.
        {44, 12, 0, 12, 43, {{10, 1}, {11, 84}, {11, 154}, {11, 16}}},
        // Shrinking 14 -> 4: the centre of entry 3 is 3 * (1 / (4 / 14)) = 10.499999, not
        // 3 / (4 / 14) = 10.5, so the range starts at floor(10.499999 - 3.5) = 6, not 7.
        {4, 14, 0, 14, 3, {{6, 4}, {7, 12}, {8, 26}, {9, 39}, {10, 49}, {11, 49}, {12, 39}, {13, 26}, {13, 12}}},
    };
    for (const EntryCase& c : cases) {
        const auto lists = BuildContributors(c.DstCount, c.SrcSize, c.SrcStart, c.SrcEnd);
        ASSERT_EQ(lists.size(), static_cast<std::size_t>(c.DstCount));
        const auto& entry = lists[static_cast<std::size_t>(c.Entry)];
        ASSERT_EQ(entry.size(), c.Expected.size()) << c.DstCount << " from " << c.SrcSize;
        for (std::size_t k = 0; k < entry.size(); ++k) {
            EXPECT_EQ(entry[k].Index, c.Expected[k].first) << c.DstCount << " from " << c.SrcSize << ", " << k;
            EXPECT_EQ(entry[k].Weight, c.Expected[k].second) << c.DstCount << " from " << c.SrcSize << ", " << k;
        }
    }
}

TEST(PictureScalingContributors, WeightsAddUpToAbout256AndIndexesStayInside) {
    // dstCount, srcSize, srcStart, srcEnd: shrinking, growing, and ranges reaching outside.
    const std::vector<std::vector<int>> cases = {
        {1024, 1280, 0, 1280}, {640, 1280, 0, 1280}, {7, 100, 0, 100}, {3, 301, 0, 301},
        {50, 40, 0, 40},       {33, 10, 0, 10},      {9, 12, -5, 20},  {20, 12, 4, 30},
    };
    for (const auto& c : cases) {
        const auto lists = BuildContributors(c[0], c[1], c[2], c[3]);
        const bool shrinking = c[0] < c[3] - c[2];
        ASSERT_EQ(lists.size(), static_cast<std::size_t>(c[0]));
        for (std::size_t i = 0; i < lists.size(); ++i) {
            int sum = 0;
            for (const Contributor& k : lists[i]) {
                ASSERT_GE(k.Index, 0);
                ASSERT_LT(k.Index, c[1]);
                ASSERT_GT(k.Weight, 0);
                sum += k.Weight;
            }
            // Renormalised weights are each off by at most one half; growing lists are not
            // renormalised and hold three or four rounded weights.
            const int slack = shrinking ? static_cast<int>(lists[i].size() + 1) / 2 : 2;
            EXPECT_NEAR(sum, 256, slack) << c[0] << " from " << c[2] << ".." << c[3] << ", entry " << i;
        }
    }
}

// --- The filtered resampler ---

TEST(PictureScalingFiltered, LeavesTheDestinationUnchangedWhenARectangleIsOnePixelWideOrHigh) {
    std::mt19937 rng(1);
    const Bitmap src = RandomBitmap(rng, 6, 6);
    // source rectangle, destination rectangle
    const std::vector<std::pair<Rect, Rect>> cases = {
        {{0, 0, 1, 6}, {0, 0, 4, 4}}, {{0, 0, 6, 1}, {0, 0, 4, 4}}, {{0, 0, 6, 6}, {0, 0, 1, 4}},
        {{0, 0, 6, 6}, {0, 0, 4, 1}}, {{2, 2, 2, 6}, {0, 0, 4, 4}}, {{0, 0, 6, 6}, {3, 3, 2, 2}},
    };
    for (const auto& [srcRect, dstRect] : cases) {
        Bitmap dst(4, 4, kSentinel);
        ResampleFiltered(dst, dstRect, src, srcRect);
        EXPECT_TRUE(SamePixels(dst, Bitmap(4, 4, kSentinel)));
    }
    // Through ResizePicture: a one-pixel source or target in high quality, shrinking.
    for (const auto& [w, h, tw, th] : std::vector<std::array<int, 4>>{{1, 6, 1, 3}, {6, 1, 3, 1}, {6, 6, 1, 3}}) {
        const Bitmap picture = RandomBitmap(rng, w, h);
        Bitmap dst(tw, th, kSentinel);
        ResizePicture(picture, dst, true);
        EXPECT_TRUE(SamePixels(dst, Bitmap(tw, th, kSentinel))) << w << "x" << h << " -> " << tw << "x" << th;
    }
}

TEST(PictureScalingFiltered, SaturatesSumsAboveTheTopOfTheChannel) {
    // Doubling: the weights add up to 257 (43 + 171 + 43) at even indexes and 256 (5 + 123 + 123
    // + 5) at odd ones. White then sums to 257 * 257 * 255 = 0x100FEFF, 257 * 256 * 255 or
    // exactly 0xFF0000: every pixel must come out white, none wrapped round to black.
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{2, 2}, {3, 3}, {3, 2}}) {
        const Bitmap white(w, h, 0x00FFFFFFu);
        Bitmap dst(2 * w, 2 * h, kSentinel);
        ResampleFiltered(dst, Whole(dst), white, Whole(white));
        EXPECT_TRUE(SamePixels(dst, Bitmap(2 * w, 2 * h, kOpaqueWhite))) << w << "x" << h;
    }
}

TEST(PictureScalingFiltered, EqualsTheDirectSumOverEveryContributorPair) {
    struct Case {
        int SrcWidth, SrcHeight;
        Rect SrcRect;
        int DstWidth, DstHeight;
        Rect DstRect;
    };
    std::vector<Case> cases = {
        {1280 / 8, 960 / 8, {0, 0, 160, 120}, 128, 96, {0, 0, 128, 96}},  // the usual display shrink
        {160, 120, {0, 0, 160, 120}, 80, 60, {0, 0, 80, 60}},
        {301, 40, {0, 0, 301, 40}, 3, 37, {0, 0, 3, 37}},     // strong shrink, rows barely
        {400, 9, {0, 0, 400, 9}, 2, 2, {0, 0, 2, 2}},         // weights mostly rounding to 0
        {8, 4, {0, 0, 8, 4}, 4, 8, {0, 0, 4, 8}},             // shrink across, grow down
        {5, 7, {0, 0, 5, 7}, 13, 16, {0, 0, 13, 16}},         // growing both ways
        {30, 30, {5, 3, 25, 20}, 20, 20, {2, 4, 15, 18}},     // sub-rectangles
        {30, 30, {-6, -2, 40, 33}, 20, 20, {-3, 5, 24, 17}},  // both reaching outside
        {12, 12, {0, 0, 12, 12}, 10, 10, {12, 12, 20, 20}},   // destination entirely outside
    };
    std::mt19937 rng(7);
    for (int i = 0; i < 40; ++i) {
        std::uniform_int_distribution<int> size(1, 40);
        const int sw = size(rng);
        const int sh = size(rng);
        const int dw = size(rng);
        const int dh = size(rng);
        cases.push_back({sw, sh, {0, 0, sw, sh}, dw, dh, {0, 0, dw, dh}});
    }
    for (const Case& c : cases) {
        const Bitmap src = RandomBitmap(rng, c.SrcWidth, c.SrcHeight);
        Bitmap dst(c.DstWidth, c.DstHeight, kSentinel);
        const Bitmap expected = DirectFiltered(dst, c.DstRect, src, c.SrcRect);
        ResampleFiltered(dst, c.DstRect, src, c.SrcRect);
        EXPECT_TRUE(SamePixels(dst, expected))
            << c.SrcWidth << "x" << c.SrcHeight << " -> " << c.DstWidth << "x" << c.DstHeight;
    }
}

// --- The bilinear enlarger ---

TEST(PictureScalingBilinear, NumbersRowsFromTheBottomWithWeightsAddingUpTo65537) {
    // One column: black above white. The bottom destination row sits on the white row with
    // weights 65536 and 1; the top one halfway, 32768 on white and 32769 on black.
    Bitmap src(1, 2);
    src.At(0, 0) = 0x00000000;
    src.At(0, 1) = 0x00FFFFFF;
    Bitmap dst(1, 2, kSentinel);
    ResampleBilinear(src, dst);
    EXPECT_EQ(dst.At(0, 0), 0xFF7F7F7Fu);
    EXPECT_EQ(dst.At(0, 1), 0xFFFFFFFFu);
}

TEST(PictureScalingBilinear, EqualsTheStraightforwardFormulas) {
    // source width, height, destination width, height; one-pixel sources read no column or row
    // outside the picture.
    std::vector<std::array<int, 4>> cases = {
        {1, 1, 5, 4}, {1, 6, 7, 9}, {6, 1, 9, 3}, {2, 2, 2, 2}, {160, 120, 256, 192}, {3, 5, 640, 7}, {9, 9, 4, 5},
    };
    std::mt19937 rng(3);
    for (int i = 0; i < 30; ++i) {
        std::uniform_int_distribution<int> size(1, 30);
        const int sw = size(rng);
        const int sh = size(rng);
        cases.push_back({sw, sh, sw + size(rng) - 1, sh + size(rng) - 1});
    }
    for (const auto& [sw, sh, dw, dh] : cases) {
        const Bitmap src = RandomBitmap(rng, sw, sh);
        Bitmap dst(dw, dh, kSentinel);
        ResampleBilinear(src, dst);
        EXPECT_TRUE(SamePixels(dst, DirectBilinear(src, dw, dh))) << sw << "x" << sh << " -> " << dw << "x" << dh;
    }
}

TEST(PictureScalingBilinear, SimdAndPlainCodeGiveTheSamePixels) {
    Bitmap probe(1, 1);
    if (!ResampleBilinearWith(BilinearCode::kSse2, probe, probe)) {
        GTEST_SKIP() << "no SSE2 code in this build";
    }
    // source width, height, destination width, height. Besides ordinary sizes: widths that leave
    // 1 to 7 pixels after the last group of 8; 3 -> 6 rows, where row 3 has weights 1 and 65536;
    // 481 -> 960 rows, where every row has weights 65536 and 1 or 32768 and 32769; 2 -> 4
    // columns, where half the fractions are 32768; 1-pixel sources; rows long enough to go in
    // several stretches, enlarged a little, a lot, or shrunk.
    const std::vector<std::array<int, 4>> cases = {
        {640, 480, 1280, 960},
        {1024, 768, 1280, 960},
        {97, 61, 193, 130},
        {5, 4, 9, 7},
        {6, 5, 13, 11},
        {7, 3, 15, 6},
        {3, 481, 17, 960},
        {2, 2, 4, 4},
        {1, 1, 5, 3},
        {1, 9, 6, 20},
        {9, 1, 20, 6},
        {33, 17, 33, 17},
        {50, 40, 51, 41},
        {4, 4, 1, 1},
        {3, 2, 700, 3},
        {600, 3, 300, 5},
        {700, 2, 701, 2},
        // The AVX2 pass: rows of 8 to 11 columns (one wide step, or none, then the SSE2 pass
        // from two columns back), and 16 to 19.
        {8, 5, 17, 11},
        {10, 6, 23, 13},
        {11, 3, 25, 7},
        {16, 4, 33, 9},
        {17, 5, 40, 9},
        {19, 4, 41, 8},
        // The AVX2 pixel stage, eight destination columns a step: exactly one step, a stretch
        // of one column after a full one, and the device picture's widths (the pairs of
        // columns j and j + 4 then read different source columns).
        {4, 3, 8, 6},
        {130, 3, 257, 4},
        {1800, 7, 2356, 9},
        // Rows that go alone (the rows of a pair of source rows go two at a time with AVX2)
        // with a weight of 65536: w0 on both rows of 3 -> 2, w1 on row 3 of 9 -> 6.
        {40, 3, 57, 2},
        {40, 9, 57, 6},
    };
    Bitmap probeWide(1, 1);
    const bool wide = ResampleBilinearWith(BilinearCode::kAvx2, probeWide, probeWide);
    std::mt19937 rng(29);
    for (const auto& [sw, sh, dw, dh] : cases) {
        // Random pixels, and black and white in a checkerboard, which gives the largest
        // differences between neighbours.
        Bitmap checkerboard(sw, sh);
        for (int y = 0; y < sh; ++y) {
            for (int x = 0; x < sw; ++x) {
                checkerboard.At(x, y) = (x + y) % 2 == 0 ? 0x00FFFFFFu : 0xFF000000u;
            }
        }
        for (const Bitmap& src : {RandomBitmap(rng, sw, sh), checkerboard}) {
            Bitmap plain(dw, dh, kSentinel);
            Bitmap simd(dw, dh, kSentinel);
            ASSERT_TRUE(ResampleBilinearWith(BilinearCode::kPlain, src, plain));
            ASSERT_TRUE(ResampleBilinearWith(BilinearCode::kSse2, src, simd));
            EXPECT_TRUE(SamePixels(simd, plain)) << sw << "x" << sh << " -> " << dw << "x" << dh;
            if (wide) {
                Bitmap avx2(dw, dh, kSentinel);
                ASSERT_TRUE(ResampleBilinearWith(BilinearCode::kAvx2, src, avx2));
                EXPECT_TRUE(SamePixels(avx2, plain)) << "AVX2: " << sw << "x" << sh << " -> " << dw << "x" << dh;
            }
        }
    }
}

// --- Plain stretch ---

TEST(PictureScalingPlain, RepeatsOrPicksWholePixels) {
    std::mt19937 rng(5);
    const Bitmap src = RandomBitmap(rng, 6, 4);
    // Doubling a sub-rectangle: every source pixel becomes a 2 x 2 block.
    Bitmap big(8, 4, kSentinel);
    StretchPlain(src, {1, 1, 5, 3}, big, Whole(big));
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            ASSERT_EQ(big.At(x, y), src.At(1 + x / 2, 1 + y / 2) | kOpaque) << x << ", " << y;
        }
    }
    // Halving: one pixel of each 2 x 2 block, and only inside the destination rectangle.
    Bitmap small(4, 3, kSentinel);
    StretchPlain(src, Whole(src), small, {1, 1, 4, 3});
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            if (x == 0 || y == 0) {
                ASSERT_EQ(small.At(x, y), kSentinel);
                continue;
            }
            const Pixel p = small.At(x, y);
            const int bx = (x - 1) * 2;
            const int by = (y - 1) * 2;
            bool fromBlock = false;
            for (int v = by; v < by + 2; ++v) {
                for (int u = bx; u < bx + 2; ++u) {
                    fromBlock = fromBlock || p == (src.At(u, v) | kOpaque);
                }
            }
            EXPECT_TRUE(fromBlock) << x << ", " << y;
        }
    }
}

// --- Segment compositing ---

// A background with a uniform colour, so that what it shows does not depend on how it is stretched.
constexpr Pixel kDevice = 0xFF3A7BC4u;

TEST(PictureScalingComposite, DarkSegmentsKeepEveryPixelAndWhiteOnesLoseThemAll) {
    std::mt19937 rng(11);
    // segment width, height, destination width, height: growing and shrinking.
    for (const auto& [sw, sh, dw, dh] : std::vector<std::array<int, 4>>{{5, 4, 11, 9}, {12, 10, 7, 5}, {6, 8, 9, 5}}) {
        const Bitmap background(40, 30, kDevice);
        const Rect area{3, 2, 3 + dw, 2 + dh};
        // No white pixel: red at most 0x7F, so nothing blends to white; nothing is cut out and
        // the result is the resampled segment AND device picture.
        Bitmap dark = RandomBitmap(rng, sw, sh);
        Bitmap combined(sw, sh);
        for (int y = 0; y < sh; ++y) {
            for (int x = 0; x < sw; ++x) {
                dark.At(x, y) &= 0xFF7FFFFFu;
                combined.At(x, y) = dark.At(x, y) & kDevice;
            }
        }
        Bitmap expected(dw, dh, kOpaque);
        ResizePicture(combined, expected, true);
        Bitmap dst(dw, dh, kOpaque);
        CompositeSegment(area, background, dark, dst);
        EXPECT_TRUE(SamePixels(dst, expected)) << sw << "x" << sh << " -> " << dw << "x" << dh;

        // All white (whatever the fourth byte): everything becomes transparent white.
        Bitmap white(sw, sh);
        for (int y = 0; y < sh; ++y) {
            for (int x = 0; x < sw; ++x) {
                white.At(x, y) = 0x00FFFFFFu | (static_cast<Pixel>(rng()) << 24);
            }
        }
        CompositeSegment(area, background, white, dst);
        EXPECT_TRUE(SamePixels(dst, Bitmap(dw, dh, kOpaqueWhite))) << sw << "x" << sh << " -> " << dw << "x" << dh;
    }
}

TEST(PictureScalingComposite, KeepsAOnePixelRimAroundDarkPixels) {
    std::mt19937 rng(13);
    const Bitmap background = RandomBitmap(rng, 9, 9);
    const Rect area{1, 1, 8, 8};  // the segment's place, at its own size
    // Dark pixel in the middle, and in a corner where the rim is cut by the edges.
    for (const auto& [darkX, darkY] : std::vector<std::pair<int, int>>{{3, 3}, {0, 6}}) {
        Bitmap segment(7, 7, kOpaqueWhite);
        segment.At(darkX, darkY) = 0xFF102030u;
        // At its own size the stretch copies pixel for pixel: the combination is a plain AND.
        Bitmap combined(7, 7);
        for (int y = 0; y < 7; ++y) {
            for (int x = 0; x < 7; ++x) {
                combined.At(x, y) = segment.At(x, y) & background.At(x + 1, y + 1);
            }
        }
        Bitmap expected = DirectBilinear(combined, 7, 7);
        for (int y = 0; y < 7; ++y) {
            for (int x = 0; x < 7; ++x) {
                if (std::abs(x - darkX) > 1 || std::abs(y - darkY) > 1) {
                    expected.At(x, y) = kOpaqueWhite;
                }
            }
        }
        Bitmap dst(7, 7, kOpaque);
        CompositeSegment(area, background, segment, dst);
        EXPECT_TRUE(SamePixels(dst, expected)) << "dark pixel at " << darkX << ", " << darkY;
    }
}

// --- PreparePicture ---

TEST(PictureScalingPrepare, KeepsThePictureWhenItHasTheTargetSizeOrIsAnUnscaledTransparentOne) {
    std::mt19937 rng(17);
    Bitmap picture = RandomBitmap(rng, 5, 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            picture.At(x, y) |= kOpaque;
        }
    }
    const Bitmap background(20, 20, kDevice);
    const Rect area{0, 0, 10, 6};
    struct Case {
        int Width, Height;
        bool Transparent, ScaleTransparent;
    };
    for (const Case& c :
         std::vector<Case>{{5, 3, false, false}, {5, 3, true, true}, {10, 6, true, false}, {2, 2, true, false}}) {
        for (bool highQuality : {false, true}) {
            Bitmap dst(1, 1, kSentinel);
            PreparePicture(picture, c.Width, c.Height, dst,
                           {c.Transparent, c.ScaleTransparent, highQuality, &background, area});
            EXPECT_TRUE(SamePixels(dst, picture)) << c.Width << "x" << c.Height << (c.Transparent ? " transparent" : "")
                                                  << (highQuality ? " high quality" : "");
        }
    }
}

TEST(PictureScalingPrepare, ChoosesTheResamplerByDirectionQualityAndTransparency) {
    std::mt19937 rng(19);
    const Bitmap background = RandomBitmap(rng, 30, 30);
    const Rect area{2, 3, 10, 7};
    Bitmap segment(8, 4, kOpaqueWhite);
    segment.At(2, 1) = 0xFF000000u;
    segment.At(6, 2) = 0xFF404040u;
    const Bitmap picture = RandomBitmap(rng, 8, 4);

    const auto prepared = [&](const Bitmap& p, int w, int h, bool withBackground, bool transparent, bool highQuality) {
        Bitmap d(1, 1, kSentinel);
        PreparePicture(p, w, h, d, {transparent, true, highQuality, withBackground ? &background : nullptr, area});
        return d;
    };
    const auto filtered = [](const Bitmap& p, int w, int h) {
        return DirectFiltered(Bitmap(w, h, kOpaque), {0, 0, w, h}, p, Whole(p));
    };
    const auto plain = [](const Bitmap& p, int w, int h) {
        Bitmap b(w, h, kOpaque);
        StretchPlain(p, Whole(p), b, Whole(b));
        return b;
    };
    const auto composite = [&](const Bitmap& p, int w, int h) {
        Bitmap b(w, h, kOpaque);
        CompositeSegment(area, background, p, b);
        return b;
    };
    // Shrinking across and growing down uses the filtered resampler for both directions.
    EXPECT_TRUE(SamePixels(prepared(picture, 4, 8, false, false, true), filtered(picture, 4, 8)));
    EXPECT_FALSE(SamePixels(filtered(picture, 4, 8), DirectBilinear(picture, 4, 8)));
    // Growing both ways: bilinear. Quality off: the plain stretch.
    EXPECT_TRUE(SamePixels(prepared(picture, 13, 9, true, false, true), DirectBilinear(picture, 13, 9)));
    EXPECT_TRUE(SamePixels(prepared(picture, 13, 9, true, false, false), plain(picture, 13, 9)));

    // A scaled transparent picture is composited only in high quality and with a background.
    EXPECT_TRUE(SamePixels(prepared(segment, 12, 6, true, true, true), composite(segment, 12, 6)));
    EXPECT_TRUE(SamePixels(prepared(segment, 12, 6, false, true, true), DirectBilinear(segment, 12, 6)));
    EXPECT_TRUE(SamePixels(prepared(segment, 5, 3, true, true, false), plain(segment, 5, 3)));

    // The destination may be the picture itself.
    Bitmap self = picture;
    PreparePicture(self, 6, 3, self, {false, false, true});
    EXPECT_TRUE(SamePixels(self, filtered(picture, 6, 3)));
}

}  // namespace
}  // namespace bk
