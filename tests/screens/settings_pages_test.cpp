// The settings pages: the frame with its hidden current tab, the volume slider by keys and by
// mouse, the sound switches, capturing key bindings, and the advanced switches with their
// working copies; then the same through the whole program, with the settings file after each
// Accept and after a restart.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/wide_string_list.h"
#include "data/settings.h"
#include "data/shortcut.h"
#include "games/game_driver.h"
#include "screens/game_screen.h"
#include "screens/information_screens.h"
#include "screens/running_program.h"
#include "screens/screen_set.h"
#include "screens/settings_pages.h"
#include "ui/ui_fixture.h"

namespace bk {
namespace {

using test::RunningProgramFixture;
using test::UiFixture;

class SettingsPagesTest : public UiFixture {
protected:
    template <typename Page>
    Page& Show(std::uint8_t index) {
        manager->ShowScreen(GameGridScreenIndex);
        manager->ShowScreen(index);
        manager->DrawFrame();
        return static_cast<Page&>(manager->ScreenAt(index));
    }
    void Key(VirtualKey key, ShiftState shift = ShiftState::None) {
        manager->KeyDown(key, shift);
        manager->DrawFrame();
    }
    // The centre of a widget, in back-buffer pixels.
    static void CentreOf(const Widget& w, int& x, int& y) {
        Rect r = w.DisplayRect();
        x = (r.Left + r.Right) / 2;
        y = (r.Top + r.Bottom) / 2;
    }
    void Press(int x, int y) {
        manager->MouseMove(ShiftState::None, x, y);
        manager->MouseDown(platform::MouseButton::Left, ShiftState::Left, x, y);
    }
    void Release(int x, int y) { manager->MouseUp(platform::MouseButton::Left, ShiftState::None, x, y); }
    void ClickOn(const Widget& w) {
        int x = 0, y = 0;
        CentreOf(w, x, y);
        Press(x, y);
        Release(x, y);
        manager->DrawFrame();
    }
};

TEST_F(SettingsPagesTest, EveryPageHidesItsOwnTabAndTheOtherTabsLeadToTheirPages) {
    struct Case {
        std::uint8_t Page;
        ImageButton& (*Own)(SettingsPage&);
    };
    const Case cases[] = {
        {GraphicsSettingsPageIndex, [](SettingsPage& p) -> ImageButton& { return p.GraphicsButton; }},
        {SoundSettingsPageIndex, [](SettingsPage& p) -> ImageButton& { return p.SoundButton; }},
        {ControlsSettingsPageIndex, [](SettingsPage& p) -> ImageButton& { return p.ControlsButton; }},
        {AdvancedSettingsPageIndex, [](SettingsPage& p) -> ImageButton& { return p.AdvancedButton; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Page));
        SettingsPage& page = Show<SettingsPage>(c.Page);
        ImageButton& own = c.Own(page);
        EXPECT_FALSE(own.Visible());
        EXPECT_FALSE(page.AcceptButton.Visible()) << "nothing to accept on entering";
        // Tab and Down walk every stop, never the hidden tab.
        for (int i = 0; i < 2 * page.WidgetCount(); ++i) {
            Key(i % 2 ? VK_TAB : VK_DOWN);
            ASSERT_NE(page.ActiveWidget(), nullptr);
            EXPECT_NE(page.ActiveWidget(), &own);
            EXPECT_TRUE(page.ActiveWidget()->Visible());
        }
        // A click on the hidden tab does nothing; the others lead on.
        ClickOn(own);
        EXPECT_EQ(manager->CurrentIndex, c.Page);
        const std::pair<ImageButton*, std::uint8_t> tabs[] = {
            {&page.GraphicsButton, GraphicsSettingsPageIndex},  {&page.SoundButton, SoundSettingsPageIndex},
            {&page.ControlsButton, ControlsSettingsPageIndex},  {&page.AdvancedButton, AdvancedSettingsPageIndex},
            {&page.LanguagesButton, LanguageSelectScreenIndex},
        };
        for (const auto& [button, target] : tabs) {
            if (button == &own) {
                continue;
            }
            Show<SettingsPage>(c.Page);
            std::uint64_t clicks = ClickSounds();
            ClickOn(*button);
            EXPECT_EQ(manager->CurrentIndex, target);
            EXPECT_EQ(ClickSounds(), clicks + 1);
        }
        Show<SettingsPage>(c.Page);
        Key(VK_ESCAPE);
        EXPECT_EQ(manager->CurrentIndex, GameGridScreenIndex);
    }
}

TEST_F(SettingsPagesTest, TheVolumeFollowsTheKeysAndIsHeardAtTheNewLevel) {
    struct Case {
        std::int32_t Start;
        VirtualKey Key;
        std::int32_t Expected;
    };
    const Case cases[] = {
        {50, VK_RIGHT, 51}, {50, VK_LEFT, 49}, {50, VK_PRIOR, 40}, {95, VK_NEXT, 100}, {5, VK_PRIOR, 0},
        {37, VK_HOME, 0},   {37, VK_END, 100}, {100, VK_END, 100}, {0, VK_LEFT, 0},    {100, VK_RIGHT, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Start << " key " << c.Key);
        settings.SoundVolume = c.Start;
        auto& page = Show<SoundSettingsPage>(SoundSettingsPageIndex);
        EXPECT_EQ(page.VolumeSlider.Position, c.Start);
        page.SetActiveWidget(&page.VolumeSlider);
        std::uint64_t before = SelectSounds();
        Key(c.Key);
        EXPECT_EQ(page.VolumeSlider.Position, c.Expected);
        EXPECT_EQ(settings.SoundVolume, c.Expected);
        if (c.Expected != c.Start) {
            EXPECT_EQ(SelectSounds(), before + 1) << "heard once";
            EXPECT_EQ(menuSounds.Volume(manager->SelectSoundIndex), VolumeToAttenuation(c.Expected));
        } else {
            EXPECT_EQ(SelectSounds(), before) << "no change, nothing to hear";
        }
    }
    // Entering the page shows the stored volume without a sound.
    settings.SoundVolume = 20;
    std::uint64_t before = SelectSounds();
    Show<SoundSettingsPage>(SoundSettingsPageIndex);
    EXPECT_EQ(SelectSounds(), before);
}

TEST_F(SettingsPagesTest, TheVolumeFollowsAMouseDragWhereverThePointerGoesUntilRelease) {
    // 640 x 480: the bar (232 x 24) ends 16 pixels from the right edge, the thumb is 16 wide
    // and stays 8 pixels inside the bar's ends; a press puts the thumb's middle under the
    // pointer, so 0 is at x 392 + 8 + 8 and 100 at x 608.
    settings.SoundVolume = 10;
    auto& page = Show<SoundSettingsPage>(SoundSettingsPageIndex);
    int y = 152 + 4;
    Press(408 + 100, y);
    EXPECT_EQ(page.VolumeSlider.Position, 50);
    EXPECT_TRUE(page.VolumeSlider.Dragging);
    EXPECT_EQ(page.ActiveWidget(), &page.VolumeSlider);
    EXPECT_EQ(menuSounds.Volume(manager->SelectSoundIndex), VolumeToAttenuation(50));
    manager->MouseMove(ShiftState::Left, 408 + 150, 400);  // far below the row: still dragging
    EXPECT_EQ(page.VolumeSlider.Position, 75);
    manager->MouseMove(ShiftState::Left, 639, 5);
    EXPECT_EQ(page.VolumeSlider.Position, 100);
    manager->MouseMove(ShiftState::Left, 0, y);
    EXPECT_EQ(page.VolumeSlider.Position, 0);
    manager->MouseMove(ShiftState::Left, 408 + 60, y);
    EXPECT_EQ(settings.SoundVolume, 30);
    Release(408 + 60, y);
    EXPECT_FALSE(page.VolumeSlider.Dragging);
    manager->MouseMove(ShiftState::None, 408 + 180, y);
    EXPECT_EQ(settings.SoundVolume, 30) << "released: moving no longer drags";
    // A press on the label, left of the bar, gives 0.
    Press(200, y);
    EXPECT_EQ(page.VolumeSlider.Position, 0);
    Release(200, y);
}

TEST_F(SettingsPagesTest, TheSoundSwitchesToggleWithEveryStepKeyAndClickWithOneClickSoundEach) {
    auto& page = Show<SoundSettingsPage>(SoundSettingsPageIndex);
    struct Row {
        OptionRow& Widget;
        bool Settings::*Field;
    };
    const Row rows[] = {{page.SoundInGameRow, &Settings::SoundInGame}, {page.SoundInMenuRow, &Settings::SoundInMenu}};
    for (const Row& row : rows) {
        settings.SoundInGame = settings.SoundInMenu = true;
        manager->DrawFrame();
        page.SetActiveWidget(&row.Widget);
        bool expected = true;
        for (VirtualKey key : {VK_SPACE, VK_RIGHT, VK_LEFT, VK_RETURN}) {
            std::uint64_t clicks = ClickSounds();
            bool audible = settings.SoundInMenu;
            Key(key);
            if (key != VK_RETURN) {
                expected = !expected;
            }
            EXPECT_EQ(settings.*row.Field, expected) << "key " << key;
            EXPECT_EQ(row.Widget.Value, manager->OnOffText(expected));
            // One click a step, sounded before the switch: turning menu sounds off is still
            // heard, turning them on is not.
            EXPECT_EQ(ClickSounds(), clicks + (key != VK_RETURN && audible ? 1 : 0)) << "key " << key;
        }
        ClickOn(row.Widget);
        EXPECT_EQ(settings.*row.Field, !expected);
    }
    EXPECT_FALSE(page.AcceptButton.Visible()) << "sound settings apply at once";
}

TEST_F(SettingsPagesTest, CapturingAKeyKeepsWaitingThroughModifiersAndStoresOnlyOnAccept) {
    auto& page = Show<ControlsSettingsPage>(ControlsSettingsPageIndex);
    ShortCutRow& gameA = *page.Rows[0];
    EXPECT_EQ(gameA.Binding, 'A');
    page.SetActiveWidget(&gameA);
    Key(VK_RETURN);
    EXPECT_TRUE(gameA.Capturing);
    for (VirtualKey modifier : {VK_CONTROL, VK_SHIFT, VK_MENU}) {
        Key(modifier, ShiftState::Ctrl);
        EXPECT_TRUE(gameA.Capturing) << "a modifier alone keeps capturing";
        EXPECT_EQ(gameA.Binding, 'A');
    }
    EXPECT_FALSE(page.AcceptButton.Visible());
    Key(VK_A + ('L' - 'A'), ShiftState::Ctrl);
    EXPECT_FALSE(gameA.Capturing);
    EXPECT_EQ(gameA.Binding, kShortCutCtrl | 'L');
    EXPECT_EQ(FormatShortCut(gameA.Binding), u"Ctrl+L");
    EXPECT_EQ(settings.GameAShortCut, 'A') << "not before Accept";
    EXPECT_TRUE(page.AcceptButton.Visible());
    ClickOn(page.AcceptButton);
    EXPECT_EQ(settings.GameAShortCut, kShortCutCtrl | 'L');
    EXPECT_FALSE(page.AcceptButton.Visible());
    EXPECT_EQ(manager->CurrentIndex, ControlsSettingsPageIndex);
}

TEST_F(SettingsPagesTest, KeysThatMoveAroundThePageCannotBeBoundAndEscLeavesWithoutStoring) {
    auto& page = Show<ControlsSettingsPage>(ControlsSettingsPageIndex);
    ShortCutRow& left = *page.Rows[5];
    ShortCutRow& reset = *page.Rows[4];
    // A click starts capturing on that row.
    ClickOn(left);
    EXPECT_TRUE(left.Capturing);
    // Up moves to the row above; the capturing row keeps waiting and nothing is bound.
    Key(VK_UP);
    EXPECT_EQ(page.ActiveWidget(), &reset);
    EXPECT_TRUE(left.Capturing);
    EXPECT_EQ(left.Binding, VK_LEFT);
    Key(VK_TAB);
    EXPECT_TRUE(left.Capturing);
    EXPECT_EQ(left.Binding, VK_LEFT);
    // Another row starting to capture ends the first capture.
    page.SetActiveWidget(&reset);
    Key(VK_RETURN);
    EXPECT_TRUE(reset.Capturing);
    EXPECT_FALSE(left.Capturing);
    Key(VK_F1 + 4);
    EXPECT_EQ(reset.Binding, VK_F1 + 4);
    // Esc while capturing another row leaves the page; nothing reaches the settings.
    ClickOn(left);
    Key(VK_ESCAPE);
    EXPECT_EQ(manager->CurrentIndex, GameGridScreenIndex);
    EXPECT_EQ(settings.ResetShortCut, kShortCutCtrl | 'R');
    EXPECT_EQ(settings.LeftShortCut, VK_LEFT);
    // Coming back forgets what was not accepted.
    Show<ControlsSettingsPage>(ControlsSettingsPageIndex);
    EXPECT_FALSE(left.Capturing);
    EXPECT_EQ(reset.Binding, kShortCutCtrl | 'R');
    EXPECT_FALSE(page.AcceptButton.Visible());
}

TEST_F(SettingsPagesTest, CheatModeGuardsGodModeAndAutomaticPlayOnTheWorkingCopy) {
    auto& page = Show<AdvancedSettingsPage>(AdvancedSettingsPageIndex);
    OptionRow& cheat = *page.Rows[3];
    OptionRow& god = *page.Rows[4];
    OptionRow& automatic = *page.Rows[5];
    EXPECT_FALSE(god.Visible());
    EXPECT_FALSE(automatic.Visible());
    page.SetActiveWidget(&cheat);
    Key(VK_SPACE);
    EXPECT_TRUE(god.Visible());
    EXPECT_TRUE(automatic.Visible());
    EXPECT_TRUE(page.AcceptButton.Visible());
    EXPECT_FALSE(settings.CheatMode) << "only the working copy changes";
    Key(VK_DOWN);
    EXPECT_EQ(page.ActiveWidget(), &god);
    Key(VK_RIGHT);
    EXPECT_EQ(god.Value, manager->OnOffText(true));
    Key(VK_DOWN);
    Key(VK_LEFT);  // either direction toggles
    EXPECT_EQ(automatic.Value, manager->OnOffText(true));
    // Cheat mode off takes both along and hides them.
    ClickOn(cheat);
    EXPECT_FALSE(god.Visible());
    EXPECT_FALSE(automatic.Visible());
    EXPECT_EQ(page.Values, (std::array<bool, 6>{false, true, false, false, false, false}));
    EXPECT_FALSE(page.AcceptButton.Visible()) << "back to the stored values";

    // Stored God mode without cheat mode: turning cheat mode off clears it in the copy.
    settings.CheatMode = settings.GodMode = true;
    Show<AdvancedSettingsPage>(AdvancedSettingsPageIndex);
    EXPECT_TRUE(god.Visible());
    ClickOn(cheat);
    EXPECT_FALSE(page.Values[4]);
    EXPECT_TRUE(page.AcceptButton.Visible());
    // Leaving without Accept forgets the copy.
    Key(VK_ESCAPE);
    EXPECT_TRUE(settings.CheatMode);
    EXPECT_TRUE(settings.GodMode);
    Show<AdvancedSettingsPage>(AdvancedSettingsPageIndex);
    EXPECT_TRUE(page.Values[3]);
    EXPECT_FALSE(page.AcceptButton.Visible());
}

// ---------------------------------------------------------------------------------------
// Through the whole program

class SettingsProgramTest : public RunningProgramFixture {
protected:
    // The centre of a button or row of the layout, clicked as a user would.
    void ClickWidget(const Widget& w) { ClickAt(w.Left() + w.Width() / 2, w.Top() + w.Height() / 2); }
    template <typename Page>
    Page& PageAt(std::uint8_t index) {
        return static_cast<Page&>(Screens().ScreenAt(index));
    }
    // From the intro to the graphics page with the keys: Space, then Tab to Settings.
    void OpenSettings() {
        Key(VK_SPACE);
        ASSERT_EQ(Screens().CurrentIndex, GameGridScreenIndex);
        Key(VK_TAB);
        Key(VK_TAB);
        Key(VK_SPACE);
        ASSERT_EQ(Screens().CurrentIndex, GraphicsSettingsPageIndex);
    }
};

TEST_F(SettingsProgramTest, SoundSettingsChangedFromTheMenusSurviveARestart) {
    WriteSettings(800, 600, 32, false);
    Start();
    OpenSettings();
    auto& graphics = PageAt<SettingsPage>(GraphicsSettingsPageIndex);
    ClickWidget(graphics.SoundButton);
    ASSERT_EQ(Screens().CurrentIndex, SoundSettingsPageIndex);
    auto& sound = PageAt<SoundSettingsPage>(SoundSettingsPageIndex);
    EXPECT_EQ(sound.VolumeSlider.Position, 100);

    // The real slider pictures: the bar ends 16 units from the right edge and is 232 wide.
    int y = Screens().ScaleY(152) + 2;
    int barLeft = Screens().ScaleX(640 - 16 - 232), barRight = Screens().ScaleX(640 - 16);
    Screens().MouseMove(ShiftState::None, barLeft, y);
    Screens().MouseDown(platform::MouseButton::Left, ShiftState::Left, barLeft, y);
    EXPECT_EQ(sound.VolumeSlider.Position, 0);
    Screens().MouseMove(ShiftState::Left, (barLeft + barRight) / 2, y + 40);
    EXPECT_NEAR(sound.VolumeSlider.Position, 50, 1);
    Screens().MouseMove(ShiftState::Left, barRight - 1, y);
    EXPECT_EQ(sound.VolumeSlider.Position, 100);
    Screens().MouseMove(ShiftState::Left, (barLeft + barRight) / 2, y);
    Screens().MouseUp(platform::MouseButton::Left, ShiftState::None, (barLeft + barRight) / 2, y);
    window->FrameTick();
    EXPECT_EQ(sound.ActiveWidget(), &sound.VolumeSlider);
    Key(VK_NEXT);
    std::int32_t volume = Config().SoundVolume;
    EXPECT_NEAR(volume, 60, 1);
    // Down to the switch rows: both off.
    Key(VK_DOWN);
    EXPECT_EQ(sound.ActiveWidget(), &sound.SoundInGameRow);
    Key(VK_SPACE);
    Key(VK_DOWN);
    Key(VK_RIGHT);
    EXPECT_FALSE(Config().SoundInGame);
    EXPECT_FALSE(Config().SoundInMenu);
    EXPECT_TRUE(SavedSettings().SoundInGame) << "the sound page writes nothing by itself";

    Restart();
    EXPECT_EQ(Config().SoundVolume, volume);
    EXPECT_FALSE(Config().SoundInGame);
    EXPECT_FALSE(Config().SoundInMenu);
}

TEST_F(SettingsProgramTest, AMovingThumbLeavesNothingBehind) {
    // The real pictures: the bar and the thumb are taller than a text row. Whatever a frame
    // redraws after a move must look exactly like a redraw of everything.
    WriteSettings(800, 600, 32, false);
    Start();
    Key(VK_SPACE);
    Screens().ShowScreen(SoundSettingsPageIndex);
    auto& sound = PageAt<SoundSettingsPage>(SoundSettingsPageIndex);
    sound.SetActiveWidget(&sound.VolumeSlider);
    window->FrameTick();
    for (VirtualKey key : {VK_HOME, VK_END, VK_PRIOR, VK_TAB}) {
        Key(key);
        Bitmap incremental = display->Screen;
        Screens().InvalidateAll();
        window->FrameTick();
        const Bitmap& whole = display->Screen;
        ASSERT_EQ(incremental.Width(), whole.Width());
        std::size_t pixels = static_cast<std::size_t>(whole.Width()) * static_cast<std::size_t>(whole.Height());
        EXPECT_TRUE(std::equal(incremental.Data(), incremental.Data() + pixels, whole.Data())) << "key " << key;
    }
}

TEST_F(SettingsProgramTest, AnAcceptedKeyIsInMemoryAtOnceAndInTheFileAtTheEnd) {
    WriteSettings(800, 600, 32, false);
    Start();
    OpenSettings();
    ClickWidget(PageAt<SettingsPage>(GraphicsSettingsPageIndex).ControlsButton);
    ASSERT_EQ(Screens().CurrentIndex, ControlsSettingsPageIndex);
    auto& controls = PageAt<ControlsSettingsPage>(ControlsSettingsPageIndex);
    ClickWidget(*controls.Rows[1]);  // Game B
    EXPECT_TRUE(controls.Rows[1]->Capturing);
    Key(VK_CONTROL, ShiftState::Ctrl);
    Key(VK_A + ('L' - 'A'), ShiftState::Ctrl);
    ClickWidget(controls.AcceptButton);
    EXPECT_EQ(Config().GameBShortCut, kShortCutCtrl | 'L');
    EXPECT_EQ(SavedSettings().GameBShortCut, 'B') << "Accept on this page does not write the file";

    // In a game, Ctrl+L now presses Game B and B alone no longer does.
    Key(VK_ESCAPE);
    Key(VK_RETURN);
    for (int i = 0; i < 1000 && Screens().CurrentIndex == LoadingScreenIndex; ++i) {
        window->FrameTick();
    }
    ASSERT_EQ(Screens().CurrentIndex, GameScreenIndex);
    GameScreen& game = GameScreenOf(Screens());
    window->Input().SetKey('B', true);
    game.Tick();
    EXPECT_EQ(game.KeyboardMask & ButtonGameB, 0u);
    window->Input().SetKey('B', false);
    window->Input().SetKey(VK_CONTROL, true);
    window->Input().SetKey('L', true);
    game.Tick();
    EXPECT_NE(game.KeyboardMask & ButtonGameB, 0u);
    window->Input().SetKey('L', false);
    window->Input().SetKey(VK_CONTROL, false);

    window.reset();
    EXPECT_NE(SettingsFile().find("GameBShortCut = \"Ctrl+L\""), std::string::npos) << SettingsFile();
    Start();
    EXPECT_EQ(Config().GameBShortCut, kShortCutCtrl | 'L');
}

TEST_F(SettingsProgramTest, TheControlsPageShowsThePadsButtonsInTheContentColumnInEveryLanguage) {
    // The lines once ran centred over the whole screen, into the tabs, in the longer languages.
    struct Size {
        int Width, Height;
    };
    for (Size size : {Size{640, 480}, Size{1024, 768}, Size{1920, 1080}}) {
        WriteSettings(size.Width, size.Height, 32, false);
        Start();
        OpenSettings();
        std::u16string english;
        for (int language = 0; language <= 2; ++language) {
            if (language > 0) {
                ClickWidget(PageAt<SettingsPage>(Screens().CurrentIndex).LanguagesButton);
                ASSERT_EQ(Screens().CurrentIndex, LanguageSelectScreenIndex);
                Key(VK_DOWN);
                Key(VK_RETURN);
                ASSERT_EQ(Config().LanguageIndex, language);
                Key(VK_ESCAPE);  // back to a settings page
            }
            ClickWidget(PageAt<SettingsPage>(Screens().CurrentIndex).ControlsButton);
            ASSERT_EQ(Screens().CurrentIndex, ControlsSettingsPageIndex);
            auto& controls = PageAt<ControlsSettingsPage>(ControlsSettingsPageIndex);
            window->FrameTick();
            ScreenManager& m = Screens();
            const std::string where = std::to_string(size.Width) + "x" + std::to_string(size.Height) + ", language " +
                                      std::to_string(language);
            if (language == 0) {
                english = m.LocalText(u"SPadButtons");
            } else {
                EXPECT_NE(m.LocalText(u"SPadButtons"), english) << where;
            }

            // Every word is there, and every line fits the column.
            WideStringList lines;
            controls.PadLines(lines);
            std::u16string joined, whole = m.LocalText(u"SPadButtons") + u" " + m.LocalText(u"SPadMoreButtons");
            for (std::size_t k = 0; k < lines.Count(); ++k) {
                std::u16string_view line = LineText(lines[k]);
                EXPECT_LE(m.TextWidth(line), controls.PadColumnRight() - controls.PadColumnLeft()) << where;
                joined += (joined.empty() ? u"" : u" ") + std::u16string(line);
            }
            EXPECT_EQ(joined, whole) << where;
            EXPECT_NE(whole.find(u"B"), std::u16string::npos) << "loaded from the package";

            // Ink under the key rows and above the Back button, none of it between the tabs
            // and the column.
            int top = controls.Rows.back()->DisplayRect().Bottom;
            int bottom = controls.BackButton.DisplayRect().Top;
            int gapLeft = controls.LanguagesButton.DisplayRect().Right;
            platform::Surface& screen = display->BackBuffer();
            int inkedRows = 0, strayInk = 0;
            for (int y = top; y < bottom; ++y) {
                bool ink = false;
                for (int x = controls.PadColumnLeft(); x < controls.PadColumnRight() && !ink; ++x) {
                    ink = (screen.PixelAt(x, y) & 0xFFFFFF) != 0;
                }
                inkedRows += ink;
                for (int x = gapLeft; x < controls.PadColumnLeft(); ++x) {
                    strayInk += (screen.PixelAt(x, y) & 0xFFFFFF) != 0;
                }
            }
            EXPECT_GT(inkedRows, m.ScaleY(m.GlyphHeight()) / 2) << where;
            EXPECT_EQ(strayInk, 0) << where;
            EXPECT_LE(top + m.ScaleY(static_cast<std::int32_t>(lines.Count()) * m.GlyphHeight()), bottom)
                << "every line fits above the buttons, " << where;
        }
        // The next size starts in English again.
        window.reset();
        Settings reset(settingsPath);
        reset.Load();
        reset.LanguageIndex = 0;
        reset.Save();
    }
}

TEST_F(SettingsProgramTest, AdvancedAcceptWritesTheFileAtOnce) {
    WriteSettings(800, 600, 32, false);
    Start();
    OpenSettings();
    ClickWidget(PageAt<SettingsPage>(GraphicsSettingsPageIndex).AdvancedButton);
    auto& advanced = PageAt<AdvancedSettingsPage>(AdvancedSettingsPageIndex);
    ASSERT_EQ(Screens().CurrentIndex, AdvancedSettingsPageIndex);
    ClickWidget(*advanced.Rows[0]);  // frame rate
    ClickWidget(*advanced.Rows[3]);  // cheat mode
    window->FrameTick();
    ClickWidget(*advanced.Rows[5]);  // automatic play, shown once cheat mode is on
    ClickWidget(advanced.AcceptButton);
    Settings saved = SavedSettings();
    EXPECT_TRUE(saved.ShowFramePerSecond);
    EXPECT_TRUE(saved.CheatMode);
    EXPECT_FALSE(saved.GodMode);
    EXPECT_TRUE(saved.AutoplayMode);
    EXPECT_TRUE(Config().AutoplayMode);
    EXPECT_FALSE(advanced.AcceptButton.Visible());
}

}  // namespace
}  // namespace bk
