#include "screens/game_screen.h"

#include "games/game_runner.h"
#include "ui/screen_manager.h"

namespace bk {

GameScreen::GameScreen(ScreenManager& manager) : Screen(manager) {}
GameScreen::~GameScreen() = default;

void GameScreen::Draw() {
    ScreenManager& m = Manager();
    m.FillRect({0, 0, m.BufferWidth(), m.BufferHeight()}, 0x000000);
    Screen::Draw();
}

void GameScreen::KeyDown(VirtualKey& key, ShiftState shift) {
    if (key == VK_ESCAPE) {
        Manager().ShowGameSelection();
        return;
    }
    Screen::KeyDown(key, shift);
}

}  // namespace bk
