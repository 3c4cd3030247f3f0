// The information and instructions screens: the texts of every bundled game in every language,
// scrolling, stepping between games, and what is drawn, on the built packages.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "core/text.h"
#include "data/game_config.h"
#include "data/language.h"
#include "screens/exit_screen.h"
#include "screens/game_select_screen.h"
#include "screens/hall_of_fame_screen.h"
#include "screens/information_screens.h"
#include "screens/menu_screens_fixture.h"
#include "screens/screen_set.h"
#include "ui/ui_fixture.h"

namespace bk {
namespace {

class InformationScreensTest : public test::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        packages->SelectLanguage(0, texts);
        // The grid's Activate keeps the selection within the games, as in the program.
        manager->ShowScreen(GameGridScreenIndex);
    }
    InstructionsScreen& Instructions() const {
        return static_cast<InstructionsScreen&>(manager->ScreenAt(InstructionsScreenIndex));
    }
    InformationScreen& Information() const {
        return static_cast<InformationScreen&>(manager->ScreenAt(InformationScreenIndex));
    }
    std::int32_t GameNamed(std::u16string_view nameId) const {
        for (std::size_t i = 0; i < packages->GameCount(); ++i) {
            if (packages->GameAt(i).Name == nameId) {
                return static_cast<std::int32_t>(i);
            }
        }
        ADD_FAILURE() << "no game " << Utf16ToUtf8(nameId);
        return 0;
    }
    void Key(VirtualKey key, ShiftState shift = ShiftState::None) { manager->KeyDown(key, shift); }
};

// Every line the program can show of the instructions and of the exit screen's help, in every
// bundled language, at three display sizes: each fits the text area and every character has a
// glyph in the font. The credits likewise fit the display.
TEST_F(InformationScreensTest, EveryBundledInstructionAndHelpTextFitsTheLineWithNoGlyphMissing) {
    ASSERT_EQ(packages->LanguageCount(), 3u);
    ASSERT_EQ(packages->GameCount(), 10u);
    std::ostringstream faults;
    const std::pair<int, int> sizes[] = {{640, 480}, {1024, 768}, {1920, 1080}};
    for (auto [width, height] : sizes) {
        display.Finalize();
        display.SetControlSize(width, height);
        display.SetDisplayMode(width, height, 32);
        display.Initialize();
        ASSERT_EQ(manager->BufferWidth(), width);
        const std::int32_t area = manager->ScaleX(500);
        for (std::size_t language = 0; language < packages->LanguageCount(); ++language) {
            packages->SelectLanguage(static_cast<std::int32_t>(language), texts);
            const std::string where = Utf16ToUtf8(packages->LanguageAt(language).Name) + " " + std::to_string(width) +
                                      "x" + std::to_string(height) + ": ";
            std::set<char16_t> reported;
            auto check = [&](const WideStringList& lines, const std::string& what) {
                for (const auto& item : lines.Items()) {
                    std::u16string_view line = LineText(item.text);
                    for (char16_t c : line) {
                        if (font.FindGlyph(c) < 0 && reported.insert(c).second) {
                            faults << where << what << ": no glyph for U+" << std::hex << int(c) << std::dec << " in \""
                                   << Utf16ToUtf8(line) << "\"\n";
                        }
                    }
                    if (manager->TextWidth(line) > area) {
                        faults << where << what << ": " << manager->TextWidth(line) << " > " << area << " pixels: \""
                               << Utf16ToUtf8(line) << "\"\n";
                    }
                }
            };
            for (std::int32_t game = 0; game < static_cast<std::int32_t>(packages->GameCount()); ++game) {
                settings.GameIndex = game;
                Instructions().Activate();
                const std::string name = Utf16ToUtf8(packages->GameAt(static_cast<std::size_t>(game)).Name);
                // Every bundled game has a title and instructions of its own.
                EXPECT_NE(Instructions().Title, manager->LocalText(u"SInstructionNotFound")) << where << name;
                EXPECT_GT(Instructions().Lines.Count(), 3u) << where << name;
                check(Instructions().Lines, name);
                WideStringList title;
                title.Add(Instructions().Title);
                check(title, name + " title");
            }
            auto& exit = static_cast<ExitScreen&>(manager->ScreenAt(ExitScreenIndex));
            exit.Activate();
            EXPECT_GT(exit.Lines.Count(), 3u) << where;
            check(exit.Lines, "help");
            // The credits are not wrapped: each must fit the display's width by itself.
            WideStringList credits;
            for (std::int32_t n = 1; n <= HighestCreditNumber(texts.Keys); ++n) {
                credits.Add(std::u16string(LineText(manager->LocalText(u"SCredits" + U16(std::to_string(n))))));
            }
            EXPECT_GT(credits.Count(), 10u) << where;
            for (const auto& item : credits.Items()) {
                EXPECT_LE(manager->TextWidth(item.text), manager->ScaleX(640)) << where << Utf16ToUtf8(item.text);
                for (char16_t c : item.text) {
                    if (font.FindGlyph(c) < 0 && reported.insert(c).second) {
                        faults << where << "credits: no glyph for U+" << std::hex << int(c) << std::dec << " in \""
                               << Utf16ToUtf8(item.text) << "\"\n";
                    }
                }
            }
        }
    }
    EXPECT_EQ(faults.str(), "");
}

TEST_F(InformationScreensTest, InstructionsAreParagraphsWithAnEmptyLineBetween) {
    settings.GameIndex = GameNamed(u"SNameEgg");
    manager->ShowScreen(InstructionsScreenIndex);
    const InstructionsScreen& s = Instructions();
    EXPECT_EQ(s.Title, manager->LocalText(u"SNameEgg"));
    // Seven paragraphs and the one every game has: eight paragraph ends, and an empty line
    // after each but the last.
    int ends = 0, empty = 0;
    std::u16string seventhEnd;
    for (const auto& item : s.Lines.Items()) {
        ends += item.text.starts_with(u"~");
        if (item.text.starts_with(u"~") && ends == 7) {
            seventhEnd = item.text;
        }
        empty += item.text.empty();
    }
    EXPECT_EQ(ends, 8);
    EXPECT_EQ(empty, 7);
    EXPECT_TRUE(manager->LocalText(u"SInstructionEgg7").ends_with(LineText(seventhEnd))) << Utf16ToUtf8(seventhEnd);
    const std::u16string& lastLine = s.Lines[s.Lines.Count() - 1];
    EXPECT_TRUE(manager->LocalText(u"SInstructionExtras").ends_with(LineText(lastLine))) << Utf16ToUtf8(lastLine);
    // A game without texts: the "not found" text is its only line, and its title.
    texts.Clear();
    manager->ShowScreen(InformationScreenIndex);
    manager->ShowScreen(InstructionsScreenIndex);
    EXPECT_EQ(s.Title, u"SInstructionNotFound");
    ASSERT_EQ(s.Lines.Count(), 1u);
    EXPECT_EQ(s.Lines[0], u"~SInstructionNotFound");
}

TEST_F(InformationScreensTest, ALongInstructionScrollsByKeyWheelAndArrowsWithinItsLines) {
    settings.GameIndex = GameNamed(u"SNameEgg");
    manager->ShowScreen(InstructionsScreenIndex);
    InstructionsScreen& s = Instructions();
    ASSERT_EQ(s.VisibleLines, (336 - 2 * 18) / 18);
    const auto count = static_cast<std::int32_t>(s.Lines.Count());
    const std::int32_t last = count - s.VisibleLines;
    ASSERT_GT(last, 2);
    EXPECT_FALSE(s.ScrollUpButton.Visible());
    EXPECT_TRUE(s.ScrollDownButton.Visible());

    struct Step {
        VirtualKey Key;
        ShiftState Shift;
        std::int32_t Top;
    };
    const std::int32_t page = std::min(1 + s.VisibleLines, last);
    const Step steps[] = {
        {VK_DOWN, ShiftState::None, 1},
        {VK_NEXT, ShiftState::None, page},
        {VK_UP, ShiftState::None, page - 1},
        {VK_END, ShiftState::None, page - 1},  // End alone is no scroll key
        {VK_END, ShiftState::Ctrl, last},
        {VK_DOWN, ShiftState::None, last},
        {VK_NEXT, ShiftState::None, last},
        {VK_PRIOR, ShiftState::None, std::max(last - s.VisibleLines, 0)},
        {VK_HOME, ShiftState::Ctrl | ShiftState::Shift, std::max(last - s.VisibleLines, 0)},
        {VK_END, ShiftState::Ctrl, last},
        {VK_HOME, ShiftState::Ctrl, 0},
        {VK_UP, ShiftState::None, 0},
        {VK_PRIOR, ShiftState::None, 0},
    };
    for (const Step& step : steps) {
        Key(step.Key, step.Shift);
        EXPECT_EQ(s.TopLine, step.Top) << "key " << step.Key;
        EXPECT_EQ(s.ScrollUpButton.Visible(), s.TopLine > 0);
        EXPECT_EQ(s.ScrollDownButton.Visible(), s.TopLine < last);
    }
    manager->MouseWheel(-120);
    EXPECT_EQ(s.TopLine, 1);
    manager->MouseWheel(120);
    EXPECT_EQ(s.TopLine, 0);
    EXPECT_EQ(ClickSounds(), 0u) << "keyboard and wheel scroll quietly";

    // The arrow buttons click.
    Rect down = s.ScrollDownButton.DisplayRect();
    manager->MouseDown(platform::MouseButton::Left, ShiftState::Left, down.Left + 1, down.Top + 1);
    EXPECT_EQ(s.TopLine, 1);
    EXPECT_EQ(ClickSounds(), 1u);
    Rect up = s.ScrollUpButton.DisplayRect();
    manager->MouseDown(platform::MouseButton::Left, ShiftState::Left, up.Left + 1, up.Top + 1);
    EXPECT_EQ(s.TopLine, 0);
    EXPECT_FALSE(s.ScrollUpButton.Visible());
}

TEST_F(InformationScreensTest, ShortInstructionsNeitherScrollNorShowArrows) {
    settings.GameIndex = 0;
    texts.Clear();  // one line: "not found"
    manager->ShowScreen(InstructionsScreenIndex);
    InstructionsScreen& s = Instructions();
    for (VirtualKey key : {VK_DOWN, VK_NEXT}) {
        Key(key);
        EXPECT_EQ(s.TopLine, 0);
    }
    Key(VK_END, ShiftState::Ctrl);
    EXPECT_EQ(s.TopLine, 0);
    EXPECT_FALSE(s.ScrollDownButton.Visible());
}

TEST_F(InformationScreensTest, StepsBetweenGamesWithinTheListOnBothScreens) {
    const auto last = static_cast<std::int32_t>(packages->GameCount()) - 1;
    settings.GameIndex = 0;
    manager->ShowScreen(InstructionsScreenIndex);
    InstructionsScreen& s = Instructions();
    // At the first game the left arrow is hidden and its key does nothing at all.
    EXPECT_FALSE(s.PageLeftButton.Visible());
    Key(VK_LEFT);
    EXPECT_EQ(settings.GameIndex, 0);
    EXPECT_EQ(ClickSounds(), 0u);
    Key(VK_DOWN);
    Key(VK_RIGHT);
    EXPECT_EQ(settings.GameIndex, 1);
    EXPECT_EQ(ClickSounds(), 1u);
    EXPECT_EQ(s.TopLine, 0) << "a new game starts at its first line";
    EXPECT_EQ(s.Title, manager->LocalText(packages->GameAt(1).Name));
    EXPECT_TRUE(s.PageLeftButton.Visible());
    // The arrow buttons step too.
    Rect right = s.PageRightButton.DisplayRect();
    manager->MouseDown(platform::MouseButton::Left, ShiftState::Left, right.Left, right.Top);
    EXPECT_EQ(settings.GameIndex, 2);
    settings.GameIndex = last;
    manager->ShowScreen(InformationScreenIndex);
    InformationScreen& info = Information();
    EXPECT_FALSE(info.PageRightButton.Visible());
    EXPECT_EQ(info.InfoValues[0], manager->LocalText(packages->GameAt(static_cast<std::size_t>(last)).Name));
    // On the information screen the keys step even at the ends: the selection stays, the
    // click sounds.
    const std::uint64_t clicks = ClickSounds();
    Key(VK_RIGHT);
    EXPECT_EQ(settings.GameIndex, last);
    EXPECT_EQ(ClickSounds(), clicks + 1);
    Key(VK_LEFT);
    EXPECT_EQ(settings.GameIndex, last - 1);
    EXPECT_EQ(info.InfoValues[0], manager->LocalText(packages->GameAt(static_cast<std::size_t>(last - 1)).Name));
    // The game selection follows.
    Key(VK_ESCAPE);
    EXPECT_EQ(manager->CurrentIndex, GameGridScreenIndex);
    EXPECT_EQ(settings.GameIndex, last - 1);
    EXPECT_TRUE(GridScreenOf(*manager).Tiles[static_cast<std::size_t>((last - 1) % 6)]->Selected);
}

TEST(InfoColumns, ShareTheWidthAsTheWidestLabelAndValueAllow) {
    struct Case {
        std::int32_t Label, Value, Separator, Available;
        InfoColumnWidths Expected;
    };
    const Case cases[] = {
        {100, 150, 20, 500, {150, 150}},  // both fit at the wider width
        {150, 100, 20, 320, {150, 150}},  // exactly
        {100, 300, 20, 500, {180, 300}},  // the values keep theirs, the labels get the rest
        {200, 300, 20, 500, {240, 240}},  // the labels would not fit the rest: halves
        {100, 900, 20, 500, {240, 240}},  // values wider than everything
    };
    for (const Case& c : cases) {
        InfoColumnWidths w = LayoutInfoColumns(c.Label, c.Value, c.Separator, c.Available);
        EXPECT_EQ(w.Label, c.Expected.Label) << c.Label << " " << c.Value;
        EXPECT_EQ(w.Value, c.Expected.Value) << c.Label << " " << c.Value;
    }
}

// ---------------------------------------------------------------------------------------------
// The program in process: from the game selection to the information and instructions of
// several games and back, looking at what is drawn.

class InformationScreensInProcess : public test::MenuScreensFixture {};

TEST_F(InformationScreensInProcess, FromTheSelectionThroughFactsAndInstructionsOfSeveralGamesAndBack) {
    // Full screen can only be 1024 x 768.
    Start({{1024, 768, 0}});
    ScreenManager& m = Screens();
    const std::int32_t h = m.GlyphHeight();
    const int rowsTop = (480 - 8 * h) / 2;
    Click(16 + 64, 64 + 32);  // Information
    ASSERT_EQ(m.CurrentIndex, InformationScreenIndex);
    ASSERT_EQ(m.Config.GameIndex, 0);

    std::vector<std::vector<std::uint32_t>> nameRows;
    for (int game = 0; game < 3; ++game) {
        // The eight rows form a block centred on the display: labels start at its left edge,
        // values end at its right edge.
        Extent block = Ink(40, 600, rowsTop, rowsTop + 8 * h);
        ASSERT_FALSE(block.Empty());
        EXPECT_NEAR(block.Left, 640 - block.Right, 4) << "game " << game;
        for (int k = 0; k < 8; ++k) {
            Extent row = Ink(40, 600, rowsTop + k * h, rowsTop + (k + 1) * h);
            EXPECT_NEAR(row.Left, block.Left, 3) << "game " << game << " row " << k;
            EXPECT_NEAR(row.Right, block.Right, 3) << "game " << game << " row " << k;
        }
        nameRows.push_back(Band(320, 600, rowsTop, rowsTop + h));
        Key(VK_RIGHT);
        EXPECT_EQ(m.Config.GameIndex, game + 1);
    }
    EXPECT_NE(nameRows[0], nameRows[1]);
    EXPECT_NE(nameRows[1], nameRows[2]);

    // Full screen at 1024 x 768: the columns are measured again for the new size, so the
    // block grows with the display and stays centred.
    const Extent small = Ink(40, 600, rowsTop, rowsTop + 8 * h);
    // Full screen keeps a 4:3 size that fits (it is shown scaled): the larger one is chosen
    // for it, the window's comes back after.
    m.Config.ScreenWidth = 1024;
    m.Config.ScreenHeight = 768;
    Key(VK_RETURN, ShiftState::Alt);
    ASSERT_EQ(display->SurfaceWidth(), 1024);
    ASSERT_EQ(m.CurrentIndex, InformationScreenIndex);
    const Extent large = Ink(m.ScaleX(40), m.ScaleX(600), m.ScaleY(rowsTop), m.ScaleY(rowsTop + 8 * h));
    EXPECT_NEAR(large.Left, 1024 - large.Right, 6);
    EXPECT_NEAR(double(large.Right - large.Left) / (small.Right - small.Left), 1.6, 0.05);
    m.Config.ScreenWidth = 640;
    m.Config.ScreenHeight = 480;
    Key(VK_RETURN, ShiftState::Alt);
    ASSERT_EQ(display->SurfaceWidth(), 640);

    // Tab to Instructions (the arrows are no tab stops), then Space.
    Key(VK_TAB);
    Key(VK_TAB);
    Key(VK_SPACE);
    ASSERT_EQ(m.CurrentIndex, InstructionsScreenIndex);
    auto& s = static_cast<InstructionsScreen&>(m.ScreenAt(InstructionsScreenIndex));
    for (int game = 3; game >= 1; --game) {
        ASSERT_EQ(m.Config.GameIndex, game);
        EXPECT_FALSE(Ink(100, 540, 64, 64 + h).Empty()) << "the title";
        // Paragraph ends start at the left margin, the other lines reach the right one too.
        const auto shown = std::min<std::int32_t>(s.VisibleLines, static_cast<std::int32_t>(s.Lines.Count()));
        int y = (64 + h) + ((400 - (64 + h)) - shown * h) / 2;
        for (int k = 0; k < shown; ++k, y += h) {
            const std::u16string& line = s.Lines[static_cast<std::size_t>(k)];
            Extent ink = Ink(40, 600, y, y + h);
            if (line.empty()) {
                EXPECT_TRUE(ink.Empty()) << "game " << game << " line " << k;
                continue;
            }
            ASSERT_FALSE(ink.Empty()) << "game " << game << " line " << k;
            EXPECT_NEAR(ink.Left, 70, 3) << "game " << game << " line " << k;
            if (!line.starts_with(u"~")) {
                EXPECT_NEAR(ink.Right, 570, 3) << "game " << game << " line " << k;
            } else {
                EXPECT_LT(ink.Right, 572) << "game " << game << " line " << k;
            }
        }
        Key(VK_LEFT);
    }
    // The game stepped to on these screens is the one selected when going back.
    Key(VK_ESCAPE);
    EXPECT_EQ(m.CurrentIndex, GameGridScreenIndex);
    EXPECT_EQ(m.Config.GameIndex, 0);
    // And to the instructions straight from the selection.
    Click(176 + 64, 64 + 32);
    EXPECT_EQ(m.CurrentIndex, InstructionsScreenIndex);
    Click(256 + 64, 416 + 32);
    EXPECT_EQ(m.CurrentIndex, InformationScreenIndex);
    Click(16 + 64, 416 + 32);
    EXPECT_EQ(m.CurrentIndex, GameGridScreenIndex);
}

TEST_F(InformationScreensInProcess, ScrollingMovesTheLinesUpOneRow) {
    Start();
    ScreenManager& m = Screens();
    Click(176 + 64, 64 + 32);  // Instructions of the first game
    auto& s = static_cast<InstructionsScreen&>(m.ScreenAt(InstructionsScreenIndex));
    ASSERT_GT(static_cast<std::int32_t>(s.Lines.Count()), s.VisibleLines);
    const std::int32_t h = m.GlyphHeight();
    const int top = (64 + h) + ((400 - (64 + h)) - s.VisibleLines * h) / 2;
    // Between the page arrows, which stay where they are.
    auto before = Band(40, 600, top + h, top + s.VisibleLines * h);
    EXPECT_FALSE(Ink(384, 512, 400, 416).Empty()) << "the down arrow shows";
    EXPECT_TRUE(Ink(128, 256, 400, 416).Empty()) << "the up arrow does not";
    Key(VK_DOWN);
    ASSERT_EQ(s.TopLine, 1);
    auto after = Band(40, 600, top, top + (s.VisibleLines - 1) * h);
    EXPECT_EQ(before, after);
    EXPECT_FALSE(Ink(128, 256, 400, 416).Empty()) << "the up arrow shows";
}

}  // namespace
}  // namespace bk
