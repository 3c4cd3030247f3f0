// The two screens that describe the game selected in the game selection: the information
// screen with a table of eight facts about the handheld, and the instructions screen with the
// game's instructions as justified, scrolled text. Both step to the previous or next game and
// lead to each other, to the game and back to the selection.
//
// Also the word wrapping that turns a text into display lines, which the exit confirmation
// uses for its help text too.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/wide_string_list.h"
#include "ui/screen.h"
#include "ui/widget.h"

namespace bk {

class GameDescription;
class ScreenManager;

// The width in display pixels of one UTF-16 code unit drawn alone.
using CharWidth = std::function<std::int32_t(char16_t)>;

// Appends the display lines of `text` to `lines`. A line breaks after the last space that still
// fits in maxWidth (that space and the spaces after it are dropped), at every CR, LF, CR LF and
// LF CR, and inside a word only when the word alone is wider than maxWidth. A line that ends a
// paragraph (at a line break or at the end of the text) is stored with a leading "~" so that
// the screens can draw it unjustified; an empty line is stored as the empty text. A character
// wider than maxWidth widens every later line to its width, so that each character fits on some
// line. Each distinct character is measured once per call.
void WrapText(std::u16string_view text, std::int32_t maxWidth, const CharWidth& width, WideStringList& lines);
// The same, measured in the manager's font at the current display size.
void WrapText(const ScreenManager& manager, std::u16string_view text, std::int32_t maxWidth, WideStringList& lines);

// A stored display line without its paragraph mark.
std::u16string_view LineText(std::u16string_view line);

// The text of `id` in the current language, or the empty text when the language has none.
std::u16string TextOrEmpty(const ScreenManager& manager, std::u16string_view id);

// The first line on screen after scrolling a text of `count` lines, `visible` at a time, by
// `delta` lines from `top`: never beyond the last page, never above the first line.
std::int32_t ScrolledTopLine(std::int32_t top, std::int64_t delta, std::int32_t count, std::int32_t visible);

// One of the two arrows under a scrolled text (`lines` -1 the upper one, +1 the lower one):
// a click plays the click sound and scrolls by `lines`. Not a tab stop.
ImageButton& MakeScrollArrow(Screen& screen, std::int64_t lines, std::function<void(std::int64_t)> scroll);
// The keys that scroll a text of `count` lines shown `visible` at a time: Up and Down a line,
// Page Up and Page Down a page, Ctrl+Home and Ctrl+End to either end. Quiet, as keyboard
// scrolling is. True when `key` was one of them and `scroll` took it.
bool ScrollByKey(VirtualKey key, ShiftState shift, std::int32_t visible, std::int64_t count,
                 const std::function<void(std::int64_t)>& scroll);

// The widths of the information screen's label and value columns, given the widest label, the
// widest value, the separator between them and the width available for all three. Both columns
// are as wide as the wider of the two when that fits; otherwise the values keep their width and
// the labels get the rest, unless the labels do not fit in that, when both get half.
struct InfoColumnWidths {
    std::int32_t Label = 0;
    std::int32_t Value = 0;
};
InfoColumnWidths LayoutInfoColumns(std::int32_t widestLabel, std::int32_t widestValue, std::int32_t separator,
                                   std::int32_t available);

// What both screens share: Back, the button to the other screen, Play, the page arrows, the
// game counter, and stepping between games.
class GameAboutScreen : public Screen {
public:
    GameAboutScreen(ScreenManager& manager, std::uint8_t otherScreen, const std::int32_t& otherHighlight,
                    const std::int32_t& otherNormal);

    ImageButton& BackButton;
    ImageButton& OtherButton;
    ImageButton& PlayButton;
    ImageButton& PageLeftButton;
    ImageButton& PageRightButton;

    std::int32_t GameCount() const;
    // The selected game, or none when the selection lies outside the games.
    const GameDescription* SelectedGame() const;
    // Click sound, the previous (-1) or next (+1) game on the game selection, which keeps the
    // selection within the games, and this screen prepared anew for it.
    void StepGame(std::int32_t delta);

    void Update() override;

protected:
    // The page arrows show only where there is a game to step to.
    virtual void ShowArrows();
    // The black background, the widgets, the caption and "n/count" in the caption's corner.
    void DrawBackdrop(std::int32_t caption);
};

class InformationScreen : public GameAboutScreen {
public:
    explicit InformationScreen(ScreenManager& manager);

    ImageButton& InstructionsButton;

    std::array<std::u16string, 8> InfoLabels;
    std::array<std::u16string, 8> InfoValues;
    // Display pixels, measured again whenever the display changes size.
    std::int32_t LabelColumnWidth = 0;
    std::int32_t ValueColumnWidth = 0;

    void Activate() override;
    void Draw() override;
    void KeyDown(VirtualKey& key, ShiftState shift) override;
    void SurfaceRestored() override;

private:
    void MeasureColumns();
};

class InstructionsScreen : public GameAboutScreen {
public:
    explicit InstructionsScreen(ScreenManager& manager);

    ImageButton& InformationButton;
    ImageButton& ScrollUpButton;
    ImageButton& ScrollDownButton;

    std::u16string Title;
    std::int32_t TopLine = 0;
    WideStringList Lines;
    std::int32_t VisibleLines = 1;

    void Scroll(std::int64_t delta);

    void Activate() override;
    void Draw() override;
    void KeyDown(VirtualKey& key, ShiftState shift) override;
    void MouseWheel(int delta) override;
    void SurfaceRestored() override;

protected:
    void ShowArrows() override;

private:
    // Wraps the instructions for the current display width.
    void WrapLines();
    std::u16string text_;
};

}  // namespace bk
