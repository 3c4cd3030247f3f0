/*
 * The game selection screens: a shared base with the command buttons, a counter, the selected game
 * (kept in the settings' GameIndex) and an optional framed message, plus a grid variant with six
 * tiles a page and a list variant with as many rows as fit. Every change of selection goes through
 * the virtual SelectGame, which the grid and list override to mark their tile or row and scroll so
 * it stays in view. A game whose package has a LoadProblem is unavailable: it is struck out, and
 * choosing it sets the manager's Message instead of selecting it. While a message shows, the next
 * key or mouse press only dismisses it.
 */
#include "screens/game_select_screen.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/random.h"
#include "core/text.h"
#include "core/wide_string_list.h"
#include "data/game_config.h"
#include "data/package_manager.h"
#include "data/settings.h"
#include "data/string_table.h"
#include "screens/information_screens.h"
#include "ui/page_arrows.h"
#include "ui/screen_manager.h"

namespace bk {
namespace {

// Where the six tiles of a grid page lie: down each column first, three columns.
constexpr struct {
    // Slot k lies in column k / 2 and row k % 2, which is why the grid's Left and Right keys move
    // the selection by two and Up and Down by one.
    std::int16_t Left, Top;
} kTilePlaces[6] = {{50, 140}, {50, 284}, {248, 140}, {248, 284}, {445, 140}, {445, 284}};

// The frame of the message, and the marks of a game that cannot be played.
constexpr Pixel kMessageInk = 0xECE8DC;
constexpr Pixel kUnavailableInk = 0x807C74;

// A line through a text centred on x (pixels) whose top is layout row y.
void StrikeOut(ScreenManager& m, std::int32_t centreX, std::int32_t y, std::int32_t width) {
    // At least one pixel, so a small scale that rounds ScaleY(2) down to 0 still draws a line.
    const std::int32_t thickness = std::max(m.ScaleY(2), 1);
    // The letters sit low in their cells: the middle of a small letter is three fifths down.
    const std::int32_t middle = m.ScaleY(y + m.GlyphHeight() * 3 / 5);
    m.Canvas().FillRect(
        {centreX - width / 2, middle - thickness / 2, centreX + width / 2, middle - thickness / 2 + thickness},
        kUnavailableInk);
}

}  // namespace

GameSelectScreen::GameSelectScreen(ScreenManager& m)
    : Screen(m),
      ExitButton(Make<ImageButton>([this](Widget&) { Manager().ShowScreen(ExitScreenIndex); }, m.Pictures.Exit1,
                                   m.Pictures.Exit0, 16, 416)),
      SettingsButton(Make<ImageButton>([this](Widget&) { Manager().ShowScreen(GraphicsSettingsPageIndex); },
                                       m.Pictures.Settings1, m.Pictures.Settings0, 176, 416)),
      RandomButton(Make<ImageButton>(
          [this](Widget&) {
              // Picks evenly among the available games only; with none available the selection
              // stays, and ShowPlay then shows why the current game cannot be played.
              std::vector<std::int32_t> games;
              for (std::int32_t i = 0; i < GameCount(); ++i) {
                  if (Available(i)) {
                      games.push_back(i);
                  }
              }
              if (!games.empty()) {
                  // The result indexes games, so Random(n) must give a value below n.
                  SelectGame(games[static_cast<std::size_t>(Random(static_cast<int>(games.size())))]);
              }
              ShowPlay();
          },
          m.Pictures.Random1, m.Pictures.Random0, 336, 416)),
      PlayButton(Make<ImageButton>([this](Widget&) { ShowPlay(); }, m.Pictures.Play1, m.Pictures.Play0, 496, 416)),
      InformationButton(Make<ImageButton>([this](Widget&) { Manager().ShowScreen(InformationScreenIndex); },
                                          m.Pictures.Information1, m.Pictures.Information0, 16, 64)),
      InstructionsButton(Make<ImageButton>([this](Widget&) { Manager().ShowScreen(InstructionsScreenIndex); },
                                           m.Pictures.Instructions1, m.Pictures.Instructions0, 176, 64)),
      ViewButton(Make<ImageButton>(
          [this](Widget&) {
              // Flips MenuIndex between 0 and 1 (any other value becomes 0) before the game
              // selection is shown again.
              Manager().Config.MenuIndex = Manager().Config.MenuIndex == 0 ? 1 : 0;
              Manager().ShowGameSelection();
          },
          m.Pictures.View1, m.Pictures.View0, 496, 64)) {}

std::int32_t GameSelectScreen::GameCount() const {
    return static_cast<std::int32_t>(Manager().Packages.GameCount());
}

// The trimmed, localised name heads the text, then the package's own problem text on the next
// line.
std::u16string CannotPlayMessage(const ScreenManager& manager, const GameDescription& game) {
    return TrimSpaces(manager.LocalText(game.Name)) + u" cannot be played:\n" + game.LoadProblem;
}

// No range check here; the overrides clamp and the callers test Available first.
void GameSelectScreen::SelectGame(std::int32_t index) {
    Manager().Config.GameIndex = index;
    Manager().InvalidateAll();
}

// Out-of-range indices count as unavailable, so callers can pass an unchecked index.
bool GameSelectScreen::Available(std::int32_t index) const {
    return index >= 0 && index < GameCount() &&
           Manager().Packages.GameAt(static_cast<std::size_t>(index)).LoadProblem.empty();
}

// Looks from the clamped index in the direction of step, then the other way from index - step;
// with count 10, only game 3 available, index 7 and step 1 it tries 7, 8, 9, then 6, 5, 4, 3 and
// returns 3. With nothing available it returns the clamped index, and with no games 0. Step is
// always 1 or -1.
std::int32_t GameSelectScreen::NearestAvailable(std::int32_t index, std::int32_t step) const {
    std::int32_t count = GameCount();
    if (count <= 0) {
        return 0;
    }
    index = std::clamp(index, 0, count - 1);
    for (std::int32_t i = index; i >= 0 && i < count; i += step) {
        if (Available(i)) {
            return i;
        }
    }
    for (std::int32_t i = index - step; i >= 0 && i < count; i -= step) {
        if (Available(i)) {
            return i;
        }
    }
    return index;
}

// True only when the game was selected; an out-of-range index changes nothing and shows no
// message.
bool GameSelectScreen::ChooseGame(std::int32_t index) {
    if (Available(index)) {
        SelectGame(index);
        return true;
    }
    if (index >= 0 && index < GameCount()) {
        Manager().Message = CannotPlayMessage(Manager(), Manager().Packages.GameAt(static_cast<std::size_t>(index)));
        Manager().InvalidateAll();
    }
    return false;
}

// The search runs toward the target first: from game 5, Up to an unavailable 4 lands on 3 rather
// than 6. A target equal to the current game searches forward.
void GameSelectScreen::MoveTo(std::int32_t target) {
    Manager().PlayClickSound();
    SelectGame(NearestAvailable(target, target < Manager().Config.GameIndex ? -1 : 1));
}

// Never opens the game screen on an unavailable game; the cannot-play message shows instead.
void GameSelectScreen::ShowPlay() {
    std::int32_t index = Manager().Config.GameIndex;
    if (!Available(index)) {
        ChooseGame(index);
        return;
    }
    Manager().PlayClickSound();
    Manager().ShowScreen(GameScreenIndex);
}

void GameSelectScreen::Activate() {
    Screen::Activate();
    // Activated in the middle of a frame (a game that failed while loading), the screen is
    // drawn whole at the next one.
    redrawPending_ = true;
    Settings& settings = Manager().Config;
    // A stored index outside the current game count falls back to the first game.
    if (settings.GameIndex < 0 || settings.GameIndex >= GameCount()) {
        settings.GameIndex = 0;
    }
    // The selection never rests on a game that cannot be played, so the settings never keep
    // one either.
    SelectGame(NearestAvailable(settings.GameIndex, 1));
}

void GameSelectScreen::Update() {
    Screen::Update();
    if (redrawPending_) {
        redrawPending_ = false;
        Manager().InvalidateAll();
    }
}

void GameSelectScreen::Draw() {
    ScreenManager& m = Manager();
    m.Canvas().FillRect({0, 0, m.BufferWidth(), m.BufferHeight()}, 0x000000);
    m.DrawPicture(m.Pictures.CaptionSelectGame);
    Screen::Draw();
    // One-based for the player: GameIndex 0 of 12 games shows "1/12". Widening to 64 bits keeps
    // the + 1 from overflowing.
    std::u16string counter = DecimalText(std::int64_t{m.Config.GameIndex} + 1) + u"/" + DecimalText(GameCount());
    // Centred vertically in the 64-unit band above the top row of buttons.
    m.DrawText(m.ScaleX(10), m.ScaleY((64 - m.GlyphHeight()) / 2), counter, false);
    if (!m.Message.empty()) {
        DrawMessage();
    }
}

void GameSelectScreen::DrawMessage() {
    ScreenManager& m = Manager();
    // Horizontal extent and padding in layout units, scaled to back-buffer pixels.
    const std::int32_t left = m.ScaleX(32), right = m.ScaleX(608);
    const std::int32_t padX = m.ScaleX(16), padY = m.ScaleY(12);
    const std::int32_t border = std::max(m.ScaleX(2), 1);
    // Glyph heights are layout units; a little space between the lines.
    const std::int32_t lineStep = m.LineHeight() + 4;
    auto lineTop = [&](std::size_t i) { return m.ScaleY(static_cast<std::int32_t>(i) * lineStep); };
    WideStringList lines;
    WrapText(m, m.Message, right - left - 2 * padX, lines);
    // Between the two rows of buttons, centred on the tiles; what does not fit ends in "...".
    const std::int32_t areaTop = m.ScaleY(72), areaBottom = m.ScaleY(408);
    // Drops lines until the box fits between the button rows, keeping at least one; at scale 1
    // with lineStep 20 and padY 12 the area of 336 holds 15 lines.
    std::size_t shown = lines.Count();
    while (shown > 1 && lineTop(shown) + 2 * padY > areaBottom - areaTop) {
        --shown;
    }
    const std::int32_t height = lineTop(shown) + 2 * padY;
    // Centred on layout row 272 but never above areaTop; a height of 100 at scale 1 gives a top of
    // 222.
    const std::int32_t top = std::max(areaTop, m.ScaleY(272) - height / 2);
    m.Canvas().FillRect({left, top, right, top + height}, kMessageInk);
    m.Canvas().FillRect({left + border, top + border, right - border, top + height - border}, 0x000000);
    // The first paragraph is the heading, drawn in the highlight colour.
    bool heading = true;
    for (std::size_t i = 0; i < shown; ++i) {
        std::u16string_view line = LineText(lines[i]);
        // When lines were dropped, the last shown line becomes "..." so the cut is visible.
        std::u16string text = i + 1 == shown && shown < lines.Count() ? std::u16string(u"...") : std::u16string(line);
        m.DrawText(left + padX, top + padY + lineTop(i), text, heading);
        // The line starting with '~' is still drawn as heading; only the lines after it are not.
        if (!lines[i].empty() && lines[i][0] == u'~') {
            heading = false;
        }
    }
}

// True when a message was cleared; callers then swallow the key or click that cleared it.
bool GameSelectScreen::DismissMessage() {
    ScreenManager& m = Manager();
    if (m.Message.empty()) {
        return false;
    }
    m.Message.clear();
    m.InvalidateAll();
    return true;
}

void GameSelectScreen::MouseDown(platform::MouseButton button, ShiftState shift, int x, int y) {
    if (!DismissMessage()) {
        Screen::MouseDown(button, shift, x, y);
    }
}

// Esc acts as the Exit button and Return as Play; other keys go to the base screen.
void GameSelectScreen::KeyDown(VirtualKey& key, ShiftState shift) {
    if (DismissMessage()) {
        return;
    }
    if (key == VK_ESCAPE) {
        ExitButton.Click();
    } else if (key == VK_RETURN) {
        ShowPlay();
    } else {
        Screen::KeyDown(key, shift);
    }
}

void GameSelectScreen::MouseWheel(int delta) {
    // Positive deltas act as Up and negative as Down; a zero delta does nothing. KeyDown is
    // virtual, so the grid's or list's navigation applies.
    VirtualKey key = delta > 0 ? VK_UP : VK_DOWN;
    if (delta != 0) {
        KeyDown(key, ShiftState::None);
    }
}

GameTile::GameTile(Screen& screen, GameGridScreen& grid, std::int32_t slot, std::int32_t left, std::int32_t top,
                   std::int32_t width, std::int32_t height)
    : PictureTile(screen, slot, left, top, width, height, 96, 200), grid_(grid) {
    // The slot is relative to the first game shown, so a tile stands for another game on each
    // page.
    OnClick = [this](Widget&) { grid_.SelectGame(grid_.FirstShown + Slot); };
    OnDoubleClick = [this](Widget&) { grid_.ShowPlay(); };
}

// False for a slot past the last game, which then has nothing to show.
bool GameTile::Content(std::int32_t& picture, std::u16string& nameId) const {
    std::int32_t index = grid_.FirstShown + Slot;
    if (index >= grid_.GameCount()) {
        return false;
    }
    const GameDescription& game = Manager().Packages.GameAt(static_cast<std::size_t>(index));
    // A game that cannot be played shows no picture: an empty frame with its name struck out.
    picture = !grid_.Available(index) ? -1 : Selected ? game.PreviewImage2 : game.PreviewImage1;
    nameId = game.Name;
    return true;
}

void GameTile::Paint() {
    PictureTile::Paint();
    std::int32_t index = grid_.FirstShown + Slot;
    if (!Visible() || index >= grid_.GameCount() || grid_.Available(index)) {
        return;
    }
    ScreenManager& m = Manager();
    Rect r = DisplayRect();
    // The frame covers only the 96-unit picture area; the name is drawn below it, at layout row
    // Top() + 96.
    r.Bottom = r.Top + m.ScaleY(96);  // the picture's place, not the name's
    const std::int32_t line = std::max(m.ScaleX(2), 1);
    for (const Rect& edge :
         {Rect{r.Left, r.Top, r.Right, r.Top + line}, Rect{r.Left, r.Bottom - line, r.Right, r.Bottom},
          Rect{r.Left, r.Top, r.Left + line, r.Bottom}, Rect{r.Right - line, r.Top, r.Right, r.Bottom}}) {
        m.Canvas().FillRect(edge, kUnavailableInk);
    }
    std::u16string name = m.FitText(
        TrimSpaces(m.LocalText(Manager().Packages.GameAt(static_cast<std::size_t>(index)).Name)), m.ScaleX(200));
    // The strike matches the name as fitted to 200 units, so a shortened name is crossed exactly.
    StrikeOut(m, (r.Left + r.Right) / 2, Top() + 96, m.TextWidth(name));
}

// An unavailable tile shows the cannot-play message and is not selected.
void GameTile::Click() {
    std::int32_t index = grid_.FirstShown + Slot;
    if (!grid_.Available(index)) {
        grid_.ChooseGame(index);
        return;
    }
    PictureTile::Click();
}

GameGridScreen::GameGridScreen(ScreenManager& m)
    : GameSelectScreen(m),
      PageLeftButton(MakePageArrow(*this, -1, 0, [this](std::int32_t d) { SetFirstShown(FirstShown + 6 * d); })),
      PageRightButton(MakePageArrow(*this, 1, 0, [this](std::int32_t d) { SetFirstShown(FirstShown + 6 * d); })) {
    PageLeftButton.TabStop = false;
    PageRightButton.TabStop = false;
    for (std::int32_t k = 0; k < 6; ++k) {
        GameTile& tile = Make<GameTile>(*this, k, kTilePlaces[k].Left, kTilePlaces[k].Top, 144, m.GlyphHeight() + 96);
        // Tiles beyond the game count stay hidden.
        tile.SetVisible(GameCount() > k);
        Tiles.push_back(&tile);
    }
}

void GameGridScreen::Activate() {
    GameSelectScreen::Activate();
    // Opens on the page holding the selection: GameIndex 13 gives FirstShown 12.
    SetFirstShown(Manager().Config.GameIndex / 6 * 6);
}

void GameGridScreen::SelectGame(std::int32_t index) {
    // Clamped so an out-of-range index selects the first or last game.
    index = std::clamp(index, 0, std::max(GameCount() - 1, 0));
    for (GameTile* tile : Tiles) {
        tile->SetSelected(false);
    }
    GameSelectScreen::SelectGame(index);
    // The tile is marked against the old page; SetFirstShown below moves to the selection's page
    // and marks it again.
    std::int32_t slot = Manager().Config.GameIndex - FirstShown;
    if (slot >= 0 && slot < 6) {
        Tiles[static_cast<std::size_t>(slot)]->SetSelected(true);
    }
    SetFirstShown(Manager().Config.GameIndex / 6 * 6);
    Manager().InvalidateAll();
    // No widget keeps focus, so the new selection alone is highlighted.
    SetActiveWidget(nullptr);
}

void GameGridScreen::SetFirstShown(std::int32_t first) {
    std::int32_t count = GameCount();
    // Clamped to the last game, not to a page start, so the grid arrows can land between page
    // boundaries.
    FirstShown = std::clamp(first, 0, std::max(count - 1, 0));
    for (std::int32_t k = 0; k < 6; ++k) {
        Tiles[static_cast<std::size_t>(k)]->SetVisible(count - FirstShown > k);
    }
    for (GameTile* tile : Tiles) {
        tile->SetSelected(false);
    }
    std::int32_t slot = Manager().Config.GameIndex - FirstShown;
    if (slot >= 0 && slot < 6) {
        Tiles[static_cast<std::size_t>(slot)]->SetSelected(true);
    }
    PageLeftButton.SetVisible(FirstShown > 0);
    // The right arrow shows until the last page start: with 14 games that is (13) / 6 * 6 = 12, so
    // FirstShown 6 shows it and 12 hides it.
    PageRightButton.SetVisible(FirstShown < (count - 1) / 6 * 6);
    Manager().InvalidateAll();
}

void GameGridScreen::KeyDown(VirtualKey& key, ShiftState shift) {
    if (!Manager().Message.empty()) {
        GameSelectScreen::KeyDown(key, shift);  // dismisses it
        return;
    }
    std::int32_t index = Manager().Config.GameIndex;
    std::int32_t target = 0;
    // Targets may fall outside the games; MoveTo's search clamps them, so Left from game 0 stays
    // on 0.
    switch (key) {
        case VK_LEFT:
            target = index - 2;
            break;
        case VK_RIGHT:
            target = index + 2;
            break;
        case VK_UP:
            target = index - 1;
            break;
        case VK_DOWN:
            target = index + 1;
            break;
        case VK_PRIOR:
            target = index - 6;
            break;
        case VK_NEXT:
            target = index + 6;
            break;
        case VK_HOME:
            target = 0;
            break;
        case VK_END:
            target = GameCount() - 1;
            break;
        default:
            GameSelectScreen::KeyDown(key, shift);
            return;
    }
    MoveTo(target);
}

// Spans the full 640-unit width and is skipped by Tab.
GameListRow::GameListRow(Screen& screen, GameListScreen& list, std::int32_t slot, std::int32_t top, std::int32_t height)
    : Widget(screen, 0, top, 640, height), Slot(slot), list_(list) {
    TabStop = false;
    OnClick = [this](Widget&) { list_.SelectGame(Slot + list_.FirstShown); };
    OnDoubleClick = [this](Widget&) { list_.ShowPlay(); };
}

void GameListRow::SetSelected(bool selected) {
    Selected = selected;
    Invalidate();
}

void GameListRow::Paint() {
    std::int32_t index = list_.FirstShown + Slot;
    if (!Visible() || index >= list_.GameCount()) {
        return;
    }
    ScreenManager& m = Manager();
    const GameDescription& game = m.Packages.GameAt(static_cast<std::size_t>(index));
    std::int32_t y = m.ScaleY(Top());
    // Three columns: the name from 10 to 330, the model from 330 to 580, and the year
    // right-aligned at 630.
    m.DrawText(m.ScaleX(10), y, m.FitText(m.LocalText(game.Name), m.ScaleX(330) - m.ScaleX(10)), Selected);
    m.DrawText(m.ScaleX(330), y, m.FitText(m.LocalText(game.ModelText(&m.Texts)), m.ScaleX(580) - m.ScaleX(330)),
               Selected);
    m.DrawTextRight(m.ScaleX(630), y, m.FitText(m.LocalText(game.YearText(&m.Texts)), m.ScaleX(630) - m.ScaleX(580)),
                    Selected);
    if (!list_.Available(index)) {
        std::int32_t width = m.ScaleX(620);
        // One line across all three columns, from x 10 to 630.
        StrikeOut(m, m.ScaleX(10) + width / 2, Top(), width);
    }
}

// Widget::Enter runs between MuteSounds and UnmuteSounds, so sounds it asks for are silenced.
void GameListRow::Enter() {
    Manager().MuteSounds();
    Widget::Enter();
    Manager().UnmuteSounds();
}

void GameListRow::Click() {
    std::int32_t index = list_.FirstShown + Slot;
    if (!list_.Available(index)) {
        list_.ChooseGame(index);
        return;
    }
    Widget::Click();
    // Marks the row at once, as SelectGame from OnClick leaves the screen's active widget cleared.
    SetSelected(true);
}

GameListScreen::GameListScreen(ScreenManager& m) : GameSelectScreen(m) {
    std::int32_t h = m.LineHeight();
    // As many rows as fit 288 layout units, with the leftover split above and below; a line height
    // of 20 gives 14 rows, the first at 132.
    RowCount = 288 / h;
    for (std::int32_t k = 0; k < RowCount; ++k) {
        GameListRow& row = Make<GameListRow>(*this, k, 128 + (288 % h) / 2 + k * h, h);
        row.SetVisible(k < GameCount());
        Rows.push_back(&row);
    }
}

// Scrolls as little as possible: a game above the view becomes the top row, one below it the
// bottom row; with 14 rows and FirstShown 0, selecting game 20 gives FirstShown 7.
void GameListScreen::SelectGame(std::int32_t index) {
    for (GameListRow* row : Rows) {
        row->SetSelected(false);
    }
    GameSelectScreen::SelectGame(index);
    std::int32_t game = Manager().Config.GameIndex;
    std::int32_t slot = game - FirstShown;
    if (slot >= 0 && slot < RowCount) {
        Rows[static_cast<std::size_t>(slot)]->SetSelected(true);
    }
    if (game < FirstShown) {
        SetFirstShown(game);
    } else if (game > FirstShown + RowCount - 1) {
        SetFirstShown(game - (RowCount - 1));
    }
    SetActiveWidget(nullptr);
}

void GameListScreen::SetFirstShown(std::int32_t first) {
    // Not clamped; SelectGame only passes values that keep the selection in view.
    FirstShown = first;
    for (std::int32_t k = 0; k < RowCount; ++k) {
        GameListRow& row = *Rows[static_cast<std::size_t>(k)];
        row.SetVisible(k < GameCount() - FirstShown);
        row.SetSelected(false);
    }
    std::int32_t slot = Manager().Config.GameIndex - FirstShown;
    if (slot >= 0 && slot < RowCount) {
        Rows[static_cast<std::size_t>(slot)]->SetSelected(true);
    }
}

void GameListScreen::KeyDown(VirtualKey& key, ShiftState shift) {
    if (!Manager().Message.empty()) {
        GameSelectScreen::KeyDown(key, shift);  // dismisses it
        return;
    }
    std::int32_t index = Manager().Config.GameIndex;
    std::int32_t count = GameCount();
    // Paging moves one row less than the view, so the edge row stays visible.
    std::int32_t page = RowCount - 1;
    switch (key) {
        case VK_UP:
            MoveTo(std::max(index - 1, 0));
            return;
        case VK_DOWN:
            MoveTo(std::min(index + 1, count - 1));
            return;
        case VK_PRIOR:
            MoveTo(index - page <= 0 ? 0 : index - page);
            return;
        case VK_NEXT:
            MoveTo(index + page < count - 1 ? index + page : count - 1);
            return;
        case VK_HOME:
            MoveTo(0);
            return;
        case VK_END:
            MoveTo(count - 1);
            return;
        default:
            GameSelectScreen::KeyDown(key, shift);
            return;
    }
}

}  // namespace bk
