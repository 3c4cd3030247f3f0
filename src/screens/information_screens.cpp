/*
 * Builds the two per-game screens reached from the game selection, the table of facts and the
 * scrolled instructions, with the text helpers they share. Both derive from GameAboutScreen, which
 * reads the selected game from the GameIndex setting, steps it through the grid screen's
 * SelectGame and then runs Activate again so the texts are read for the new game. The information
 * screen fills eight label and value rows on Activate, measures them, and lays them out on Draw
 * through LayoutInfoColumns. The instructions screen joins numbered paragraphs into one text,
 * WrapText breaks it into lines marked at paragraph ends, and ScrolledTopLine keeps the scroll in
 * range. Widths are display pixels, so SurfaceRestored measures or wraps again.
 */
#include "screens/information_screens.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "core/text.h"
#include "data/game_config.h"
#include "data/package_manager.h"
#include "data/settings.h"
#include "data/string_table.h"
#include "screens/game_select_screen.h"
#include "screens/screen_set.h"
#include "ui/page_arrows.h"
#include "ui/screen_manager.h"

namespace bk {
namespace {

constexpr char16_t kCR = 13;
constexpr char16_t kLF = 10;
constexpr char16_t kSpace = 32;
// Put by WrapText before the last line of each paragraph; LineText takes it off again before
// drawing.
constexpr char16_t kParagraphMark = u'~';

// The eight facts of the information screen, one row each.
constexpr std::u16string_view kInfoLabelIds[8] = {
    u"SGameName", u"SGameModel",     u"SGameSeries",       u"SGameManufacturer",
    u"SGameYear", u"SGameSimilarTo", u"SGamePhotographer", u"SGameProgrammer",
};

// Instruction and help texts are numbered from 1; the count stops at the first missing number.
constexpr int kMaxParagraphs = 40;

// CR and LF each count; a CR LF or LF CR pair is taken as one break by skipLineBreak in WrapText.
bool IsLineBreak(char16_t c) {
    return c == kCR || c == kLF;
}

}  // namespace

// Greedy wrap: characters are added until the width passes the limit, then the line breaks at the
// last space, or inside the word when it has none. Example with width 1 per character, maxWidth 5,
// text "ab cd efg": the second space brings the width to 6, so "ab cd" is emitted unmarked, and
// the end of the text emits "~efg" as a paragraph end. An empty text adds no lines.
void WrapText(std::u16string_view text, std::int32_t maxWidth, const CharWidth& width, WideStringList& lines) {
    const std::int64_t length = static_cast<std::int64_t>(text.size());
    // A negative width is taken as 0; measure then widens it to the widest character seen.
    std::int64_t limit = std::max(maxWidth, 0);
    // Each code unit is measured once; a character wider than the line widens the line, so
    // that it can stand on a line of its own and the scan always moves on.
    std::vector<std::int32_t> cache(65536, -1);
    // A negative width from the callback counts as 0.
    auto measure = [&](char16_t c) -> std::int64_t {
        std::int32_t& w = cache[c];
        if (w < 0) {
            w = std::max(width(c), 0);
            limit = std::max<std::int64_t>(limit, w);
        }
        return w;
    };
    auto at = [&](std::int64_t k) { return text[static_cast<std::size_t>(k)]; };
    // Empty lines, such as the blank line between paragraphs, get no mark.
    auto emit = [&](std::int64_t start, std::int64_t count, bool paragraphEnd) {
        std::u16string line(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count)));
        if (paragraphEnd && !line.empty()) {
            line.insert(line.begin(), kParagraphMark);
        }
        lines.Add(std::move(line));
    };
    // Past a CR or LF and the other one of a CR LF or LF CR pair.
    auto skipLineBreak = [&](std::int64_t k) {
        // Only a differing pair is joined, so CR CR or LF LF counts as two breaks and leaves an
        // empty line.
        char16_t first = at(k);
        ++k;
        if (k < length && IsLineBreak(at(k)) && at(k) != first) {
            ++k;
        }
        return k;
    };

    std::int64_t i = 0;      // scan position
    std::int64_t start = 0;  // where the current line starts
    std::int64_t widthSoFar = 0;
    // A value below start means this line has no break point yet.
    std::int64_t lastBreak = -1;  // the last space or line break seen on this line
    while (i < length) {
        const char16_t c = at(i);
        const bool hardBreak = IsLineBreak(c);
        if (hardBreak || c == kSpace) {
            lastBreak = i;
        }
        i = hardBreak ? skipLineBreak(i) : i + 1;
        // The width of a line break is added too, but a hard break emits its line whatever the
        // width.
        widthSoFar += measure(c);
        if (!hardBreak && widthSoFar <= limit) {
            continue;
        }
        if (hardBreak) {
            // lastBreak is the break itself here, so the line stops before it and the next one
            // starts after the whole pair.
            emit(start, lastBreak - start, true);
            start = i;
        } else if (lastBreak < start) {
            // One word fills the line: cut it before the character that overflowed, which
            // starts the next line.
            --i;
            // i had already moved past the overflowing character. Example, limit 3, "abcdef": d
            // brings the width to 4, i steps back to 3, "abc" is emitted and "def" is scanned
            // anew.
            emit(start, i - start, false);
            start = i;
        } else {
            // Break at the last space. The spaces after it are dropped; when only spaces stand
            // between it and the end of the paragraph, this line ends the paragraph, so that
            // trailing spaces make neither an empty line nor a line without its mark.
            std::int64_t next = lastBreak;
            // lastBreak is a space here, since a hard break would have been handled above.
            while (next < length && at(next) == kSpace) {
                ++next;
            }
            // Nothing but spaces remain: start becomes length, so the final emit below is skipped.
            if (next == length) {
                emit(start, lastBreak - start, true);
            } else if (IsLineBreak(at(next))) {
                emit(start, lastBreak - start, true);
                next = skipLineBreak(next);
            } else {
                emit(start, lastBreak - start, false);
            }
            start = next;
        }
        // The characters carried to the new line are scanned again: they may be wider together
        // than the line, and must then be broken in turn.
        i = start;
        widthSoFar = 0;
        // start - 1 tells the next overflow that the new line has no space yet.
        lastBreak = start - 1;
    }
    // The rest of the text ends the last paragraph, so it is marked.
    if (start != length) {
        emit(start, length - start, true);
    }
}

// Measures each character as a one-character string with the screen manager's current font.
void WrapText(const ScreenManager& manager, std::u16string_view text, std::int32_t maxWidth, WideStringList& lines) {
    WrapText(
        text, maxWidth, [&manager](char16_t c) { return manager.TextWidth(std::u16string_view(&c, 1)); }, lines);
}

// Removes at most one mark.
std::u16string_view LineText(std::u16string_view line) {
    if (!line.empty() && line.front() == kParagraphMark) {
        line.remove_prefix(1);
    }
    return line;
}

// A text equal to its own id counts as missing, so callers can test for the empty string.
std::u16string TextOrEmpty(const ScreenManager& manager, std::u16string_view id) {
    std::u16string text = manager.LocalText(id);
    return text == id ? std::u16string() : text;
}

// Clamps top + delta to 0..count - visible, taking the upper bound first so a list shorter than
// the window gives 0. Example: top 3, delta 10, count 20, visible 8 gives 13, capped to 12. The
// sum is taken in 64 bits, so the whole-count deltas of Ctrl+Home and Ctrl+End cannot overflow.
std::int32_t ScrolledTopLine(std::int32_t top, std::int64_t delta, std::int32_t count, std::int32_t visible) {
    std::int64_t t = std::int64_t{top} + delta;
    t = std::min<std::int64_t>(t, std::int64_t{count} - visible);
    t = std::max<std::int64_t>(t, 0);
    return static_cast<std::int32_t>(t);
}

// The sign of `lines` picks the up or down pictures and the left (128) or right (384) slot at y
// 400; a click plays the click sound, then scrolls by `lines`. Keeping it out of the tab order
// leaves scrolling to the keys.
ImageButton& MakeScrollArrow(Screen& screen, std::int64_t lines, std::function<void(std::int64_t)> scroll) {
    ScreenManager& m = screen.Manager();
    const bool up = lines < 0;
    ImageButton& arrow = screen.Make<ImageButton>(
        [&m, lines, scroll = std::move(scroll)](Widget&) {
            m.PlayClickSound();
            scroll(lines);
        },
        up ? m.Pictures.Up1 : m.Pictures.Down1, up ? m.Pictures.Up0 : m.Pictures.Down0, up ? 128 : 384, 400, 128, 16);
    arrow.TabStop = false;
    return arrow;
}

// True when the key was a scroll key and was handled. Home and End count only with Ctrl alone; the
// whole count as a delta lets ScrolledTopLine clamp to the first or last page.
bool ScrollByKey(VirtualKey key, ShiftState shift, std::int32_t visible, std::int64_t count,
                 const std::function<void(std::int64_t)>& scroll) {
    switch (key) {
        case VK_UP:
            scroll(-1);
            return true;
        case VK_DOWN:
            scroll(1);
            return true;
        case VK_PRIOR:
            scroll(-std::int64_t{visible});
            return true;
        case VK_NEXT:
            scroll(visible);
            return true;
        case VK_HOME:
        case VK_END:
            if (shift == ShiftState::Ctrl) {
                scroll(key == VK_HOME ? -count : count);
                return true;
            }
            return false;
        default:
            return false;
    }
}

// Both columns first get the wider of the two widths. When they do not fit, the value keeps it and
// the label takes the rest; if that is below the widest label, the space is split in half.
// Example, separator 20, available 400: labels 100 and values 200 give 180 and 200; labels 190 and
// values 200 give 190 and 190.
InfoColumnWidths LayoutInfoColumns(std::int32_t widestLabel, std::int32_t widestValue, std::int32_t separator,
                                   std::int32_t available) {
    const std::int64_t widest = std::max(widestLabel, widestValue);
    const std::int64_t rest = std::int64_t{available} - separator;
    std::int64_t label = widest;
    std::int64_t value = widest;
    if (rest < 2 * widest) {
        label = rest - widest;
        if (label < widestLabel) {
            label = rest / 2;
            value = rest - label;
        }
    }
    return {static_cast<std::int32_t>(label), static_cast<std::int32_t>(value)};
}

// ---------------------------------------------------------------------------------------------

GameAboutScreen::GameAboutScreen(ScreenManager& m, std::uint8_t otherScreen, const std::int32_t& otherHighlight,
                                 const std::int32_t& otherNormal)
    : Screen(m),
      BackButton(MakeBackButton(*this, [this] { Manager().ShowGameSelection(); })),
      OtherButton(Make<ImageButton>([this, otherScreen](Widget&) { Manager().ShowScreen(otherScreen); }, otherHighlight,
                                    otherNormal, 256, 416)),
      PlayButton(Make<ImageButton>([this](Widget&) { Manager().ShowScreen(GameScreenIndex); }, m.Pictures.Play1,
                                   m.Pictures.Play0, 496, 416)),
      PageLeftButton(MakePageArrow(*this, -1, 16, [this](std::int32_t d) { StepGame(d); })),
      PageRightButton(MakePageArrow(*this, 1, 16, [this](std::int32_t d) { StepGame(d); })) {
    // Left and Right step the game from the keyboard, so the arrows stay out of the tab order.
    PageLeftButton.TabStop = false;
    PageRightButton.TabStop = false;
}

std::int32_t GameAboutScreen::GameCount() const {
    return static_cast<std::int32_t>(Manager().Packages.GameCount());
}

// Null when GameIndex lies outside the package list, for example when there are no games.
const GameDescription* GameAboutScreen::SelectedGame() const {
    std::int32_t index = Manager().Config.GameIndex;
    if (index < 0 || index >= GameCount()) {
        return nullptr;
    }
    return &Manager().Packages.GameAt(static_cast<std::size_t>(index));
}

// The sum is widened and clamped so that GameIndex plus delta cannot overflow; the grid screen's
// SelectGame clamps it to the list, and Activate reads the texts of the game it chose. The sound
// plays even when the selection cannot move.
void GameAboutScreen::StepGame(std::int32_t delta) {
    ScreenManager& m = Manager();
    m.PlayClickSound();
    std::int64_t target = std::int64_t{m.Config.GameIndex} + delta;
    target = std::clamp<std::int64_t>(target, std::numeric_limits<std::int32_t>::min(),
                                      std::numeric_limits<std::int32_t>::max());
    GridScreenOf(m).SelectGame(static_cast<std::int32_t>(target));
    Activate();
}

// Each arrow hides at its end of the list.
void GameAboutScreen::ShowArrows() {
    std::int32_t index = Manager().Config.GameIndex;
    PageLeftButton.SetVisible(index > 0);
    PageRightButton.SetVisible(index < GameCount() - 1);
}

void GameAboutScreen::Update() {
    ShowArrows();
    Screen::Update();
}

void GameAboutScreen::DrawBackdrop(std::int32_t caption) {
    ScreenManager& m = Manager();
    ShowArrows();
    m.Canvas().FillRect({0, 0, m.BufferWidth(), m.BufferHeight()}, 0x000000);
    Screen::Draw();
    m.DrawPicture(caption);
    // Example: the third of twelve games shows "3/12", drawn at the left of the caption band and
    // centred in its 64 layout units.
    std::u16string counter = DecimalText(std::int64_t{m.Config.GameIndex} + 1) + u"/" + DecimalText(GameCount());
    m.DrawText(m.ScaleX(10), m.ScaleY((64 - m.GlyphHeight()) / 2), counter, false);
}

// ---------------------------------------------------------------------------------------------

InformationScreen::InformationScreen(ScreenManager& m)
    : GameAboutScreen(m, InstructionsScreenIndex, m.Pictures.Instructions1, m.Pictures.Instructions0),
      InstructionsButton(OtherButton) {}

void InformationScreen::Activate() {
    GameAboutScreen::Activate();
    ScreenManager& m = Manager();
    const GameDescription* g = SelectedGame();
    // With no game selected, all values stay empty.
    std::array<std::u16string, 8> values;
    if (g != nullptr) {
        // The values are text ids passed to LocalText; an empty SimilarTo shows the localised
        // "SNameNone" rather than a blank.
        values = {
            g->Name,         g->ModelText(&m.Texts), g->Series,
            g->Manufacturer, g->YearText(&m.Texts),  g->SimilarTo.empty() ? std::u16string(u"SNameNone") : g->SimilarTo,
            g->Photographer, g->Programmer};
    }
    for (std::size_t k = 0; k < 8; ++k) {
        InfoLabels[k] = m.LocalText(kInfoLabelIds[k]);
        // A fact the description leaves out stays empty.
        InfoValues[k] = values[k].empty() ? std::u16string() : m.LocalText(values[k]);
    }
    // The widths depend on the texts just set, so they are measured after them.
    MeasureColumns();
    ShowArrows();
}

// Each column's width is the widest of its eight texts.
void InformationScreen::MeasureColumns() {
    ScreenManager& m = Manager();
    LabelColumnWidth = 0;
    ValueColumnWidth = 0;
    for (std::size_t k = 0; k < 8; ++k) {
        LabelColumnWidth = std::max(LabelColumnWidth, m.TextWidth(InfoLabels[k]));
        ValueColumnWidth = std::max(ValueColumnWidth, m.TextWidth(InfoValues[k]));
    }
}

void InformationScreen::SurfaceRestored() {
    GameAboutScreen::SurfaceRestored();
    // The widths are display pixels: a new display size needs them measured again.
    MeasureColumns();
}

void InformationScreen::Draw() {
    ScreenManager& m = Manager();
    DrawBackdrop(m.Pictures.CaptionInformation);

    const std::int64_t sep = m.TextWidth(u" : ");
    const InfoColumnWidths columns =
        LayoutInfoColumns(LabelColumnWidth, ValueColumnWidth, static_cast<std::int32_t>(sep), m.ScaleX(500));
    const std::int64_t lw = columns.Label;
    const std::int64_t vw = columns.Value;
    // The block is centred; labels are left-aligned, values right-aligned in their column.
    const std::int64_t x0 = (m.ScaleX(640) - (lw + sep + vw)) / 2;
    const std::int32_t h = m.GlyphHeight();
    for (std::int32_t k = 0; k < 8; ++k) {
        // The eight rows are centred vertically in the 480-unit layout.
        const std::int32_t y = m.ScaleY((480 - 8 * h) / 2 + k * h);
        const auto row = static_cast<std::size_t>(k);
        // FitText shortens a text to the width of its column.
        m.DrawText(static_cast<std::int32_t>(x0), y, m.FitText(InfoLabels[row], static_cast<std::int32_t>(lw)), true);
        m.DrawText(static_cast<std::int32_t>(x0 + lw), y, u" : ", true);
        m.DrawTextRight(static_cast<std::int32_t>(x0 + lw + sep + vw), y,
                        m.FitText(InfoValues[row], static_cast<std::int32_t>(vw)), true);
    }
}

void InformationScreen::KeyDown(VirtualKey& key, ShiftState shift) {
    // The arrow keys step even where the arrow buttons are hidden: at either end the
    // selection stays and the texts are read again.
    switch (key) {
        case VK_LEFT:
            StepGame(-1);
            break;
        case VK_RIGHT:
            StepGame(1);
            break;
        case VK_RETURN:
            PlayButton.Click();
            break;
        case VK_ESCAPE:
            BackButton.Click();
            break;
        default:
            Screen::KeyDown(key, shift);
            break;
    }
}

// ---------------------------------------------------------------------------------------------

InstructionsScreen::InstructionsScreen(ScreenManager& m)
    : GameAboutScreen(m, InformationScreenIndex, m.Pictures.Information1, m.Pictures.Information0),
      InformationButton(OtherButton),
      ScrollUpButton(MakeScrollArrow(*this, -1, [this](std::int64_t lines) { Scroll(lines); })),
      ScrollDownButton(MakeScrollArrow(*this, 1, [this](std::int64_t lines) { Scroll(lines); })) {}

// Builds the title and text from the selected game: paragraphs are read until the first missing
// number, up to kMaxParagraphs. A missing first paragraph leaves the not-found message alone, with
// no extras after it. Example: nameId "SNameEgg" reads "SInstructionEgg1", "SInstructionEgg2", and
// so on.
void InstructionsScreen::Activate() {
    GameAboutScreen::Activate();
    ScreenManager& m = Manager();
    TopLine = 0;
    const GameDescription* g = SelectedGame();
    const std::u16string nameId = g != nullptr ? g->Name : std::u16string();
    const std::u16string notFound = m.LocalText(u"SInstructionNotFound");

    Title = TextOrEmpty(m, nameId);
    if (Title.empty()) {
        Title = notFound;
    }
    // "SNameEgg" has its paragraphs in "SInstructionEgg1", "SInstructionEgg2", ...
    std::u16string_view key = nameId;
    if (key.starts_with(u"SName")) {
        key.remove_prefix(5);
    }
    text_.clear();
    for (int n = 1; n <= kMaxParagraphs; ++n) {
        std::u16string t = TextOrEmpty(m, u"SInstruction" + std::u16string(key) + DecimalText(n));
        if (n == 1 && t.empty()) {
            t = notFound;
        }
        if (t.empty()) {
            break;
        }
        if (n > 1) {
            // WrapText turns this extra break into an empty line.
            text_ += u"\r\n";  // an empty line between paragraphs
        }
        text_ += t;
        text_ += u"\r\n";
        if (n == 1 && t == notFound) {
            break;
        }
    }
    // What every game offers besides its own rules, after them.
    if (std::u16string extras = TextOrEmpty(m, u"SInstructionExtras"); !extras.empty() && text_ != notFound + u"\r\n") {
        text_ += u"\r\n" + extras + u"\r\n";
    }
    // ShowArrows needs the line count that WrapLines sets, so it comes after.
    WrapLines();
    ShowArrows();
}

// Wraps to 500 layout units and fits as many lines as 336 units hold less two lines' height, at
// least 1; for example, h = 16 gives 19. TopLine is clamped again because the line count may have
// shrunk.
void InstructionsScreen::WrapLines() {
    ScreenManager& m = Manager();
    Lines.Clear();
    WrapText(m, text_, m.ScaleX(500), Lines);
    const std::int32_t h = m.LineHeight();
    VisibleLines = std::max((336 - 2 * h) / h, 1);
    TopLine = ScrolledTopLine(TopLine, 0, static_cast<std::int32_t>(Lines.Count()), VisibleLines);
}

void InstructionsScreen::SurfaceRestored() {
    GameAboutScreen::SurfaceRestored();
    // The lines were broken for the old display width.
    WrapLines();
}

void InstructionsScreen::ShowArrows() {
    GameAboutScreen::ShowArrows();
    ScrollUpButton.SetVisible(TopLine > 0);
    // Down shows while lines remain below the window.
    ScrollDownButton.SetVisible(TopLine < static_cast<std::int64_t>(Lines.Count()) - VisibleLines);
}

// Clamps the new top line, redraws the whole screen, clears the active widget, and shows or hides
// the arrows for the new position.
void InstructionsScreen::Scroll(std::int64_t delta) {
    TopLine = ScrolledTopLine(TopLine, delta, static_cast<std::int32_t>(Lines.Count()), VisibleLines);
    Manager().InvalidateAll();
    SetActiveWidget(nullptr);
    ShowArrows();
}

void InstructionsScreen::Draw() {
    ScreenManager& m = Manager();
    DrawBackdrop(m.Pictures.CaptionInstructions);
    m.DrawTextCenteredOnScreen(m.ScaleY(64), Title, true);

    // The shown lines are centred in the text area between the title and the scroll arrows.
    const std::int32_t h = m.GlyphHeight();
    const auto count = static_cast<std::int32_t>(Lines.Count());
    const std::int32_t shown = std::min(VisibleLines, count);
    // Example: h = 16 and 19 shown lines give y = 80 + (320 - 304) / 2 = 88.
    std::int32_t y = (64 + h) + ((400 - (64 + h)) - shown * h) / 2;
    // A single line, such as the not-found message alone, is centred rather than justified.
    if (count == 1) {
        m.DrawTextCenteredOnScreen(m.ScaleY(y), LineText(Lines[0]), true);
        return;
    }
    // Paragraph ends are left-aligned, every other line justified to both margins.
    const std::int32_t left = m.ScaleX(70);
    const std::int32_t right = m.ScaleX(640) - m.ScaleX(70);
    // Stops early when fewer lines than the window hold remain below TopLine.
    for (std::int32_t k = 0; k < shown && TopLine + k < count; ++k) {
        const std::u16string& line = Lines[static_cast<std::size_t>(TopLine + k)];
        if (!line.empty() && line.front() == kParagraphMark) {
            m.DrawText(left, m.ScaleY(y), LineText(line), true);
        } else {
            m.DrawTextJustified(left, right, m.ScaleY(y), line, true);
        }
        y += h;
    }
}

void InstructionsScreen::KeyDown(VirtualKey& key, ShiftState shift) {
    // The scroll keys are handled first, so they never reach the screen's own key handling.
    if (ScrollByKey(key, shift, VisibleLines, static_cast<std::int64_t>(Lines.Count()),
                    [this](std::int64_t lines) { Scroll(lines); })) {
        return;
    }
    switch (key) {
        case VK_LEFT:
            // Left and Right step only while the matching arrow shows, unlike on the information
            // screen.
            if (PageLeftButton.Visible()) {
                StepGame(-1);
            }
            return;
        case VK_RIGHT:
            if (PageRightButton.Visible()) {
                StepGame(1);
            }
            return;
        case VK_RETURN:
            PlayButton.Click();
            return;
        case VK_ESCAPE:
            BackButton.Click();
            return;
        default:
            break;
    }
    Screen::KeyDown(key, shift);
}

void InstructionsScreen::MouseWheel(int delta) {
    if (delta != 0) {
        // One line for each wheel event, whatever its size; a positive delta scrolls toward the
        // top.
        Scroll(delta > 0 ? -1 : 1);
    }
}

}  // namespace bk
