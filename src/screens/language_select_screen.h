// The language selection: a tile with flag and name for every language, six to a page. Accept
// switches every text and every language-specific picture at once and saves the choice.
#pragma once

#include <array>
#include <cstdint>

#include "ui/picture_tile.h"
#include "ui/screen.h"
#include "ui/widget.h"

namespace bk {

class LanguageSelectScreen;

// A language's tile: its flag with its name below.
class LanguageTile : public PictureTile {
public:
    LanguageTile(Screen& screen, LanguageSelectScreen& languages, std::int32_t slot, std::int32_t left,
                 std::int32_t top, std::int32_t height);

protected:
    bool Content(std::int32_t& picture, std::u16string& nameId) const override;

private:
    LanguageSelectScreen& languages_;
};

class LanguageSelectScreen : public Screen {
public:
    explicit LanguageSelectScreen(ScreenManager& manager);

    static constexpr std::int32_t kTilesPerPage = 6;

    ImageButton& BackButton;
    ImageButton& AcceptButton;
    ImageButton& PageLeftButton;
    ImageButton& PageRightButton;
    std::array<LanguageTile*, kTilesPerPage> Tiles{};

    // The highlighted language (not yet the active one) and the language in the first tile.
    std::int32_t Chosen = 0;
    std::int32_t FirstShown = 0;

    std::int32_t LanguageCount() const;
    void Choose(std::int32_t index);
    void SetFirstShown(std::int32_t first);
    // Makes the highlighted language the active one: texts, pictures, settings file.
    void AcceptLanguage();

    void Activate() override;
    void Draw() override;
    void Update() override;
    void KeyDown(VirtualKey& key, ShiftState shift) override;
    void MouseWheel(int delta) override;

private:
    // Tiles, their highlight and the arrows for the page at FirstShown.
    void ShowPage();
    void MarkSelectedTile();
    void RefreshAcceptButton();
};

}  // namespace bk
