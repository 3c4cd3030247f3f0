/*
 * Draws the intro picture and opens the game selection on Space, Enter, Esc or any mouse button
 * press.
 */
#include "screens/intro_screen.h"

#include "ui/screen_manager.h"

namespace bk {

void IntroScreen::Draw() {
    Manager().DrawPicture(Manager().Pictures.Intro);
}

void IntroScreen::KeyDown(VirtualKey& key, ShiftState) {
    if (key == VK_SPACE || key == VK_RETURN || key == VK_ESCAPE) {
        Manager().ShowGameSelection();
    }
}

void IntroScreen::MouseDown(platform::MouseButton, ShiftState, int, int) {
    Manager().ShowGameSelection();
}

}  // namespace bk
