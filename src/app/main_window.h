// The main window: the composition root and the event relay. It owns the platform components
// (display, frame loop, picture list, sound, input), creates the settings, texts, font and
// screens, wires them together, hands events to the screens, keeps the display alive through
// mode changes and losses (the picture loader refills it), and writes the settings at the end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/picture_loader.h"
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
    // The first display initialisation, as when the window is first shown; then hands the
    // start message (see StartMessage) to the game selection.
    void Show();
    // The message loop until Quit; returns the exit code.
    int Run();
#ifdef __EMSCRIPTEN__
    // The page's loop: one round of events and a frame; Ended once the program was closed.
    void RunOnce();
    bool Ended() const;
    std::string ScreenName() const;
    std::string RunningGameId() const;
    // The device buttons the game screen shows, in back-buffer pixels, and whether each is
    // held: [{"code":1,"x":..,"y":..,"w":..,"h":..,"held":false},...] ("[]" elsewhere).
    std::string DeviceButtonsJson() const;
    // The page hidden or going away, and shown again (see bk_page_hidden).
    void PageHidden();
    void PageShown();
    // The page's window changed size: the display follows once no game is being prepared.
    void PageResized() { pageResized_ = true; }
#endif
    // Ends the message loop (the screens' Quit, the window's close button).
    void Close();
    // Keeps the running game for the next start, writes the settings and the best scores, and
    // frees the screens and texts.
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

    // The components, and what FormCreate made (the settings, texts and screens exist only
    // after it).
    platform::Display& Display() { return *display_; }
    platform::Application& FrameTimer() { return frameTimer_; }
    platform::PictureList& MenuPictures() { return menuPictures_; }
    SoundComponent& Sound() { return sound_; }
    WaveList& MenuSounds() { return menuSounds_; }
    platform::Input& Input() { return input_; }
    WaveList& GameSounds() { return gameSounds_; }
    // Whether the pads play the device (the game screen is current): the current screen
    // decides.
    bool PadPlaysDevice() const;
    Settings* Config() { return config_.get(); }
    ScreenManager* Screens() { return screens_.get(); }
    StringTable* Texts() { return texts_.get(); }
    ScoreBook* Scores() { return scores_.get(); }
    PictureLoader& Pictures() { return pictures_; }
    // A loading pass is painting its bar.
    bool Loading() const { return pictures_.Loading(); }

    // EventSink.
    void KeyDown(VirtualKey key, ShiftState shift) override { FormKeyDown(key, shift); }
    void KeyUp(VirtualKey key, ShiftState shift) override { FormKeyUp(key, shift); }
    void MouseDown(platform::MouseButton button, ShiftState shift, int x, int y) override;
    void MouseUp(platform::MouseButton button, ShiftState shift, int x, int y) override;
    void MouseMove(ShiftState shift, int x, int y) override;
    void MouseWheel(int delta) override;
    void TouchesChanged(const std::vector<platform::TouchPoint>& fingers) override;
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
    // A window the user resized takes its new client size as ScreenWidth and ScreenHeight,
    // and the display is rebuilt for it as after a change of mode.
    bool WindowResized() override;
    // The desktop changed size under the program (a page resized, a phone turned): the display
    // is made anew when the same settings now give another size. False while a game's
    // pictures are being made: ask again after them.
    bool DesktopResized();
    // One frame at once, which leaves the arrow out (the display no longer knows the
    // pointer's place); when the pointer comes back, the next frame draws it there.
    void PointerLeft() override { FrameTick(); }

private:
    // Whether the display must be restored at the next frame.
    enum class RestoreState : std::uint8_t {
        None = 0,             // nothing to do
        Pending = 1,          // full screen was left and taken again: redraw everything
        BeforeFirstShow = 2,  // the first activation is the window being shown, not a return
    };

    void DisplayStarting();
    void SurfacesReady();
    void SurfacesReleased();
    void SurfacesRestored();
    void LoadFont(std::u16string_view name);
    void LoadMenuSounds();
    void SetWindowIcon();
    // Runs an operation whose ordinary errors are shown to the user and then forgotten, as
    // the application's default handler does; fatal errors go on to end the program.
    template <typename F>
    void ShowingErrors(F&& f);

    // The components, in creation order; the front end's are made by its factories and
    // owned together, behind the references.
    struct Components;
    std::unique_ptr<platform::Display> display_;
    std::unique_ptr<Components> components_;
    platform::Application& frameTimer_;
    platform::PictureList menuPictures_;
    SoundComponent& sound_;
    WaveList& menuSounds_;
    platform::Input& input_;
    WaveList& gameSounds_;

    RestoreState restoreState_ = RestoreState::BeforeFirstShow;
#ifdef __EMSCRIPTEN__
    bool pageResized_ = false;
#endif

    PackageManager& packages_;
    PictureLoader pictures_;
    std::unique_ptr<StringTable> texts_;
    std::unique_ptr<Settings> config_;
    // Scores.cfg beside the settings file; outlives the screens, whose game hands it its
    // best scores when it ends.
    std::unique_ptr<ScoreBook> scores_;
    std::unique_ptr<ScreenManager> screens_;
    BitmapFont font_;

    std::string settingsPath_;
    PadKeys padKeys_;
    bool created_ = false;
};

// What the game selection tells the player once at start, empty when all is well: the game
// and language packages left out and the damaged game previews, each as "file: reason" under a
// heading, and why the settings will not be kept.
std::u16string StartMessage(const PackageManager& packages, const std::vector<std::u16string>& previewProblems,
                            const Settings& settings);

// The whole program: packages, window, loop. Returns the exit code.
int RunProgram();

}  // namespace bk
