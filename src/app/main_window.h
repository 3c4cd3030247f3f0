// The main window: owns the platform components (display, frame loop, picture lists, sound,
// input), creates the settings, texts, font and screens, keeps the display alive through mode
// changes and losses, loads every picture with a progress bar, and writes the settings at the
// end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/bitmap.h"
#include "core/rect.h"
#include "platform/application.h"
#include "platform/input.h"
#include "platform/picture_list.h"
#include "platform/sound.h"
#include "ui/bitmap_font.h"
#include "ui/pad_bindings.h"
#include "ui/window_services.h"

namespace bk {

class PackageManager;
class ScoreBook;
class ScreenManager;
class Settings;
class StringTable;

namespace zip {
class PackageArchive;
}
namespace platform {
class Display;
}

class MainWindow : public platform::EventSink, public WindowServices {
public:
    // Builds the components in their order. `display` is the SDL window, or a memory display
    // in tests; `settingsPath` is the settings file.
    MainWindow(PackageManager& packages, std::unique_ptr<platform::Display> display, std::string settingsPath,
               bool withSound = true);
    // Writes the settings (if the window was created), frees the screens and texts, then the
    // components in reverse order.
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Settings, language, font, screens, menu sounds, window shape. A fatal error (missing
    // package data) escapes; any other error is shown and the remaining steps are skipped.
    void FormCreate();
    // The first display initialisation, as when the window is first shown.
    void Show();
    // The message loop until Quit; returns the exit code.
    int Run();
    // Ends the message loop (the screens' Quit, the window's close button).
    void Close();
    void FormDestroy();

    void ApplyWindowMode(bool fullScreen);
    void ReinitializeDisplay() override;
    void RestartDisplay() override;
    // One frame; true when something was drawn.
    bool FrameTick();
    void AppActivate();
    void AppDeactivate();
    void FormKeyDown(VirtualKey key, ShiftState shift);
    void FormKeyUp(VirtualKey key, ShiftState shift);
    // F12: the frame on the screen as a PNG in the pictures directory's Blinkett folder, named
    // after the game or the screen; the click sound says it worked, a failure says nothing.
    // Returns the path written, empty when nothing was.
    std::string TakeScreenshot();
    // Where screenshots go; PicturesDirectory()/Blinkett unless a test says otherwise.
    std::string ScreenshotDirectory;

    // Picture loading.
    void LoadAllPictures();
    std::int32_t LoadMenuPicture(const zip::PackageArchive* package, std::u16string_view name, std::int32_t x,
                                 std::int32_t y, std::int32_t w, std::int32_t h, bool scaleTransparent,
                                 bool transparent, Pixel colour);
    std::int32_t LoadFontPicture(std::u16string_view name, std::int32_t x, std::int32_t y, std::int32_t w,
                                 std::int32_t h, bool scaleTransparent, bool transparent, Pixel colour);
    void PrepareGamePictures() override;
    void LoadSegmentPicture(std::size_t index) override;
    void FinishGamePictures() override;
    std::int32_t LoadTotal() const;
    // After each loading step: the progress value and the bar.
    void ProgressStep(std::int32_t expected);

    // The components, in creation order.
    std::unique_ptr<platform::Display> Display;

private:
    // The front end's components behind the references below; made first, freed last.
    struct Components;
    std::unique_ptr<Components> components_;

public:
    platform::Application& FrameTimer;
    platform::PictureList MenuPictures;
    SoundComponent& Sound;
    WaveList& MenuSounds;
    platform::Input& Input;
    platform::PictureList SegmentPictures;
    WaveList& GameSounds;
    platform::PictureList DevicePictures;

    std::int32_t RestoreState = 2;
    std::int32_t LoadCount = 0;
    Rect SegmentRect;
    std::unique_ptr<Bitmap> DeviceBackground;
    bool Loading = false;
    std::int32_t LoadProgress = 0;

    PackageManager& Packages;
    std::unique_ptr<StringTable> Texts;
    std::unique_ptr<Settings> Config;
    // Scores.cfg beside the settings file; outlives the screens, whose game hands it its
    // best scores when it ends.
    std::unique_ptr<ScoreBook> Scores;
    std::unique_ptr<ScreenManager> Screens;
    BitmapFont Font;

    // EventSink.
    void KeyDown(VirtualKey key, ShiftState shift) override { FormKeyDown(key, shift); }
    void KeyUp(VirtualKey key, ShiftState shift) override { FormKeyUp(key, shift); }
    void MouseDown(platform::MouseButton button, ShiftState shift, int x, int y) override;
    void MouseUp(platform::MouseButton button, ShiftState shift, int x, int y) override;
    void MouseMove(ShiftState shift, int x, int y) override;
    void MouseWheel(int delta) override;
    void Activated() override { AppActivate(); }
    void Deactivated() override {
        padKeys_.Forget();
        AppDeactivate();
    }
    void CloseRequested() override;
    void TickMessage(std::uintptr_t timerId) override;
    bool Frame() override;
    int IdleWaitMs() const override;
    void PadButtonChanged(platform::PadButton button, bool down) override { padKeys_.ButtonChanged(button, down); }
    void EventsDelivered() override { padKeys_.LookAtDirections(); }
    int WakeWithinMs() const override { return padKeys_.MsUntilRepeat(); }
    // Whether the pads play the device (the game screen is current): the current screen
    // decides.
    bool PadPlaysDevice() const;
    // A window the user resized takes its new client size as ScreenWidth and ScreenHeight,
    // and the display is rebuilt for it as after a change of mode.
    bool WindowResized() override;

private:
    void DisplayStarting();
    void SurfacesReady();
    void SurfacesReleased();
    void SurfacesRestored();
    void LoadFont(std::u16string_view name);
    void SetWindowIcon();
    // Runs an operation whose ordinary errors are shown to the user and then forgotten, as
    // the application's default handler does; fatal errors go on to end the program.
    template <typename F>
    void ShowingErrors(F&& f);

    std::string settingsPath_;
    PadKeys padKeys_;
    bool created_ = false;
};

// The cursor picture's size for a display on which 32 layout units are this many pixels wide
// and high: 24, 32, 48, 64 or 96.
std::int32_t CursorSizeFor(std::int32_t scaledX32, std::int32_t scaledY32);

// The whole program: packages, window, loop. Returns the exit code.
int RunProgram();

}  // namespace bk
