// Routing of input through the screen manager to screens and widgets: Tab order, hover,
// clicks, the menu sounds and their muting, dirty rectangles and the cursor.
#include <gtest/gtest.h>

#include "ui/ui_fixture.h"
#include "ui/widget.h"

namespace bk {
namespace {

using platform::MouseButton;

class ScreenManagerTest : public test::UiFixture {
protected:
    // Screen 6, whose own buttons lie along the bottom and the sides, away from where these
    // tests put theirs.
    Screen& screen() { return manager->ScreenAt(InformationScreenIndex); }

    ImageButton& Button(int left, int top, int* clicks = nullptr) { return Button(screen(), left, top, clicks); }
    ImageButton& Button(Screen& on, int left, int top, int* clicks = nullptr) {
        return on.Make<ImageButton>(
            [clicks](Widget&) {
                if (clicks) {
                    ++*clicks;
                }
            },
            manager->Pictures.Play1, manager->Pictures.Play0, left, top);
    }

    void ShowTestScreen() {
        manager->ShowScreen(InformationScreenIndex);
        manager->ClearDirtyRects();
    }
};

TEST_F(ScreenManagerTest, TabWalksTheVisibleTabStopsAndWraps) {
    // The Tab order needs a screen with no widgets before the test's: the loading screen, made
    // current without its Activate (which would start loading a game); it leaves keys to the
    // screen base.
    Screen& bare = manager->ScreenAt(LoadingScreenIndex);
    ASSERT_EQ(bare.WidgetCount(), 0);
    ImageButton& a = Button(bare, 0, 0);
    ImageButton& b = Button(bare, 0, 100);
    ImageButton& c = Button(bare, 0, 200);
    ImageButton& d = Button(bare, 0, 300);
    a.TabStop = false;
    c.SetVisible(false);
    manager->CurrentIndex = LoadingScreenIndex;
    auto screen = [&bare]() -> Screen& { return bare; };
    struct Step {
        ShiftState Shift;
        Widget* Expected;
    };
    // No active widget: Tab takes the first widget whatever its tab stop; then b, d (c is
    // hidden), wrap to b (a is no stop); Shift+Tab back to d.
    const Step steps[] = {{ShiftState::None, &a}, {ShiftState::None, &b},  {ShiftState::None, &d},
                          {ShiftState::None, &b}, {ShiftState::Shift, &d}, {ShiftState::Shift, &b}};
    for (const Step& step : steps) {
        manager->KeyDown(VK_TAB, step.Shift);
        EXPECT_EQ(screen().ActiveWidget(), step.Expected);
    }
    screen().SetActiveWidget(nullptr);
    manager->KeyDown(VK_TAB, ShiftState::Shift);
    EXPECT_EQ(screen().ActiveWidget(), &d) << "Shift+Tab with none active takes the last";
    manager->KeyDown(VK_TAB, ShiftState::Ctrl);
    EXPECT_EQ(screen().ActiveWidget(), &d) << "Ctrl+Tab is not navigation";
}

TEST_F(ScreenManagerTest, HoverActivatesOnceWithOneSelectSoundAndEmptySpaceKeepsIt) {
    ImageButton& a = Button(0, 0);
    ImageButton& b = Button(0, 100);
    ShowTestScreen();
    auto before = SelectSounds();
    manager->MouseMove(ShiftState::None, 10, 10);  // 640 x 480: layout units are pixels
    EXPECT_EQ(screen().ActiveWidget(), &a);
    manager->MouseMove(ShiftState::None, 12, 12);
    manager->MouseMove(ShiftState::None, 300, 90);  // over nothing
    EXPECT_EQ(screen().ActiveWidget(), &a);
    EXPECT_EQ(SelectSounds(), before + 1);
    manager->MouseMove(ShiftState::None, 10, 110);
    EXPECT_EQ(screen().ActiveWidget(), &b);
    EXPECT_EQ(SelectSounds(), before + 2);
    b.SetVisible(false);
    EXPECT_EQ(screen().ActiveWidget(), nullptr) << "hiding the active widget clears it";
    b.SetVisible(true);
    EXPECT_EQ(screen().ActiveWidget(), nullptr);
}

TEST_F(ScreenManagerTest, PressesClickAtOnceAndADoublePressCallsTheDoubleHandler) {
    int clicks = 0;
    int doubles = 0;
    ImageButton& a = Button(100, 100, &clicks);
    ShowTestScreen();
    auto clickSounds = ClickSounds();
    manager->MouseDown(MouseButton::Right, ShiftState::Right, 110, 110);
    EXPECT_EQ(clicks, 1) << "any button, on the press";
    manager->MouseDown(MouseButton::Left, ShiftState::Left, 10, 10);
    EXPECT_EQ(clicks, 1) << "outside";
    manager->MouseDown(MouseButton::Left, ShiftState::Left | ShiftState::Double, 110, 110);
    EXPECT_EQ(clicks, 2) << "no double handler: the click handler";
    a.OnDoubleClick = [&](Widget&) { ++doubles; };
    manager->MouseDown(MouseButton::Left, ShiftState::Left | ShiftState::Double, 110, 110);
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(ClickSounds(), clickSounds + 3);
    // Space and Enter click the active button and are consumed; others are left alone.
    VirtualKey key = VK_RETURN;
    a.KeyDown(key, ShiftState::None);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(clicks, 3);
    key = 'X';
    a.KeyDown(key, ShiftState::None);
    EXPECT_EQ(key, 'X');
}

TEST_F(ScreenManagerTest, AScreenChangeMakesTheWidgetUnderTheMouseActiveWithoutASound) {
    int clicks = 0;
    ImageButton& target = Button(200, 200);
    // A button on the intro-less exit slot that leads to screen 6, where `target` lies under
    // the same point.
    Screen& exit = manager->ScreenAt(ExitScreenIndex);
    exit.Make<ImageButton>(
        [&](Widget&) {
            ++clicks;
            manager->ShowScreen(InformationScreenIndex);
        },
        manager->Pictures.Yes1, manager->Pictures.Yes0, 200, 200);
    display.MouseX = 210;
    display.MouseY = 210;
    manager->ShowScreen(ExitScreenIndex);
    auto selects = SelectSounds();
    manager->MouseDown(MouseButton::Left, ShiftState::Left, 210, 210);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(manager->CurrentIndex, InformationScreenIndex);
    EXPECT_EQ(screen().ActiveWidget(), &target);
    EXPECT_EQ(SelectSounds(), selects) << "activation is muted";
    EXPECT_EQ(manager->MuteDepth, 0);
}

TEST_F(ScreenManagerTest, MenuSoundsFollowTheSettings) {
    auto clicks = ClickSounds();
    manager->PlayClickSound();
    settings.SoundInMenu = false;
    manager->PlayClickSound();
    settings.SoundInMenu = true;
    manager->MuteSounds();
    manager->PlayClickSound();
    manager->UnmuteSounds();
    EXPECT_EQ(ClickSounds(), clicks + 1);
    settings.SoundVolume = 50;
    manager->PlayClickSound();
    EXPECT_EQ(menuSounds.Volume(manager->ClickSoundIndex), VolumeToAttenuation(50));
}

TEST_F(ScreenManagerTest, ShowScreenAndGameSelectionFollowTheMenuIndex) {
    manager->ShowScreen(IntroScreenIndex);
    manager->ClearDirtyRects();
    manager->ShowScreen(IntroScreenIndex);
    EXPECT_TRUE(manager->DirtyRects.empty()) << "showing the current screen does nothing";
    const std::pair<int, int> cases[] = {{0, GameGridScreenIndex}, {1, GameListScreenIndex}, {2, IntroScreenIndex}};
    for (auto [menuIndex, expected] : cases) {
        manager->ShowScreen(IntroScreenIndex);
        settings.MenuIndex = menuIndex;
        manager->KeyDown(VK_SPACE, ShiftState::None);
        EXPECT_EQ(manager->CurrentIndex, expected) << "MenuIndex " << menuIndex;
    }
}

TEST_F(ScreenManagerTest, DirtyRectanglesAreClippedAndTheCursorInvalidatesTwoSquares) {
    struct Case {
        Rect In;
        std::vector<Rect> Out;
    };
    const Case cases[] = {
        {{-10, -10, 20, 20}, {{0, 0, 20, 20}}},
        {{630, 470, 700, 500}, {{630, 470, 640, 480}}},
        {{640, 0, 700, 10}, {}},
        {{10, 10, 10, 20}, {}},
        {{0, -20, 10, 0}, {}},
    };
    for (const Case& c : cases) {
        manager->ClearDirtyRects();
        manager->InvalidateRect(c.In);
        EXPECT_EQ(manager->DirtyRects, c.Out);
    }
    manager->ClearDirtyRects();
    manager->CursorWidth = manager->CursorHeight = 32;
    manager->MoveCursor(manager->CursorX, manager->CursorY);
    EXPECT_TRUE(manager->DirtyRects.empty());
    manager->MoveCursor(100, 50);
    EXPECT_EQ(manager->DirtyRects, (std::vector<Rect>{{0, 0, 32, 32}, {100, 50, 132, 82}}));
}

}  // namespace
}  // namespace bk
