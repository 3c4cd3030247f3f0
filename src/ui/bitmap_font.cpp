#include "ui/bitmap_font.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <limits>

#include "core/endian.h"

namespace bk {
namespace {

constexpr std::size_t kHeaderSize = 12;
constexpr std::size_t kRecordSize = 14;

constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// Running sums of advances stay within this bound. An advance is the difference of two 32-bit
// edges, below 2^32 in size, so adding one to a sum inside the bound cannot overflow 64 bits,
// and a text whose width fits 32 bits never comes near it.
constexpr std::int64_t kSumLimit = std::int64_t{1} << 62;

std::int32_t Clamp32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp(v, kInt32Min, kInt32Max));
}

std::int64_t AddBounded(std::int64_t sum, std::int64_t advance) {
    return std::clamp(sum + advance, -kSumLimit, kSumLimit);
}

// A real position to a pixel, truncating toward zero as the integer divisions do.
std::int32_t TruncateToInt32(double v) {
    if (std::isnan(v)) {
        return 0;
    }
    if (v >= static_cast<double>(kInt32Max)) {
        return static_cast<std::int32_t>(kInt32Max);
    }
    if (v <= static_cast<double>(kInt32Min)) {
        return static_cast<std::int32_t>(kInt32Min);
    }
    return static_cast<std::int32_t>(v);
}

std::int32_t ScaleBy(std::int32_t v, std::int32_t size, std::int32_t layoutSize) {
    return Clamp32(std::int64_t{v} * size / layoutSize);
}

bool IsSeparator(char16_t c) {
    return c == u'\t' || c == u' ';
}

constexpr char16_t kEllipsis = u'\u2026';

// A glyph in display pixels. The right and bottom edges are scaled from the layout edges rather
// than adding scaled sizes, so neighbouring glyphs in the picture meet without gaps or overlaps.
struct ScaledGlyph {
    Rect Source;
    std::int64_t Advance = 0;
};

ScaledGlyph ScaleGlyph(const FontGlyph& g, std::int32_t glyphHeight, const LayoutScale& scale) {
    ScaledGlyph s;
    s.Source.Left = scale.X(g.X);
    s.Source.Top = scale.Y(g.Y);
    s.Source.Right = scale.X(Clamp32(std::int64_t{g.X} + g.Width));
    s.Source.Bottom = scale.Y(Clamp32(std::int64_t{g.Y} + glyphHeight));
    s.Advance = std::int64_t{s.Source.Right} - s.Source.Left;
    return s;
}

// The advance of one character, 0 when the font lacks it.
std::int64_t AdvanceOf(const BitmapFont& font, const LayoutScale& scale, char16_t c) {
    const int index = font.FindGlyph(c);
    if (index < 0) {
        return 0;
    }
    return ScaleGlyph(font.Glyphs()[static_cast<std::size_t>(index)], font.GlyphHeight(), scale).Advance;
}

std::int64_t WidthOf(const BitmapFont& font, const LayoutScale& scale, std::u16string_view text) {
    std::int64_t width = 0;
    for (char16_t c : text) {
        width = AddBounded(width, AdvanceOf(font, scale, c));
    }
    return width;
}

void PlaceFrom(const BitmapFont& font, const LayoutScale& scale, std::int64_t x, std::int32_t y,
               std::u16string_view text, std::vector<GlyphCopy>& out) {
    for (char16_t c : text) {
        const int index = font.FindGlyph(c);
        if (index < 0) {
            continue;
        }
        const ScaledGlyph g = ScaleGlyph(font.Glyphs()[static_cast<std::size_t>(index)], font.GlyphHeight(), scale);
        // Copying an empty or inverted rectangle draws nothing, so such a glyph only advances.
        if (!g.Source.IsEmpty()) {
            out.push_back({g.Source, Clamp32(x), y});
        }
        x = AddBounded(x, g.Advance);
    }
}

}  // namespace

bool BitmapFont::Load(std::span<const std::uint8_t> data) {
    *this = BitmapFont{};
    // The record count comes from the entry's size alone; an entry whose remainder cannot hold
    // the header is too short for that many records and is refused as a failed read. Glyph
    // indexes are ints, which bounds the count of a (far too large) entry as well.
    const std::size_t count = data.size() / kRecordSize;
    if (data.size() < kHeaderSize + count * kRecordSize || count > static_cast<std::size_t>(INT_MAX)) {
        return false;
    }
    pictureWidth_ = ReadLeSigned32(data.data());
    pictureHeight_ = ReadLeSigned32(data.data() + 4);
    glyphHeight_ = ReadLeSigned32(data.data() + 8);
    glyphs_.resize(count);
    const std::uint8_t* p = data.data() + kHeaderSize;
    for (FontGlyph& g : glyphs_) {
        g.Code = static_cast<char16_t>(ReadLe16(p));
        g.X = ReadLeSigned32(p + 2);
        g.Y = ReadLeSigned32(p + 6);
        g.Width = ReadLeSigned32(p + 10);
        p += kRecordSize;
    }
    return true;
}

int BitmapFont::FindGlyph(char16_t code) const {
    // char16_t is unsigned, so the comparisons order codes as the file does.
    int lo = 0;
    int hi = static_cast<int>(glyphs_.size()) - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const char16_t found = glyphs_[static_cast<std::size_t>(mid)].Code;
        if (code > found) {
            lo = mid + 1;
        } else if (found > code) {
            hi = mid - 1;
        } else {
            return mid;
        }
    }
    return -1;
}

std::int32_t LayoutScale::X(std::int32_t v) const {
    return ScaleBy(v, BufferWidth, 640);
}

std::int32_t LayoutScale::Y(std::int32_t v) const {
    return ScaleBy(v, BufferHeight, 480);
}

std::int32_t TextLayout::TextWidth(std::u16string_view text) const {
    return Clamp32(WidthOf(*font_, scale_, text));
}

std::u16string TextLayout::FitText(std::u16string_view text, std::int32_t maxWidth) const {
    if (TextWidth(text) <= maxWidth) {
        return std::u16string(text);
    }
    // The width of the first k characters plus "…", for k from the longest cut down. The
    // prefix widths are summed once instead of measuring every candidate afresh.
    std::vector<std::int64_t> prefix(text.size());
    std::int64_t width = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        prefix[i] = width;
        width = AddBounded(width, AdvanceOf(*font_, scale_, text[i]));
    }
    const std::int64_t ellipsis = AdvanceOf(*font_, scale_, kEllipsis);
    for (std::size_t k = text.size(); k-- > 0;) {
        if (AddBounded(prefix[k], ellipsis) <= maxWidth) {
            std::u16string fitted(text.substr(0, k));
            fitted += kEllipsis;
            return fitted;
        }
    }
    return std::u16string(1, kEllipsis);
}

void TextLayout::Place(std::int32_t x, std::int32_t y, std::u16string_view text, std::vector<GlyphCopy>& out) const {
    PlaceFrom(*font_, scale_, x, y, text, out);
}

void TextLayout::PlaceRight(std::int32_t x, std::int32_t y, std::u16string_view text,
                            std::vector<GlyphCopy>& out) const {
    PlaceFrom(*font_, scale_, std::int64_t{x} - TextWidth(text), y, text, out);
}

void TextLayout::PlaceCentered(std::int32_t left, std::int32_t right, std::int32_t y, std::u16string_view text,
                               std::vector<GlyphCopy>& out) const {
    // Integer division truncates toward zero, also when the text is wider than the span.
    const std::int64_t x = left + (std::int64_t{right} - left - TextWidth(text)) / 2;
    PlaceFrom(*font_, scale_, x, y, text, out);
}

void TextLayout::PlaceCenteredOnScreen(std::int32_t y, std::u16string_view text, std::vector<GlyphCopy>& out) const {
    const std::int64_t x = (std::int64_t{scale_.X(640)} - TextWidth(text)) / 2;
    PlaceFrom(*font_, scale_, x, y, text, out);
}

void TextLayout::PlaceJustified(std::int32_t left, std::int32_t right, std::int32_t y, std::u16string_view text,
                                std::vector<GlyphCopy>& out) const {
    struct Word {
        std::u16string_view Text;
        std::int32_t Width;
    };
    std::vector<Word> words;
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (IsSeparator(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !IsSeparator(text[end])) {
            ++end;
        }
        const std::u16string_view word = text.substr(i, end - i);
        words.push_back({word, TextWidth(word)});
        sum = AddBounded(sum, words.back().Width);
        i = end;
    }
    const std::size_t count = words.size();

    // The gap is real-valued so that the rounding of each word's place does not add up along
    // the line; each place truncates on its own.
    double gap = TextWidth(u" ");
    if (count >= 2) {
        gap = static_cast<double>(std::int64_t{right} - left - sum) / static_cast<double>(count - 1);
    }
    double pos = left;
    for (std::size_t i = 0; i < count; ++i) {
        if (count >= 2 && i == count - 1) {
            // The last word ends exactly at right whatever the gaps summed to.
            pos = static_cast<double>(right) - words[i].Width;
        }
        PlaceFrom(*font_, scale_, TruncateToInt32(pos), y, words[i].Text, out);
        pos += words[i].Width + gap;
    }
}

}  // namespace bk
