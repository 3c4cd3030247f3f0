// The event loop: SDL events translated into the program's terms (virtual-key codes, the
// shift set, mouse positions in back-buffer pixels) and handed to one receiver, and the frame
// run from the loop's idle time while the application is active.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "core/shift_state.h"
#include "core/virtual_keys.h"

namespace bk::platform {

class Display;
class Input;

enum class MouseButton : std::uint8_t { Left = 0, Right = 1, Middle = 2 };

// What the loop reports. Every call comes on the main thread.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void KeyDown(VirtualKey key, ShiftState shift) = 0;
    virtual void KeyUp(VirtualKey key, ShiftState shift) = 0;
    virtual void MouseDown(MouseButton button, ShiftState shift, int x, int y) = 0;
    virtual void MouseUp(MouseButton button, ShiftState shift, int x, int y) = 0;
    virtual void MouseMove(ShiftState shift, int x, int y) = 0;
    // In the units of the original wheel messages: 120 a notch, positive away from the user.
    virtual void MouseWheel(int delta) = 0;
    virtual void Activated() = 0;
    virtual void Deactivated() = 0;
    // The window manager's close button.
    virtual void CloseRequested() = 0;
    // A tick timer's message (TickMessage) with the timer's id.
    virtual void TickMessage(std::uintptr_t timerId) = 0;
    // One frame; true when it drew something, so the loop goes on without waiting.
    virtual bool Frame() = 0;
    // After a frame that drew nothing: how long the loop may sleep before the next frame when
    // no event comes (an animation that moves on a clock needs its frame on time).
    virtual int IdleWaitMs() const { return 40; }
    // Whether a game controller plays the handheld now (the game screen is current): its
    // buttons then press the device's buttons, read by the game screen on its ticks, and its
    // directions are left to the game screen's joystick reading instead of arriving as arrow
    // keys. Asked at every pad event and pump, so it follows the current screen.
    virtual bool PadPlaysDevice() const { return false; }
    // The window's size changed and has stayed so for kResizeSettleMs: a resize by the user
    // may have ended. False asks to be told again later (the program was busy).
    virtual bool WindowResized() { return true; }
};

// How long a window's size must stay unchanged before the resize counts as done: dragging a
// border sends many sizes, and the display is rebuilt only for the last.
inline constexpr double kResizeSettleMs = 300;

// How long a pad direction is held before it repeats, and then how often, as a keyboard's
// arrow keys do.
inline constexpr double kPadRepeatDelayMs = 400;
inline constexpr double kPadRepeatIntervalMs = 120;

class Application {
public:
    Application(Display& display, Input& input) : display_(display), input_(input) {}

    // Runs until Terminate.
    void Run(EventSink& sink);
    // Delivers every pending event (waiting up to waitMs for the first), then one frame when
    // active. Returns whether the frame drew.
    bool PumpOnce(EventSink& sink, int waitMs);
    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }

    // Active = the window has the input focus. True from the start: the window is shown
    // focused, and some window systems never report the first focus.
    bool Active() const { return active_; }
    // The frames of the last full second.
    int FrameRate() const { return frameRate_; }
    // The clock of the pad's arrow-key repeat, in milliseconds (MonotonicMs unless a test
    // drives it).
    void SetClock(std::function<double()> clock) { clock_ = std::move(clock); }

private:
    void Dispatch(EventSink& sink, const void* sdlEvent);
    void SetActive(EventSink& sink, bool active);
    // The pads' directions as arrow keys for the menu screens: a key down when a direction
    // is pushed, repeated while it stays, a key up when it is let go.
    void PadArrows(EventSink& sink);
    // How long the loop may sleep before the next arrow repeat is due.
    int MsUntilRepeat();
    double Now() const;

    Display& display_;
    Input& input_;
    bool terminated_ = false;
    bool active_ = true;
    bool lastFrameDrew_ = true;
    int frameRate_ = 0;
    int framesInWindow_ = 0;
    double windowStart_ = -1;

    std::function<double()> clock_;
    // Left, Up, Right, Down (the order of their virtual keys).
    std::array<bool, 4> arrowsHeld_{};
    // D-pad presses seen as events since the last look, so a tap shorter than one pump still
    // moves the menus.
    std::array<bool, 4> arrowTaps_{};
    VirtualKey repeatKey_ = 0;
    double nextRepeat_ = 0;
    // When the window's size last changed; negative when no resize is waiting to settle.
    double resizedAt_ = -1;
};

}  // namespace bk::platform
