// Measurements of the game screen that a benchmark loop cannot give: how the 10 ms tick keeps
// real time over minutes, the cost of a frame while a game runs against copying its dirty
// area, the delay from a key press to the changed segment on the screen, and the time from
// Play to the game's first frame.
//
//   bench_game_screen                  everything, with a drift run of 20 s
//   bench_game_screen --drift SECONDS  the drift run alone
//   bench_game_screen --play | --frame | --key | --view
//                                      Play to the first frame, the frame cost, the key delay,
//                                      switching between the device and the LCD view
//   BK_FRAMES=N bench_game_screen --frame   N passes of the loop instead of 3000
//   BK_RECTS=1 bench_game_screen --frame    also each frame's time and presented rectangles
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "core/text.h"
#include "data/package_manager.h"
#include "data/settings.h"
#include "fakes/memory_display.h"
#include "games/driver_registry.h"
#include "games/game_runner.h"
#include "games/tick_timer.h"
#include "platform/sdl/sdl_timer.h"
#include "platform/timer.h"
#include "screens/game_screen.h"
#include "screens/loading_screen.h"
#include "screens/screen_set.h"
#include "ui/screen_manager.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The process's CPU time in milliseconds: what the program itself spent, whatever else the
// machine is doing.
double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(std::min<double>(v.size() - 1, std::floor(p * (v.size() - 1) + 0.5)))];
}

// A tick timer with the egg game's logic behind it, run by a plain SDL event loop as the
// program's loop runs it: device time (10 ms a step) against the wall clock.
void Drift(double seconds) {
    SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_TIMER);
    bk::GameDriver driver;
    bk::DriverRegistry::FindDriver(u"EG26_Egg", driver);
    driver.Init();
    std::vector<std::uint8_t> segments(80);
    bk::SoundCode sound = bk::NoSound;
    std::vector<double> intervals;
    std::int64_t steps = 0;
    double last = -1;
    bk::platform::SdlTickSource ticks;
    bk::TickTimer::SetTickSource(&ticks);
    bk::TickTimer timer;
    timer.SetInterval(10);
    timer.SetResolution(0);
    auto wallStart = std::chrono::system_clock::now();
    timer.SetOnTimer([&] {
        driver.Step(steps % 500 == 0 ? bk::ButtonGameB : 0, 80, segments.data(), sound);
        ++steps;
        double now = bk::platform::MonotonicMs();
        if (last >= 0) {
            intervals.push_back(now - last);
        }
        last = now;
    });
    auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, 50) && e.type == SDL_USEREVENT && e.user.code == bk::platform::TickMessage) {
            bk::TickTimer::DeliverTickMessage(reinterpret_cast<std::uintptr_t>(e.user.data1), true);
        }
    }
    timer.SetEnabled(false);
    bk::TickTimer::SetTickSource(nullptr);
    double wallMs = std::chrono::duration<double, std::milli>(std::chrono::system_clock::now() - wallStart).count();
    double deviceMs = steps * 10.0;
    std::printf("drift: %.0f s of wall clock, %lld steps = %.0f ms of device time, difference %.1f ms (%.4f %%)\n",
                wallMs / 1000, static_cast<long long>(steps), deviceMs, deviceMs - wallMs,
                100.0 * (deviceMs - wallMs) / wallMs);
    std::printf("tick intervals: median %.2f ms, 99th percentile %.2f ms, max %.2f ms over %zu intervals\n",
                Percentile(intervals, 0.5), Percentile(intervals, 0.99), Percentile(intervals, 1.0), intervals.size());
    driver.Done();
}

struct Program {
    std::filesystem::path folder;
    std::string settingsPath;
    std::unique_ptr<bk::PackageManager> packages;
    bk::platform::MemoryDisplay* display = nullptr;
    std::unique_ptr<bk::MainWindow> window;

    Program(int width, int height, bool highQuality) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // A folder of its own: the program keeps a running game's state beside its settings,
        // and a kept game would come back paused in the next run.
        folder = std::filesystem::temp_directory_path() / ("bk-game-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        settingsPath = (folder / "BKConfig.cfg").string();
        bk::Settings s(settingsPath);
        s.ScreenWidth = width;
        s.ScreenHeight = height;
        s.Fullscreen = false;
        s.HighQualityScaling = highQuality;
        s.Save();
        packages = bk::PackageManager::Create(std::string(BK_BIN_DIR) + "/");
        auto memory = std::make_unique<bk::platform::MemoryDisplay>();
        display = memory.get();
        window = std::make_unique<bk::MainWindow>(*packages, std::move(memory), settingsPath);
        window->FormCreate();
        window->Show();
        window->FormKeyDown(bk::VK_SPACE, bk::ShiftState::None);
    }
    ~Program() {
        window.reset();
        std::filesystem::remove_all(folder);
    }
    bk::ScreenManager& Screens() { return *window->Screens(); }
    bk::GameScreen& Game() { return GameScreenOf(Screens()); }
    // Play on the selection, frames until the game's first frame is drawn; milliseconds.
    double PlayToFirstFrame(int gameIndex, double* cpu = nullptr) {
        window->Config()->GameIndex = gameIndex;
        auto start = Clock::now();
        double cpuStart = CpuMs();
        window->FormKeyDown(bk::VK_RETURN, bk::ShiftState::None);
        while (Screens().CurrentIndex == bk::LoadingScreenIndex) {
            window->FrameTick();
        }
        window->FrameTick();
        if (cpu != nullptr) {
            *cpu = CpuMs() - cpuStart;
        }
        return Ms(Clock::now() - start);
    }
};

void PlayToFirstFrame() {
    Program program(1920, 1080, true);
    std::vector<double> times;
    std::vector<double> cpuTimes;
    for (std::size_t i = 0; i < program.packages->GameCount(); ++i) {
        double cpu = 0;
        times.push_back(program.PlayToFirstFrame(static_cast<int>(i), &cpu));
        cpuTimes.push_back(cpu);
        std::printf("  %s: %.0f ms (CPU %.0f ms), %zu segments\n",
                    bk::Utf16ToUtf8(program.Game().Runner()->Config.GameId).c_str(), times.back(), cpu,
                    program.Game().Runner()->Config.Segments.size());
        program.window->FormKeyDown(bk::VK_ESCAPE, bk::ShiftState::None);
    }
    std::printf(
        "Play to the first game frame at 1920 x 1080, high quality: median %.0f ms, slowest %.0f ms (%zu games); "
        "CPU median %.0f ms, slowest %.0f ms\n",
        Percentile(times, 0.5), Percentile(times, 1.0), times.size(), Percentile(cpuTimes, 0.5),
        Percentile(cpuTimes, 1.0));
}

// Frames of a running game (Busy Chef's automatic player) at 1920 x 1080: the frame's cost
// against memcpy of the rectangles it presented.
void FrameCost() {
    Program program(1920, 1080, true);
    program.window->Config()->AutoplayMode = true;
    program.PlayToFirstFrame(2);
    program.Game().GameAButton.Click();
    std::vector<double> frameMs;
    std::vector<double> copyMs;
    const int width = 1920;
    std::vector<std::uint32_t> a(static_cast<std::size_t>(width) * 1080, 7), b(a.size());
    int rounds = std::getenv("BK_FRAMES") != nullptr ? std::atoi(std::getenv("BK_FRAMES")) : 3000;
    const bool listRects = std::getenv("BK_RECTS") != nullptr;
    for (int i = 0; i < rounds; ++i) {
        program.Game().Tick();
        program.display->Presented.clear();
        auto start = Clock::now();
        program.window->FrameTick();
        auto frame = Clock::now() - start;
        if (program.display->Presented.empty()) {
            continue;
        }
        start = Clock::now();
        for (const bk::Rect& r : program.display->Presented.back()) {
            for (int y = r.Top; y < r.Bottom; ++y) {
                std::memcpy(&b[static_cast<std::size_t>(y) * width + r.Left],
                            &a[static_cast<std::size_t>(y) * width + r.Left], static_cast<std::size_t>(r.Width()) * 4);
            }
        }
        copyMs.push_back(Ms(Clock::now() - start));
        frameMs.push_back(Ms(frame));
        if (listRects) {
            // Each frame's cost, its copy's, and the rectangles it presented (width x height at left, top).
            std::printf("%.4f ms, copy %.4f ms:", frameMs.back(), copyMs.back());
            for (const bk::Rect& r : program.display->Presented.back()) {
                std::printf(" %dx%d@%d,%d", r.Width(), r.Height(), r.Left, r.Top);
            }
            std::printf("\n");
        }
    }
    std::vector<double> ratios;
    double area = 0;
    for (std::size_t i = 0; i < frameMs.size(); ++i) {
        ratios.push_back(frameMs[i] / std::max(copyMs[i], 1e-6));
    }
    for (const auto& rects : program.display->Presented) {
        for (const bk::Rect& r : rects) {
            area += static_cast<double>(r.Width()) * r.Height();
        }
    }
    std::printf(
        "game frame at 1920 x 1080: %zu frames with changes; a frame median %.3f ms (99th percentile %.3f ms), "
        "memcpy of the same rectangles median %.4f ms; per-frame ratio median %.1f\n",
        frameMs.size(), Percentile(frameMs, 0.5), Percentile(frameMs, 0.99), Percentile(copyMs, 0.5),
        Percentile(ratios, 0.5));
    (void)area;
}

// A key pressed through the event queue, with the real 10 ms timer and the program's loop:
// the time until the first step that sees it, and until the frame after that step is
// presented (that frame shows whatever the step changed, and the device button's pressed look).
void KeyToScreen() {
    Program program(1024, 768, true);
    program.PlayToFirstFrame(0);
    auto runFor = [&](double ms) {
        auto end = Clock::now() + std::chrono::duration<double, std::milli>(ms);
        while (Clock::now() < end) {
            program.window->FrameTimer().PumpOnce(*program.window, 1);
        }
    };
    runFor(200);
    std::vector<double> toStep;
    std::vector<double> toScreen;
    for (int i = 0; i < 50; ++i) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = i % 2 ? SDLK_PAGEDOWN : SDLK_HOME;
        e.key.keysym.scancode = i % 2 ? SDL_SCANCODE_PAGEDOWN : SDL_SCANCODE_HOME;
        bk::ButtonMask bit = i % 2 ? bk::ButtonDownRight : bk::ButtonUpLeft;
        auto start = Clock::now();
        SDL_PushEvent(&e);
        bool stepped = false;
        while (Ms(Clock::now() - start) < 200) {
            program.display->Presented.clear();
            program.window->FrameTimer().PumpOnce(*program.window, 0);
            if (!stepped && (program.Game().KeyboardMask & bit) != 0) {
                // The pass that ran the step also ran the frame after it (or will the next).
                stepped = true;
                toStep.push_back(Ms(Clock::now() - start));
            }
            if (stepped && !program.display->Presented.empty()) {
                toScreen.push_back(Ms(Clock::now() - start));
                break;
            }
        }
        e.type = SDL_KEYUP;
        SDL_PushEvent(&e);
        runFor(37);
    }
    std::printf(
        "key press to the step that sees it: median %.1f ms, 99th percentile %.1f ms; to the frame presented "
        "after it: median %.1f ms, 99th percentile %.1f ms (%zu presses)\n",
        Percentile(toStep, 0.5), Percentile(toStep, 0.99), Percentile(toScreen, 0.5), Percentile(toScreen, 0.99),
        toScreen.size());
    std::printf("mixer buffer (the longest a started sound waits for the device): %.1f ms\n",
                program.window->Sound().BufferMs());
}

}  // namespace

// Z on the game screen to the first frame of the other view, at full HD and at 4K: the first
// switch to the LCD view makes its pictures (the loading screen), later ones find both views
// ready.
void SwitchViews() {
    for (auto [width, height] : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
        Program program(width, height, true);
        program.window->Config()->GameView = bk::kGameViewDevice;
        program.PlayToFirstFrame(0);
        std::printf("view switch at %d x %d, %s:\n", width, height,
                    bk::Utf16ToUtf8(program.Game().Runner()->Config.GameId).c_str());
        const char* names[] = {"device -> LCD, pictures made", "LCD -> device, ready", "device -> LCD, ready"};
        for (const char* name : names) {
            auto start = Clock::now();
            double cpuStart = CpuMs();
            program.window->FormKeyDown(bk::VK_A + 25, bk::ShiftState::None);
            while (program.Screens().CurrentIndex == bk::LoadingScreenIndex) {
                program.window->FrameTick();
            }
            program.window->FrameTick();
            std::printf("  %s: %.1f ms (CPU %.1f ms)\n", name, Ms(Clock::now() - start), CpuMs() - cpuStart);
        }
    }
}

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--drift") == 0) {
        Drift(std::atof(argv[2]));
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--play") == 0) {
        PlayToFirstFrame();
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--key") == 0) {
        KeyToScreen();
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--view") == 0) {
        SwitchViews();
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--frame") == 0) {
        FrameCost();
        return 0;
    }
    PlayToFirstFrame();
    FrameCost();
    KeyToScreen();
    Drift(20);
    return 0;
}
