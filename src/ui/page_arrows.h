// The arrows at the left and right edges of a screen that page through its content (a page of
// tiles, the games one by one).
#pragma once

#include <cstdint>
#include <functional>

namespace bk {

class ImageButton;
class Screen;

// One arrow of the pair: `direction` -1 the left one, +1 the right one, `inset` layout units
// in from the screen's edge, 128 units high at the middle. A click calls `page` with the
// direction (the click sound is the button's).
ImageButton& MakePageArrow(Screen& screen, std::int32_t direction, std::int32_t inset,
                           std::function<void(std::int32_t)> page);

}  // namespace bk
