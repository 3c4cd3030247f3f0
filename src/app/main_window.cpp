#include "app/main_window.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <cwctype>
#include <iterator>
#include <stdexcept>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "app/fatal_guard.h"
#include "app/screenshot.h"
#include "core/fatal_error.h"
#include "core/picture_scaling.h"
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
#include "screens/screen_set.h"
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
    : display_(std::move(display)),
      components_(std::make_unique<Components>(*display_)),
      frameTimer_(*components_->loop),
      sound_(*components_->sound),
      menuSounds_(*components_->menuSounds),
      input_(*components_->input),
      gameSounds_(*components_->gameSounds),
      packages_(packages),
      pictures_(packages, *display_),
      settingsPath_(std::move(settingsPath)),
      padKeys_(*this, input_, frameTimer_, [this] { return PadPlaysDevice(); }) {
    display_->OnStarting = [this] { DisplayStarting(); };
    display_->OnSurfacesReady = [this] { SurfacesReady(); };
    display_->OnSurfacesReleased = [this] { SurfacesReleased(); };
    display_->OnSurfacesRestored = [this] { SurfacesRestored(); };
    // Without a sound device the program runs silent; the component says so once.
    if (withSound) {
        sound_.Initialize();
    }
    input_.OpenJoysticks();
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
    display_->Finalize();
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
        texts_ = std::make_unique<StringTable>();
        config_ = std::make_unique<Settings>(settingsPath_);
        config_->Load();
        scores_ = std::make_unique<ScoreBook>(ScoresFilePath(settingsPath_));
        scores_->Load();
        packages_.AttachLanguageIndex(&config_->LanguageIndex);
        packages_.SelectLanguage(config_->LanguageIndex, *texts_);
        LoadFont(u"Font.inf");
        screens_ = std::make_unique<ScreenManager>(*config_, *texts_, packages_, font_, [this] { Close(); });
        CreateScreens(*screens_);
        screens_->Display = display_.get();
        ScreenLinks links;
        links.MenuPictures = &menuPictures_;
        links.Sound = &sound_;
        links.MenuSounds = &menuSounds_;
        links.Input = &input_;
        links.GameSounds = &gameSounds_;
        screens_->SetLinks(links);
        screens_->Window = this;
        screens_->Scores = scores_.get();
        pictures_.Attach(screens_.get(), config_.get(), &font_);
        config_->Display = display_.get();
        config_->Sound = &sound_;
        config_->ApplyDisplay();
        LoadMenuSounds();
        ApplyWindowMode(config_->Fullscreen);
    });
    created_ = true;
    SetWindowIcon();
}

void MainWindow::LoadMenuSounds() {
    menuSounds_.Clear();
    for (std::u16string_view name :
         {std::u16string_view(u"Sounds/Select.wav"), std::u16string_view(u"Sounds/Click.wav")}) {
        try {
            std::int32_t index = menuSounds_.Add();
            Wave wave;
            packages_.LoadSound(name, wave);
            menuSounds_.Fill(index, wave);
            (name == u"Sounds/Select.wav" ? screens_->SelectSoundIndex : screens_->ClickSoundIndex) = index;
        } catch (const FatalError&) {
            throw;
        } catch (const std::exception&) {
            // A menu sound that cannot be had leaves the menus quiet, nothing more.
        }
    }
}

void MainWindow::SetWindowIcon() {
    // The handheld at the middle of the intro picture, in a square, is the program's icon.
    try {
        Bitmap intro = packages_.LoadPicture(u"Intro.bmp");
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
        display_->SetIcon(icon);
    } catch (const std::exception&) {
        // A missing intro leaves the window manager's own icon.
    }
}

void MainWindow::LoadFont(std::u16string_view name) {
    MemoryStream stream;
    packages_.LoadEntry(name, stream);
    if (!font_.Load({stream.Data(), stream.Length()})) {
        throw std::runtime_error("The font description \"Font.inf\" is damaged.");
    }
}

std::u16string StartMessage(const PackageManager& packages, const std::vector<std::u16string>& previewProblems,
                            const Settings& settings) {
    std::u16string files;
    for (const LeftOutPackage& left : packages.LeftOutPackages()) {
        files += u'\n' + left.Text();
    }
    for (const std::u16string& problem : previewProblems) {
        files += u'\n' + problem;
    }
    std::u16string keeping = Utf8ToUtf16(settings.KeepProblem());
    if (!keeping.empty()) {
        keeping[0] = static_cast<char16_t>(std::towupper(static_cast<wint_t>(keeping[0])));
    }
    if (files.empty()) {
        return keeping;
    }
    std::u16string message = u"Some files cannot be used and are left out:" + files;
    if (!keeping.empty()) {
        message += u'\n' + keeping;
    }
    return message;
}

void MainWindow::Show() {
    AppActivate();
    ShowingErrors([&] { display_->Initialize(); });
    // What was left out is known now that the previews are loaded; the game selection says it
    // once, after the intro.
    if (screens_ && config_) {
        screens_->Message = StartMessage(packages_, pictures_.PreviewProblems(), *config_);
    }
}

int MainWindow::Run() {
    while (!frameTimer_.Terminated()) {
        ShowingErrors([&] { frameTimer_.Run(*this); });
    }
    return 0;
}

void MainWindow::Close() {
    frameTimer_.Terminate();
}

void MainWindow::FormDestroy() {
    if (screens_ && config_) {
        // However the program ends (Yes on the exit screen, the window's close button, a
        // signal), the game the player leaves is kept to come back when it is next started.
        GameScreenOf(*screens_).KeepForResume();
    }
    if (config_) {
        config_->Save();
        // The package manager outlives the settings; it must not keep pointing into them.
        packages_.AttachLanguageIndex(nullptr);
    }
    config_.reset();
    screens_.reset();  // the running game and its timer go with the screens
    if (scores_) {
        // The running game handed its best scores over as it went.
        scores_->SaveIfChanged();
    }
    scores_.reset();
    texts_.reset();
}

void MainWindow::DisplayStarting() {
    if (config_) {
        ApplyWindowMode(config_->Fullscreen);
    }
    pictures_.Starting();
}

void MainWindow::SurfacesReady() {
    if (screens_) {
        pictures_.LoadAllPictures();
        screens_->SurfaceInitialized();
    }
    pictures_.Finished();
}

void MainWindow::SurfacesReleased() {
    if (screens_) {
        screens_->SurfaceFinalized();
    }
}

void MainWindow::SurfacesRestored() {
    if (screens_) {
        screens_->SurfaceRestored();
    }
}

void MainWindow::ApplyWindowMode(bool fullScreen) {
    display_->ShapeWindow(fullScreen);
    // The program draws its own cursor over its window in both modes.
    display_->SetSystemCursorVisible(false);
}

void MainWindow::ReinitializeDisplay() {
    display_->Finalize();
    config_->ApplyDisplay();
    display_->Initialize();
}

void MainWindow::RestartDisplay() {
    display_->Finalize();
    display_->Initialize();
}

bool MainWindow::FrameTick() {
    if (restoreState_ == RestoreState::Pending) {
        display_->Restore();
        restoreState_ = RestoreState::None;
    }
    if (!display_->CanDraw() || !screens_) {
        return false;
    }
    screens_->FramesPerSecond = frameTimer_.FrameRate();
    try {
        return screens_->DrawFrame();
    } catch (const FatalError&) {
        throw;
    } catch (const std::exception&) {
        // Whatever went wrong while drawing, a fresh display with every picture reloaded is
        // the way back.
        display_->Finalize();
        display_->Initialize();
        return true;
    }
}

void MainWindow::AppActivate() {
    display_->SetSystemCursorVisible(false);
    if (restoreState_ == RestoreState::BeforeFirstShow) {
        restoreState_ = RestoreState::None;
    } else if (config_ && config_->Fullscreen) {
        restoreState_ = RestoreState::Pending;
    }
}

void MainWindow::AppDeactivate() {
    display_->SetSystemCursorVisible(true);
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

#ifdef __EMSCRIPTEN__
std::string MainWindow::ScreenName() const {
    if (!screens_ || screens_->CurrentIndex >= std::size(kScreenNames)) {
        return {};
    }
    return std::string(kScreenNames[screens_->CurrentIndex]);
}

std::string MainWindow::RunningGameId() const {
    const GameRunner* runner = screens_ ? GameScreenOf(*screens_).Runner() : nullptr;
    return runner != nullptr ? Utf16ToUtf8(runner->Config.GameId) : std::string();
}

std::string MainWindow::DeviceButtonsJson() const {
    std::string json = "[";
    if (screens_ && screens_->CurrentIndex == GameScreenIndex) {
        const GameScreen& game = GameScreenOf(*screens_);
        for (const DeviceButton* button : game.DeviceButtons) {
            if (!button->Visible()) {
                continue;
            }
            const Rect r = button->DisplayRect();
            const bool held = button->HeldLook();
            json += (json.size() > 1 ? "," : "") + std::string("{\"code\":") + std::to_string(button->Code) +
                    ",\"x\":" + std::to_string(r.Left) + ",\"y\":" + std::to_string(r.Top) +
                    ",\"w\":" + std::to_string(r.Width()) + ",\"h\":" + std::to_string(r.Height()) +
                    ",\"held\":" + (held ? "true" : "false") + "}";
        }
    }
    return json + "]";
}

void MainWindow::PageHidden() {
    ShowingErrors([&] {
        if (screens_ && config_) {
            GameScreenOf(*screens_).KeepForResume();
            config_->Save();
        }
        if (scores_) {
            scores_->SaveIfChanged();
        }
    });
}

void MainWindow::PageShown() {
    ShowingErrors([&] {
        if (screens_ && config_) {
            GameScreenOf(*screens_).DropKeptGame();
        }
    });
}

void MainWindow::RunOnce() {
    if (pageResized_) {
        pageResized_ = !DesktopResized();
    }
    ShowingErrors([&] { frameTimer_.PumpOnce(*this, 0); });
}

bool MainWindow::Ended() const {
    return frameTimer_.Terminated();
}
#endif

std::string MainWindow::TakeScreenshot() {
    if (!display_->Initialized() || Loading() || !screens_) {
        return {};
    }
    std::string subject = "Blinkett";
    const GameRunner* runner = GameScreenOf(*screens_).Runner();
    if (screens_->CurrentIndex == GameScreenIndex && runner != nullptr) {
        subject = Utf16ToUtf8(runner->Config.GameId);
    } else if (screens_->CurrentIndex < std::size(kScreenNames)) {
        subject = kScreenNames[screens_->CurrentIndex];
    }
#ifdef __EMSCRIPTEN__
    // A page has no pictures folder to write to: the picture is offered as a download.
    std::vector<std::uint8_t> png = EncodeScreenshot(display_->BackBuffer());
    if (png.empty()) {
        return {};
    }
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::string written = ScreenshotStem(subject, local) + ".png";
    EM_ASM(
        {
            var bytes = HEAPU8.slice($1, $1 + $2);
            var link = document.createElement('a');
            link.href = URL.createObjectURL(new Blob([bytes], {type : 'image/png'}));
            link.download = UTF8ToString($0);
            document.body.appendChild(link);
            link.click();
            link.remove();
            setTimeout(function() { URL.revokeObjectURL(link.href); }, 10000);
        },
        written.c_str(), png.data(), png.size());
    screens_->PlayClickSound();
#else
    std::string directory =
        ScreenshotDirectory.empty() ? platform::PicturesDirectory() + "/Blinkett" : ScreenshotDirectory;
    std::string written = SaveScreenshot(display_->BackBuffer(), directory, subject, std::time(nullptr));
    if (!written.empty()) {
        screens_->PlayClickSound();
    }
#endif
    return written;
}

void MainWindow::FormKeyDown(VirtualKey key, ShiftState shift) {
    if (key == VK_F1 + 11 && shift == ShiftState::None) {
        TakeScreenshot();
        return;
    }
    if (Has(shift, ShiftState::Alt) && key == VK_RETURN) {
        if (config_ && (!screens_ || !LoadingScreenOf(*screens_).Busy())) {
            ShowingErrors([&] {
                display_->Finalize();
                config_->Fullscreen = !config_->Fullscreen;
                config_->ApplyDisplay();
                display_->Initialize();
            });
        }
        return;
    }
    if (screens_) {
        screens_->KeyDown(key, shift);
    }
}

void MainWindow::FormKeyUp(VirtualKey key, ShiftState shift) {
    if (screens_) {
        screens_->KeyUp(key, shift);
    }
}

void MainWindow::MouseDown(platform::MouseButton button, ShiftState shift, int x, int y) {
    if (screens_ && display_->Initialized()) {
        screens_->MouseDown(button, shift, x, y);
    }
}

void MainWindow::MouseUp(platform::MouseButton button, ShiftState shift, int x, int y) {
    if (screens_ && display_->Initialized()) {
        screens_->MouseUp(button, shift, x, y);
    }
}

void MainWindow::MouseMove(ShiftState shift, int x, int y) {
    if (screens_ && display_->Initialized() && frameTimer_.Active()) {
        screens_->MouseMove(shift, x, y);
    }
}

void MainWindow::MouseWheel(int delta) {
    if (screens_ && display_->Initialized()) {
        screens_->MouseWheel(delta);
    }
}

void MainWindow::TouchesChanged(const std::vector<platform::TouchPoint>& fingers) {
    if (screens_ && display_->Initialized()) {
        screens_->TouchesChanged(fingers);
    }
}

void MainWindow::CloseRequested() {
    // The window's close button ends the program as the exit screen's Yes does.
    if (screens_) {
        screens_->Quit();
    } else {
        Close();
    }
}

void MainWindow::TickMessage(std::uintptr_t timerId) {
    TickTimer::DeliverTickMessage(timerId, frameTimer_.Active());
}

bool MainWindow::Frame() {
    return FrameTick();
}

int MainWindow::IdleWaitMs() const {
    Screen* screen = screens_ ? screens_->CurrentScreen() : nullptr;
    return screen != nullptr ? screen->IdleWaitMs() : 40;
}

bool MainWindow::WindowResized() {
    if (!config_ || !screens_ || config_->Fullscreen || !display_->Initialized()) {
        return true;
    }
    if (Loading() || LoadingScreenOf(*screens_).Busy()) {
        return false;  // a game's pictures are being made: after them
    }
    int width = 0, height = 0;
    if (!display_->UserWindowSize(width, height) || width <= 0 || height <= 0 ||
        (width == display_->SurfaceWidth() && height == display_->SurfaceHeight())) {
        return true;
    }
    ShowingErrors([&] {
        config_->ScreenWidth = width;
        config_->ScreenHeight = height;
        display_->KeepWindowAsItIs();
        ReinitializeDisplay();
        config_->Save();
    });
    return true;
}

bool MainWindow::DesktopResized() {
    if (!config_ || !screens_ || !display_->Initialized()) {
        return true;
    }
    if (Loading() || LoadingScreenOf(*screens_).Busy()) {
        return false;
    }
    display_->DesktopChanged();
    const platform::DisplayMode size =
        display_->SizeToMake({config_->ScreenWidth, config_->ScreenHeight, config_->ScreenDepth});
    if (size.Width != display_->SurfaceWidth() || size.Height != display_->SurfaceHeight()) {
        ShowingErrors([&] { ReinitializeDisplay(); });
    }
    return true;
}

bool MainWindow::PadPlaysDevice() const {
    Screen* screen = screens_ ? screens_->CurrentScreen() : nullptr;
    return screen != nullptr && screen->PadPlaysDevice();
}

#ifdef __EMSCRIPTEN__

namespace {

// The program's one window in the page: it lives as long as the page, since the browser calls
// the frame function long after main returned.
MainWindow* webWindow = nullptr;

void WebFrame() {
    RunWithFatalErrors([] {
        webWindow->RunOnce();
        return 0;
    });
    if (webWindow->Ended()) {
        // Nothing shows the program's end but the page: what was kept is saved, the loop
        // stops, and the page is told.
        emscripten_cancel_main_loop();
        delete webWindow;
        webWindow = nullptr;
        EM_ASM({
            if (Module.onProgramEnded) Module.onProgramEnded();
        });
    }
}

}  // namespace

// The current screen's name ("Intro", "GameSelection", "Game", ...; "" before the screens
// exist), for the page and for its tests.
extern "C" EMSCRIPTEN_KEEPALIVE const char* bk_screen_name() {
    static std::string name;
    name = webWindow != nullptr ? webWindow->ScreenName() : std::string();
    return name.c_str();
}

// The running game's id ("" when none runs), for the same.
extern "C" EMSCRIPTEN_KEEPALIVE const char* bk_game_id() {
    static std::string id;
    id = webWindow != nullptr ? webWindow->RunningGameId() : std::string();
    return id.c_str();
}

// The device buttons on the screen and which are held, for the page's tests (see
// MainWindow::DeviceButtonsJson).
extern "C" EMSCRIPTEN_KEEPALIVE const char* bk_device_buttons() {
    static std::string json;
    json = webWindow != nullptr ? webWindow->DeviceButtonsJson() : std::string("[]");
    return json.c_str();
}

// The page is hidden (another tab, the phone's home screen) or going away: everything a
// closing program saves is saved now, the running game kept to come back on the next visit.
extern "C" EMSCRIPTEN_KEEPALIVE void bk_page_hidden() {
    if (webWindow != nullptr) {
        RunWithFatalErrors([] {
            webWindow->PageHidden();
            return 0;
        });
    }
}

// The page is shown again: the game goes on here, and what was kept for the next visit is
// dropped.
extern "C" EMSCRIPTEN_KEEPALIVE void bk_page_shown() {
    if (webWindow != nullptr) {
        RunWithFatalErrors([] {
            webWindow->PageShown();
            return 0;
        });
    }
}

// The page's window changed size (the page waits until the size stays).
extern "C" EMSCRIPTEN_KEEPALIVE void bk_page_resized() {
    if (webWindow != nullptr) {
        webWindow->PageResized();
    }
}

// In a page the loop cannot block: the browser calls one round of events and a frame at each
// of its animation frames, and the ticks come from its timers, on its clock.
int RunProgram() {
    return RunWithFatalErrors([] {
        const platform::DataLocation location = platform::FindDataLocation(platform::ExecutableDirectory());
        static std::unique_ptr<PackageManager> packages = PackageManager::Create(location.directory);
        RandomizeFromClock();
        std::unique_ptr<platform::Display> display;
        try {
            display = platform::CreateDisplay("Blinkett");
        } catch (const platform::DisplayError& error) {
            std::fprintf(stderr, "Blinkett cannot draw in this page: %s.\n", error.what());
            return 1;
        }
        // The settings, best scores and kept games live in the browser's storage, under the
        // user's folder the page mounts.
        webWindow = new MainWindow(*packages, std::move(display), UserSettingsFilePath());
        webWindow->FormCreate();
        webWindow->Show();
        emscripten_set_main_loop(WebFrame, 0, 0);
        return 0;
    });
}

#else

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

#endif

}  // namespace bk
