// The display's list of modes and the full-screen size it takes: full screen never switches the
// monitor, so the usual 4:3 sizes that fit in the desktop are offered beside the monitor's
// own, and the size in use is listed while it is in use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/memory_display.h"
#include "platform/display.h"

namespace bk::platform {
namespace {

// The sizes of the list, as "WxH" in its order (each size is listed at 8, 16 and 32 bits).
std::string Sizes(Display& display) {
    std::string text;
    const auto& modes = display.Modes();
    for (std::size_t i = 0; i < modes.size(); i += 3) {
        EXPECT_EQ(modes[i].BitCount, 8);
        EXPECT_EQ(modes[i + 2].BitCount, 32);
        text += (text.empty() ? "" : " ") + std::to_string(modes[i].Width) + "x" + std::to_string(modes[i].Height);
    }
    return text;
}

TEST(DisplayModes, TheUsual4By3SizesThatFitTheDesktopJoinTheMonitorsOwn) {
    struct Case {
        const char* What;
        std::vector<DisplayMode> Monitor;
        DisplayMode Desktop;
        const char* Expected;
    };
    const Case cases[] = {
        {"a wide screen that offers only its own size",
         {{1920, 1080, 0}},
         {1920, 1080, 0},
         "640x480 800x600 1024x768 1152x864 1280x960 1400x1050 1440x1080 1920x1080"},
        {"a small screen", {{640, 480, 0}}, {640, 480, 0}, "640x480"},
        {"a monitor with many sizes, largest first as the system lists them",
         {{1600, 1200, 0}, {1280, 1024, 0}, {1024, 768, 0}, {1600, 1200, 0}},
         {1600, 1200, 0},
         "640x480 800x600 1024x768 1152x864 1280x960 1280x1024 1400x1050 1440x1080 1600x1200"},
        {"a portrait panel no 4:3 size fits in", {{600, 1024, 0}}, {600, 1024, 0}, "600x1024"},
    };
    for (const Case& c : cases) {
        MemoryDisplay display(c.Monitor, c.Desktop);
        EXPECT_EQ(Sizes(display), c.Expected) << c.What;
    }
}

TEST(DisplayModes, FullScreenKeepsAChosen4By3SizeOnAWideScreenAndFallsBackForOneThatDoesNotFit) {
    struct Case {
        DisplayMode Chosen;
        DisplayMode Taken;
    };
    const Case cases[] = {
        {{1024, 768, 32}, {1024, 768, 32}},    // the default: shown scaled with bars
        {{800, 600, 16}, {800, 600, 16}},      //
        {{1920, 1080, 32}, {1920, 1080, 32}},  // a wide size chosen on purpose
        {{1600, 1200, 32}, {1024, 768, 32}},   // taller than the desktop: the fallback list
        {{1000, 700, 32}, {1024, 768, 32}},    // a window's size is no full-screen mode
    };
    for (const Case& c : cases) {
        MemoryDisplay display({{1920, 1080, 0}}, {1920, 1080, 0});
        display.SetDisplayMode(c.Chosen.Width, c.Chosen.Height, c.Chosen.BitCount);
        display.SetFullScreen(true);
        display.Initialize();
        EXPECT_EQ(display.Mode(), c.Taken) << c.Chosen.Width << "x" << c.Chosen.Height;
        EXPECT_EQ(display.SurfaceWidth(), c.Taken.Width);
        EXPECT_EQ(display.SurfaceHeight(), c.Taken.Height);
        EXPECT_EQ(display.Modes()[static_cast<std::size_t>(display.CurrentModeIndex())], c.Taken);
    }
}

TEST(DisplayModes, TheSizeInUseIsListedWhileInUseAndEveryInitialisationIsCounted) {
    MemoryDisplay display({{640, 480, 0}, {800, 600, 0}, {1024, 768, 0}}, {1024, 768, 0});
    display.SetDisplayMode(1000, 700, 32);
    display.SetControlSize(1000, 700);
    EXPECT_EQ(Sizes(display), "640x480 800x600 1024x768") << "nothing is in use yet";
    display.Initialize();  // a window the user resized
    std::uint64_t first = display.Generation();
    EXPECT_EQ(Sizes(display), "640x480 800x600 1000x700 1024x768");
    EXPECT_EQ(display.Modes()[static_cast<std::size_t>(display.CurrentModeIndex())], (DisplayMode{1000, 700, 32}));
    // Full screen with that size stored: it is not offered, so the fallback list decides.
    display.SetFullScreen(true);
    display.Initialize();
    EXPECT_EQ(display.Mode(), (DisplayMode{1024, 768, 32}));
    EXPECT_EQ(Sizes(display), "640x480 800x600 1024x768");
    EXPECT_GT(display.Generation(), first);
}

}  // namespace
}  // namespace bk::platform
