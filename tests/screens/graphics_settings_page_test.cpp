// The graphics page on displays with known mode lists: presets, resolution and depth cycling,
// full screen, and Accept restarting the display in the new mode and saving it.
#include <gtest/gtest.h>

#include <string>

#include "screens/graphics_settings_page.h"
#include "screens/running_program.h"
#include "ui/ui_fixture.h"

namespace bk {
namespace {

using platform::DisplayMode;

class GraphicsPageTest : public test::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        packages->AttachLanguageIndex(&settings.LanguageIndex);
        packages->SelectLanguage(0, texts);  // English
    }
    // The page on a monitor offering these sizes (each at 8, 16 and 32 bits), the stored
    // settings a window of the given mode.
    GraphicsSettingsPage& Open(std::vector<DisplayMode> monitor, DisplayMode stored) {
        monitorDisplay = std::make_unique<platform::MemoryDisplay>(monitor, monitor.back());
        monitorDisplay->SetControlSize(640, 480);
        monitorDisplay->SetDisplayMode(640, 480, 32);
        monitorDisplay->Initialize();
        manager->Display = monitorDisplay.get();
        settings.Fullscreen = false;
        settings.ScreenWidth = stored.Width;
        settings.ScreenHeight = stored.Height;
        settings.ScreenDepth = stored.BitCount;
        manager->ShowScreen(GameGridScreenIndex);
        manager->ShowScreen(GraphicsSettingsPageIndex);
        Frame();
        return static_cast<GraphicsSettingsPage&>(manager->ScreenAt(GraphicsSettingsPageIndex));
    }
    void Frame() { manager->DrawFrame(); }
    // What the rows say, as one line: preset, resolution, depth, full screen.
    std::u16string Rows(GraphicsSettingsPage& page) {
        Frame();
        return page.PresetRow.Value + u" | " + page.VideoModeRow.Value + u" | " + page.ColorDepthRow.Value + u" | " +
               page.FullscreenRow.Value;
    }
    // Right or Left on a row of the page.
    void Step(OptionRow& row, bool forward) {
        row.Owner().SetActiveWidget(&row);
        manager->KeyDown(forward ? VK_RIGHT : VK_LEFT, ShiftState::None);
    }

    std::unique_ptr<platform::MemoryDisplay> monitorDisplay;
    const std::vector<DisplayMode> threeSizes{{640, 480, 0}, {800, 600, 0}, {1024, 768, 0}};
};

TEST_F(GraphicsPageTest, PresetsStepThroughTheModesTheyName) {
    auto& page = Open(threeSizes, {640, 480, 32});
    EXPECT_EQ(Rows(page), u"Custom | 640×480 | 32 bits | Off");
    const std::u16string forward[] = {
        u"Fastest | 640×480 | 8 bits | Off",  u"Fast | 640×480 | 16 bits | Off",
        u"Normal | 800×600 | 32 bits | Off",  u"High quality | 1024×768 | 32 bits | Off",
        u"Custom | 1024×768 | 32 bits | Off", u"Fastest | 640×480 | 8 bits | Off",
    };
    for (const std::u16string& expected : forward) {
        Step(page.PresetRow, true);
        EXPECT_EQ(Rows(page), expected);
    }
    Step(page.PresetRow, false);
    EXPECT_EQ(Rows(page), u"Custom | 640×480 | 8 bits | Off") << "Custom keeps the mode";
    Step(page.PresetRow, false);
    EXPECT_EQ(Rows(page), u"High quality | 1024×768 | 32 bits | Off");
}

TEST_F(GraphicsPageTest, APresetTheMonitorLacksPassesOnToTheNextOne) {
    // An 800 x 600 desktop: 640 x 480 fits in it and is offered, 1024 x 768 does not.
    auto& page = Open({{800, 600, 0}}, {800, 600, 32});
    EXPECT_EQ(Rows(page), u"Normal | 800×600 | 32 bits | Off");
    Step(page.PresetRow, true);  // High quality needs 1024 x 768
    EXPECT_EQ(Rows(page), u"Custom | 800×600 | 32 bits | Off");
    Step(page.PresetRow, true);
    EXPECT_EQ(Rows(page), u"Fastest | 640×480 | 8 bits | Off");
    Step(page.PresetRow, false);
    Step(page.PresetRow, false);  // back to High quality, which is missing: forward again
    EXPECT_EQ(Rows(page), u"Custom | 640×480 | 8 bits | Off");
}

TEST_F(GraphicsPageTest, AWideScreenOffersThe4By3SizesBesideItsOwn) {
    auto& page = Open({{1920, 1080, 0}}, {1024, 768, 32});
    EXPECT_EQ(Rows(page), u"High quality | 1024×768 | 32 bits | Off");
    const std::u16string sizes[] = {u"1152×864",  u"1280×960", u"1400×1050", u"1440×1080",
                                    u"1920×1080", u"640×480",  u"800×600",   u"1024×768"};
    for (const std::u16string& size : sizes) {
        Step(page.VideoModeRow, true);
        Frame();
        EXPECT_EQ(page.VideoModeRow.Value, size);
    }
}

TEST_F(GraphicsPageTest, ResolutionAndDepthCycleOverTheModeList) {
    auto& page = Open(threeSizes, {640, 480, 16});
    EXPECT_EQ(Rows(page), u"Fast | 640×480 | 16 bits | Off");
    // Resolutions at the chosen depth, wrapping both ways.
    Step(page.VideoModeRow, true);
    EXPECT_EQ(Rows(page), u"Custom | 800×600 | 16 bits | Off");
    Step(page.VideoModeRow, true);
    Step(page.VideoModeRow, true);
    EXPECT_EQ(Rows(page), u"Fast | 640×480 | 16 bits | Off");
    Step(page.VideoModeRow, false);
    EXPECT_EQ(Rows(page), u"Custom | 1024×768 | 16 bits | Off");
    // Depths at the same resolution.
    Step(page.ColorDepthRow, true);
    EXPECT_EQ(Rows(page), u"High quality | 1024×768 | 32 bits | Off");
    Step(page.ColorDepthRow, true);
    EXPECT_EQ(Rows(page), u"Custom | 1024×768 | 8 bits | Off");
    Step(page.ColorDepthRow, false);
    Step(page.ColorDepthRow, false);
    EXPECT_EQ(Rows(page), u"Custom | 1024×768 | 16 bits | Off");
    // 800 x 600 at 32 bits chosen row by row is the Normal preset.
    Step(page.VideoModeRow, false);
    Step(page.ColorDepthRow, true);
    EXPECT_EQ(Rows(page), u"Normal | 800×600 | 32 bits | Off");
}

TEST_F(GraphicsPageTest, AStoredSizeNoModeMatchesShowsTheFirstModeAndOnlyRealChangesShowAccept) {
    // A window of 1000 x 700 at 24 bits: no listed mode.
    auto& page = Open(threeSizes, {1000, 700, 24});
    EXPECT_EQ(page.ModeIndex, 0);
    EXPECT_EQ(Rows(page), u"Custom | 640×480 | 24 bits | Off");
    EXPECT_FALSE(page.AcceptButton.Visible());
    // No mode has 24 bits: the resolution row cannot move.
    Step(page.VideoModeRow, true);
    EXPECT_EQ(page.ModeIndex, 0);
    // Full screen toggled twice is no change.
    Step(page.FullscreenRow, true);
    Frame();
    EXPECT_EQ(page.FullscreenRow.Value, u"On");
    EXPECT_TRUE(page.AcceptButton.Visible());
    Step(page.FullscreenRow, false);
    Frame();
    EXPECT_FALSE(page.AcceptButton.Visible());
    // Leaving forgets a change.
    Step(page.ColorDepthRow, true);
    Frame();
    EXPECT_TRUE(page.AcceptButton.Visible());
    manager->KeyDown(VK_ESCAPE, ShiftState::None);
    EXPECT_EQ(manager->CurrentIndex, GameGridScreenIndex);
    EXPECT_EQ(settings.ScreenDepth, 24);
    manager->ShowScreen(GraphicsSettingsPageIndex);
    EXPECT_EQ(Rows(page), u"Custom | 640×480 | 24 bits | Off");
}

// ---------------------------------------------------------------------------------------
// Accept in the running program

class GraphicsAcceptTest : public test::RunningProgramFixture {
protected:
    GraphicsSettingsPage& ShowPage() {
        Key(VK_SPACE);
        Screens().ShowScreen(GraphicsSettingsPageIndex);
        window->FrameTick();
        return static_cast<GraphicsSettingsPage&>(Screens().ScreenAt(GraphicsSettingsPageIndex));
    }
};

TEST_F(GraphicsAcceptTest, ThePageShowsTheSizeInUseAndFollowsTheDisplayWhenItChangesUnderIt) {
    WriteSettings(800, 600, 32, false);
    Start();
    // The user resized the window to a size no mode has.
    display->UserWidth = 1000;
    display->UserHeight = 700;
    ASSERT_TRUE(window->WindowResized());
    ASSERT_EQ(display->SurfaceWidth(), 1000);
    auto& page = ShowPage();
    EXPECT_EQ(page.VideoModeRow.Value, u"1000×700");
    EXPECT_FALSE(page.AcceptButton.Visible());
    // The size in use can be chosen again after stepping away from it.
    page.SetActiveWidget(&page.VideoModeRow);
    Key(VK_RIGHT);
    EXPECT_EQ(page.VideoModeRow.Value, u"1024×768");
    EXPECT_TRUE(page.AcceptButton.Visible());
    Key(VK_LEFT);
    EXPECT_EQ(page.VideoModeRow.Value, u"1000×700");
    EXPECT_FALSE(page.AcceptButton.Visible());

    // Alt+Enter while the page shows: full screen at the stored size's fallback, and the page
    // says so without offering Accept.
    display->UserWidth = 0;
    display->UserHeight = 0;
    window->FormKeyDown(VK_RETURN, ShiftState::Alt);
    window->FrameTick();
    ASSERT_TRUE(display->FullScreen());
    EXPECT_EQ(page.FullscreenRow.Value, u"On");
    EXPECT_EQ(page.VideoModeRow.Value, u"1024×768");
    EXPECT_FALSE(page.AcceptButton.Visible());
    window->FormKeyDown(VK_RETURN, ShiftState::Alt);
    window->FrameTick();
    EXPECT_EQ(page.FullscreenRow.Value, u"Off");
    EXPECT_EQ(page.VideoModeRow.Value, u"1000×700");
    EXPECT_FALSE(page.AcceptButton.Visible());
}

TEST_F(GraphicsAcceptTest, AcceptRestartsTheDisplayInTheChosenModeAndSavesIt) {
    WriteSettings(800, 600, 32, false);
    Start();
    ASSERT_EQ(display->SurfaceWidth(), 800);
    Key(VK_SPACE);
    Screens().ShowScreen(GraphicsSettingsPageIndex);
    window->FrameTick();
    auto& page = static_cast<GraphicsSettingsPage&>(Screens().ScreenAt(GraphicsSettingsPageIndex));
    // Up from nothing reaches the last row first (the game view), then the LCD shadow, then
    // full screen: on, then the preset row.
    Key(VK_UP);
    ASSERT_EQ(page.ActiveWidget(), &page.GameViewRow);
    Key(VK_UP);
    ASSERT_EQ(page.ActiveWidget(), &page.LcdShadowRow);
    Key(VK_UP);
    ASSERT_EQ(page.ActiveWidget(), &page.FullscreenRow);
    Key(VK_SPACE);
    Key(VK_UP);
    Key(VK_UP);
    Key(VK_UP);
    ASSERT_EQ(page.ActiveWidget(), &page.PresetRow);
    Key(VK_LEFT);  // Normal -> Fast: 640 x 480 at 16 bits
    EXPECT_EQ(page.VideoModeRow.Value, u"640×480");
    EXPECT_TRUE(page.AcceptButton.Visible());
    EXPECT_EQ(SavedSettings().ScreenWidth, 800);

    ClickAt(496 + 64, 416 + 32);
    EXPECT_EQ(Screens().CurrentIndex, GraphicsSettingsPageIndex) << "the page stays";
    EXPECT_TRUE(display->FullScreen());
    EXPECT_EQ(display->SurfaceWidth(), 640);
    EXPECT_EQ(display->SurfaceHeight(), 480);
    EXPECT_EQ(display->BackBuffer().Bits(), 16);
    EXPECT_EQ(window->MenuPictures().At(Screens().Pictures.Intro).Picture.Width(), 640) << "pictures reloaded";
    Settings saved = SavedSettings();
    EXPECT_EQ(saved.ScreenWidth, 640);
    EXPECT_EQ(saved.ScreenHeight, 480);
    EXPECT_EQ(saved.ScreenDepth, 16);
    EXPECT_TRUE(saved.Fullscreen);
    window->FrameTick();
    EXPECT_FALSE(page.AcceptButton.Visible());
    EXPECT_EQ(page.PresetRow.Value, u"Fast");

    // Another resolution and depth, row by row, in full screen; Enter on Accept.
    page.SetActiveWidget(&page.VideoModeRow);
    Key(VK_LEFT);  // wraps round to 1024 x 768, still at 16 bits
    EXPECT_EQ(page.VideoModeRow.Value, u"1024×768");
    Key(VK_DOWN);
    Key(VK_LEFT);  // 16 -> 8 bits at the same size
    EXPECT_EQ(page.ColorDepthRow.Value, u"8 bits");
    page.SetActiveWidget(&page.AcceptButton);
    Key(VK_RETURN);
    EXPECT_EQ(display->SurfaceWidth(), 1024);
    EXPECT_EQ(display->BackBuffer().Bits(), 8);
    EXPECT_EQ(SavedSettings().ScreenDepth, 8);

    Restart();
    EXPECT_EQ(display->SurfaceWidth(), 1024);
    EXPECT_EQ(display->SurfaceHeight(), 768);
    EXPECT_EQ(display->BackBuffer().Bits(), 8);
    EXPECT_TRUE(display->FullScreen());
}

// A page resized or a phone turned: the same settings give the size the rule gives for the new
// desktop, and the display is made anew only when that differs; the settings stay as chosen.
TEST_F(GraphicsAcceptTest, AChangedDesktopRemakesTheDisplayOnlyWhenTheSettingsNowGiveAnotherSize) {
    WriteSettings(800, 600, 32, true);
    Start({{1024, 768, 0}});
    ASSERT_EQ(display->SurfaceWidth(), 800);
    struct Step {
        const char* What;
        platform::DisplayMode Desktop;
        platform::DisplayMode Forced;
        int Width, Height;
        bool Remade;
    };
    const Step steps[] = {
        {"a larger desktop: 800 x 600 still fits", {1920, 1080, 0}, {}, 800, 600, false},
        {"a phone held upright: no 4:3 size fits", {390, 844, 0}, {}, 390, 844, true},
        {"the phone turned", {844, 390, 0}, {}, 844, 390, true},
        {"a small desktop: the fallback list", {700, 500, 0}, {}, 640, 480, true},
        {"the large desktop again: the chosen size", {1920, 1080, 0}, {}, 800, 600, true},
        {"the front end asks for its own shape", {1920, 1080, 0}, {600, 1000, 0}, 600, 1000, true},
        {"and no more", {1920, 1080, 0}, {}, 800, 600, true},
    };
    for (const Step& step : steps) {
        const auto generation = display->Generation();
        display->SetMonitor({step.Desktop}, step.Desktop);
        display->Forced = step.Forced;
        ASSERT_TRUE(window->DesktopResized()) << step.What;
        EXPECT_EQ(display->SurfaceWidth(), step.Width) << step.What;
        EXPECT_EQ(display->SurfaceHeight(), step.Height) << step.What;
        EXPECT_EQ(display->Generation() != generation, step.Remade) << step.What;
        EXPECT_EQ(window->Config()->ScreenWidth, 800) << step.What;
        EXPECT_EQ(window->Config()->ScreenHeight, 600) << step.What;
        window->FrameTick();
    }
}

}  // namespace
}  // namespace bk
