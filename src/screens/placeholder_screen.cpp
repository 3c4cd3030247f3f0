/*
 * Fills the buffer black and draws its caption before the base widgets. Esc always goes to the
 * place chosen at construction and is never passed on. Enter quits only when built with
 * Enter::Quits; every other key goes to the base screen.
 */
#include "screens/placeholder_screen.h"

#include "ui/screen_manager.h"

namespace bk {

void PlaceholderScreen::Draw() {
    ScreenManager& m = Manager();
    m.FillRect({0, 0, m.BufferWidth(), m.BufferHeight()}, 0x000000);
    m.DrawPicture(caption_);
    Screen::Draw();
}

void PlaceholderScreen::KeyDown(VirtualKey& key, ShiftState shift) {
    ScreenManager& m = Manager();
    if (key == VK_ESCAPE) {
        switch (back_) {
            case Back::ToSelection:
                m.ShowGameSelection();
                break;
            case Back::ToExit:
                m.ShowScreen(ExitScreenIndex);
                break;
            case Back::ToSettings:
                m.ShowScreen(GraphicsSettingsPageIndex);
                break;
        }
        return;
    }
    if (key == VK_RETURN && enter_ == Enter::Quits) {
        m.Quit();
        return;
    }
    Screen::KeyDown(key, shift);
}

}  // namespace bk
