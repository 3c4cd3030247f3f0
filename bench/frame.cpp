// The program's own drawing costs: a whole loading pass (every menu picture, preview and flag
// prepared for the display) and one frame with a dozen small dirty rectangles, against
// copying the same rectangles with memcpy.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "app/main_window.h"
#include "data/package_manager.h"
#include "data/settings.h"
#include "fakes/memory_display.h"
#include "ui/screen_manager.h"

namespace {

std::string TempSettings() {
    return (std::filesystem::temp_directory_path() / ("bk-bench-" + std::to_string(::getpid()) + ".cfg")).string();
}

std::unique_ptr<bk::MainWindow> MakeWindow(bk::PackageManager& packages, int width, int height,
                                           bk::platform::MemoryDisplay*& display) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string path = TempSettings();
    bk::Settings settings(path);
    settings.ScreenWidth = width;
    settings.ScreenHeight = height;
    settings.Fullscreen = false;
    settings.HighQualityScaling = true;
    settings.Save();
    auto memory = std::make_unique<bk::platform::MemoryDisplay>();
    display = memory.get();
    auto window = std::make_unique<bk::MainWindow>(packages, std::move(memory), path, false);
    window->FormCreate();
    return window;
}

void BM_LoadingPass(benchmark::State& state) {
    auto packages = bk::PackageManager::Create(std::string(BK_BIN_DIR) + "/");
    bk::platform::MemoryDisplay* display = nullptr;
    auto window = MakeWindow(*packages, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), display);
    for (auto _ : state) {
        display->Initialize();  // finalises first when initialised: a whole reload
    }
    std::filesystem::remove(TempSettings());
}
BENCHMARK(BM_LoadingPass)->Args({1024, 768})->Args({1920, 1440})->Unit(benchmark::kMillisecond)->Iterations(3);

// A dozen 40 x 40 rectangles spread over the screen, as a game's changing segments are.
std::vector<bk::Rect> DozenRects() {
    std::vector<bk::Rect> rects;
    for (int i = 0; i < 12; ++i) {
        int x = 100 + (i % 4) * 400, y = 200 + (i / 4) * 250;
        rects.push_back({x, y, x + 40, y + 40});
    }
    return rects;
}

void BM_DrawFrameDozenRects(benchmark::State& state) {
    auto packages = bk::PackageManager::Create(std::string(BK_BIN_DIR) + "/");
    bk::platform::MemoryDisplay* display = nullptr;
    auto window = MakeWindow(*packages, 1920, 1080, display);
    display->Initialize();
    window->FrameTick();  // the intro: one picture over the whole screen
    std::vector<bk::Rect> rects = DozenRects();
    for (auto _ : state) {
        for (const bk::Rect& r : rects) {
            window->Screens()->InvalidateRect(r);
        }
        window->Screens()->DrawFrame();
    }
    std::filesystem::remove(TempSettings());
}
BENCHMARK(BM_DrawFrameDozenRects)->Unit(benchmark::kMicrosecond);

// The floor: copying the same rectangles twice (back buffer to screen, as presenting does,
// and once more for drawing them) with memcpy.
void BM_MemcpyDozenRects(benchmark::State& state) {
    const int width = 1920, height = 1080;
    std::vector<std::uint32_t> a(static_cast<std::size_t>(width) * height, 1), b(a.size());
    std::vector<bk::Rect> rects = DozenRects();
    for (auto _ : state) {
        for (int pass = 0; pass < 2; ++pass) {
            for (const bk::Rect& r : rects) {
                for (int y = r.Top; y < r.Bottom; ++y) {
                    std::memcpy(&b[static_cast<std::size_t>(y) * width + r.Left],
                                &a[static_cast<std::size_t>(y) * width + r.Left],
                                static_cast<std::size_t>(r.Width()) * 4);
                }
            }
        }
        benchmark::DoNotOptimize(b.data());
    }
}
BENCHMARK(BM_MemcpyDozenRects)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
