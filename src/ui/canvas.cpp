/*
 * Implements the canvas by forwarding each drawing to the host's display, drawing onto its back
 * buffer through its clip list, and drawing nothing when there is no display. Menu pictures live
 * in the menu picture list, with a placement kept beside each one in `PicturePlacements`. Text is
 * laid out by a `TextLayout` that is built afresh from the font and the host's current buffer size
 * on every call. That layout produces glyph copies, and `DrawGlyphs` copies them out of one of the
 * two font pictures.
 */
#include "ui/canvas.h"

#include "platform/display.h"
#include "platform/picture_list.h"
#include "ui/bitmap_font.h"
#include "ui/screen.h"

namespace bk {

std::int32_t Canvas::AddPicture(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, Bitmap picture,
                                bool transparent, Pixel transparentColour) {
    // The layout rectangle is scaled to back-buffer pixels. A placement is pushed for every
    // picture added, so placement i belongs to list item i only while both start out empty
    // together; `ClearPictures` empties both.
    PicturePlacements.push_back(host_.ScaleRect({x, y, x + w, y + h}));
    return menuPictures_->Add(std::move(picture), transparent, transparentColour);
}

std::int32_t Canvas::AddPictureUnscaled(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, Bitmap picture,
                                        bool transparent, Pixel transparentColour) {
    // The rectangle is kept exactly as given: pixel positions, with no layout scaling.
    PicturePlacements.push_back({x, y, x + w, y + h});
    return menuPictures_->Add(std::move(picture), transparent, transparentColour);
}

void Canvas::ClearPictures() {
    PicturePlacements.clear();
    if (menuPictures_ != nullptr) {
        menuPictures_->Clear();
    }
}

void Canvas::DrawPicture(std::int32_t index) {
    // A negative index, an index with no placement or a missing list draws nothing.
    if (index < 0 || static_cast<std::size_t>(index) >= PicturePlacements.size() || menuPictures_ == nullptr) {
        return;
    }
    const Rect& at = PicturePlacements[static_cast<std::size_t>(index)];
    DrawListPicture(*menuPictures_, index, at.Left, at.Top);
}

void Canvas::DrawPictureAt(std::int32_t x, std::int32_t y, std::int32_t index) {
    if (menuPictures_ != nullptr) {
        // The layout position is scaled here, while `DrawPicturePart` takes back-buffer pixels as
        // they are.
        DrawListPicture(*menuPictures_, index, host_.ScaleX(x), host_.ScaleY(y));
    }
}

void Canvas::DrawPicturePart(std::int32_t index, const Rect& source, int x, int y) {
    if (menuPictures_ != nullptr) {
        DrawListPicturePart(*menuPictures_, index, source, x, y);
    }
}

void Canvas::DrawListPicture(platform::PictureList& list, std::int32_t index, int x, int y) {
    if (platform::Display* display = host_.Display) {
        list.Draw(display->BackBuffer(), display->ClipList(), index, x, y);
    }
}

void Canvas::DrawListPicturePart(platform::PictureList& list, std::int32_t index, const Rect& source, int x, int y) {
    if (platform::Display* display = host_.Display) {
        list.DrawPart(display->BackBuffer(), display->ClipList(), index, source, x, y);
    }
}

void Canvas::DrawListPictureBlended(platform::PictureList& list, std::int32_t index, int x, int y, int percent) {
    if (platform::Display* display = host_.Display) {
        list.DrawBlended(display->BackBuffer(), display->ClipList(), index, x, y, percent);
    }
}

void Canvas::FillRect(const Rect& r, Pixel rgb) {
    if (platform::Display* display = host_.Display) {
        display->Fill(r, rgb);
    }
}

TextLayout Canvas::Layout() const {
    // Built on every call from the host's current buffer size, so a resized back buffer takes
    // effect with the next text call. The layout holds a reference to `font_`, which the canvas
    // itself references for its whole life.
    return TextLayout(font_, {host_.BufferWidth(), host_.BufferHeight()});
}

std::int32_t Canvas::TextWidth(std::u16string_view text) const {
    return Layout().TextWidth(text);
}

std::u16string Canvas::FitText(std::u16string_view text, std::int32_t maxWidth) const {
    return Layout().FitText(text, maxWidth);
}

void Canvas::DrawGlyphs(bool alternate, const std::vector<GlyphCopy>& glyphs) {
    if (host_.Display == nullptr || menuPictures_ == nullptr) {
        return;
    }
    // `alternate` draws from the `Font1` picture instead of `Font0`; the glyph rectangles are the
    // same for both.
    std::int32_t font = alternate ? Pictures.Font1 : Pictures.Font0;
    for (const GlyphCopy& g : glyphs) {
        DrawListPicturePart(*menuPictures_, font, g.Source, g.X, g.Y);
    }
}

void Canvas::DrawText(std::int32_t x, std::int32_t y, std::u16string_view text, bool alternate) {
    std::vector<GlyphCopy> glyphs;
    // The text is laid out in full first, then copied glyph by glyph in text order.
    Layout().Place(x, y, text, glyphs);
    DrawGlyphs(alternate, glyphs);
}

void Canvas::DrawTextRight(std::int32_t x, std::int32_t y, std::u16string_view text, bool alternate) {
    std::vector<GlyphCopy> glyphs;
    Layout().PlaceRight(x, y, text, glyphs);
    DrawGlyphs(alternate, glyphs);
}

void Canvas::DrawTextCentered(std::int32_t left, std::int32_t right, std::int32_t y, std::u16string_view text,
                              bool alternate) {
    std::vector<GlyphCopy> glyphs;
    Layout().PlaceCentered(left, right, y, text, glyphs);
    DrawGlyphs(alternate, glyphs);
}

bool Canvas::RowsInClip(std::int64_t top, std::int64_t bottom) const {
    const platform::Display* display = host_.Display;
    if (display == nullptr) {
        return false;
    }
    for (const Rect& c : display->ClipList()) {
        // Rows are half-open, and a clip rectangle with no width never counts. For example, a clip
        // with Top 100 and Bottom 120 against text rows [120, 140): 100 < 140 holds but 120 < 120
        // fails, so nothing shows.
        if (c.Left < c.Right && c.Top < bottom && top < c.Bottom) {
            return true;
        }
    }
    return false;
}

// A negative glyph height counts as 0, so the result is at least 1. For example, glyph height 20
// on a 960-row buffer gives Y(20) = 40, so 41 rows.
std::int64_t Canvas::TextRows() const {
    // A glyph's rows are Y(top + height) - Y(top) of the scaled font picture, with Y rounding
    // down: at most Y(height) + 1.
    return std::int64_t{Layout().Scale().Y(std::max(GlyphHeight(), 0))} + 1;
}

void Canvas::DrawTextCenteredOnScreen(std::int32_t y, std::u16string_view text, bool alternate) {
    std::vector<GlyphCopy> glyphs;
    Layout().PlaceCenteredOnScreen(y, text, glyphs);
    DrawGlyphs(alternate, glyphs);
}

void Canvas::DrawTextJustified(std::int32_t left, std::int32_t right, std::int32_t y, std::u16string_view text,
                               bool alternate) {
    std::vector<GlyphCopy> glyphs;
    Layout().PlaceJustified(left, right, y, text, glyphs);
    DrawGlyphs(alternate, glyphs);
}

std::int32_t Canvas::GlyphHeight() const {
    return font_.GlyphHeight();
}

}  // namespace bk
