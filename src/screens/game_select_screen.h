// The game selection: the program's main menu, as pages of picture tiles (the grid) or as a
// scrolled list of rows. The selection itself is the GameIndex setting, so both views and the
// information and instructions screens always agree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/picture_tile.h"
#include "ui/screen.h"
#include "ui/widget.h"

namespace bk {

class GameDescription;
class ScreenManager;

// The message for a game that cannot be played: its name, and on the next line its package
// and what is wrong with it (its LoadProblem).
std::u16string CannotPlayMessage(const ScreenManager& manager, const GameDescription& game);

class GameSelectScreen : public Screen {
public:
    explicit GameSelectScreen(ScreenManager& manager);

    ImageButton& ExitButton;
    ImageButton& SettingsButton;
    ImageButton& RandomButton;
    ImageButton& PlayButton;
    ImageButton& InformationButton;
    ImageButton& InstructionsButton;
    ImageButton& ViewButton;
    std::int32_t FirstShown = 0;

    // Stores the selection (the views clamp it and follow it with their page or rows).
    virtual void SelectGame(std::int32_t index);
    virtual void SetFirstShown(std::int32_t index) { FirstShown = index; }
    // Starts the selected game: the game screen loads it first when needed. A game that could
    // not be loaded in this run is not started again; the message says why.
    void ShowPlay();
    std::int32_t GameCount() const;
    // Whether game `index` exists and has not failed to load in this run.
    bool Available(std::int32_t index) const;
    // The available game nearest to `index` (clamped to the list) going by `step` (+1 or -1),
    // else the nearest the other way; `index` clamped when no game is available.
    std::int32_t NearestAvailable(std::int32_t index, std::int32_t step) const;
    // Takes a game the player points at: selects it, or shows why it cannot be played.
    // False when it cannot.
    bool ChooseGame(std::int32_t index);

    void Activate() override;
    void Update() override;
    void Draw() override;
    // While a message shows, the first key or click only dismisses it.
    void KeyDown(VirtualKey& key, ShiftState shift) override;
    void MouseDown(platform::MouseButton button, ShiftState shift, int x, int y) override;
    void MouseWheel(int delta) override;

protected:
    // Selects the available game nearest to `target` going from the current selection
    // toward it, with the click sound.
    void MoveTo(std::int32_t target);

private:
    void DrawMessage();
    bool DismissMessage();
    bool redrawPending_ = false;
};

// A preview tile of the grid: the game's picture with its name below.
class GameTile : public PictureTile {
public:
    GameTile(Screen& screen, class GameGridScreen& grid, std::int32_t slot, std::int32_t left, std::int32_t top,
             std::int32_t width, std::int32_t height);

    void Paint() override;
    void Click() override;

protected:
    bool Content(std::int32_t& picture, std::u16string& nameId) const override;

private:
    GameGridScreen& grid_;
};

class GameGridScreen : public GameSelectScreen {
public:
    explicit GameGridScreen(ScreenManager& manager);
    ImageButton& PageLeftButton;
    ImageButton& PageRightButton;
    std::vector<GameTile*> Tiles;

    void SelectGame(std::int32_t index) override;
    void SetFirstShown(std::int32_t index) override;
    void Activate() override;
    void KeyDown(VirtualKey& key, ShiftState shift) override;
};

// A row of the list: name, model and year.
class GameListRow : public Widget {
public:
    GameListRow(Screen& screen, class GameListScreen& list, std::int32_t slot, std::int32_t top, std::int32_t height);
    std::int32_t Slot;
    bool Selected = false;
    void SetSelected(bool selected);
    void Paint() override;
    void Enter() override;
    void Click() override;

private:
    GameListScreen& list_;
};

class GameListScreen : public GameSelectScreen {
public:
    explicit GameListScreen(ScreenManager& manager);
    std::int32_t RowCount = 0;
    std::vector<GameListRow*> Rows;

    void SelectGame(std::int32_t index) override;
    void SetFirstShown(std::int32_t index) override;
    void KeyDown(VirtualKey& key, ShiftState shift) override;
};

}  // namespace bk
