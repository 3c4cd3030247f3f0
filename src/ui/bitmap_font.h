// The interface's one bitmap font and the measuring and placing of text drawn with it.
//
// "Font.inf" says where each character's glyph lies in the font pictures, in 640 x 480 layout
// units. `TextLayout` turns that into display pixels for one back-buffer size and says which
// rectangles of the scaled font picture go where; the screen manager does the copying (with
// black keyed out) and picks the normal or the highlighted font picture.
//
// Text is UTF-16 and every code unit is looked up on its own. A character the font lacks is
// invisible and takes no room, when measuring and when placing alike.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/rect.h"

namespace bk {

// One glyph record of "Font.inf": where the glyph lies in the font picture, in layout units.
// Every glyph is GlyphHeight tall.
struct FontGlyph {
    char16_t Code = 0;
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Width = 0;
};

class BitmapFont {
public:
    // Reads a whole "Font.inf" entry: a 12-byte little-endian header (picture width, picture
    // height, GlyphHeight; signed 32-bit) and then size / 14 records of 14 bytes each (code
    // 16-bit, x, y, width signed 32-bit). False, with the font left empty, when the entry is
    // shorter than the header plus those records; the caller reports that as a bad package.
    // Records are kept in file order: a valid file has them sorted by code, and a file that
    // does not merely finds the wrong glyphs, nothing worse.
    bool Load(std::span<const std::uint8_t> data);

    // The font picture's size and the height of every glyph, in layout units. The glyph
    // height is also the line height the screens use.
    std::int32_t PictureWidth() const { return pictureWidth_; }
    std::int32_t PictureHeight() const { return pictureHeight_; }
    std::int32_t GlyphHeight() const { return glyphHeight_; }

    // Index of the record with this code, or -1. Binary search on the unsigned code, so codes
    // above 0x7FFF sort after the others.
    int FindGlyph(char16_t code) const;
    const std::vector<FontGlyph>& Glyphs() const { return glyphs_; }

private:
    std::int32_t pictureWidth_ = 0;
    std::int32_t pictureHeight_ = 0;
    std::int32_t glyphHeight_ = 0;
    std::vector<FontGlyph> glyphs_;
};

// The scale from 640 x 480 layout units to a back buffer of BufferWidth x BufferHeight pixels:
// X(v) = v * BufferWidth / 640 and Y(v) = v * BufferHeight / 480, truncating toward zero (so
// X(-1) is 0 on a 1024-pixel-wide buffer, not -2). The product is formed in 64 bits and the
// result clamped to 32 bits, so values read from a package cannot overflow; for every value a
// layout can produce this is the plain 32-bit formula.
struct LayoutScale {
    std::int32_t BufferWidth = 640;
    std::int32_t BufferHeight = 480;

    std::int32_t X(std::int32_t v) const;
    std::int32_t Y(std::int32_t v) const;
};

// One glyph to copy: the rectangle of the scaled font picture and where its top-left corner goes
// on the back buffer. Source is never empty (a glyph that would copy nothing gives no copy) but
// may reach outside the picture when the font file is bad: the drawer clips.
struct GlyphCopy {
    Rect Source;
    std::int32_t X = 0;
    std::int32_t Y = 0;

    bool operator==(const GlyphCopy&) const = default;
};

// Text measured and placed in display pixels for one font at one scale. It keeps a reference to
// the font, which must outlive it. All positions and widths are display pixels.
class TextLayout {
public:
    TextLayout(const BitmapFont& font, LayoutScale scale) : font_(&font), scale_(scale) {}
    TextLayout(BitmapFont&&, LayoutScale) = delete;

    const LayoutScale& Scale() const { return scale_; }

    // The sum of the glyph advances. Clamped to 32 bits for absurd fonts or texts.
    std::int32_t TextWidth(std::u16string_view text) const;

    // The text itself when it is at most maxWidth wide; otherwise its longest start followed by
    // "…" (U+2026) that is, or "…" alone when even the shortest is too wide.
    std::u16string FitText(std::u16string_view text, std::int32_t maxWidth) const;

    // Each appends the glyph copies that draw `text` to `out`, in text order.
    // Left edge at x, top edge at y.
    void Place(std::int32_t x, std::int32_t y, std::u16string_view text, std::vector<GlyphCopy>& out) const;
    // The text ends at x (and may start left of zero).
    void PlaceRight(std::int32_t x, std::int32_t y, std::u16string_view text, std::vector<GlyphCopy>& out) const;
    // Centred between left and right; the half of an odd or negative remainder truncates toward
    // zero, so text wider than the span overhangs the right side by the odd pixel.
    void PlaceCentered(std::int32_t left, std::int32_t right, std::int32_t y, std::u16string_view text,
                       std::vector<GlyphCopy>& out) const;
    // Centred on the width of the back buffer.
    void PlaceCenteredOnScreen(std::int32_t y, std::u16string_view text, std::vector<GlyphCopy>& out) const;
    // Words (separated by runs of tabs and spaces) spread so that the first starts at left and
    // the last ends at right, with equal real-valued gaps between them; a single word starts at
    // left. When the words are wider than the span the gaps go negative and the words overlap.
    void PlaceJustified(std::int32_t left, std::int32_t right, std::int32_t y, std::u16string_view text,
                        std::vector<GlyphCopy>& out) const;

private:
    const BitmapFont* font_;
    LayoutScale scale_;
};

}  // namespace bk
