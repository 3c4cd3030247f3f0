// The whole program in process on a display in memory with a known list of modes, for the
// settings tests: the menus driven with keys and the mouse as a user drives them, the settings
// file read back, and the program restarted on the same file.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "data/package_manager.h"
#include "data/settings.h"
#include "fakes/memory_display.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "ui/screen_manager.h"

namespace bk::test {

class RunningProgramFixture : public ::testing::Test {
protected:
    void SetUp() override {
        UseHeadlessDrivers();
        // The dummy video driver: the offscreen one starts the system's OpenGL libraries,
        // whose caches the leak checker reports.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        dir =
            std::filesystem::temp_directory_path() / ("bk-running-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        settingsPath = (dir / "BKConfig.cfg").string();
        packages = PackageManager::Create(std::string(BK_BIN_DIR) + "/");
    }
    void TearDown() override {
        window.reset();
        std::filesystem::remove_all(dir);
    }

    // Settings as a user left them before this run, in English whatever the locale of the
    // machine running the tests.
    void WriteSettings(int width, int height, int depth, bool fullScreen) {
        Settings s(settingsPath);
        s.Load();
        s.ScreenWidth = width;
        s.ScreenHeight = height;
        s.ScreenDepth = depth;
        s.Fullscreen = fullScreen;
        if (s.LanguageIndex < 0) {
            s.LanguageIndex = 0;
        }
        s.Save();
    }

    // Starts the program on a monitor offering these sizes (each at 8, 16 and 32 bits).
    void Start(std::vector<platform::DisplayMode> monitor = {{640, 480, 0}, {800, 600, 0}, {1024, 768, 0}}) {
        monitor_ = monitor;
        auto memory = std::make_unique<platform::MemoryDisplay>(monitor, monitor.back());
        display = memory.get();
        window = std::make_unique<MainWindow>(*packages, std::move(memory), settingsPath);
        window->FormCreate();
        window->Show();
        ASSERT_TRUE(window->Display().Initialized());
        window->FrameTick();
    }
    // Ends the program (which writes the settings file) and starts it again.
    void Restart() {
        window.reset();
        display = nullptr;
        Start(monitor_);
    }

    ScreenManager& Screens() { return *window->Screens(); }
    Settings& Config() { return *window->Config(); }

    void Key(VirtualKey key, ShiftState shift = ShiftState::None) {
        window->FormKeyDown(key, shift);
        window->FrameTick();
    }
    // A press and release of the left button at a point of the 640 x 480 layout.
    void ClickAt(int layoutX, int layoutY) {
        int x = Screens().ScaleX(layoutX), y = Screens().ScaleY(layoutY);
        display->MouseX = x;
        display->MouseY = y;
        Screens().MouseMove(ShiftState::None, x, y);
        Screens().MouseDown(platform::MouseButton::Left, ShiftState::Left, x, y);
        Screens().MouseUp(platform::MouseButton::Left, ShiftState::None, x, y);
        window->FrameTick();
    }

    std::string SettingsFile() const {
        std::ifstream in(settingsPath);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The settings as the file holds them.
    Settings SavedSettings() const {
        Settings s(settingsPath);
        s.Load();
        return s;
    }

    std::filesystem::path dir;
    std::string settingsPath;
    std::unique_ptr<PackageManager> packages;
    std::unique_ptr<MainWindow> window;
    platform::MemoryDisplay* display = nullptr;

private:
    std::vector<platform::DisplayMode> monitor_;
};

}  // namespace bk::test
