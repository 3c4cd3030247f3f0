#include "platform/picture_list.h"

namespace bk::platform {

std::int32_t PictureList::Add(Bitmap picture, bool transparent, Pixel transparentColour) {
    Item item;
    item.Picture = std::move(picture);
    item.Transparent = transparent;
    item.TransparentColour = transparentColour;
    items_.push_back(std::move(item));
    return Count() - 1;
}

const NativePicture* PictureList::NativeFor(std::int32_t index, int bits) {
    if (!attached_ || !Valid(index)) {
        return nullptr;
    }
    Item& item = items_[static_cast<std::size_t>(index)];
    if (item.NativeBits != bits || item.Native.Pixels.Width() != item.Picture.Width() ||
        item.Native.Pixels.Height() != item.Picture.Height()) {
        item.Native = ConvertPicture(item.Picture, bits, item.Transparent, item.TransparentColour);
        item.NativeBits = bits;
    }
    return &item.Native;
}

void PictureList::Draw(Surface& target, std::span<const Rect> clip, std::int32_t index, int x, int y) {
    if (const NativePicture* native = NativeFor(index, target.Bits())) {
        DrawNative(target, *native, native->Pixels.Bounds(), x, y, clip);
    }
}

void PictureList::DrawPart(Surface& target, std::span<const Rect> clip, std::int32_t index, const Rect& sourceRect,
                           int x, int y) {
    if (const NativePicture* native = NativeFor(index, target.Bits())) {
        DrawNative(target, *native, sourceRect, x, y, clip);
    }
}

void PictureList::DrawBlended(Surface& target, std::span<const Rect> clip, std::int32_t index, int x, int y,
                              int percent) {
    if (const NativePicture* native = NativeFor(index, target.Bits())) {
        BlendPicture(target, items_[static_cast<std::size_t>(index)].Picture, native->Opaque, x, y, clip, percent);
    }
}

}  // namespace bk::platform
