#include "ui/bitmap_font.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace bk {

// Internal linkage keeps this printer to this file; argument-dependent lookup still finds it.
static void PrintTo(const GlyphCopy& c, std::ostream* os) {
    *os << "{(" << c.Source.Left << "," << c.Source.Top << ")-(" << c.Source.Right << "," << c.Source.Bottom
        << ") at " << c.X << "," << c.Y << "}";
}

namespace {

struct Record {
    char16_t Code;
    std::int32_t X;
    std::int32_t Y;
    std::int32_t Width;
};

void PutI32(std::vector<std::uint8_t>& out, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>(u >> shift));
    }
}

std::vector<std::uint8_t> FontBytes(std::int32_t pictureWidth, std::int32_t pictureHeight, std::int32_t glyphHeight,
                                    const std::vector<Record>& records) {
    std::vector<std::uint8_t> out;
    PutI32(out, pictureWidth);
    PutI32(out, pictureHeight);
    PutI32(out, glyphHeight);
    for (const Record& r : records) {
        out.push_back(static_cast<std::uint8_t>(r.Code));
        out.push_back(static_cast<std::uint8_t>(r.Code >> 8));
        PutI32(out, r.X);
        PutI32(out, r.Y);
        PutI32(out, r.Width);
    }
    return out;
}

constexpr char16_t kEllipsis = u'\u2026';
constexpr char16_t kHigh = u'\u9000';  // sorts last only when codes compare unsigned

// A small font: a row of glyphs whose edges fall between display pixels at 1024 x 768, and one
// glyph on a second row. Advances at 640 x 480: space 3, A 10, B 7, ellipsis 9, kHigh 5.
std::vector<std::uint8_t> TestFontBytes() {
    return FontBytes(64, 26, 12,
                     {
                         {u' ', 1, 0, 3},
                         {u'A', 4, 0, 10},
                         {u'B', 14, 0, 7},
                         {kEllipsis, 21, 0, 9},
                         {kHigh, 30, 13, 5},
                     });
}

BitmapFont LoadedFont(const std::vector<std::uint8_t>& bytes) {
    BitmapFont font;
    EXPECT_TRUE(font.Load(bytes));
    return font;
}

std::vector<GlyphCopy> Copies(auto place) {
    std::vector<GlyphCopy> out;
    place(out);
    return out;
}

std::vector<std::int32_t> XsOf(const std::vector<GlyphCopy>& copies) {
    std::vector<std::int32_t> xs;
    for (const GlyphCopy& c : copies) {
        xs.push_back(c.X);
    }
    return xs;
}

TEST(BitmapFontTest, LoadReadsLittleEndianSignedFields) {
    const BitmapFont font = LoadedFont(FontBytes(-5, 0x00ABCDEF, 12, {{u'\uFEDC', 0x01020304, -2, INT32_MAX}}));
    EXPECT_EQ(font.PictureWidth(), -5);
    EXPECT_EQ(font.PictureHeight(), 0x00ABCDEF);
    EXPECT_EQ(font.GlyphHeight(), 12);
    ASSERT_EQ(font.Glyphs().size(), 1u);
    const FontGlyph& g = font.Glyphs()[0];
    EXPECT_EQ(g.Code, u'\uFEDC');
    EXPECT_EQ(g.X, 0x01020304);
    EXPECT_EQ(g.Y, -2);
    EXPECT_EQ(g.Width, INT32_MAX);
}

TEST(BitmapFontTest, LoadTakesSizeDivFourteenRecordsOrFails) {
    const std::vector<std::uint8_t> full = TestFontBytes();  // 12 + 5 * 14 = 82 bytes
    ASSERT_EQ(full.size(), 82u);
    struct Case {
        std::size_t size;
        int glyphs;  // -1: the read fails
    };
    const Case cases[] = {
        {82, 5},  {83, 5},   // 82 % 14 == 12, 83 % 14 == 13: header fits beside the records
        {81, -1}, {70, -1},  // remainders 11 and 0: the header does not fit
        {68, 4},  {69, 4},  {67, -1},
        {12, 0},  {13, 0},  {11, -1}, {0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // An exact-size copy, so that reading past the end is caught by the sanitizers.
        const std::vector<std::uint8_t> bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(c.size));
        BitmapFont font = LoadedFont(full);
        if (c.glyphs < 0) {
            EXPECT_FALSE(font.Load(bytes));
            EXPECT_TRUE(font.Glyphs().empty());
            EXPECT_EQ(font.GlyphHeight(), 0);
            EXPECT_EQ(font.PictureWidth(), 0);
        } else {
            EXPECT_TRUE(font.Load(bytes));
            EXPECT_EQ(font.Glyphs().size(), static_cast<std::size_t>(c.glyphs));
            EXPECT_EQ(font.GlyphHeight(), 12);
        }
    }
}

TEST(BitmapFontTest, FindGlyphComparesCodesUnsigned) {
    const BitmapFont font = LoadedFont(TestFontBytes());
    struct Case {
        char16_t code;
        int index;
    };
    const Case cases[] = {
        {u' ', 0}, {u'A', 1},     {u'B', 2},  {kEllipsis, 3},  {kHigh, 4},
        {0, -1},   {u'\x1F', -1}, {u'C', -1}, {u'\u8FFF', -1}, {u'\uFFFF', -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(font.FindGlyph(c.code), c.index) << std::hex << static_cast<int>(c.code);
    }

    EXPECT_EQ(LoadedFont(FontBytes(1, 1, 1, {{u'\uFFFF', 0, 0, 1}})).FindGlyph(u'\uFFFF'), 0);
    EXPECT_EQ(LoadedFont(FontBytes(1, 1, 1, {})).FindGlyph(u'A'), -1);
}

TEST(BitmapFontTest, UnsortedRecordsNeverGiveAnotherCharactersGlyph) {
    std::vector<Record> records;
    std::uint32_t seed = 12345;
    for (int i = 0; i < 200; ++i) {
        seed = seed * 1103515245u + 12345u;
        records.push_back({static_cast<char16_t>(seed >> 16), i, 0, 1});
    }
    const BitmapFont font = LoadedFont(FontBytes(1, 1, 1, records));
    for (std::uint32_t code = 0; code <= 0xFFFF; ++code) {
        const int index = font.FindGlyph(static_cast<char16_t>(code));
        if (index >= 0) {
            ASSERT_LT(static_cast<std::size_t>(index), font.Glyphs().size());
            ASSERT_EQ(font.Glyphs()[static_cast<std::size_t>(index)].Code, code);
        }
    }
}

TEST(TextLayoutTest, ScaleTruncatesTowardZeroAndClamps) {
    struct Case {
        std::int32_t width, height, v, x, y;
    };
    const Case cases[] = {
        {640, 480, 123, 123, 123},
        {1024, 768, 1, 1, 1},
        {1024, 768, 2, 3, 3},
        {1024, 768, -1, -1, -1},  // -1.6 truncates to -1, not -2
        {1024, 768, 640, 1024, 1024},
        {320, 240, 1, 0, 0},
        {320, 240, -3, -1, -1},
        {800, 600, 480, 600, 600},
        {1280, 960, INT32_MAX, INT32_MAX, INT32_MAX},  // twice the largest value clamps
        {1280, 960, INT32_MIN, INT32_MIN, INT32_MIN},
    };
    for (const Case& c : cases) {
        const LayoutScale scale{c.width, c.height};
        EXPECT_EQ(scale.X(c.v), c.x) << c.width << " x " << c.height << ", " << c.v;
        EXPECT_EQ(scale.Y(c.v), c.y) << c.width << " x " << c.height << ", " << c.v;
    }
}

TEST(TextLayoutTest, TextWidthCountsOnlyCharactersInTheFont) {
    const BitmapFont font = LoadedFont(TestFontBytes());
    const TextLayout layout(font, {});
    struct Case {
        std::u16string text;
        std::int32_t width;
    };
    const Case cases[] = {
        {u"", 0},     {u"A", 10},   {u"AB", 17}, {u"xyz", 0},
        {u"AxB", 17}, {u"A B", 20}, {u"\u9000\u2026", 14},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(layout.TextWidth(c.text), c.width) << c.text.size();
    }
}

TEST(TextLayoutTest, ScaledGlyphsTakeTheirEdgesFromTheLayoutEdges) {
    const BitmapFont font = LoadedFont(TestFontBytes());
    const TextLayout layout(font, {1024, 768});
    // X(v) = v * 1.6 truncated. Space: X(4) - X(1) = 5, while X(3) would be 4; A: X(14) - X(4) =
    // 16; B: X(21) - X(14) = 11; ellipsis: X(30) - X(21) = 15, while X(9) would be 14.
    EXPECT_EQ(layout.TextWidth(u" AB\u2026"), 5 + 16 + 11 + 15);

    // Row 0 ends at Y(12) = 19; kHigh's row runs from Y(13) = 20 to Y(25) = 40, 20 tall rather
    // than Y(12) = 19.
    const std::vector<GlyphCopy> expected = {
        {{48, 20, 56, 40}, 3, 4},
        {{1, 0, 6, 19}, 11, 4},
        {{6, 0, 22, 19}, 16, 4},
    };
    EXPECT_EQ(Copies([&](auto& out) { layout.Place(3, 4, u"\u9000 A", out); }), expected);
}

TEST(TextLayoutTest, PlaceSkipsMissingCharactersWithoutAdvancingAndAppends) {
    const BitmapFont font = LoadedFont(TestFontBytes());
    const TextLayout layout(font, {});
    const GlyphCopy earlier{{1, 2, 3, 4}, 5, 6};
    std::vector<GlyphCopy> out = {earlier};
    layout.Place(5, 7, u"xAyB", out);
    layout.Place(0, 0, u"xyz", out);
    const std::vector<GlyphCopy> expected = {
        earlier,
        {{4, 0, 14, 12}, 5, 7},
        {{14, 0, 21, 12}, 15, 7},
    };
    EXPECT_EQ(out, expected);
}

TEST(TextLayoutTest, PlaceRightEndsAtXEvenLeftOfZero) {
    const BitmapFont font = LoadedFont(TestFontBytes());
    const TextLayout layout(font, {});
    EXPECT_EQ(XsOf(Copies([&](auto& out) { layout.PlaceRight(10, 0, u"AB", out); })),
              (std::vector<std::int32_t>{-7, 3}));
    EXPECT_EQ(XsOf(Copies([&](auto& out) { layout.PlaceRight(30, 0, u"AxB", out); })),
              (std::vector<std::int32_t>{13, 23}));
}

TEST(TextLayoutTest, CentringTruncatesTowardZero) {
    const BitmapFont font = LoadedFont(TestFontBytes());
    const TextLayout layout(font, {});
    struct Case {
        std::int32_t left, right;
        std::int32_t x;  // where "AB" (17 wide) starts
    };
    const Case cases[] = {
        {0, 100, 41},  // 83 / 2
        {0, 10, -3},   // -7 / 2 is -3, not -4
        {20, 30, 17},
        {30, 20, 17},  // reversed span: -27 / 2 is -13, not -14
    };
    for (const Case& c : cases) {
        const auto copies = Copies([&](auto& out) { layout.PlaceCentered(c.left, c.right, 9, u"AB", out); });
        ASSERT_EQ(copies.size(), 2u);
        EXPECT_EQ(copies[0].X, c.x) << c.left << ".." << c.right;
        EXPECT_EQ(copies[1].X, c.x + 10);
        EXPECT_EQ(copies[0].Y, 9);
    }

    // On the screen: the back buffer's width, not 640, and text wider than the buffer.
    EXPECT_EQ(Copies([&](auto& out) { layout.PlaceCenteredOnScreen(0, u"AB", out); })[0].X, 311);  // 623 / 2
    EXPECT_EQ(Copies([&](auto& out) { layout.PlaceCenteredOnScreen(0, std::u16string(93, u'B'), out); })[0].X,
              -5);  // (640 - 651) / 2
    const TextLayout wide(font, {1024, 768});
    EXPECT_EQ(Copies([&](auto& out) { wide.PlaceCenteredOnScreen(0, u"AB", out); })[0].X, 498);  // (1024 - 27) / 2
}

TEST(TextLayoutTest, FitTextCutsAndAppendsAnEllipsis) {
    const BitmapFont font = LoadedFont(TestFontBytes());
    const TextLayout layout(font, {});
    // "ABAB" is 34 wide; with the ellipsis (9): "ABA…" 36, "AB…" 26, "A…" 19, "…" 9.
    struct Case {
        std::u16string text;
        std::int32_t maxWidth;
        std::u16string fitted;
    };
    const Case cases[] = {
        {u"ABAB", 34, u"ABAB"},  // exactly fits
        {u"ABAB", 1000, u"ABAB"},
        {u"ABAB", 33, u"AB\u2026"},  // the longest cut, "ABA…", is still too wide
        {u"ABAB", 26, u"AB\u2026"},
        {u"ABAB", 25, u"A\u2026"},
        {u"ABAB", 9, u"\u2026"},
        {u"ABAB", 8, u"\u2026"},  // nothing fits
        {u"ABAB", -1, u"\u2026"},
        {u"", 0, u""},
        {u"AxB", 17, u"AxB"},      // missing characters take no room
        {u"ABxx", 16, u"\u2026"},  // ... nor in the cuts: "ABx…" is 26 wide
    };
    for (const Case& c : cases) {
        EXPECT_EQ(layout.FitText(c.text, c.maxWidth), c.fitted) << c.text.size() << " in " << c.maxWidth;
    }
}

TEST(TextLayoutTest, JustifiedSpreadsWordsFromLeftToRight) {
    const BitmapFont font = LoadedFont(TestFontBytes());
    const TextLayout layout(font, {});
    struct Case {
        const char* name;
        std::int32_t left, right;
        std::u16string text;
        std::vector<std::int32_t> xs;  // of every glyph copy
    };
    const Case cases[] = {
        {"two words at the edges", 100, 200, u"AB BA", {100, 110, 183, 190}},
        // Four words of 10, 7, 10, 7: the gap is 68 / 3, and each place truncates on its own
        // (an integer gap of 22 would put the third word at 61).
        {"tabs and runs separate, real gap", 0, 102, u"\tA \t B\t\tA  B ", {0, 32, 62, 95}},
        {"single word at left", 50, 200, u"  AB\t", {50, 60}},
        // Gap (21 - 30) / 2 = -4.5: the second word at -14.5, truncated toward zero.
        {"negative gap overlaps", -20, 1, u"A A A", {-20, -14, -9}},
        {"only separators", 0, 100, u" \t ", {}},
        {"empty", 0, 100, u"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto copies = Copies([&](auto& out) { layout.PlaceJustified(c.left, c.right, 7, c.text, out); });
        EXPECT_EQ(XsOf(copies), c.xs);
        for (const GlyphCopy& copy : copies) {
            EXPECT_EQ(copy.Y, 7);
        }
    }
}

TEST(TextLayoutTest, HostileFontValuesSaturateInsteadOfOverflowing) {
    // Edges at the ends of the 32-bit range: W advances by INT32_MAX, N by INT32_MIN (its
    // source is inverted, so it is never copied), Z's right edge clamps onto its left.
    const BitmapFont font = LoadedFont(FontBytes(INT32_MAX, INT32_MAX, INT32_MAX,
                                                 {
                                                     {u'N', INT32_MAX, 0, INT32_MIN},
                                                     {u'W', INT32_MIN, INT32_MIN, INT32_MAX},
                                                     {u'Z', INT32_MAX, 0, INT32_MAX},
                                                 }));
    for (const LayoutScale scale : {LayoutScale{}, LayoutScale{1280, 960}}) {
        const TextLayout layout(font, scale);
        EXPECT_EQ(layout.TextWidth(u"WW"), INT32_MAX);
        EXPECT_EQ(layout.TextWidth(std::u16string(1000, u'W')), INT32_MAX);
        EXPECT_EQ(layout.TextWidth(u"NN"), INT32_MIN);
        EXPECT_EQ(layout.TextWidth(u"Z"), 0);
        EXPECT_EQ(layout.FitText(u"WWW", 0), u"\u2026");

        std::vector<GlyphCopy> out;
        layout.Place(INT32_MAX, INT32_MAX, u"WNWZ", out);
        layout.PlaceRight(INT32_MIN, 0, u"WW", out);
        layout.PlaceCentered(INT32_MIN, INT32_MAX, 0, u"NW", out);
        layout.PlaceCenteredOnScreen(0, u"NNNN", out);
        layout.PlaceJustified(INT32_MIN, INT32_MAX, 0, u"WW N\tZ W", out);
        layout.PlaceJustified(INT32_MAX, INT32_MIN, 0, u"W W", out);
        for (const GlyphCopy& c : out) {
            EXPECT_FALSE(c.Source.IsEmpty());
        }
        EXPECT_EQ(out.front().X, INT32_MAX);
        EXPECT_EQ(out[2].X, INT32_MIN);  // INT32_MIN - INT32_MAX clamps
    }
}

}  // namespace
}  // namespace bk
