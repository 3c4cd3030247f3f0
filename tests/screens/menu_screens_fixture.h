// The whole program in process on a display in memory, with the pictures loaded, for tests
// that look at what the menu screens draw; and helpers to read the back buffer.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "data/package_manager.h"
#include "data/settings.h"
#include "fakes/memory_display.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "platform/surface.h"
#include "ui/screen_manager.h"

namespace bk::test {

class MenuScreensFixture : public ::testing::Test {
protected:
    void SetUp() override {
        UseHeadlessDrivers();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        dir =
            std::filesystem::temp_directory_path() / ("bk-screens-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        settingsPath = (dir / "BKConfig.cfg").string();
        // 640 x 480: one layout unit is one pixel, so rows can be compared exactly.
        Settings s(settingsPath);
        s.ScreenWidth = 640;
        s.ScreenHeight = 480;
        s.ScreenDepth = 32;
        s.Fullscreen = false;
        s.Save();
        packages = PackageManager::Create(std::string(BK_BIN_DIR) + "/");
    }
    void TearDown() override {
        window.reset();
        std::filesystem::remove_all(dir);
    }

    // Starts the program in a 640 x 480 window on a monitor with these full-screen modes and
    // goes from the intro to the game selection.
    void Start(std::vector<platform::DisplayMode> monitor = {{640, 480, 0}, {800, 600, 0}, {1024, 768, 0}}) {
        const platform::DisplayMode desktop = monitor.back();
        auto memory = std::make_unique<platform::MemoryDisplay>(std::move(monitor), desktop);
        display = memory.get();
        window = std::make_unique<MainWindow>(*packages, std::move(memory), settingsPath);
        window->FormCreate();
        window->Show();
        ASSERT_EQ(display->SurfaceWidth(), 640);
        window->FrameTick();
        Key(VK_SPACE);
        ASSERT_EQ(Screens().CurrentIndex, GameGridScreenIndex);
    }

    ScreenManager& Screens() const { return *window->Screens(); }
    void Key(VirtualKey key, ShiftState shift = ShiftState::None) {
        window->FormKeyDown(key, shift);
        window->FrameTick();
    }
    // A press of the left button at a point of the 640 x 480 layout; the mouse then leaves the
    // display again, so the cursor stays out of what the tests look at.
    void Click(int x, int y) {
        display->MouseX = x;
        display->MouseY = y;
        window->MouseDown(platform::MouseButton::Left, ShiftState::Left, x, y);
        display->MouseX = -100;
        display->MouseY = -100;
        window->FrameTick();
    }

    // The pixel of the back buffer without its alpha byte.
    std::uint32_t Pixel(int x, int y) const { return display->BackBuffer().PixelAt(x, y) & 0xFFFFFF; }

    // The horizontal extent of what is drawn (not black) in the band y0 <= y < y1 between
    // x0 and x1; Left > Right when nothing is.
    struct Extent {
        int Left = 1 << 30;
        int Right = -1;
        int Brightest = 0;  // the largest R + G + B
        bool Empty() const { return Left > Right; }
    };
    Extent Ink(int x0, int x1, int y0, int y1) const {
        Extent e;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                std::uint32_t p = Pixel(x, y);
                if (p != 0) {
                    e.Left = std::min(e.Left, x);
                    e.Right = std::max(e.Right, x + 1);
                    int sum = static_cast<int>((p >> 16) + ((p >> 8) & 0xFF) + (p & 0xFF));
                    e.Brightest = std::max(e.Brightest, sum);
                }
            }
        }
        return e;
    }
    // The pixels of a band, to compare bands drawn at different times or places.
    std::vector<std::uint32_t> Band(int x0, int x1, int y0, int y1) const {
        std::vector<std::uint32_t> out;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                out.push_back(Pixel(x, y));
            }
        }
        return out;
    }

    std::filesystem::path dir;
    std::string settingsPath;
    std::unique_ptr<PackageManager> packages;
    platform::MemoryDisplay* display = nullptr;
    std::unique_ptr<MainWindow> window;
};

}  // namespace bk::test
