// Frame composition: only what changed is drawn and presented.
#include <gtest/gtest.h>

#include "ui/ui_fixture.h"

namespace bk {
namespace {

class DrawFrameTest : public test::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        display.MouseX = 300;
        display.MouseY = 200;
        manager->CursorX = 300;
        manager->CursorY = 200;
        // The exit screen fills the whole buffer black when it draws; paint the buffer white
        // first so that drawing shows.
        manager->ShowScreen(ExitScreenIndex);
        // Its first frame draws its new widgets; the tests start from a still screen.
        manager->DrawFrame();
        display.Fill(display.BackBuffer().Bounds(), 0xFFFFFF);
        manager->ClearDirtyRects();
        display.Presented.clear();
    }
    std::size_t Presentations() const { return display.Presented.size(); }
};

TEST_F(DrawFrameTest, AStillFramePresentsNothing) {
    EXPECT_FALSE(manager->DrawFrame());
    EXPECT_EQ(Presentations(), 0u);
    EXPECT_EQ(display.BackBuffer().PixelAt(5, 5), 0xFFFFFFFFu) << "nothing drawn either";
}

TEST_F(DrawFrameTest, TwoEqualRectanglesAreOneCopyAndDrawingStaysInside) {
    manager->InvalidateRect({10, 100, 30, 120});
    manager->InvalidateRect({10, 100, 30, 120});
    EXPECT_TRUE(manager->DrawFrame());
    ASSERT_EQ(Presentations(), 1u);
    EXPECT_EQ(display.Presented[0], (std::vector<Rect>{{10, 100, 30, 120}}));
    EXPECT_EQ(display.BackBuffer().PixelAt(10, 100) & 0xFFFFFF, 0u) << "inside: drawn black";
    EXPECT_EQ(display.BackBuffer().PixelAt(30, 100) & 0xFFFFFF, 0xFFFFFFu) << "outside: untouched";
    EXPECT_TRUE(manager->DirtyRects.empty());
}

TEST_F(DrawFrameTest, MovingTheMouseCopiesTheTwoCursorSquares) {
    manager->CursorWidth = manager->CursorHeight = 32;
    display.MouseX = 400;
    display.MouseY = 300;
    manager->DrawFrame();
    ASSERT_EQ(Presentations(), 1u);
    std::vector<Rect> expected = {{300, 200, 332, 232}, {400, 300, 432, 332}};
    EXPECT_EQ(display.Presented[0], expected);
    manager->DrawFrame();
    EXPECT_EQ(Presentations(), 1u) << "the mouse stood still";
}

TEST_F(DrawFrameTest, TheFrameRateIsRedrawnEveryFrameOverTwiceItsWidth) {
    settings.ShowFramePerSecond = true;
    manager->FramesPerSecond = 100;
    manager->DrawFrame();
    manager->FramesPerSecond = 99;
    manager->DrawFrame();
    ASSERT_EQ(Presentations(), 2u);
    const Rect& second = display.Presented[1].at(0);
    EXPECT_EQ(second.Left, 0);
    EXPECT_EQ(second.Top, 0);
    // Two digits, twice their width: the stale third digit of "100" is covered.
    EXPECT_GE(second.Right, display.Presented[0].at(0).Right * 2 / 3);
    // A white dot of a digit, on black.
    bool white = false;
    for (int x = 0; x < 16 && !white; ++x) {
        for (int y = 0; y < 14 && !white; ++y) {
            white = (display.BackBuffer().PixelAt(x, y) & 0xFFFFFF) == 0xFFFFFF;
        }
    }
    EXPECT_TRUE(white);
}

}  // namespace
}  // namespace bk
