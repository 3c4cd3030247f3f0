// A screen that is not built yet: it shows its caption, Esc leads back, and the exit slot's
// Enter ends the program, so every road through the program stays open.
#pragma once

#include <cstdint>

#include "ui/screen.h"

namespace bk {

class PlaceholderScreen : public Screen {
public:
    enum class Back { ToSelection, ToExit, ToSettings };
    enum class Enter { Nothing, Quits };

    PlaceholderScreen(ScreenManager& manager, const std::int32_t& caption, Back back, Enter enter = Enter::Nothing)
        : Screen(manager), caption_(caption), back_(back), enter_(enter) {}

    void Draw() override;
    void KeyDown(VirtualKey& key, ShiftState shift) override;

private:
    const std::int32_t& caption_;
    Back back_;
    Enter enter_;
};

}  // namespace bk
