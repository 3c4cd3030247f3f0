// What a game controller's buttons mean: one table for the menu keys, the game screen's
// command keys and the device buttons the pad holds there.
#include "ui/pad_bindings.h"

#include <gtest/gtest.h>

namespace bk {
namespace {

using platform::PadButton;

TEST(PadTable, MenusGetKeysTheGameScreenGetsDeviceButtonsAndCommandKeys) {
    struct Row {
        PadButton button;
        VirtualKey menuKey;
        VirtualKey gameKey;
        std::uint32_t deviceBits;
    };
    const Row rows[] = {
        {PadButton::A, VK_RETURN, 0, 0x01},
        {PadButton::B, VK_ESCAPE, 0, 0x02},
        {PadButton::X, 0, 0, 0x04},
        {PadButton::Y, 0, 0, 0x08},
        {PadButton::LeftShoulder, VK_PRIOR, 0, 0x20},
        {PadButton::RightShoulder, VK_NEXT, 0, 0x40},
        {PadButton::Start, VK_RETURN, VK_PAUSE, 0},
        {PadButton::Back, VK_ESCAPE, VK_ESCAPE, 0},
        {PadButton::Guide, 0, 0, 0},
        {PadButton::DpadUp, 0, 0, 0},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(PadKey(r.button, false), r.menuKey) << static_cast<int>(r.button);
        EXPECT_EQ(PadKey(r.button, true), r.gameKey) << static_cast<int>(r.button);
        EXPECT_EQ(PadDeviceBits(r.button), r.deviceBits) << static_cast<int>(r.button);
    }
    EXPECT_TRUE(PadIsDirection(PadButton::DpadLeft));
    EXPECT_FALSE(PadIsDirection(PadButton::A));
}

}  // namespace
}  // namespace bk
