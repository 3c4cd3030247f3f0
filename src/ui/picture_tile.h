// A tile of a selection page: a picture (a second one while selected) with a name centred
// below it that may be wider than the picture. A click selects it, a double click takes it;
// hovering it is quiet. Each page says what its slots hold.
#pragma once

#include <cstdint>
#include <string>

#include "ui/widget.h"

namespace bk {

class PictureTile : public Widget {
public:
    // The tile at layout (left, top), its picture `width` wide; the name's top is `nameTop`
    // below the tile's and it may be `nameWidth` wide, centred under the picture.
    PictureTile(Screen& screen, std::int32_t slot, std::int32_t left, std::int32_t top, std::int32_t width,
                std::int32_t height, std::int32_t nameTop, std::int32_t nameWidth);

    std::int32_t Slot;
    bool Selected = false;
    void SetSelected(bool selected);

    void Paint() override;
    void ReportDirty() override;
    void Enter() override;
    void Click() override;

protected:
    // What the slot holds now: the picture to show (-1 for none) and the id of its name;
    // false when the slot is empty.
    virtual bool Content(std::int32_t& picture, std::u16string& nameId) const = 0;

private:
    std::int32_t nameTop_;
    std::int32_t nameWidth_;
};

}  // namespace bk
