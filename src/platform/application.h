// The event loop: the platform's events in the program's terms (virtual-key codes, the shift
// set, mouse positions in back-buffer pixels, pad buttons) handed to one receiver, and the
// frame run from the loop's idle time while the application is active.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/shift_state.h"
#include "core/virtual_keys.h"
#include "platform/input.h"

namespace bk::platform {

class Display;

enum class MouseButton : std::uint8_t { Left = 0, Right = 1, Middle = 2 };

// A finger on a touch screen, in back-buffer pixels.
struct TouchPoint {
    int X = 0;
    int Y = 0;
};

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
    // Every finger on the touch screen now, after one came, moved or went (none: all gone).
    // The first finger also moves and presses the mouse; the others are only here.
    virtual void TouchesChanged(const std::vector<TouchPoint>& fingers) { (void)fingers; }
    virtual void Activated() = 0;
    virtual void Deactivated() = 0;
    // The window manager's close button.
    virtual void CloseRequested() = 0;
    // A tick of the tick timer with this id (see TickTimer::DeliverTickMessage).
    virtual void TickMessage(std::uintptr_t timerId) = 0;
    // One frame; true when it drew something, so the loop goes on without waiting.
    virtual bool Frame() = 0;
    // After a frame that drew nothing: how long the loop may sleep before the next frame when
    // no event comes (an animation that moves on a clock needs its frame on time).
    virtual int IdleWaitMs() const { return 40; }
    // A game controller's button went down or up, the d-pad's four included. What it means
    // is the receiver's to decide.
    virtual void PadButtonChanged(PadButton button, bool down) {
        (void)button;
        (void)down;
    }
    // After each round of events while the application is active, before the frame: the
    // moment to look at state that is held rather than reported (the pads' directions).
    virtual void EventsDelivered() {}
    // How soon the receiver needs EventsDelivered again though no event comes (a held
    // direction that repeats), in milliseconds; negative when it does not.
    virtual int WakeWithinMs() const { return -1; }
    // The window's size changed and has stayed so for kResizeSettleMs: a resize by the user
    // may have ended. False asks to be told again later (the program was busy).
    virtual bool WindowResized() { return true; }
    // The pointer left the window: a receiver that draws its own arrow takes it away now,
    // even while the window has no focus and no frames run.
    virtual void PointerLeft() {}
};

// How long a window's size must stay unchanged before the resize counts as done: dragging a
// border sends many sizes, and the display is rebuilt only for the last.
inline constexpr double kResizeSettleMs = 300;

class Application {
public:
    virtual ~Application() = default;

    // Runs until Terminate.
    virtual void Run(EventSink& sink) = 0;
    // Delivers every pending event (waiting up to waitMs for the first), then one frame when
    // active. Returns whether the frame drew.
    virtual bool PumpOnce(EventSink& sink, int waitMs) = 0;
    virtual void Terminate() = 0;
    virtual bool Terminated() const = 0;

    // Active = the window has the input focus. True from the start: the window is shown
    // focused, and some window systems never report the first focus.
    virtual bool Active() const = 0;
    // The frames of the last full second.
    virtual int FrameRate() const = 0;
};

// The front end's event loop over its display and input.
std::unique_ptr<Application> CreateApplication(Display& display, Input& input);

}  // namespace bk::platform
