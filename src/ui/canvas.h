// The canvas the screens draw on: the menu pictures with their placements, the bitmap font and
// every drawing and text operation, all clipped to the display's clip list. It knows nothing of
// screens or navigation; the screen manager hands it to every screen.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/bitmap.h"
#include "core/rect.h"
#include "ui/menu_pictures.h"

namespace bk {

class BitmapFont;
class ScreenHost;
class TextLayout;
struct GlyphCopy;

namespace platform {
class PictureList;
}

class Canvas {
public:
    // Draws on the host's display (none: every drawing does nothing) at the host's scale.
    Canvas(const ScreenHost& host, const BitmapFont& font) : host_(host), font_(font) {}
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // The list the menu pictures live in (the main window's).
    void SetMenuPictures(platform::PictureList* list) { menuPictures_ = list; }
    platform::PictureList* MenuPictures() const { return menuPictures_; }
    const BitmapFont& Font() const { return font_; }

    // Where each menu picture sits in the menu picture list.
    MenuPictureIds Pictures;
    // Item i of the menu picture list is drawn at the top-left corner of placement i.
    std::vector<Rect> PicturePlacements;

    // Appends a picture placed at the scaled layout rectangle, or at the rectangle as given.
    std::int32_t AddPicture(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, Bitmap picture,
                            bool transparent, Pixel transparentColour);
    std::int32_t AddPictureUnscaled(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, Bitmap picture,
                                    bool transparent, Pixel transparentColour);
    void ClearPictures();

    // Menu picture `index` at its placement, at layout position (x, y), or its part `source`
    // unscaled at back-buffer pixel (x, y).
    void DrawPicture(std::int32_t index);
    void DrawPictureAt(std::int32_t x, std::int32_t y, std::int32_t index);
    void DrawPicturePart(std::int32_t index, const Rect& source, int x, int y);
    // Any picture list item at back-buffer pixel (x, y); whole, a part, or at `percent` opacity
    // over what the back buffer shows.
    void DrawListPicture(platform::PictureList& list, std::int32_t index, int x, int y);
    void DrawListPicturePart(platform::PictureList& list, std::int32_t index, const Rect& source, int x, int y);
    void DrawListPictureBlended(platform::PictureList& list, std::int32_t index, int x, int y, int percent);
    void FillRect(const Rect& r, Pixel rgb);

    // Text in the bitmap font; positions and widths in back-buffer pixels.
    std::int32_t TextWidth(std::u16string_view text) const;
    std::u16string FitText(std::u16string_view text, std::int32_t maxWidth) const;
    void DrawText(std::int32_t x, std::int32_t y, std::u16string_view text, bool alternate);
    void DrawTextRight(std::int32_t x, std::int32_t y, std::u16string_view text, bool alternate);
    void DrawTextCentered(std::int32_t left, std::int32_t right, std::int32_t y, std::u16string_view text,
                          bool alternate);
    void DrawTextCenteredOnScreen(std::int32_t y, std::u16string_view text, bool alternate);
    void DrawTextJustified(std::int32_t left, std::int32_t right, std::int32_t y, std::u16string_view text,
                           bool alternate);
    std::int32_t GlyphHeight() const;
    // False when nothing drawn in rows [top, bottom) can show in the current frame: none of the
    // rectangles being redrawn reaches those rows. Lets a frame skip laying out text it would
    // clip away whole.
    bool RowsInClip(std::int64_t top, std::int64_t bottom) const;
    // The rows a line of text placed at y may cover: [y, y + TextRows()).
    std::int64_t TextRows() const;
    // The line height for layouts that divide by it: the glyph height, never below 1, so a
    // damaged font cannot divide by nothing.
    std::int32_t LineHeight() const { return std::max(GlyphHeight(), 1); }

private:
    TextLayout Layout() const;
    void DrawGlyphs(bool alternate, const std::vector<GlyphCopy>& glyphs);

    const ScreenHost& host_;
    const BitmapFont& font_;
    platform::PictureList* menuPictures_ = nullptr;
};

}  // namespace bk
