#include "ui/picture_tile.h"

#include "ui/screen_manager.h"

namespace bk {

PictureTile::PictureTile(Screen& screen, std::int32_t slot, std::int32_t left, std::int32_t top, std::int32_t width,
                         std::int32_t height, std::int32_t nameTop, std::int32_t nameWidth)
    : Widget(screen, left, top, width, height), Slot(slot), nameTop_(nameTop), nameWidth_(nameWidth) {
    TabStop = false;
}

void PictureTile::SetSelected(bool selected) {
    if (selected != Selected) {
        Selected = selected;
        Invalidate();
    }
}

void PictureTile::Paint() {
    std::int32_t picture = -1;
    std::u16string nameId;
    if (!Visible() || !Content(picture, nameId)) {
        return;
    }
    ScreenManager& m = Manager();
    // A package without this picture shows only the name.
    if (picture >= 0) {
        m.DrawPictureAt(Left(), Top(), picture);
    }
    // The name may be a text id, so that a language can be named in the current language.
    std::u16string name = m.FitText(m.LocalText(nameId), m.ScaleX(nameWidth_));
    m.DrawTextCentered(m.ScaleX(Left()), m.ScaleX(Left()) + m.ScaleX(Width()), m.ScaleY(Top() + nameTop_), name,
                       Selected);
}

void PictureTile::ReportDirty() {
    if (!Dirty()) {
        return;
    }
    ScreenManager& m = Manager();
    m.InvalidateRect(DisplayRect());
    // The name is centred under the picture and may be wider than it.
    std::int32_t overhang = (nameWidth_ - Width()) / 2;
    m.InvalidateRect(m.ScaleRect(
        {Left() - overhang, Top() + nameTop_, Left() + Width() + overhang, Top() + nameTop_ + m.GlyphHeight()}));
    ClearDirty();
}

void PictureTile::Enter() {
    // Hovering a tile is quiet, unlike the buttons.
    Manager().MuteSounds();
    Widget::Enter();
    Manager().UnmuteSounds();
}

void PictureTile::Click() {
    Widget::Click();
    SetSelected(true);
}

}  // namespace bk
