#include "app/main_window.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <stdexcept>

#include "app/fatal_guard.h"
#include "app/picture_scaling.h"
#include "app/screenshot.h"
#include "core/fatal_error.h"
#include "core/random.h"
#include "core/stream.h"
#include "core/text.h"
#include "data/package_manager.h"
#include "data/settings.h"
#include "data/shortcut.h"
#include "data/string_table.h"
#include "data/wave.h"
#include "games/game_runner.h"
#include "games/score_book.h"
#include "games/tick_timer.h"
#include "platform/display.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/sound.h"
#include "platform/timer.h"
#include "screens/game_screen.h"
#include "screens/loading_screen.h"
#include "ui/screen_manager.h"

namespace bk {

// What the front end makes for the window, owned in one place so that it goes in this order:
// the tick source, the key names, the wave lists before their sound component, then the loop
// and the input it reads.
struct MainWindow::Components {
    explicit Components(platform::Display& display)
        : input(platform::CreateInput()),
          loop(platform::CreateApplication(display, *input)),
          sound(platform::CreateSoundComponent()),
          menuSounds(sound->CreateWaveList()),
          gameSounds(sound->CreateWaveList()),
          keyNames(platform::CreateKeyNames()),
          ticks(platform::CreateTickSource()) {}

    std::unique_ptr<platform::Input> input;
    std::unique_ptr<platform::Application> loop;
    std::unique_ptr<SoundComponent> sound;
    std::unique_ptr<WaveList> menuSounds;
    std::unique_ptr<WaveList> gameSounds;
    std::unique_ptr<KeyNameSource> keyNames;
    std::unique_ptr<TickSource> ticks;
};

MainWindow::MainWindow(PackageManager& packages, std::unique_ptr<platform::Display> display, std::string settingsPath,
                       bool withSound)
    : Display(std::move(display)),
      components_(std::make_unique<Components>(*Display)),
      FrameTimer(*components_->loop),
      Sound(*components_->sound),
      MenuSounds(*components_->menuSounds),
      Input(*components_->input),
      GameSounds(*components_->gameSounds),
      Packages(packages),
      settingsPath_(std::move(settingsPath)),
      padKeys_(*this, Input, FrameTimer, [this] { return PadPlaysDevice(); }) {
    Display->OnStarting = [this] { DisplayStarting(); };
    Display->OnSurfacesReady = [this] { SurfacesReady(); };
    Display->OnSurfacesReleased = [this] { SurfacesReleased(); };
    Display->OnSurfacesRestored = [this] { SurfacesRestored(); };
    // Without a sound device the program runs silent; the component says so once.
    if (withSound) {
        Sound.Initialize();
    }
    Input.OpenJoysticks();
    SetKeyNameSource(components_->keyNames.get());
    TickTimer::SetTickSource(components_->ticks.get());
}

MainWindow::~MainWindow() {
    FormDestroy();
    if (InstalledKeyNameSource() == components_->keyNames.get()) {
        SetKeyNameSource(nullptr);
    }
    if (TickTimer::InstalledTickSource() == components_->ticks.get()) {
        TickTimer::SetTickSource(nullptr);
    }
    // Freeing the display finalises it; with the screens gone, nobody is told.
    Display->Finalize();
}

template <typename F>
void MainWindow::ShowingErrors(F&& f) {
    try {
        f();
    } catch (const FatalError&) {
        throw;
    } catch (const std::exception& error) {
        platform::ShowErrorMessage("Blinkett", error.what());
    }
}

void MainWindow::FormCreate() {
    ShowingErrors([&] {
        Texts = std::make_unique<StringTable>();
        Config = std::make_unique<Settings>(settingsPath_);
        Config->Load();
        Scores = std::make_unique<ScoreBook>(ScoresFilePath(settingsPath_));
        Scores->Load();
        Packages.AttachLanguageIndex(&Config->LanguageIndex);
        Packages.SelectLanguage(Config->LanguageIndex, *Texts);
        LoadFont(u"Font.inf");
        Screens = std::make_unique<ScreenManager>(*Config, *Texts, Packages, Font, [this] { Close(); });
        ScreenLinks links;
        links.Display = Display.get();
        links.MenuPictures = &MenuPictures;
        links.Sound = &Sound;
        links.MenuSounds = &MenuSounds;
        links.Input = &Input;
        links.DevicePictures = &DevicePictures;
        links.SegmentPictures = &SegmentPictures;
        links.GameSounds = &GameSounds;
        Screens->SetLinks(links);
        Screens->Window = this;
        Screens->Scores = Scores.get();
        Config->Display = Display.get();
        Config->Sound = &Sound;
        Config->ApplyDisplay();
        MenuSounds.Clear();
        for (std::u16string_view name :
             {std::u16string_view(u"Sounds/Select.wav"), std::u16string_view(u"Sounds/Click.wav")}) {
            try {
                std::int32_t index = MenuSounds.Add();
                Wave wave;
                Packages.LoadSound(name, wave);
                MenuSounds.Fill(index, wave);
                (name == u"Sounds/Select.wav" ? Screens->SelectSoundIndex : Screens->ClickSoundIndex) = index;
            } catch (const FatalError&) {
                throw;
            } catch (const std::exception&) {
                // A menu sound that cannot be had leaves the menus quiet, nothing more.
            }
        }
        ApplyWindowMode(Config->Fullscreen);
    });
    created_ = true;
    SetWindowIcon();
}

void MainWindow::SetWindowIcon() {
    // The handheld at the middle of the intro picture, in a square, is the program's icon.
    try {
        Bitmap intro = Packages.LoadPicture(u"Intro.bmp");
        int side = std::min(intro.Width() * 58 / 100, intro.Height());
        if (side < 16) {
            return;
        }
        int left = (intro.Width() - side) / 2;
        int top = std::clamp(intro.Height() * 39 / 100 - side / 2, 0, intro.Height() - side);
        Bitmap square(side, side);
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                square.At(x, y) = intro.At(left + x, top + y) | 0xFF000000u;
            }
        }
        Bitmap icon(64, 64);
        ResizePicture(square, icon, true);
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                icon.At(x, y) |= 0xFF000000u;
            }
        }
        Display->SetIcon(icon);
    } catch (const std::exception&) {
        // A missing intro leaves the window manager's own icon.
    }
}

void MainWindow::LoadFont(std::u16string_view name) {
    MemoryStream stream;
    Packages.LoadEntry(name, stream);
    if (!Font.Load({stream.Data(), stream.Length()})) {
        throw std::runtime_error("The font description \"Font.inf\" is damaged.");
    }
}

void MainWindow::Show() {
    AppActivate();
    ShowingErrors([&] { Display->Initialize(); });
}

int MainWindow::Run() {
    while (!FrameTimer.Terminated()) {
        ShowingErrors([&] { FrameTimer.Run(*this); });
    }
    return 0;
}

void MainWindow::Close() {
    FrameTimer.Terminate();
}

void MainWindow::FormDestroy() {
    if (Config) {
        Config->Save();
        // The package manager outlives the settings; it must not keep pointing into them.
        Packages.AttachLanguageIndex(nullptr);
    }
    Config.reset();
    Screens.reset();  // the running game and its timer go with the screens
    if (Scores) {
        // The running game handed its best scores over as it went.
        Scores->SaveIfChanged();
    }
    Scores.reset();
    Texts.reset();
}

void MainWindow::DisplayStarting() {
    if (Config) {
        ApplyWindowMode(Config->Fullscreen);
    }
    Loading = true;
    LoadProgress = 0;
    Display->PaintLoadingProgress(true, LoadProgress);
}

void MainWindow::SurfacesReady() {
    if (Screens) {
        LoadAllPictures();
        Screens->SurfaceInitialized();
    }
    Loading = false;
}

void MainWindow::SurfacesReleased() {
    if (Screens) {
        Screens->SurfaceFinalized();
    }
}

void MainWindow::SurfacesRestored() {
    if (Screens) {
        Screens->SurfaceRestored();
    }
}

void MainWindow::ApplyWindowMode(bool fullScreen) {
    Display->ShapeWindow(fullScreen);
    // The program draws its own cursor over its window in both modes.
    Display->SetSystemCursorVisible(false);
}

void MainWindow::ReinitializeDisplay() {
    Display->Finalize();
    Config->ApplyDisplay();
    Display->Initialize();
}

void MainWindow::RestartDisplay() {
    Display->Finalize();
    Display->Initialize();
}

bool MainWindow::FrameTick() {
    if (RestoreState == 1) {
        Display->Restore();
        RestoreState = 0;
    }
    if (!Display->CanDraw() || !Screens) {
        return false;
    }
    Screens->FramesPerSecond = FrameTimer.FrameRate();
    try {
        return Screens->DrawFrame();
    } catch (const FatalError&) {
        throw;
    } catch (const std::exception&) {
        // Whatever went wrong while drawing, a fresh display with every picture reloaded is
        // the way back.
        Display->Finalize();
        Display->Initialize();
        return true;
    }
}

void MainWindow::AppActivate() {
    Display->SetSystemCursorVisible(false);
    if (RestoreState == 2) {
        RestoreState = 0;
    } else if (Config && Config->Fullscreen) {
        RestoreState = 1;
    }
}

void MainWindow::AppDeactivate() {
    Display->SetSystemCursorVisible(true);
}

namespace {

// The names screenshots take from the screen they show, by screen index.
constexpr std::string_view kScreenNames[] = {
    "Intro",
    "Languages",
    "GameSelection",
    "GameList",
    "Loading",
    "Game",
    "Information",
    "Instructions",
    "Exit",
    "HallOfFame",
    "GraphicsSettings",
    "SoundSettings",
    "ControlsSettings",
    "AdvancedSettings",
};

}  // namespace

std::string MainWindow::TakeScreenshot() {
    if (!Display->Initialized() || Loading || !Screens) {
        return {};
    }
    std::string subject = "Blinkett";
    if (Screens->CurrentIndex == GameScreenIndex && Screens->Game().Runner() != nullptr) {
        subject = Utf16ToUtf8(Screens->Game().Runner()->Config.GameId);
    } else if (Screens->CurrentIndex < std::size(kScreenNames)) {
        subject = kScreenNames[Screens->CurrentIndex];
    }
    std::string directory =
        ScreenshotDirectory.empty() ? platform::PicturesDirectory() + "/Blinkett" : ScreenshotDirectory;
    std::string written = SaveScreenshot(Display->BackBuffer(), directory, subject, std::time(nullptr));
    if (!written.empty()) {
        Screens->PlayClickSound();
    }
    return written;
}

void MainWindow::FormKeyDown(VirtualKey key, ShiftState shift) {
    if (key == VK_F1 + 11 && shift == ShiftState::None) {
        TakeScreenshot();
        return;
    }
    if (Has(shift, ShiftState::Alt) && key == VK_RETURN) {
        if (Config && (!Screens || !Screens->Loading().Busy())) {
            ShowingErrors([&] {
                Display->Finalize();
                Config->Fullscreen = !Config->Fullscreen;
                Config->ApplyDisplay();
                Display->Initialize();
            });
        }
        return;
    }
    if (Screens) {
        Screens->KeyDown(key, shift);
    }
}

void MainWindow::FormKeyUp(VirtualKey key, ShiftState shift) {
    if (Screens) {
        Screens->KeyUp(key, shift);
    }
}

void MainWindow::MouseDown(platform::MouseButton button, ShiftState shift, int x, int y) {
    if (Screens && Display->Initialized()) {
        Screens->MouseDown(button, shift, x, y);
    }
}

void MainWindow::MouseUp(platform::MouseButton button, ShiftState shift, int x, int y) {
    if (Screens && Display->Initialized()) {
        Screens->MouseUp(button, shift, x, y);
    }
}

void MainWindow::MouseMove(ShiftState shift, int x, int y) {
    if (Screens && Display->Initialized() && FrameTimer.Active()) {
        Screens->MouseMove(shift, x, y);
    }
}

void MainWindow::MouseWheel(int delta) {
    if (Screens && Display->Initialized()) {
        Screens->MouseWheel(delta);
    }
}

void MainWindow::CloseRequested() {
    // The window's close button ends the program as the exit screen's Yes does.
    if (Screens) {
        Screens->Quit();
    } else {
        Close();
    }
}

void MainWindow::TickMessage(std::uintptr_t timerId) {
    TickTimer::DeliverTickMessage(timerId, FrameTimer.Active());
}

bool MainWindow::Frame() {
    return FrameTick();
}

int MainWindow::IdleWaitMs() const {
    Screen* screen = Screens ? Screens->CurrentScreen() : nullptr;
    return screen != nullptr ? screen->IdleWaitMs() : 40;
}

bool MainWindow::WindowResized() {
    if (!Config || !Screens || Config->Fullscreen || !Display->Initialized()) {
        return true;
    }
    if (Loading || Screens->Loading().Busy()) {
        return false;  // a game's pictures are being made: after them
    }
    int width = 0, height = 0;
    if (!Display->UserWindowSize(width, height) || width <= 0 || height <= 0 ||
        (width == Display->SurfaceWidth() && height == Display->SurfaceHeight())) {
        return true;
    }
    ShowingErrors([&] {
        Config->ScreenWidth = width;
        Config->ScreenHeight = height;
        Display->KeepWindowAsItIs();
        ReinitializeDisplay();
        Config->Save();
    });
    return true;
}

bool MainWindow::PadPlaysDevice() const {
    Screen* screen = Screens ? Screens->CurrentScreen() : nullptr;
    return screen != nullptr && screen->PadPlaysDevice();
}

int RunProgram() {
    return RunWithFatalErrors([] {
        const platform::DataLocation location = platform::FindDataLocation(platform::ExecutableDirectory());
        std::unique_ptr<PackageManager> packages = PackageManager::Create(location.directory);
        RandomizeFromClock();
        std::unique_ptr<platform::Display> display;
        try {
            display = platform::CreateDisplay("Blinkett");
        } catch (const platform::DisplayError& error) {
            std::fprintf(stderr, "Blinkett needs a graphical desktop and found none: %s.\n", error.what());
            return 1;
        }
        int code = 0;
        {
            MainWindow window(*packages, std::move(display), 
                              location.installed ? UserSettingsFilePath() : SettingsFilePath(location.directory));
            window.FormCreate();
            window.Show();
            code = window.Run();
        }
        return code;
    });
}

}  // namespace bk
