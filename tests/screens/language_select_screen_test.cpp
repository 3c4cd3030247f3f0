// The language selection: tile layouts for one to eight languages, keys and paging, Accept
// switching the texts, and German chosen from the menus surviving a restart of the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "data/language.h"
#include "data/package_manager.h"
#include "data/settings.h"
#include "data/string_table.h"
#include "screens/graphics_settings_page.h"
#include "screens/language_select_screen.h"
#include "screens/running_program.h"
#include "screens/settings_pages.h"
#include "ui/ui_fixture.h"

namespace bk {
namespace {

namespace fs = std::filesystem;

class LanguageSelectTest : public test::UiFixture {
protected:
    // The package manager is attached to settings.LanguageIndex, so a language it selects is the
    // index the tests read back from the settings, as the Accept test does after clicking Accept.
    void SetUp() override {
        UiFixture::SetUp();
        packages->AttachLanguageIndex(&settings.LanguageIndex);
        packages->SelectLanguage(0, texts);
    }
    // An empty programDir means no test built a temporary program directory, so there is nothing
    // to remove.
    void TearDown() override {
        if (!programDir.empty()) {
            fs::remove_all(programDir);
        }
    }

    // A program directory with the base language and count - 1 more (copies of German).
    std::unique_ptr<PackageManager> PackagesWithLanguages(int count) {
        fs::path bin(BK_BIN_DIR);
        // The process id and the count are both in the directory name, so concurrent test
        // processes and the different counts of one test never share a directory.
        programDir =
            fs::temp_directory_path() / ("bk-languages-" + std::to_string(::getpid()) + "-" + std::to_string(count));
        // Anything left from an earlier run is removed first; a stale extra language file would
        // raise LanguageCount and fail the count assertion.
        fs::remove_all(programDir);
        fs::create_directories(programDir / "Base");
        fs::create_directories(programDir / "Games");
        fs::create_symlink(bin / "Base" / "Base.bkz", programDir / "Base" / "Base.bkz");
        // Languages are the base package plus one link per extra file, so a count of 3 gives
        // Base.bkz, l1.bkz and l2.bkz, the last two both linking to de.bkz.
        for (int k = 1; k < count; ++k) {
            fs::create_symlink(bin / "Base" / "de.bkz", programDir / "Base" / ("l" + std::to_string(k) + ".bkz"));
        }
        // The break ends the loop after the first entry the iterator yields, so only one game
        // package is linked.
        for (const auto& entry : fs::directory_iterator(bin / "Games")) {
            fs::create_symlink(entry.path(), programDir / "Games" / entry.path().filename());
            break;
        }
        return PackageManager::Create(programDir.string() + "/");
    }

    LanguageSelectScreen& Show(ScreenManager& m) {
        // The graphics settings page is shown first, so Escape on the language screen returns
        // there, as the Accept test checks.
        m.ShowScreen(GraphicsSettingsPageIndex);
        m.ShowScreen(LanguageSelectScreenIndex);
        // A frame is drawn before the screen is returned, so the tests see the tile layout and
        // button visibility as drawn.
        m.DrawFrame();
        return static_cast<LanguageSelectScreen&>(m.ScreenAt(LanguageSelectScreenIndex));
    }

    fs::path programDir;
};

// The top-left corner of a tile; the defaulted == lets whole vectors of places be compared in
// EXPECT_EQ.
struct Place {
    int Left, Top;
    bool operator==(const Place&) const = default;
};

// Places follow the order of screen.Tiles with hidden tiles skipped, so expected lists run column
// by column, e.g. for four languages (117,108), (117,252), (379,108), (379,252).
std::vector<Place> VisibleTiles(const LanguageSelectScreen& screen) {
    std::vector<Place> places;
    for (const LanguageTile* tile : screen.Tiles) {
        if (tile->Visible()) {
            places.push_back({tile->Left(), tile->Top()});
        }
    }
    return places;
}

TEST_F(LanguageSelectTest, TilesAreLaidOutForTheNumberOfLanguages) {
    struct Case {
        int Count;
        std::vector<Place> Tiles;
        bool RightArrow;
    };
    // Tiles fill columns of two, top then bottom; with an odd count the first column holds one
    // tile at the middle height 180, and from seven languages on only six fit a page, so the right
    // arrow shows.
    const Case cases[] = {
        {1, {{248, 180}}, false},
        {2, {{117, 180}, {379, 180}}, false},
        {3, {{50, 180}, {248, 180}, {461, 180}}, false},
        {4, {{117, 108}, {117, 252}, {379, 108}, {379, 252}}, false},
        {5, {{50, 180}, {248, 108}, {248, 252}, {445, 108}, {445, 252}}, false},
        {6, {{50, 108}, {50, 252}, {248, 108}, {248, 252}, {445, 108}, {445, 252}}, false},
        {8, {{50, 108}, {50, 252}, {248, 108}, {248, 252}, {445, 108}, {445, 252}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Count);
        auto languages = PackagesWithLanguages(c.Count);
        ASSERT_EQ(languages->LanguageCount(), static_cast<std::size_t>(c.Count));
        settings.LanguageIndex = 0;
        // A manager of its own over the temporary packages, sharing the fixture's settings, texts
        // and font; the display and links are taken from the fixture's manager.
        ScreenManager m(settings, texts, *languages, font, [] {});
        CreateScreens(m);
        m.Display = manager->Display;
        CreateScreens(m);
        m.Display = manager->Display;
        m.SetLinks(manager->Links());
        LanguageSelectScreen& screen = Show(m);
        EXPECT_EQ(VisibleTiles(screen), c.Tiles);
        EXPECT_TRUE(screen.Tiles[0]->Selected);
        EXPECT_FALSE(screen.PageLeftButton.Visible());
        EXPECT_EQ(screen.PageRightButton.Visible(), c.RightArrow);
        EXPECT_FALSE(screen.AcceptButton.Visible());
        // With one language nothing else can be chosen, so Accept never shows.
        if (c.Count == 1) {
            // Each of these keys would move the highlight if there were a second language.
            for (VirtualKey key : {VK_DOWN, VK_RIGHT, VK_END, VK_NEXT}) {
                m.KeyDown(key, ShiftState::None);
                m.DrawFrame();
                EXPECT_EQ(screen.Chosen, 0);
                EXPECT_FALSE(screen.AcceptButton.Visible());
            }
        }
        // Each case's directory has its own name, so it is removed here; TearDown only reaches the
        // last one.
        fs::remove_all(programDir);
    }
}

TEST_F(LanguageSelectTest, KeysWheelAndArrowsMoveTheHighlightAcrossPages) {
    auto languages = PackagesWithLanguages(8);
    settings.LanguageIndex = 0;
    ScreenManager m(settings, texts, *languages, font, [] {});
    CreateScreens(m);
    m.Display = manager->Display;
    m.SetLinks(manager->Links());
    LanguageSelectScreen& screen = Show(m);
    struct Step {
        VirtualKey Key;
        int Chosen, FirstShown;
    };
    // With eight languages and six tiles a page, Down and Up move within a column and Right moves
    // by two: 1, 3, 5. Down from 5 reaches 6 on the second page, Next from 5 stops at the last
    // language 7, and Prior from 7 goes back six to 1.
    const Step steps[] = {
        {VK_DOWN, 1, 0},  {VK_RIGHT, 3, 0}, {VK_RIGHT, 5, 0}, {VK_DOWN, 6, 6}, {VK_UP, 5, 0},    {VK_NEXT, 7, 6},
        {VK_RIGHT, 7, 6}, {VK_HOME, 0, 0},  {VK_LEFT, 0, 0},  {VK_END, 7, 6},  {VK_PRIOR, 1, 0}, {VK_UP, 0, 0},
    };
    for (const Step& s : steps) {
        m.KeyDown(s.Key, ShiftState::None);
        m.DrawFrame();
        EXPECT_EQ(screen.Chosen, s.Chosen) << "key " << s.Key;
        EXPECT_EQ(screen.FirstShown, s.FirstShown) << "key " << s.Key;
        // The highlight is on the chosen language's tile whenever its page is shown.
        EXPECT_TRUE(screen.Tiles[static_cast<std::size_t>(s.Chosen - s.FirstShown)]->Selected);
        // Accept shows only while a language other than the active one, index 0 here, is
        // highlighted.
        EXPECT_EQ(screen.AcceptButton.Visible(), s.Chosen != 0);
    }
    m.KeyDown(VK_END, ShiftState::None);
    // The second page holds languages 6 and 7 in the first column only.
    EXPECT_EQ(VisibleTiles(screen), (std::vector<Place>{{50, 108}, {50, 252}}));
    EXPECT_TRUE(screen.PageLeftButton.Visible());
    EXPECT_FALSE(screen.PageRightButton.Visible());
    // A positive wheel delta moves the highlight back one language, a negative one forward.
    m.MouseWheel(120);
    EXPECT_EQ(screen.Chosen, 6);
    m.MouseWheel(-120);
    EXPECT_EQ(screen.Chosen, 7);

    // The arrows are tab stops and page without moving the highlight.
    m.KeyDown(VK_HOME, ShiftState::None);
    m.DrawFrame();
    // Focus is cleared so the first Tab starts the tab order from its beginning, at Back.
    screen.SetActiveWidget(nullptr);
    m.KeyDown(VK_TAB, ShiftState::None);
    EXPECT_EQ(screen.ActiveWidget(), &screen.BackButton);
    m.KeyDown(VK_TAB, ShiftState::None);  // past the hidden Accept and left arrow
    EXPECT_EQ(screen.ActiveWidget(), &screen.PageRightButton);
    // Space on the right arrow pages to 6 while Chosen stays 0, so no tile on the new page is
    // selected.
    m.KeyDown(VK_SPACE, ShiftState::None);
    EXPECT_EQ(screen.FirstShown, 6);
    EXPECT_EQ(screen.Chosen, 0);
    for (const LanguageTile* tile : screen.Tiles) {
        EXPECT_FALSE(tile->Selected);
    }
    // A click on a tile chooses its language.
    Rect tile = screen.Tiles[1]->DisplayRect();
    // On the page starting at 6, tile 1 stands for language 7.
    m.MouseDown(platform::MouseButton::Left, ShiftState::Left, tile.Left + 2, tile.Top + 2);
    EXPECT_EQ(screen.Chosen, 7);
    EXPECT_TRUE(screen.Tiles[1]->Selected);
}

TEST_F(LanguageSelectTest, AcceptSwitchesTheTextsAndBackKeepsTheActiveLanguage) {
    ASSERT_EQ(packages->LanguageCount(), 3u);
    ASSERT_EQ(packages->LanguageAt(1).Name, u"Deutsch");
    LanguageSelectScreen& screen = Show(*manager);
    EXPECT_EQ(screen.Chosen, 0);
    EXPECT_EQ(texts.Lookup(u"SOn"), u"On");
    // Accept on the active language only clicks.
    std::uint64_t clicks = ClickSounds();
    manager->KeyDown(VK_RETURN, ShiftState::None);
    EXPECT_EQ(ClickSounds(), clicks + 1);
    EXPECT_EQ(settings.LanguageIndex, 0);

    // Down highlights language 1, which differs from the active one, so Accept appears.
    manager->KeyDown(VK_DOWN, ShiftState::None);
    manager->DrawFrame();
    EXPECT_TRUE(screen.AcceptButton.Visible());
    Rect accept = screen.AcceptButton.DisplayRect();
    manager->MouseDown(platform::MouseButton::Left, ShiftState::Left, accept.Left + 5, accept.Top + 5);
    // Accepting applies the choice at once: the index and the looked-up texts both change.
    EXPECT_EQ(settings.LanguageIndex, 1);
    EXPECT_EQ(texts.Lookup(u"SOn"), u"Ein");
    manager->DrawFrame();
    // Once applied, the highlighted language is the active one, so Accept hides again.
    EXPECT_FALSE(screen.AcceptButton.Visible());

    // Highlighting another language and going back changes nothing.
    manager->KeyDown(VK_DOWN, ShiftState::None);
    EXPECT_EQ(screen.Chosen, 2);
    manager->KeyDown(VK_ESCAPE, ShiftState::None);
    EXPECT_EQ(manager->CurrentIndex, GraphicsSettingsPageIndex);
    EXPECT_EQ(settings.LanguageIndex, 1);
    EXPECT_EQ(texts.Lookup(u"SOn"), u"Ein");
    // Showing the screen again starts the highlight on the active language, 1, not on the 2
    // highlighted before Escape.
    manager->ShowScreen(LanguageSelectScreenIndex);
    EXPECT_EQ(screen.Chosen, 1) << "the pending choice is forgotten";
}

// ---------------------------------------------------------------------------------------
// German from the menus, through a restart

class LanguageProgramTest : public test::RunningProgramFixture {};

// How many pixels of the back buffer's rectangle differ from the picture placed at its corner.
bool SamePicture(const Bitmap& a, const Bitmap& b) {
    // True only when both sizes match and the first Width×Height elements of their data are equal.
    return a.Width() == b.Width() && a.Height() == b.Height() &&
           std::equal(a.Data(), a.Data() + static_cast<std::size_t>(a.Width()) * static_cast<std::size_t>(a.Height()),
                      b.Data());
}

// Counts the pixels in the area where the back buffer differs from the picture read at the same
// coordinates; the 0xFFFFFF mask compares only the low 24 bits, so 0xFF102030 and 0x00102030 count
// as equal.
int Mismatches(platform::Display& display, const Bitmap& picture, const Rect& area) {
    int mismatches = 0;
    for (int y = area.Top; y < area.Bottom; ++y) {
        for (int x = area.Left; x < area.Right; ++x) {
            if ((display.BackBuffer().PixelAt(x, y) & 0xFFFFFF) != (picture.At(x, y) & 0xFFFFFF)) {
                ++mismatches;
            }
        }
    }
    return mismatches;
}

TEST_F(LanguageProgramTest, GermanChosenFromTheMenusShowsEverywhereAndSurvivesARestart) {
    WriteSettings(800, 600, 32, false);
    Start();
    ASSERT_EQ(Config().LanguageIndex, 0) << "the test machine's locale should pick English";
    // This key sequence must land on the graphics settings page, which the assertion checks before
    // the Languages button is clicked.
    Key(VK_SPACE);
    Key(VK_TAB);
    Key(VK_TAB);
    Key(VK_SPACE);
    ASSERT_EQ(Screens().CurrentIndex, GraphicsSettingsPageIndex);
    ClickAt(16 + 64, 320 + 32);  // Languages
    ASSERT_EQ(Screens().CurrentIndex, LanguageSelectScreenIndex);
    // The English caption is taken before the switch, so it can be compared with the German one
    // afterwards.
    Bitmap englishCaption = window->MenuPictures().At(Screens().Pictures.CaptionSelectLanguage).Picture;

    Key(VK_DOWN);
    Key(VK_RETURN);
    EXPECT_EQ(Config().LanguageIndex, 1);
    EXPECT_EQ(Screens().CurrentIndex, LanguageSelectScreenIndex);
    // The new index must already be in the settings file, before any exit, for the restart below
    // to find it.
    EXPECT_NE(SettingsFile().find("LanguageIndex = 1"), std::string::npos) << "saved at once";
    // The caption picture is the German one, and it is what the screen shows (right of the
    // counter).
    window->FrameTick();
    Bitmap caption = window->MenuPictures().At(Screens().Pictures.CaptionSelectLanguage).Picture;
    EXPECT_FALSE(SamePicture(caption, englishCaption));
    // The caption's area runs from x 100 to 640 and down to 64 in 640×480 units, scaled to the
    // current display.
    Rect captionArea{Screens().ScaleX(100), 0, Screens().ScaleX(640), Screens().ScaleY(64)};
    EXPECT_EQ(Mismatches(*display, caption, captionArea), 0);

    Key(VK_ESCAPE);
    ASSERT_EQ(Screens().CurrentIndex, GraphicsSettingsPageIndex);
    auto& graphics = static_cast<GraphicsSettingsPage&>(Screens().ScreenAt(GraphicsSettingsPageIndex));
    EXPECT_EQ(graphics.VideoModeRow.Label, u"Auflösung: ");
    EXPECT_EQ(graphics.FullscreenRow.Value, u"Aus");

    // After the restart the language comes only from the saved settings, so the German texts and
    // caption picture prove the choice was kept.
    Restart();
    EXPECT_EQ(Config().LanguageIndex, 1);
    EXPECT_EQ(Screens().LocalText(u"SFullscreen"), u"Vollbild: ");
    const Bitmap& restarted = window->MenuPictures().At(Screens().Pictures.CaptionSelectLanguage).Picture;
    EXPECT_TRUE(SamePicture(restarted, caption));
}

}  // namespace
}  // namespace bk
