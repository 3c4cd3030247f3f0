// The back buffer's formats, drawing under a clip list with colour keys, and merging dirty
// rectangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/region.h"
#include "platform/surface.h"

namespace bk::platform {
namespace {

// The vector is built straight from the braced rectangles, so clip lists can be written inline.
std::vector<Rect> Clip(std::initializer_list<Rect> rects) {
    return rects;
}

TEST(Surface, EveryDepthKeepsTheColoursItCanHold) {
    struct Case {
        int Bits;
        Pixel In;
        Pixel Out;
    };
    // Pixels read back with alpha FF. The 16-bit cases match 5-6-5 channels widened by repeating
    // their top bits: green 0xF8 keeps 62 in six bits, and 62 << 2 | 62 >> 4 = 0xFB. The two 8-bit
    // colours come back exactly.
    const Case cases[] = {
        {32, 0x123456, 0xFF123456}, {24, 0x123456, 0xFF123456}, {16, 0xFFFFFF, 0xFFFFFFFF}, {16, 0x000000, 0xFF000000},
        {16, 0x10F880, 0xFF10FB84}, {8, 0xFF00FF, 0xFFFF00FF},  {8, 0xFAF9F6, 0xFFFAF9F6},
    };
    for (const Case& c : cases) {
        Surface s(3, 2, c.Bits);
        // The whole surface is filled under a clip of its own bounds. Then the far corner is read.
        FillRect(s, s.Bounds(), c.In, Clip({s.Bounds()}));
        EXPECT_EQ(s.PixelAt(2, 1), c.Out) << c.Bits << " bits";
    }
    const auto& palette = FixedPalette();
    // Entries 0, 1 and 174 are the ones the dithering test later expects to convert exactly, as
    // 0x040304, 0x050F30 and the magenta key.
    EXPECT_EQ(palette[174], (PaletteEntry{255, 0, 255}));
    EXPECT_EQ(palette[0], (PaletteEntry{4, 3, 4}));
    EXPECT_EQ(palette[1], (PaletteEntry{5, 15, 48}));
}

TEST(Surface, DrawingLandsOnlyInsideTheClipListAndSkipsTheKeyColour) {
    // A 4 x 1 picture: key, red, key, green, keyed on magenta.
    Bitmap picture(4, 1);
    picture.At(0, 0) = 0xFFFF00FF;
    picture.At(1, 0) = 0xFFFF0000;
    picture.At(2, 0) = 0xFFFF00FF;
    picture.At(3, 0) = 0xFF00FF00;
    for (int bits : {8, 16, 24, 32}) {
        Surface target(8, 3, bits);
        // Blue background on every row, so any pixel that is drawn or left alone can be told
        // apart.
        FillRect(target, target.Bounds(), 0x0000FF, Clip({target.Bounds()}));
        // The key is given without alpha, while the picture's pixels carry FF alpha.
        NativePicture native = ConvertPicture(picture, bits, true, 0xFF00FF);
        // Two clip rectangles: columns 2..3 and 5..7 of row 1.
        DrawNative(target, native, native.Pixels.Bounds(), 2, 1, Clip({{2, 1, 4, 2}, {5, 1, 8, 2}}));
        std::vector<Pixel> row;
        for (int x = 0; x < 8; ++x) {
            row.push_back(target.PixelAt(x, 1) & 0xFFFFFF);
        }
        // Column 2 keyed out, 3 red, 4 outside the clip, 5 green.
        std::vector<Pixel> expected = {0x0000FF, 0x0000FF, 0x0000FF, 0xFF0000, 0x0000FF, 0x00FF00, 0x0000FF, 0x0000FF};
        // At 8 bits the expected colours become their nearest palette entries. This is the same
        // mapping the surface applies when storing them.
        if (bits == 8) {
            for (Pixel& p : expected) {
                const auto& e = FixedPalette()[NearestPaletteIndex(p)];
                p = (Pixel{e[0]} << 16) | (Pixel{e[1]} << 8) | e[2];
            }
        }
        EXPECT_EQ(row, expected) << bits << " bits";
        // Columns 0 and 3 of row 0 must both still hold the background.
        EXPECT_EQ(target.PixelAt(3, 0) & 0xFFFFFF, target.PixelAt(0, 0) & 0xFFFFFF) << "row 0 untouched at " << bits;
    }
}

TEST(Surface, EightBitPicturesAreDitheredSoGradientsKeepTheirColour) {
    // A vertical gradient like a button face's and a grey ramp: nearest-entry mapping turns
    // both into bands, greys tinted green and blue by turns. Dithered, every 8 x 8 block
    // averages to the colour it stands for.
    struct Case {
        const char* Name;
        Pixel From, To;
    };
    const Case cases[] = {
        {"dark green face", 0x202C26, 0x0F1613},
        {"lit face", 0xE2F3C8, 0x9DBB80},
        {"grey ramp", 0x000000, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        const int w = 64, h = 256;
        Bitmap picture(w, h);
        auto channel = [&](int shift, int y) {
            int a = static_cast<int>((c.From >> shift) & 0xFF), b = static_cast<int>((c.To >> shift) & 0xFF);
            // Dividing by h - 1 = 255 makes row 0 exactly From and row 255 exactly To. For
            // example, the dark face's red at y = 128 is 32 + (-17 × 128) / 255 = 32 - 8 = 24.
            return static_cast<std::uint8_t>(a + (b - a) * y / (h - 1));
        };
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                picture.At(x, y) = MakePixel(channel(16, y), channel(8, y), channel(0, y));
            }
        }
        NativePicture native = ConvertPicture(picture, 8, false, 0);
        int worst = 0;
        // Each 8 x 8 block sums its 64 pixels. `worst` is the largest per-channel gap between the
        // averages, truncated.
        for (int by = 0; by < h; by += 8) {
            for (int bx = 0; bx < w; bx += 8) {
                int sum[3] = {0, 0, 0}, want[3] = {0, 0, 0};
                for (int y = by; y < by + 8; ++y) {
                    for (int x = bx; x < bx + 8; ++x) {
                        Pixel got = native.Pixels.PixelAt(x, y), source = picture.At(x, y);
                        sum[0] += PixelRed(got), sum[1] += PixelGreen(got), sum[2] += PixelBlue(got);
                        want[0] += PixelRed(source), want[1] += PixelGreen(source), want[2] += PixelBlue(source);
                    }
                }
                for (int k = 0; k < 3; ++k) {
                    worst = std::max(worst, std::abs(sum[k] - want[k]) / 64);
                }
            }
        }
        // A cube step is 42 to 51; what is left is a step's 64th per block and rounding.
        EXPECT_LE(worst, 4) << c.Name;
    }

    // The colour key, the fixed entries and the cube's own colours stay exact everywhere.
    for (Pixel exact : {0xFF00FFu, 0x040304u, 0x050F30u, 0xFAF9F6u, 0x000000u, 0xFFFFFFu, 0x33AA66u, 0x66D4CCu}) {
        // The RGB value gets FF alpha so it matches what a loaded picture holds.
        Bitmap flat(8, 8, 0xFF000000u | exact);
        // The key is off here, so magenta is checked as an ordinary colour that must survive
        // unchanged.
        NativePicture native = ConvertPicture(flat, 8, false, 0);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                ASSERT_EQ(native.Pixels.PixelAt(x, y) & 0xFFFFFF, exact) << std::hex << exact;
            }
        }
    }
}

TEST(Surface, PartsAndPicturesHangingOverTheEdgesAreCut) {
    Bitmap picture(4, 4, 0xFFFFFFFF);
    NativePicture native = ConvertPicture(picture, 32, false, 0);
    Surface target(4, 4, 32);
    // The 2 x 2 source part puts its columns 1..2 at x -1..0 and its rows 1..2 at y 3..4. Only one
    // of its four pixels is on the target.
    DrawNative(target, native, {1, 1, 3, 3}, -1, 3, Clip({target.Bounds()}));
    // Only source pixel (2, 1) lands inside, at (0, 3).
    int white = 0;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            white += (target.PixelAt(x, y) & 0xFFFFFF) == 0xFFFFFF;
        }
    }
    EXPECT_EQ(white, 1);
    EXPECT_EQ(target.PixelAt(0, 3) & 0xFFFFFF, 0xFFFFFFu);
}

// Keyed pictures are copied in runs found many mask bytes at a time, and rows are decoded many
// pixels at a time: runs that start and end at every offset of a long row, clipped at odd
// columns, land pixel for pixel where a plain per-pixel copy puts them.
TEST(Surface, LongKeyedRowsCopyEveryRunWhereverItStartsAndEnds) {
    // An odd width means the row's end falls inside any power-of-two block the copy might use.
    const int width = 77;
    Bitmap picture(width, 6);
    std::vector<std::vector<bool>> drawn(6, std::vector<bool>(width));
    // A fixed seed gives the same runs on every run of the test.
    std::uint32_t seed = 12345;
    for (int y = 0; y < 6; ++y) {
        // Runs of random length, longer on the later rows: from single pixels to whole steps.
        bool on = y % 2 == 1;
        for (int x = 0; x < width;) {
            seed = seed * 1103515245u + 12345u;
            // Run lengths range from 1 to 2 + 8y: 1..2 on row 0, up to 1..42 on row 5.
            int run = 1 + static_cast<int>((seed >> 16) % static_cast<std::uint32_t>(2 + 8 * y));
            for (int i = 0; i < run && x < width; ++i, ++x) {
                drawn[y][x] = on;
                // Drawn colours are 1 + 3x + 1000y, between 1 and 5229. None equals the key or the
                // blue background, so a misplaced or missing pixel always shows.
                picture.At(x, y) = on ? 0xFF000000u | static_cast<Pixel>(x * 3 + y * 1000 + 1) : 0xFFFF00FFu;
            }
            on = !on;
        }
    }
    NativePicture native = ConvertPicture(picture, 32, true, 0xFF00FF);
    for (const std::vector<Rect>& clip :
         {std::vector<Rect>{{0, 0, 90, 8}}, std::vector<Rect>{{5, 0, 38, 8}, {39, 2, 80, 5}}}) {
        Surface target(90, 8, 32);
        FillRect(target, target.Bounds(), 0x0000FF, Clip({target.Bounds()}));
        // The picture covers x 3..79 and y 1..6 of the 90 x 8 target.
        DrawNative(target, native, native.Pixels.Bounds(), 3, 1, clip);
        for (int y = 0; y < 8; ++y) {
            std::vector<std::uint32_t> row(90);
            // The bulk DecodeRow path and the per-pixel PixelAt path are both checked against the
            // same expectation.
            target.DecodeRow(y, 0, 90, row.data());
            for (int x = 0; x < 90; ++x) {
                int sx = x - 3, sy = y - 1;
                bool inClip = false;
                for (const Rect& c : clip) {
                    inClip = inClip || c.Contains(x, y);
                }
                bool inside = sx >= 0 && sx < width && sy >= 0 && sy < 6;
                // 0xFF0000FF is the blue background as it reads back, with alpha.
                Pixel expected = inside && inClip && drawn[sy][sx] ? picture.At(sx, sy) : 0xFF0000FFu;
                ASSERT_EQ(row[x], expected) << x << ", " << y << " with " << clip.size() << " clip rectangles";
                ASSERT_EQ(target.PixelAt(x, y), expected);
            }
        }
    }
}

TEST(Surface, DecodeRectGivesEveryRowAsDecodeRowDoes) {
    Surface s(70, 9, 32);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 70; ++x) {
            // The high byte holds x, the middle byte y, and the low byte x + y (at most 77, so it
            // never carries). Every pixel therefore differs; for example, (1, 1) gives 0x010102.
            FillRect(s, {x, y, x + 1, y + 1}, static_cast<Pixel>(x * 65537 + y * 257), Clip({s.Bounds()}));
        }
    }
    for (const Rect& r : {Rect{0, 0, 70, 9}, Rect{3, 2, 68, 7}, Rect{5, 4, 6, 5}}) {
        const int stride = 80;
        // The rows are spaced 80 apart for a surface 70 wide and filled with 7. Any write past a
        // row's width shows as a changed 7.
        std::vector<std::uint32_t> out(static_cast<std::size_t>(stride) * 9, 7u);
        // Row y of the rectangle lands at out + 1 + (y - Top) × stride.
        s.DecodeRect(r, out.data() + 1, stride);
        for (int y = r.Top; y < r.Bottom; ++y) {
            std::vector<std::uint32_t> row(static_cast<std::size_t>(r.Width()));
            s.DecodeRow(y, r.Left, r.Right, row.data());
            auto at = out.begin() + 1 + static_cast<std::ptrdiff_t>(y - r.Top) * stride;
            EXPECT_TRUE(std::equal(row.begin(), row.end(), at)) << "row " << y;
            EXPECT_EQ(*(at + r.Width()), 7u) << "nothing written past the row";
        }
    }
}

TEST(MergeRects, GivesTheNonOverlappingBandsOfTheUnion) {
    struct Case {
        const char* Name;
        std::vector<Rect> In;
        std::vector<Rect> Out;
    };
    // Cases are traced as bands of rows. For example, {0,0,10,10} with {5,5,15,15} gives y 0..5
    // from the first alone, y 5..10 covering x 0..15 from both, and y 10..15 from the second
    // alone.
    const Case cases[] = {
        {"nothing", {}, {}},
        {"two equal rectangles become one", {{10, 10, 20, 20}, {10, 10, 20, 20}}, {{10, 10, 20, 20}}},
        {"overlap becomes three bands",
         {{0, 0, 10, 10}, {5, 5, 15, 15}},
         {{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}}},
        {"side by side join", {{0, 0, 5, 5}, {5, 0, 10, 5}}, {{0, 0, 10, 5}}},
        {"cut to the bounds", {{-5, -5, 5, 5}, {95, 95, 120, 120}}, {{0, 0, 5, 5}, {95, 95, 100, 100}}},
        {"banded by top, then left", {{50, 0, 60, 10}, {0, 0, 10, 10}}, {{0, 0, 10, 10}, {50, 0, 60, 10}}},
        {"rows apart stay as they are, sorted by top",
         {{0, 50, 10, 60}, {20, 0, 30, 10}, {5, 12, 7, 40}},
         {{20, 0, 30, 10}, {5, 12, 7, 40}, {0, 50, 10, 60}}},
        {"touching rows of the same columns join", {{0, 5, 10, 10}, {0, 0, 10, 5}}, {{0, 0, 10, 10}}},
        {"touching rows of other columns stay two bands",
         {{0, 0, 10, 5}, {2, 5, 8, 10}},
         {{0, 0, 10, 5}, {2, 5, 8, 10}}},
        {"one row between keeps them apart", {{0, 6, 10, 10}, {0, 0, 10, 5}}, {{0, 0, 10, 5}, {0, 6, 10, 10}}},
        {"an empty or outside rectangle goes", {{3, 3, 3, 9}, {0, 200, 10, 210}, {1, 1, 2, 2}}, {{1, 1, 2, 2}}},
    };
    for (const Case& c : cases) {
        std::vector<Rect> rects = c.In;
        // Rectangles are merged in place and cut to a 100 x 100 area. So {95,95,120,120} becomes
        // {95,95,100,100}, and one starting at y 200 disappears.
        MergeRects(rects, 100, 100);
        EXPECT_EQ(rects, c.Out) << c.Name;
    }
}

}  // namespace
}  // namespace bk::platform
