// The exit confirmation (its help text, scrolling, and the keys that end the program or lead
// on) and the hall of fame (the credits roll, its timing and pause).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/text.h"
#include "core/wide_string_list.h"
#include "screens/exit_screen.h"
#include "screens/hall_of_fame_screen.h"
#include "screens/information_screens.h"
#include "screens/menu_screens_fixture.h"
#include "ui/ui_fixture.h"

namespace bk {
namespace {

// A string table made of "id = text" lines.
void LoadTexts(StringTable& table, std::initializer_list<std::u16string> entries) {
    WideStringList lines;
    lines.Add(u"[STRINGS]");
    for (const std::u16string& e : entries) {
        lines.Add(e);
    }
    table.LoadFromLines(lines);
}

// n help texts of one display line each.
void LoadHelp(StringTable& table, int n) {
    WideStringList lines;
    lines.Add(u"[STRINGS]");
    for (int k = 1; k <= n; ++k) {
        lines.Add(U16("SNeedForHelp" + std::to_string(k) + " = \"Help line " + std::to_string(k) + "\""));
    }
    table.LoadFromLines(lines);
}

class ExitScreenTest : public test::UiFixture {
protected:
    ExitScreen& Exit() const { return static_cast<ExitScreen&>(manager->ScreenAt(ExitScreenIndex)); }
    void Key(VirtualKey key, ShiftState shift = ShiftState::None) { manager->KeyDown(key, shift); }
    void Open() {
        manager->ShowScreen(IntroScreenIndex);
        manager->ShowScreen(ExitScreenIndex);
    }
};

// The case table doubles as a worked check of those sums: 0 and 1 texts fit, 19 fits exactly, and
// 20 or 40 texts switch to 17 visible lines with the arrows shown.
TEST_F(ExitScreenTest, TheHelpTextScrollsOnlyWhenItDoesNotFit) {
    // With 18-pixel lines, 352 / 18 = 19 lines fit; beyond that (336 - 18) / 18 = 17 show above
    // the arrows.
    ASSERT_EQ(manager->GlyphHeight(), 18);
    // Texts is how many help strings are loaded, FitsAll and Visible the layout expected for that
    // many.
    struct Case {
        int Texts;
        bool FitsAll;
        std::int32_t Visible;
    };
    const Case cases[] = {{0, true, 19}, {1, true, 19}, {19, true, 19}, {20, false, 17}, {40, false, 17}};
    for (const Case& c : cases) {
        // Each case reloads the table and reopens the screen, so the layout is worked out afresh
        // for that count.
        LoadHelp(texts, c.Texts);
        Open();
        ExitScreen& s = Exit();
        // Each help string takes one display line here, so the line count equals the number of
        // loaded texts.
        const auto count = static_cast<std::int32_t>(s.Lines.Count());
        ASSERT_EQ(count, c.Texts);
        EXPECT_EQ(s.FitsAll, c.FitsAll) << c.Texts;
        EXPECT_EQ(s.VisibleLines, c.Visible) << c.Texts;
        EXPECT_FALSE(s.ScrollUpButton.Visible());
        // Only the down arrow shows at the top, and only when there is something below to scroll
        // to.
        EXPECT_EQ(s.ScrollDownButton.Visible(), !c.FitsAll) << c.Texts;
        // The top line at the very end, clamped at zero: 20 texts with 17 visible give 3, while 19
        // texts give max(19 - 19, 0) = 0.
        const std::int32_t last = std::max(count - c.Visible, 0);
        Key(VK_DOWN);
        // One Down moves one line but never past the end, so when everything fits the top line
        // stays at 0.
        EXPECT_EQ(s.TopLine, std::min(1, last)) << c.Texts;
        Key(VK_END, ShiftState::Ctrl);
        EXPECT_EQ(s.TopLine, last) << c.Texts;
        EXPECT_FALSE(s.ScrollDownButton.Visible());
        // At the end the down arrow is hidden and the up arrow shows only if the text was scrolled
        // at all.
        EXPECT_EQ(s.ScrollUpButton.Visible(), last > 0);
        // A positive wheel delta of 120 scrolls one line back up, from 3 to 2 in the 20-text case,
        // but not below 0.
        manager->MouseWheel(120);
        EXPECT_EQ(s.TopLine, std::max(last - 1, 0)) << c.Texts;
        Key(VK_HOME, ShiftState::Ctrl);
        EXPECT_EQ(s.TopLine, 0);
    }
    EXPECT_EQ(ClickSounds(), 0u) << "keyboard scrolling is quiet";
    // One text over the limit checks that the screen keeps only the first forty lines.
    LoadHelp(texts, 41);
    Open();
    EXPECT_EQ(Exit().Lines.Count(), 40u) << "at most forty help texts";
}

TEST_F(ExitScreenTest, EnterWithNoButtonActiveQuitsAndTheArrowKeysOnlyMoveAmongTheButtons) {
    LoadHelp(texts, 30);
    Open();
    ExitScreen& s = Exit();
    ASSERT_EQ(s.ActiveWidget(), nullptr);
    // Left and Right walk Yes, Credits and No and wrap; the text stays.
    Key(VK_RIGHT);
    EXPECT_EQ(s.ActiveWidget(), &s.YesButton);
    Key(VK_RIGHT);
    EXPECT_EQ(s.ActiveWidget(), &s.CreditsButton);
    // From Credits, two more steps pass No and wrap round to Yes.
    Key(VK_RIGHT);
    Key(VK_RIGHT);
    EXPECT_EQ(s.ActiveWidget(), &s.YesButton);
    // Left from Yes wraps the other way, to No.
    Key(VK_LEFT);
    EXPECT_EQ(s.ActiveWidget(), &s.NoButton);
    EXPECT_EQ(s.TopLine, 0);
    // Enter on an active button clicks that button.
    Key(VK_RETURN);
    // No leads to the game grid rather than to the intro the screen was opened from, and the
    // program keeps running.
    EXPECT_EQ(manager->CurrentIndex, GameGridScreenIndex);
    EXPECT_EQ(quits, 0);
    Open();
    // Two steps right from no active button reach Credits, and Space clicks it just as Enter
    // would.
    Key(VK_RIGHT);
    Key(VK_RIGHT);
    Key(VK_SPACE);
    EXPECT_EQ(manager->CurrentIndex, HallOfFameScreenIndex);
    Open();
    // Escape behaves as No: back to the grid, no quit.
    Key(VK_ESCAPE);
    EXPECT_EQ(manager->CurrentIndex, GameGridScreenIndex);
    EXPECT_EQ(quits, 0);
    // Straight after arriving, with the mouse away from the buttons, Space or Enter is Yes.
    for (VirtualKey key : {VK_SPACE, VK_RETURN}) {
        Open();
        Key(VK_DOWN);  // scrolling makes no button active
        Key(key);
        // The quit counter is not reset between the two keys, so Enter brings it to 2.
        EXPECT_EQ(quits, key == VK_SPACE ? 1 : 2);
    }
}

TEST_F(ExitScreenTest, ArrivingWithTheMouseOverNoMakesEnterGoBack) {
    Open();
    // The No button's position is read on a first visit and the mouse is put just inside its
    // corner.
    Rect no = Exit().NoButton.DisplayRect();
    display.MouseX = no.Left + 5;
    display.MouseY = no.Top + 5;
    // Reopening with the pointer already over No makes No the active button on arrival, so Enter
    // takes it instead of quitting.
    Open();
    EXPECT_EQ(Exit().ActiveWidget(), &Exit().NoButton);
    Key(VK_RETURN);
    EXPECT_EQ(manager->CurrentIndex, GameGridScreenIndex);
    EXPECT_EQ(quits, 0);
}

// ---------------------------------------------------------------------------------------------

TEST(HighestCreditNumber, TakesTheLargestNumberAfterThePrefix) {
    struct Case {
        std::vector<std::u16string> Keys;
        std::int32_t Highest;
    };
    // The prefix is matched exactly, case included, and only when it opens the key; what follows
    // must read as a number. Bare, spaced, lettered or lower-case keys give nothing, a plus sign
    // is accepted, and a value past the 32-bit range is skipped, while 2147483647 itself is kept.
    const Case cases[] = {
        {{}, 0},
        {{u"SCredits1", u"SCredits2", u"SCredits5"}, 5},
        {{u"SCredits12", u"SCredits3"}, 12},
        {{u"SCredits", u"SCreditsX", u"SCredits 4", u"SCredits4a", u"scredits9", u"XSCredits9"}, 0},
        {{u"SCredits-3", u"SCredits+4"}, 4},
        {{u"SCredits99999999999", u"SCredits2"}, 2},  // too large to be a number
        {{u"SCredits2147483647"}, 2147483647},
    };
    for (const Case& c : cases) {
        WideStringList keys;
        for (const auto& k : c.Keys) {
            keys.Add(k);
        }
        // The key count in the message tells the failing case apart.
        EXPECT_EQ(HighestCreditNumber(keys), c.Highest) << c.Keys.size();
    }
}

class HallOfFameTest : public test::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // The screen's clock is replaced by the fixture's `now`, so every step of the roll is
        // driven by Frame alone.
        Hall().TickCount = [this] { return now; };
    }
    HallOfFameScreen& Hall() const { return static_cast<HallOfFameScreen&>(manager->ScreenAt(HallOfFameScreenIndex)); }
    void Open() {
        // The hall is entered from the exit screen, so Escape later returns there.
        manager->ShowScreen(ExitScreenIndex);
        manager->ShowScreen(HallOfFameScreenIndex);
    }
    // One frame's update, after `ms` milliseconds; true when the roll area was invalidated.
    bool Frame(std::int64_t ms) {
        now += ms;
        // Clearing first leaves only the rectangles this one update invalidated for the search
        // below.
        manager->ClearDirtyRects();
        Hall().Update();
        const std::vector<Rect>& dirty = manager->DirtyRects;
        return std::find(dirty.begin(), dirty.end(), RollArea()) != dirty.end();
    }
    // The roll area in layout units (x 0 to 640, y 80 to 416), scaled to the display as the screen
    // invalidates it.
    Rect RollArea() const { return manager->ScaleRect({0, 80, 640, 416}); }
    std::int64_t now = 5000;
};

TEST_F(HallOfFameTest, TheRollStepsAnEighthOfAThirtySecondLineEvery21MsAndWraps) {
    LoadTexts(texts, {u"SCredits1 = \"One\"", u"SCredits2 = \"~two\"", u"SCredits5 = \"Five\""});
    Open();
    HallOfFameScreen& s = Hall();
    // The count is the highest credit number, not the number of credits: ids 1, 2 and 5 give 5.
    EXPECT_EQ(s.CreditCount, 5);
    // With 18-pixel lines this is 353 / 18 = 19 lines, integer division.
    EXPECT_EQ(s.WindowLines, (18 + 335) / 18);
    // Positions count 256 units per line; the start is one line past the last credit, 6 lines for
    // 5 credits, as the 30-credit case below starts at 31.
    EXPECT_EQ(s.RollPosition, 6 * 256) << "the credits start rising from below";
    // Index k shows id SCredits(k + 1), so index 0 is SCredits1.
    EXPECT_EQ(s.CreditId(0), u"SCredits1");
    EXPECT_EQ(s.CreditId(2), u"SCredits3") << "missing numbers show their ids";
    EXPECT_EQ(s.CreditId(5), u"") << "the gap";

    // 20 ms is one short of the step interval, so nothing moves and nothing is invalidated.
    EXPECT_FALSE(Frame(20));
    EXPECT_EQ(s.RollPosition, 6 * 256);
    EXPECT_TRUE(Frame(1));
    // A step adds 8 units, one thirty-second of a 256-unit line.
    EXPECT_EQ(s.RollPosition, 6 * 256 + 8);
    EXPECT_EQ(manager->DirtyRects, std::vector<Rect>{RollArea()}) << "only the roll area is redrawn";
    EXPECT_FALSE(Frame(20)) << "counted from the last step";
    EXPECT_TRUE(Frame(1));
    // The program's loop may sleep only until the next step is due, or the roll would lag.
    EXPECT_EQ(s.IdleWaitMs(), 21);
    EXPECT_FALSE(Frame(15));
    // After 15 of the 21 ms the wait shrinks to the 6 ms still to go.
    EXPECT_EQ(s.IdleWaitMs(), 6);
    EXPECT_TRUE(Frame(500)) << "one step however long the frame";
    // Three steps in all: 8 + 8 + 8 = 24 units past the start.
    EXPECT_EQ(s.RollPosition, 6 * 256 + 24);

    // Eight units before the end, one step reaches the full length and wraps to 0.
    s.RollPosition = s.RollLength() * 256 - 8;
    EXPECT_TRUE(Frame(21));
    EXPECT_EQ(s.RollPosition, 0);
}

TEST_F(HallOfFameTest, PauseStopsTheRollWhereItIsAndEveryVisitStartsAnew) {
    // The first language's real strings are loaded, with thirty credits.
    packages->SelectLanguage(0, texts);
    Open();
    HallOfFameScreen& s = Hall();
    EXPECT_EQ(s.CreditCount, 30);
    // Two steps, so the pause below is taken mid-roll rather than at the start.
    Frame(21);
    Frame(21);
    const std::int64_t at = s.RollPosition;
    manager->KeyDown(VK_PAUSE, ShiftState::None);
    EXPECT_TRUE(s.Paused);
    // The Pause key plays a click, unlike scrolling keys on the exit screen.
    EXPECT_EQ(ClickSounds(), 1u);
    EXPECT_TRUE(s.PauseButton.Dirty()) << "the button shows Paused";
    for (int k = 0; k < 5; ++k) {
        EXPECT_FALSE(Frame(21));
    }
    EXPECT_EQ(s.RollPosition, at);
    Rect pause = s.PauseButton.DisplayRect();
    // A click on the button resumes, with a second click sound.
    manager->MouseDown(platform::MouseButton::Left, ShiftState::Left, pause.Left, pause.Top);
    EXPECT_FALSE(s.Paused);
    EXPECT_EQ(ClickSounds(), 2u);
    EXPECT_TRUE(Frame(21));
    // The roll goes on from where it stood, one step of 8 later.
    EXPECT_EQ(s.RollPosition, at + 8);

    // Paused again before leaving, to show that the next visit does not keep the pause.
    manager->KeyDown(VK_PAUSE, ShiftState::None);
    manager->KeyDown(VK_ESCAPE, ShiftState::None);
    EXPECT_EQ(manager->CurrentIndex, ExitScreenIndex);
    manager->ShowScreen(HallOfFameScreenIndex);
    EXPECT_FALSE(s.Paused);
    // A new visit starts again one line past the last of the thirty credits.
    EXPECT_EQ(s.RollPosition, 31 * 256);
}

TEST_F(HallOfFameTest, AHugeCreditNumberCostsNothing) {
    LoadTexts(texts, {u"SCredits2000000000 = \"Last\""});
    Open();
    HallOfFameScreen& s = Hall();
    // The count is taken from the number alone: one key numbered two billion gives a count of two
    // billion.
    EXPECT_EQ(s.CreditCount, 2000000000);
    // The last index, 1999999999, maps to number 2000000000.
    EXPECT_EQ(s.CreditId(1999999999), u"SCredits2000000000");
    s.RollPosition = s.RollLength() * 256 - 8;
    // The wrap at this length and the Draw call below must both finish within the test.
    EXPECT_TRUE(Frame(21));
    EXPECT_EQ(s.RollPosition, 0);
    s.Draw();
}

// ---------------------------------------------------------------------------------------------
// The program in process.

class ExitAndHallOfFameInProcess : public test::MenuScreensFixture {};

TEST_F(ExitAndHallOfFameInProcess, EnterWithNoButtonActiveEndsTheProgramAndWritesTheSettings) {
    Start();
    // Escape on the intro opens the exit screen.
    Key(VK_ESCAPE);
    ASSERT_EQ(Screens().CurrentIndex, ExitScreenIndex);
    // Each help line is centred between the margins.
    auto& s = static_cast<ExitScreen&>(Screens().ScreenAt(ExitScreenIndex));
    const std::int32_t h = Screens().GlyphHeight();
    // All lines fit, so line k is drawn at a fixed offset below the centred block's top.
    ASSERT_TRUE(s.FitsAll);
    const auto count = static_cast<std::int32_t>(s.Lines.Count());
    // The block of lines is centred vertically in the 352 pixels below y = 64: for example 10
    // lines of 18 pixels start at 64 + (352 - 180) / 2 = 150.
    int y = 64 + (352 - count * h) / 2;
    for (int k = 0; k < count; ++k, y += h) {
        Extent ink = Ink(0, 640, y, y + h);
        // A line of spaces only must leave no ink in its band.
        if (LineText(s.Lines[static_cast<std::size_t>(k)]).find_first_not_of(u' ') == std::u16string::npos) {
            EXPECT_TRUE(ink.Empty()) << k;
            continue;
        }
        ASSERT_FALSE(ink.Empty()) << k;
        // Left plus right near 640 means the ink is centred on x = 320, within 6 pixels.
        EXPECT_NEAR(ink.Left + ink.Right, 640, 6) << k << ": " << Utf16ToUtf8(s.Lines[static_cast<std::size_t>(k)]);
        EXPECT_GE(ink.Left, 68);
        EXPECT_LE(ink.Right, 572);
    }
    // The settings file is removed first, so finding it afterwards proves the quit wrote it.
    std::filesystem::remove(settingsPath);
    // No button is active after arriving, so Enter quits and the frame timer ends.
    Key(VK_RETURN);
    EXPECT_TRUE(window->FrameTimer().Terminated());
    // The file is checked only once the window is destroyed.
    window.reset();
    EXPECT_TRUE(std::filesystem::exists(settingsPath));
}

TEST_F(ExitAndHallOfFameInProcess, TheRollRisesLineByLineInTheRightFontsAndPauses) {
    Start();
    ScreenManager& m = Screens();
    auto& hall = static_cast<HallOfFameScreen&>(m.ScreenAt(HallOfFameScreenIndex));
    std::int64_t now = 0;
    // The lambda captures `now` by reference, so each step below advances the roll's clock.
    hall.TickCount = [&now] { return now; };
    Key(VK_ESCAPE);
    // The click falls at layout point (320, 448), on the Credits button.
    Click(256 + 64, 416 + 32);  // Credits
    ASSERT_EQ(m.CurrentIndex, HallOfFameScreenIndex);
    const int h = m.GlyphHeight();
    // Each step advances the clock by the 21 ms interval and runs one frame, so each yields
    // exactly one roll step.
    auto steps = [&](int n) {
        for (int k = 0; k < n; ++k) {
            now += 21;
            window->FrameTick();
        }
    };
    // The roll starts empty but for the first credit peeping in at the bottom.
    EXPECT_TRUE(Ink(0, 640, 64, 80 + (hall.WindowLines - 1) * h).Empty());
    // The last window line, where the first credit enters, does show ink.
    EXPECT_FALSE(Ink(0, 640, 80 + (hall.WindowLines - 1) * h, 416).Empty());
    // Eight lines up: the first credits are in view.
    steps(8 * 32);
    // On a whole line, so the bands compared below line up with the credit lines.
    ASSERT_EQ(hall.RollPosition % 256, 0);
    auto before = Band(0, 640, 80 + h, 416);
    steps(32);
    // The band from one line down, moved up by one line height, matches exactly.
    EXPECT_EQ(Band(0, 640, 80, 416 - h), before) << "32 steps move the roll one line";

    // Every line wholly in the roll area: "~" lines in the normal font, the others in the
    // highlighted one (the normal font's colour is the darker).
    int normal = 0, highlighted = 0;
    // The number of whole lines rolled, used to find which credit sits in each window line.
    const std::int64_t first = hall.RollPosition / 256;
    for (int k = 0; 80 + (k + 1) * h <= 416; ++k) {
        // Indices past the roll length wrap to its start, as the roll itself does.
        const std::u16string id = hall.CreditId((first + k) % hall.RollLength());
        const std::u16string text = id.empty() ? u"" : m.LocalText(id);
        Extent ink = Ink(0, 640, 80 + k * h, 80 + (k + 1) * h);
        // Gap entries and empty texts must draw nothing.
        if (text.empty()) {
            EXPECT_TRUE(ink.Empty()) << k;
        } else if (text.starts_with(u"~")) {
            ++normal;
            EXPECT_LE(ink.Brightest, 0x9F + 0xBD + 0x88) << Utf16ToUtf8(text);
            EXPECT_GT(ink.Brightest, 0) << Utf16ToUtf8(text);
        } else {
            ++highlighted;
            EXPECT_GT(ink.Brightest, 0x9F + 0xBD + 0x88) << Utf16ToUtf8(text);
        }
    }
    EXPECT_GE(normal, 2);
    EXPECT_GE(highlighted, 2);

    // Pause: the roll stands, the button shows "Paused".
    Key(VK_PAUSE);
    // 40 steps, then 40 more, so the band must stay identical while paused.
    steps(40);
    const auto paused = Band(0, 640, 80, 416);
    steps(40);
    EXPECT_EQ(Band(0, 640, 80, 416), paused);
    // The Paused picture is compared with the screen at (496, 416), where the button is drawn.
    const Bitmap& picture = window->MenuPictures().At(m.Pictures.Paused).Picture;
    int differing = 0, lit = 0;
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            // Only lit pixels are compared, since black in the picture need not match the
            // background.
            std::uint32_t p = picture.At(x, y) & 0xFFFFFF;
            if (p != 0) {
                ++lit;
                differing += Pixel(496 + x, 416 + y) != p;
            }
        }
    }
    // Over 100 lit pixels ensure the comparison had something to compare.
    EXPECT_GT(lit, 100);
    EXPECT_EQ(differing, 0);
    Key(VK_PAUSE);
    steps(1);
    // A single step after unpausing is enough to change the band.
    EXPECT_NE(Band(0, 640, 80, 416), paused);
    Key(VK_ESCAPE);
    EXPECT_EQ(m.CurrentIndex, ExitScreenIndex);
}

}  // namespace
}  // namespace bk
