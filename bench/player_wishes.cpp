// The cost of what players asked for, on a 1920 x 1080 x 32 display in memory: a whole game
// frame with and without the LCD's shadow, the frames of a running game (only changed
// segments redrawn) with and without it, and one F12 screenshot (PNG encoding and writing).
//
//   bench_player_wishes [FRAMES]
#include <SDL.h>

#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "app/main_window.h"
#include "data/game_config.h"
#include "data/package_manager.h"
#include "data/settings.h"
#include "fakes/memory_display.h"
#include "screens/game_screen.h"
#include "screens/loading_screen.h"
#include "screens/screen_set.h"
#include "ui/screen_manager.h"

namespace {

double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = argc > 1 ? std::atoi(argv[1]) : 100;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("bk-bench-wishes-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string settingsPath = (dir / "BKConfig.cfg").string();
    {
        bk::Settings s(settingsPath);
        s.ScreenWidth = 1920;
        s.ScreenHeight = 1080;
        s.Fullscreen = false;
        s.LanguageIndex = 0;
        s.Save();
    }
    auto packages = bk::PackageManager::Create(std::string(BK_BIN_DIR) + "/");
    auto memory = std::make_unique<bk::platform::MemoryDisplay>(std::vector<bk::platform::DisplayMode>{{1920, 1080, 0}},
                                                                bk::platform::DisplayMode{1920, 1080, 0});
    bk::MainWindow window(*packages, std::move(memory), settingsPath, false);
    window.FormCreate();
    window.Show();
    window.ScreenshotDirectory = (dir / "shots").string();
    bk::ScreenManager& m = *window.Screens();
    for (std::size_t i = 0; i < packages->GameCount(); ++i) {
        if (bk::ReadGameConfig(packages->GameAt(i).Package()).GameId == u"EG26_Egg") {
            window.Config()->GameIndex = static_cast<std::int32_t>(i);
        }
    }
    m.ShowScreen(bk::GameScreenIndex);
    for (int i = 0; i < 2000 && m.CurrentIndex == bk::LoadingScreenIndex; ++i) {
        window.FrameTick();
    }
    bk::GameScreen& game = GameScreenOf(m);
    game.OneShotMask = bk::ButtonGameA;
    for (int i = 0; i < 300; ++i) {
        game.Tick();
    }
    window.FrameTick();

    std::printf("display %dx%d, %d frames each\n", window.Display().SurfaceWidth(), window.Display().SurfaceHeight(),
                frames);
    for (int shadow : {0, 20}) {
        window.Config()->LcdShadow = shadow;
        double start = CpuMs();
        for (int i = 0; i < frames; ++i) {
            m.InvalidateAll();
            window.FrameTick();
        }
        double whole = (CpuMs() - start) / frames;
        // A running game: a quarter second of steps between two frames, so that figures have
        // moved; only the changed segments are redrawn. The steps are timed apart.
        double drawing = 0;
        int drew = 0;
        for (int i = 0; i < frames; ++i) {
            for (int k = 0; k < 25; ++k) {
                game.Tick();
            }
            start = CpuMs();
            drew += window.FrameTick() ? 1 : 0;
            drawing += CpuMs() - start;
        }
        std::printf("LcdShadow %2d: whole frame %.2f ms, running game frame %.3f ms (%d of %d drew) (CPU)\n", shadow,
                    whole, drawing / frames, drew, frames);
    }
    int shots = std::max(frames / 10, 3);
    double start = CpuMs();
    auto wall = std::chrono::steady_clock::now();
    std::uintmax_t bytes = 0;
    for (int i = 0; i < shots; ++i) {
        std::string path = window.TakeScreenshot();
        bytes += path.empty() ? 0 : fs::file_size(path);
    }
    double cpu = (CpuMs() - start) / shots;
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall).count() / shots;
    std::printf("F12 screenshot: %.1f ms CPU, %.1f ms wall, %ju bytes a picture\n", cpu, ms, bytes / shots);
    fs::remove_all(dir);
    return 0;
}
