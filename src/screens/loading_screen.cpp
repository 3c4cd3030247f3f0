/*
 * Shows the loading screen while the chosen game's device and segment pictures are prepared, one
 * step per drawn frame. Activate resets the progress and detaches the game view. Update asks for a
 * full redraw every frame. Each Draw paints the captions and the bar and, while busy, runs one
 * Step. The steps go from beginning the device pictures, through one segment per frame, to
 * finishing them, reattaching the view and showing the game screen. A failed step ends in Abandon
 * instead.
 */
#include "screens/loading_screen.h"

#include <cstdint>

#include "games/game_runner.h"
#include "screens/game_screen.h"
#include "screens/screen_set.h"
#include "ui/screen_manager.h"

namespace bk {

void LoadingScreen::Activate() {
    busy_ = true;
    firstFrame_ = true;
    // Resetting both counters lets a second game start from an empty bar.
    LoadStep = 0;
    LoadedSegments = 0;
    // The game's pictures are made anew step by step; nothing may draw them meanwhile.
    GameScreenOf(Manager()).View().SetAttached(false);
}

void LoadingScreen::Update() {
    Manager().InvalidateAll();
}

std::int32_t LoadingScreen::Total() const {
    // With no runner the total is zero, so step 2 moves straight on to step 3.
    GameRunner* runner = GameScreenOf(Manager()).Runner();
    return runner != nullptr ? static_cast<std::int32_t>(runner->Config.Segments.size()) : 0;
}

std::int32_t LoadingScreen::BarWidth() const {
    const ScreenManager& m = Manager();
    std::int32_t total = Total();
    std::int64_t part = 0;
    if (total > 0) {
        // Multiplied first, then divided to the nearest integer.
        std::int64_t product = std::int64_t{m.ScaleX(320)} * LoadedSegments;
        part = (product + total / 2) / total;
    }
    // The bar starts ScaleX(160) wide and grows by up to ScaleX(320) as segments finish.
    return m.ScaleX(160) + static_cast<std::int32_t>(part);
}

void LoadingScreen::Draw() {
    ScreenManager& m = Manager();
    m.Canvas().FillRect({0, 0, m.BufferWidth(), m.BufferHeight()}, 0x000000);
    Screen::Draw();
    m.DrawPicture(m.Pictures.CaptionGameLoading);
    m.DrawPicture(m.Pictures.CaptionPleaseWait);
    m.Canvas().DrawPicturePart(m.Pictures.Progress, {0, 0, BarWidth(), m.ScaleY(32)}, 0, m.ScaleY(284));
    if (busy_) {
        // Drawing comes first, so each frame shows the progress from before this step.
        Step();
    }
}

void LoadingScreen::Abandon() {
    // The game screen has dropped the game and put the player back on the selection.
    busy_ = false;
    LoadStep = 4;
}

void LoadingScreen::Step() {
    ScreenManager& m = Manager();
    GameScreen& game = GameScreenOf(m);
    switch (LoadStep) {
        // Step 0 only advances, so one whole frame passes with an empty bar before any picture
        // work.
        case 0:
            LoadStep = 1;
            break;
        case 1:
            if (!game.BeginDevicePictures()) {
                Abandon();
                break;
            }
            LoadStep = 2;
            break;
        case 2:
            if (LoadedSegments < Total()) {
                // Exactly one segment is loaded per frame; on failure LoadedSegments keeps the
                // failing index.
                if (!game.LoadDevicePicture(static_cast<std::size_t>(LoadedSegments))) {
                    Abandon();
                    break;
                }
                ++LoadedSegments;
            } else {
                LoadStep = 3;
            }
            break;
        case 3: {
            game.FinishDevicePictures();
            // The view is reattached before the switch, so the game screen can draw its pictures.
            game.View().SetAttached(true);
            busy_ = false;
            LoadStep = 4;
            m.ShowScreen(GameScreenIndex);
            break;
        }
        // Step 4 and any other value do nothing; the screen then only redraws.
        default:
            break;
    }
}

}  // namespace bk
