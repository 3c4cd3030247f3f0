// The back buffer's formats, drawing under a clip list with colour keys, and merging dirty
// rectangles.
#include <gtest/gtest.h>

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
