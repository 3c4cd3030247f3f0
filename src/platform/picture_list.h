// A list of pictures bound to the display: each item is a prepared 32-bit picture with an
// optional transparent colour, drawn onto the back buffer in the back buffer's format.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/bitmap.h"
#include "core/rect.h"
#include "platform/surface.h"

namespace bk::platform {

class PictureList {
public:
    struct Item {
        Bitmap Picture;
        bool Transparent = false;
        Pixel TransparentColour = 0;
        // The picture in the format it was last drawn in, made when first needed.
        NativePicture Native;
        int NativeBits = 0;
    };

    // Appends an item holding `picture` and returns its index.
    std::int32_t Add(Bitmap picture, bool transparent = false, Pixel transparentColour = 0);
    void Clear() { items_.clear(); }
    std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
    bool Valid(std::int32_t index) const { return index >= 0 && index < Count(); }
    Item& At(std::int32_t index) { return items_.at(static_cast<std::size_t>(index)); }
    const Item& At(std::int32_t index) const { return items_.at(static_cast<std::size_t>(index)); }

    // While detached the list draws nothing (the loading screen fills it step by step).
    void SetAttached(bool attached) { attached_ = attached; }
    bool Attached() const { return attached_; }

    // Draws item `index` (or its part `sourceRect`) with its top-left corner at (x, y), clipped
    // to `clip`. An index outside the list draws nothing.
    void Draw(Surface& target, std::span<const Rect> clip, std::int32_t index, int x, int y);
    void DrawPart(Surface& target, std::span<const Rect> clip, std::int32_t index, const Rect& sourceRect, int x,
                  int y);

    // Draws item `index` at `percent` opacity over what the target shows (its transparent
    // pixels left out), clipped.
    void DrawBlended(Surface& target, std::span<const Rect> clip, std::int32_t index, int x, int y, int percent);

private:
    const NativePicture* NativeFor(std::int32_t index, int bits);

    std::vector<Item> items_;
    bool attached_ = true;
};

}  // namespace bk::platform
