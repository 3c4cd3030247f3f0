// The program's fourteen screens: made in index order for a screen manager, which owns them
// from then on, and found again by their types.
#pragma once

namespace bk {

class ScreenManager;
class IntroScreen;
class GameGridScreen;
class GameListScreen;
class LoadingScreen;
class GameScreen;

// Makes the fourteen screens for `manager` and hands them over.
void CreateScreens(ScreenManager& manager);

IntroScreen& IntroScreenOf(const ScreenManager& manager);
GameGridScreen& GridScreenOf(const ScreenManager& manager);
GameListScreen& ListScreenOf(const ScreenManager& manager);
LoadingScreen& LoadingScreenOf(const ScreenManager& manager);
GameScreen& GameScreenOf(const ScreenManager& manager);

}  // namespace bk
