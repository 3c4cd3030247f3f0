/*
 * Builds the program's screens and looks them up again by type. CreateScreens hands each new
 * screen to the manager in a fixed order. The lookup functions fetch a screen by its index
 * constant and cast it without a check, so each constant must match the screen's position in that
 * order.
 */
#include "screens/screen_set.h"

#include <memory>

#include "screens/exit_screen.h"
#include "screens/game_screen.h"
#include "screens/game_select_screen.h"
#include "screens/graphics_settings_page.h"
#include "screens/hall_of_fame_screen.h"
#include "screens/information_screens.h"
#include "screens/intro_screen.h"
#include "screens/language_select_screen.h"
#include "screens/loading_screen.h"
#include "screens/settings_pages.h"
#include "ui/screen_manager.h"

namespace bk {
namespace {

// Each screen type is built from the manager alone, and the manager receives it through a
// unique_ptr.
template <typename S>
void Add(ScreenManager& manager) {
    manager.AdoptScreen(std::make_unique<S>(manager));
}

}  // namespace

// Reordering, adding or removing a call shifts every later index, so the *Of lookups would cast
// the wrong screen.
void CreateScreens(ScreenManager& manager) {
    // Index order: each screen adds itself to the manager's list as it is made.
    Add<IntroScreen>(manager);
    Add<LanguageSelectScreen>(manager);
    Add<GameGridScreen>(manager);
    Add<GameListScreen>(manager);
    Add<LoadingScreen>(manager);
    Add<GameScreen>(manager);
    Add<InformationScreen>(manager);
    Add<InstructionsScreen>(manager);
    Add<ExitScreen>(manager);
    Add<HallOfFameScreen>(manager);
    Add<GraphicsSettingsPage>(manager);
    Add<SoundSettingsPage>(manager);
    Add<ControlsSettingsPage>(manager);
    Add<AdvancedSettingsPage>(manager);
}

IntroScreen& IntroScreenOf(const ScreenManager& manager) {
    // This is a static_cast with no type check, correct only while IntroScreenIndex names the slot
    // filled by the first call above.
    return static_cast<IntroScreen&>(manager.ScreenAt(IntroScreenIndex));
}
GameGridScreen& GridScreenOf(const ScreenManager& manager) {
    return static_cast<GameGridScreen&>(manager.ScreenAt(GameGridScreenIndex));
}
GameListScreen& ListScreenOf(const ScreenManager& manager) {
    return static_cast<GameListScreen&>(manager.ScreenAt(GameListScreenIndex));
}
LoadingScreen& LoadingScreenOf(const ScreenManager& manager) {
    return static_cast<LoadingScreen&>(manager.ScreenAt(LoadingScreenIndex));
}
GameScreen& GameScreenOf(const ScreenManager& manager) {
    return static_cast<GameScreen&>(manager.ScreenAt(GameScreenIndex));
}

}  // namespace bk
