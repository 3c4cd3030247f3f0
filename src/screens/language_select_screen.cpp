/*
 * Lays out up to six language tiles per page and moves a highlight (Chosen) over the languages by
 * keys, wheel, clicks and page arrows. Accept makes the highlighted language the active one.
 * Choose clamps the index and turns to the page that holds it. SetFirstShown and ShowPage set
 * which tiles, arrows and highlight show. Accept appears only while the highlight differs from the
 * saved language.
 */
#include "screens/language_select_screen.h"

#include <algorithm>
#include <string>

#include "core/text.h"
#include "data/language.h"
#include "data/package_manager.h"
#include "data/settings.h"
#include "data/string_table.h"
#include "ui/page_arrows.h"
#include "ui/screen_manager.h"
#include "ui/window_services.h"

namespace bk {
namespace {

// A tile's top-left corner, in the same units as the tile sizes below.
struct Place {
    std::int16_t Left, Top;
};

// Where the tiles lie for one to six languages (row k for k + 1 languages; seven or more use
// the last row). Slots a layout does not use are never shown.
constexpr Place kTileLayouts[LanguageSelectScreen::kTilesPerPage][LanguageSelectScreen::kTilesPerPage] = {
    {{248, 180}, {50, 108}, {50, 252}, {248, 108}, {445, 108}, {445, 252}},
    {{117, 180}, {379, 180}, {50, 252}, {248, 108}, {445, 108}, {445, 252}},
    {{50, 180}, {248, 180}, {461, 180}, {248, 108}, {445, 108}, {445, 252}},
    {{117, 108}, {117, 252}, {379, 108}, {379, 252}, {445, 108}, {445, 252}},
    {{50, 180}, {248, 108}, {248, 252}, {445, 108}, {445, 252}, {445, 252}},
    {{50, 108}, {50, 252}, {248, 108}, {248, 252}, {445, 108}, {445, 252}},
};

// The flag picture is 144 x 96 units; the name sits under it and may be wider (up to 200).
constexpr std::int32_t kTileWidth = 144;
constexpr std::int32_t kNameTop = 102;
constexpr std::int32_t kNameWidth = 200;

}  // namespace

LanguageTile::LanguageTile(Screen& screen, LanguageSelectScreen& languages, std::int32_t slot, std::int32_t left,
                           std::int32_t top, std::int32_t height)
    : PictureTile(screen, slot, left, top, kTileWidth, height, kNameTop, kNameWidth), languages_(languages) {
    // Slot is the tile's position on the page, so FirstShown + Slot is the language index; a
    // double click accepts whichever language the first click chose.
    OnClick = [this](Widget&) { languages_.Choose(languages_.FirstShown + Slot); };
    OnDoubleClick = [this](Widget&) { languages_.AcceptLanguage(); };
}

bool LanguageTile::Content(std::int32_t& picture, std::u16string& nameId) const {
    // A slot past the last language on a short page has no content: with eight languages and
    // FirstShown 6, slots 2 to 5 give indices 8 to 11 and return false.
    std::int32_t index = languages_.FirstShown + Slot;
    if (index < 0 || index >= languages_.LanguageCount()) {
        return false;
    }
    const Language& language = Manager().Packages.LanguageAt(static_cast<std::size_t>(index));
    // A language package without flags shows only its name.
    picture = Selected ? language.FlagImage2 : language.FlagImage1;
    nameId = language.Name;
    return true;
}

LanguageSelectScreen::LanguageSelectScreen(ScreenManager& m)
    : Screen(m),
      BackButton(MakeBackButton(*this, [this] { Manager().ShowScreen(GraphicsSettingsPageIndex); })),
      AcceptButton(
          Make<ImageButton>([this](Widget&) { AcceptLanguage(); }, m.Pictures.Accept1, m.Pictures.Accept0, 496, 416)),
      PageLeftButton(
          MakePageArrow(*this, -1, 0, [this](std::int32_t d) { SetFirstShown(FirstShown + kTilesPerPage * d); })),
      PageRightButton(
          MakePageArrow(*this, 1, 0, [this](std::int32_t d) { SetFirstShown(FirstShown + kTilesPerPage * d); })) {
    // The layout is chosen once: the languages are fixed while the program runs.
    std::int32_t count = LanguageCount();
    // With zero languages the clamp keeps the index at 0, so the first row is used.
    const Place* layout = kTileLayouts[std::clamp(count, 1, kTilesPerPage) - 1];
    std::int32_t height = m.GlyphHeight() + kNameTop;
    for (std::int32_t k = 0; k < kTilesPerPage; ++k) {
        Tiles[static_cast<std::size_t>(k)] = &Make<LanguageTile>(*this, k, layout[k].Left, layout[k].Top, height);
    }
    // The upper bound max(count - 1, 0) keeps the clamp range valid and Chosen at 0 when there are
    // no languages.
    Chosen = std::clamp(m.Config.LanguageIndex, 0, std::max(count - 1, 0));
    ShowPage();
}

std::int32_t LanguageSelectScreen::LanguageCount() const {
    return static_cast<std::int32_t>(Manager().Packages.LanguageCount());
}

// Clears every highlight first, so at most one tile is highlighted, and none when Chosen lies on
// another page.
void LanguageSelectScreen::MarkSelectedTile() {
    for (LanguageTile* tile : Tiles) {
        tile->SetSelected(false);
    }
    std::int32_t slot = Chosen - FirstShown;
    if (slot >= 0 && slot < kTilesPerPage) {
        Tiles[static_cast<std::size_t>(slot)]->SetSelected(true);
    }
}

void LanguageSelectScreen::Choose(std::int32_t index) {
    Chosen = std::clamp(index, 0, std::max(LanguageCount() - 1, 0));
    MarkSelectedTile();
    // Turns to the page holding Chosen: Chosen 8 gives 8 / 6 * 6 = 6, the start of the second
    // page.
    SetFirstShown(Chosen / kTilesPerPage * kTilesPerPage);
    Manager().InvalidateAll();
}

void LanguageSelectScreen::SetFirstShown(std::int32_t first) {
    FirstShown = std::clamp(first, 0, std::max(LanguageCount() - 1, 0));
    ShowPage();
    Manager().InvalidateAll();
}

void LanguageSelectScreen::ShowPage() {
    std::int32_t count = LanguageCount();
    for (std::int32_t k = 0; k < kTilesPerPage; ++k) {
        // Tile k shows only while a language exists at FirstShown + k.
        Tiles[static_cast<std::size_t>(k)]->SetVisible(count - FirstShown > k);
    }
    MarkSelectedTile();
    PageLeftButton.SetVisible(FirstShown > 0);
    // The right arrow shows until the last page's start: with 13 languages that start is (13 - 1)
    // / 6 * 6 = 12, so FirstShown 0 and 6 show the arrow.
    PageRightButton.SetVisible(FirstShown < (count - 1) / kTilesPerPage * kTilesPerPage);
}

void LanguageSelectScreen::Activate() {
    Screen::Activate();
    // Each visit starts from the active language and its page, dropping any highlight left from an
    // earlier visit.
    Choose(Manager().Config.LanguageIndex);
    SetFirstShown(Chosen / kTilesPerPage * kTilesPerPage);
}

// Update and Draw both call this, so the button follows every change of Chosen.
void LanguageSelectScreen::RefreshAcceptButton() {
    AcceptButton.SetVisible(Chosen != Manager().Config.LanguageIndex);
}

void LanguageSelectScreen::Update() {
    RefreshAcceptButton();
    Screen::Update();
}

void LanguageSelectScreen::Draw() {
    ScreenManager& m = Manager();
    RefreshAcceptButton();
    m.Canvas().FillRect({0, 0, m.BufferWidth(), m.BufferHeight()}, 0x000000);
    m.DrawPicture(m.Pictures.CaptionSelectLanguage);
    Screen::Draw();
    // The counter is one-based, so the first language shows as 1/count; it is drawn at the left,
    // centred vertically in the top 64 units.
    std::u16string counter = DecimalText(std::int64_t{Chosen} + 1) + u"/" + DecimalText(LanguageCount());
    m.DrawText(m.ScaleX(10), m.ScaleY((64 - m.GlyphHeight()) / 2), counter, false);
}

void LanguageSelectScreen::KeyDown(VirtualKey& key, ShiftState shift) {
    switch (key) {
        case VK_ESCAPE:
            BackButton.Click();
            return;
        case VK_RETURN:
            AcceptLanguage();
            return;
        // Left and Right move by two and Up and Down by one, because the six-language layout sets
        // the tiles in columns of two.
        case VK_LEFT:
            Choose(Chosen - 2);
            return;
        case VK_RIGHT:
            Choose(Chosen + 2);
            return;
        case VK_UP:
            Choose(Chosen - 1);
            return;
        case VK_DOWN:
            Choose(Chosen + 1);
            return;
        case VK_PRIOR:
            Choose(Chosen - kTilesPerPage);
            return;
        case VK_NEXT:
            Choose(Chosen + kTilesPerPage);
            return;
        case VK_HOME:
            Choose(0);
            return;
        case VK_END:
            Choose(LanguageCount() - 1);
            return;
        default:
            Screen::KeyDown(key, shift);
            return;
    }
}

// A positive delta moves the highlight to the previous language and a negative one to the next;
// zero does nothing.
void LanguageSelectScreen::MouseWheel(int delta) {
    if (delta > 0) {
        Choose(Chosen - 1);
    } else if (delta < 0) {
        Choose(Chosen + 1);
    }
}

void LanguageSelectScreen::AcceptLanguage() {
    ScreenManager& m = Manager();
    // The click sounds even when the highlight is already the active language and nothing else
    // happens.
    m.PlayClickSound();
    if (Chosen == m.Config.LanguageIndex) {
        return;
    }
    // The texts switch first and the choice is saved before the display restarts; without a window
    // only the texts and the settings change.
    m.Packages.SelectLanguage(Chosen, m.Texts);
    m.Config.Save();
    // Every menu picture is loaded again, from the new language's package where it has one.
    if (m.Window != nullptr) {
        m.Window->RestartDisplay();
    }
    m.InvalidateAll();
}

}  // namespace bk
