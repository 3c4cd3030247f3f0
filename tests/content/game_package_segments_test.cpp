// The game packages the build makes from content/games: every segment picture lies inside the
// device picture, and no two segments that the game lights at the same time cover each other.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/bitmap.h"
#include "core/random.h"
#include "core/text.h"
#include "data/package_manager.h"
#include "data/zip/package_archive.h"
#include "games/driver_registry.h"
#include "data/game_config.h"
#include "games/handheld_logic.h"
#include "games/sim_session.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> GamePackages() {
    std::vector<fs::path> packages;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::path(BK_BIN_DIR) / "Games", ec)) {
        if (entry.path().extension() == ".bkz") {
            packages.push_back(entry.path());
        }
    }
    std::sort(packages.begin(), packages.end());
    return packages;
}

// The ink of one segment picture (every pixel that is not the transparent white), placed in
// device-picture pixels.
struct Ink {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    std::vector<bool> Dark;

    bool At(int x, int y) const {
        x -= Left;
        y -= Top;
        return x >= 0 && y >= 0 && x < Width && y < Height &&
               Dark[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(x)];
    }
};

int CountOverlap(const Ink& a, const Ink& b) {
    const int left = std::max(a.Left, b.Left);
    const int right = std::min(a.Left + a.Width, b.Left + b.Width);
    const int top = std::max(a.Top, b.Top);
    const int bottom = std::min(a.Top + a.Height, b.Top + b.Height);
    int count = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            count += a.At(x, y) && b.At(x, y) ? 1 : 0;
        }
    }
    return count;
}

// Every set of segments the logic shows at once during a long run with random presses of the
// buttons the game reads. Now and then the clock is set to the alarm time, so that the alarm
// symbols also ring over play, the game over and the demonstration. The power-on picture, which
// lights every figure at once, is left out, also during the steps after the power-on state
// before the next state redraws.
std::set<std::vector<std::uint8_t>> ShownTogether(const bk::DriverRow& row, std::uint64_t seed, int steps) {
    bk::SeedRandom(seed);
    std::vector<int> bits;
    for (int bit = 0; bit < 32; ++bit) {
        if ((row.Settings.ButtonsRead & (1u << bit)) != 0 && bit != 4) {
            bits.push_back(bit);
        }
    }
    bk::SimSession session(row);
    std::set<std::vector<std::uint8_t>> shown;
    std::vector<std::uint8_t> powerOn;
    std::vector<std::uint8_t> last;
    bk::ButtonMask held = 0;
    int holdFor = 0;
    for (int step = 0; step < steps; ++step) {
        if (holdFor-- <= 0) {
            holdFor = 1 + bk::Random(60);
            held = bk::Random(3) == 0
                       ? 0
                       : (1u << bits[static_cast<std::size_t>(bk::Random(static_cast<int>(bits.size())))]);
        }
        bk::HandheldLogic* logic = session.Logic();
        if (step % 20000 == 19000 && logic->AlarmState == bk::AlarmState::Armed) {
            session.QueueClock(logic->AlarmHours, logic->AlarmMinutes);
        }
        session.Step(held);
        // Most steps redraw nothing; only a change can add a new set.
        const auto now = session.Segments();
        if (std::equal(now.begin(), now.end(), last.begin(), last.end())) {
            continue;
        }
        last.assign(now.begin(), now.end());
        if (session.Logic()->State == bk::HandheldClock::kPowerOn) {
            powerOn = last;
        } else if (last != powerOn) {
            shown.insert(last);
        }
    }
    return shown;
}

TEST(GamePackageSegmentsTest, SegmentsLitTogetherNeverCoverEachOtherAndTheLcdViewShowsThemAll) {
    const std::vector<fs::path> packages = GamePackages();
    ASSERT_FALSE(packages.empty()) << "no game packages in " << BK_BIN_DIR << "/Games";
    for (const fs::path& path : packages) {
        SCOPED_TRACE(path.filename().string());
        bk::zip::PackageArchive package(path.string());
        const bk::GameConfig config = bk::ReadGameConfig(package);
        const bk::DriverRow* row = bk::DriverRegistry::FindRow(config.GameId);
        ASSERT_NE(row, nullptr);
        ASSERT_LE(config.Segments.size(), static_cast<std::size_t>(row->Settings.SegmentCapacity));

        // Built packages carry the LCD view's rectangle: the glass with a margin.
        EXPECT_GT(config.LcdViewWidth, 0);
        const bk::Rect lcdView = bk::LcdViewRect(config);
        std::vector<Ink> inks;
        for (std::size_t k = 0; k < config.Segments.size(); ++k) {
            const bk::SegmentEntry& s = config.Segments[k];
            const bk::Bitmap picture = bk::LoadPackagePicture(package, s.FileName);
            Ink ink{config.LcdLeft + s.Left, config.LcdTop + s.Top, picture.Width(), picture.Height(), {}};
            EXPECT_LE(ink.Left + ink.Width, config.DeviceWidth) << "segment " << k;
            EXPECT_LE(ink.Top + ink.Height, config.DeviceHeight) << "segment " << k;
            bool any = false;
            for (int y = 0; y < picture.Height(); ++y) {
                for (int x = 0; x < picture.Width(); ++x) {
                    ink.Dark.push_back((picture.At(x, y) & 0xFFFFFFu) != 0xFFFFFFu);
                    any = any || ink.Dark.back();
                }
            }
            EXPECT_TRUE(any) << "segment " << k << " has no ink";
            // The LCD view, which shows only the package's LCD rectangle, shows every segment.
            const bk::Rect place{ink.Left, ink.Top, ink.Left + ink.Width, ink.Top + ink.Height};
            EXPECT_EQ(bk::Intersect(lcdView, place), place) << "segment " << k << " lies outside the LCD view";
            inks.push_back(std::move(ink));
        }

        // The pairs whose ink overlaps at all; each may only be lit in the power-on picture.
        std::vector<std::pair<std::size_t, std::size_t>> overlapping;
        for (std::size_t i = 0; i < inks.size(); ++i) {
            for (std::size_t j = i + 1; j < inks.size(); ++j) {
                if (CountOverlap(inks[i], inks[j]) > 0) {
                    overlapping.emplace_back(i, j);
                }
            }
        }
        std::set<std::pair<std::size_t, std::size_t>> reported;
        for (const auto& segments : ShownTogether(*row, 26, 400000)) {
            for (const auto& [i, j] : overlapping) {
                if (j < segments.size() && segments[i] != 0 && segments[j] != 0 && reported.emplace(i, j).second) {
                    ADD_FAILURE() << "segments " << i << " and " << j << " are lit together and overlap by "
                                  << CountOverlap(inks[i], inks[j]) << " pixels";
                }
            }
        }
    }
}

}  // namespace
