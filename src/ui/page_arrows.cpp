/*
 * Builds one page arrow as an ImageButton in 640 x 480 layout units that calls back with its
 * direction.
 */
#include "ui/page_arrows.h"

#include "ui/screen_manager.h"
#include "ui/widget.h"

namespace bk {

ImageButton& MakePageArrow(Screen& screen, std::int32_t direction, std::int32_t inset,
                           std::function<void(std::int32_t)> page) {
    // The right arrow's left is 640 - 16 - inset, so an inset of 8 puts it at 616; any negative
    // direction counts as left.
    constexpr std::int32_t kWidth = 16, kTop = 176, kHeight = 128;
    const MenuPictureIds& p = screen.Manager().Pictures;
    const bool left = direction < 0;
    return screen.Make<ImageButton>([direction, page = std::move(page)](Widget&) { page(direction); },
                                    left ? p.Left1 : p.Right1, left ? p.Left0 : p.Right0,
                                    left ? inset : 640 - kWidth - inset, kTop, kWidth, kHeight);
}

}  // namespace bk
