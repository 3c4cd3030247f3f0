// A screen manager on a display in memory, with the built packages, for tests of the screens
// and of frame composition.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/stream.h"
#include "data/package_manager.h"
#include "data/settings.h"
#include "data/string_table.h"
#include "fakes/fake_sound.h"
#include "fakes/memory_display.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "platform/picture_list.h"
#include "screens/screen_set.h"
#include "ui/bitmap_font.h"
#include "ui/screen_manager.h"

namespace bk::test {

// Each test gets a fresh screen manager drawing to an in-memory display and playing into fake wave
// lists, which the tests then inspect through these fields.
class UiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        UseHeadlessDrivers();
        packages = PackageManager::Create(std::string(BK_BIN_DIR) + "/");
        settings.SoundInMenu = true;
        MemoryStream fontEntry;
        // The font entry is read from the built packages before the manager is made, and a failed
        // load stops the test here.
        packages->LoadEntry(u"Font.inf", fontEntry);
        ASSERT_TRUE(font.Load({fontEntry.Data(), fontEntry.Length()}));
        sound.Initialize();
        // Quitting only counts in `quits`, so a test can see that a quit was asked for.
        manager = std::make_unique<ScreenManager>(settings, texts, *packages, font, [this] { ++quits; });
        CreateScreens(*manager);
        manager->Display = &display;
        ScreenLinks links;
        links.MenuPictures = &menuPictures;
        links.Sound = &sound;
        links.MenuSounds = &menuSounds;
        links.GameSounds = &gameSounds;
        manager->SetLinks(links);
        // The select and click sounds are the first two entries of `menuSounds`; SelectSounds and
        // ClickSounds read their play counts through these indexes.
        manager->SelectSoundIndex = menuSounds.Add();
        manager->ClickSoundIndex = menuSounds.Add();
        // At 640 x 480 the screen tests treat layout units as pixels.
        display.SetControlSize(640, 480);
        display.SetDisplayMode(640, 480, 32);
        display.Initialize();
        // Rectangles invalidated during setup are dropped so each test starts with none.
        manager->ClearDirtyRects();
    }

    std::uint64_t SelectSounds() const { return menuSounds.PlayCount(manager->SelectSoundIndex); }
    std::uint64_t ClickSounds() const { return menuSounds.PlayCount(manager->ClickSoundIndex); }

    std::unique_ptr<PackageManager> packages;
    Settings settings;
    StringTable texts;
    BitmapFont font;
    platform::MemoryDisplay display;
    platform::PictureList menuPictures;
    FakeSoundComponent sound;
    FakeWaveList menuSounds;
    FakeWaveList gameSounds;
    std::unique_ptr<ScreenManager> manager;
    int quits = 0;
};

}  // namespace bk::test
