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

std::vector<Rect> Clip(std::initializer_list<Rect> rects) {
    return rects;
}

TEST(Surface, EveryDepthKeepsTheColoursItCanHold) {
    struct Case {
        int Bits;
        Pixel In;
        Pixel Out;
    };
    const Case cases[] = {
        {32, 0x123456, 0xFF123456}, {24, 0x123456, 0xFF123456}, {16, 0xFFFFFF, 0xFFFFFFFF}, {16, 0x000000, 0xFF000000},
        {16, 0x10F880, 0xFF10FB84}, {8, 0xFF00FF, 0xFFFF00FF},  {8, 0xFAF9F6, 0xFFFAF9F6},
    };
    for (const Case& c : cases) {
        Surface s(3, 2, c.Bits);
        FillRect(s, s.Bounds(), c.In, Clip({s.Bounds()}));
        EXPECT_EQ(s.PixelAt(2, 1), c.Out) << c.Bits << " bits";
    }
    const auto& palette = FixedPalette();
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
        FillRect(target, target.Bounds(), 0x0000FF, Clip({target.Bounds()}));
        NativePicture native = ConvertPicture(picture, bits, true, 0xFF00FF);
        // Two clip rectangles: columns 2..3 and 5..7 of row 1.
        DrawNative(target, native, native.Pixels.Bounds(), 2, 1, Clip({{2, 1, 4, 2}, {5, 1, 8, 2}}));
        std::vector<Pixel> row;
        for (int x = 0; x < 8; ++x) {
            row.push_back(target.PixelAt(x, 1) & 0xFFFFFF);
        }
        // Column 2 keyed out, 3 red, 4 outside the clip, 5 green.
        std::vector<Pixel> expected = {0x0000FF, 0x0000FF, 0x0000FF, 0xFF0000, 0x0000FF, 0x00FF00, 0x0000FF, 0x0000FF};
        if (bits == 8) {
            for (Pixel& p : expected) {
                const auto& e = FixedPalette()[NearestPaletteIndex(p)];
                p = (Pixel{e[0]} << 16) | (Pixel{e[1]} << 8) | e[2];
            }
        }
        EXPECT_EQ(row, expected) << bits << " bits";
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
            return static_cast<std::uint8_t>(a + (b - a) * y / (h - 1));
        };
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                picture.At(x, y) = MakePixel(channel(16, y), channel(8, y), channel(0, y));
            }
        }
        NativePicture native = ConvertPicture(picture, 8, false, 0);
        int worst = 0;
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
        Bitmap flat(8, 8, 0xFF000000u | exact);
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

TEST(MergeRects, GivesTheNonOverlappingBandsOfTheUnion) {
    struct Case {
        const char* Name;
        std::vector<Rect> In;
        std::vector<Rect> Out;
    };
    const Case cases[] = {
        {"nothing", {}, {}},
        {"two equal rectangles become one", {{10, 10, 20, 20}, {10, 10, 20, 20}}, {{10, 10, 20, 20}}},
        {"overlap becomes three bands",
         {{0, 0, 10, 10}, {5, 5, 15, 15}},
         {{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}}},
        {"side by side join", {{0, 0, 5, 5}, {5, 0, 10, 5}}, {{0, 0, 10, 5}}},
        {"cut to the bounds", {{-5, -5, 5, 5}, {95, 95, 120, 120}}, {{0, 0, 5, 5}, {95, 95, 100, 100}}},
        {"banded by top, then left", {{50, 0, 60, 10}, {0, 0, 10, 10}}, {{0, 0, 10, 10}, {50, 0, 60, 10}}},
    };
    for (const Case& c : cases) {
        std::vector<Rect> rects = c.In;
        MergeRects(rects, 100, 100);
        EXPECT_EQ(rects, c.Out) << c.Name;
    }
}

}  // namespace
}  // namespace bk::platform
