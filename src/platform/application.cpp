/*
 * Turns SDL events into the program's own terms and drives the loop that runs the frames. Run
 * works out how long to sleep, then PumpOnce drains the queue through Dispatch, turns the pad's
 * directions into arrow keys in PadArrows, checks whether a resize has settled, and runs one frame
 * while active, counting frames over one-second windows. Dispatch sends focus changes through
 * SetActive, which forgets held keys and arrows when focus goes. The d-pad is only noted during
 * Dispatch (arrowTaps_) and turned into arrow downs, ups and timed repeats in PadArrows
 * afterwards. resizedAt_ is shared by Dispatch, Run's wait and PumpOnce's settle check.
 */
#include "platform/application.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/display.h"
#include "platform/input.h"
#include "platform/timer.h"

namespace bk::platform {
namespace {

// KMOD_SHIFT, KMOD_ALT and KMOD_CTRL each cover both the left and right key, so either side sets
// the flag.
ShiftState ModifierShift(Uint16 mod) {
    ShiftState shift = ShiftState::None;
    if (mod & KMOD_SHIFT) {
        shift |= ShiftState::Shift;
    }
    if (mod & KMOD_ALT) {
        shift |= ShiftState::Alt;
    }
    if (mod & KMOD_CTRL) {
        shift |= ShiftState::Ctrl;
    }
    return shift;
}

// Takes a button bitmask as returned by SDL_GetMouseState or carried in a motion event's state.
ShiftState ButtonShift(Uint32 buttons) {
    ShiftState shift = ShiftState::None;
    if (buttons & SDL_BUTTON_LMASK) {
        shift |= ShiftState::Left;
    }
    if (buttons & SDL_BUTTON_RMASK) {
        shift |= ShiftState::Right;
    }
    if (buttons & SDL_BUTTON_MMASK) {
        shift |= ShiftState::Middle;
    }
    return shift;
}

// Returns false for any other SDL button, such as a side button, and leaves button unset; the
// caller then drops the event.
bool ProgramButton(Uint8 sdlButton, MouseButton& button) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            button = MouseButton::Left;
            return true;
        case SDL_BUTTON_RIGHT:
            button = MouseButton::Right;
            return true;
        case SDL_BUTTON_MIDDLE:
            button = MouseButton::Middle;
            return true;
        default:
            return false;
    }
}

}  // namespace

void Application::Run(EventSink& sink) {
    while (!terminated_) {
        // While frames change the loop runs flat out; when a frame had nothing to draw it
        // sleeps until an event arrives or a short while has passed, so a still menu costs
        // next to nothing. An inactive application draws nothing and sleeps longer.
        int wait = !active_ ? 100 : (lastFrameDrew_ ? 0 : std::max(sink.IdleWaitMs(), 1));
        // The repeat can shorten the wait, never lengthen it; it may be 0 when a repeat is already
        // due.
        if (active_ && repeatKey_ != 0) {
            // A held pad direction repeats on time even when nothing else happens.
            wait = std::min(wait, MsUntilRepeat());
        }
        // Wake no later than when a pending resize settles: resized at 1000 ms and now 1100 gives
        // ceil(1000 + 300 - 1100) = 200; once overdue, the wait is clamped to 0 and the loop
        // polls.
        if (resizedAt_ >= 0) {
            wait = std::min(wait, std::max(static_cast<int>(std::ceil(resizedAt_ + kResizeSettleMs - Now())), 0));
        }
        PumpOnce(sink, wait);
    }
}

// A waitMs of 0 or less polls without blocking; a positive one blocks only for the first event,
// and the rest are drained without waiting. Run keeps the idle wait at least 1 so that an idle
// loop really sleeps.
bool Application::PumpOnce(EventSink& sink, int waitMs) {
    SDL_Event event;
    bool have = waitMs > 0 ? SDL_WaitEventTimeout(&event, waitMs) != 0 : SDL_PollEvent(&event) != 0;
    while (have && !terminated_) {
        Dispatch(sink, &event);
        have = SDL_PollEvent(&event) != 0;
    }
    // PadArrows runs after the whole round of events so that d-pad presses noted by Dispatch in
    // this round are seen.
    if (!terminated_ && active_) {
        PadArrows(sink);
    }
    if (!terminated_ && resizedAt_ >= 0 && Now() - resizedAt_ >= kResizeSettleMs) {
        // A false answer restarts the timer at now, so the receiver is asked again after another
        // kResizeSettleMs.
        resizedAt_ = sink.WindowResized() ? -1 : Now();
    }
    if (terminated_ || !active_) {
        lastFrameDrew_ = false;
        return false;
    }
    lastFrameDrew_ = sink.Frame();
    // The rate uses MonotonicMs rather than Now, so an injected clock does not skew it. For
    // example, 59 frames in 1003 ms gives 59 * 1000 / 1003 + 0.5 = 59.32, which rounds down to 59.
    double now = MonotonicMs();
    if (windowStart_ < 0) {
        windowStart_ = now;
    }
    ++framesInWindow_;
    if (now - windowStart_ >= 1000.0) {
        frameRate_ = static_cast<int>(framesInWindow_ * 1000.0 / (now - windowStart_) + 0.5);
        framesInWindow_ = 0;
        windowStart_ = now;
    }
    return lastFrameDrew_;
}

void Application::SetActive(EventSink& sink, bool active) {
    // Repeated focus events of the same kind are ignored. On activation the rate window restarts
    // (-1), so time spent inactive is not counted against the frame rate.
    if (active == active_) {
        return;
    }
    active_ = active;
    if (active) {
        windowStart_ = -1;
        framesInWindow_ = 0;
        sink.Activated();
    } else {
        // Key releases go to whoever has the focus now; forget what was held.
        input_.ReleaseAllKeys();
        arrowsHeld_.fill(false);
        arrowTaps_.fill(false);
        repeatKey_ = 0;
        sink.Deactivated();
    }
}

// Uses clock_ when one is set, otherwise the monotonic clock; the repeat and resize timing go
// through here.
double Application::Now() const {
    return clock_ ? clock_() : MonotonicMs();
}

// Rounds up so the loop does not wake just before the repeat is due: due in 12.3 ms gives 13.
// Never negative.
int Application::MsUntilRepeat() {
    return std::max(static_cast<int>(std::ceil(nextRepeat_ - Now())), 0);
}

// Compares this round's held directions with arrowsHeld_ from the last round: a new press sends
// KeyDown and a release sends KeyUp. Slots 0 to 3 are left, up, right, down, and slot i is sent as
// VK_LEFT + i.
void Application::PadArrows(EventSink& sink) {
    // On the game screen the directions are the game screen's own (its joystick rules); an
    // arrow held when it became current is let go here.
    bool menus = !sink.PadPlaysDevice();
    // While the pad plays the device, every direction reads as not held, so an arrow still in
    // arrowsHeld_ gets its KeyUp below.
    JoystickDirections d = menus ? input_.Joystick() : JoystickDirections{};
    const std::array<bool, 4> held = {d.Left, d.Up, d.Right, d.Down};
    std::array<bool, 4> taps = arrowTaps_;
    arrowTaps_.fill(false);
    double now = Now();
    for (std::size_t i = 0; i < held.size() && !terminated_; ++i) {
        auto key = static_cast<VirtualKey>(VK_LEFT + i);
        // A tap is a press and release within one round. held is false but tapped is true, so
        // KeyDown and KeyUp go out in the same pass and no repeat starts.
        bool tapped = menus && taps[i];
        if ((held[i] || tapped) && !arrowsHeld_[i]) {
            sink.KeyDown(key, ShiftState::None);
            // Only a truly held direction repeats, and the latest to go down replaces any earlier
            // repeatKey_.
            if (held[i]) {
                repeatKey_ = key;
                nextRepeat_ = now + kPadRepeatDelayMs;
            }
        }
        if (!held[i] && (arrowsHeld_[i] || tapped)) {
            sink.KeyUp(key, ShiftState::None);
            if (repeatKey_ == key) {
                repeatKey_ = 0;
            }
        }
        arrowsHeld_[i] = held[i];
    }
    // At most one repeat per call. The next time advances by the interval to keep a steady
    // cadence; a stall that leaves it in the past restarts from now.
    if (repeatKey_ != 0 && now >= nextRepeat_ && !terminated_) {
        sink.KeyDown(repeatKey_, ShiftState::None);
        nextRepeat_ += kPadRepeatIntervalMs;
        if (nextRepeat_ <= now) {
            nextRepeat_ = now + kPadRepeatIntervalMs;  // after a stall: no burst of repeats
        }
    }
}

void Application::Dispatch(EventSink& sink, const void* sdlEvent) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
    switch (e.type) {
        case SDL_QUIT:
            sink.CloseRequested();
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    SetActive(sink, true);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    SetActive(sink, false);
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    sink.CloseRequested();
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    // Perhaps the user resizing the window: once the size stays, the display
                    // may take it (WindowResized).
                    resizedAt_ = Now();
                    display_.Restore();
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                    // The window system lost what we had shown: present everything again.
                    display_.Restore();
                    break;
                default:
                    break;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            bool down = e.type == SDL_KEYDOWN;
            VirtualKey key = input_.KeyEvent(e.key.keysym.sym, e.key.keysym.scancode, down);
            // 0 means input_ gave the key no program code, and the event is dropped.
            if (key == 0) {
                break;
            }
            // Keys also carry the mouse buttons held at the time, as mouse events do.
            ShiftState shift = ModifierShift(e.key.keysym.mod) | ButtonShift(SDL_GetMouseState(nullptr, nullptr));
            if (down) {
                sink.KeyDown(key, shift);
            } else {
                sink.KeyUp(key, shift);
            }
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            MouseButton button;
            if (!ProgramButton(e.button.button, button)) {
                break;
            }
            int x = e.button.x, y = e.button.y;
            // Window coordinates become back-buffer pixels before the receiver sees them.
            display_.WindowToBuffer(x, y);
            ShiftState shift = ModifierShift(SDL_GetModState()) | ButtonShift(SDL_GetMouseState(nullptr, nullptr));
            if (e.type == SDL_MOUSEBUTTONDOWN) {
                // A press reports its own button as held, and a second quick press as a double.
                shift |= button == MouseButton::Left    ? ShiftState::Left
                         : button == MouseButton::Right ? ShiftState::Right
                                                        : ShiftState::Middle;
                if (e.button.clicks == 2) {
                    shift |= ShiftState::Double;
                }
                sink.MouseDown(button, shift, x, y);
            } else {
                sink.MouseUp(button, shift, x, y);
            }
            break;
        }
        case SDL_MOUSEMOTION: {
            // Motion is dropped while the window lacks focus.
            if (!active_) {
                break;  // moves are for the focused window only
            }
            int x = e.motion.x, y = e.motion.y;
            display_.WindowToBuffer(x, y);
            sink.MouseMove(ModifierShift(SDL_GetModState()) | ButtonShift(e.motion.state), x, y);
            break;
        }
        case SDL_MOUSEWHEEL: {
            // A flipped wheel (natural scrolling) is negated so that positive still means away
            // from the user. Each notch is 120, so y = -2 gives -240.
            int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            if (notches != 0) {
                sink.MouseWheel(notches * 120);
            }
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
            std::int32_t button = e.cbutton.button;
            if (PadIsDirection(button)) {
                // Directions are read as a whole after the events (PadArrows); a press is
                // noted so that it counts even if released before then.
                if (down && active_) {
                    // Any direction that is not left, up or right lands in slot 3 (down), so this
                    // relies on PadIsDirection admitting only the four d-pad buttons.
                    arrowTaps_[button == SDL_CONTROLLER_BUTTON_DPAD_LEFT    ? 0
                               : button == SDL_CONTROLLER_BUTTON_DPAD_UP    ? 1
                               : button == SDL_CONTROLLER_BUTTON_DPAD_RIGHT ? 2
                                                                            : 3] = true;
                }
                break;
            }
            // The other buttons map to a key that depends on whether the pad plays the device; 0
            // drops the button.
            VirtualKey key = PadKey(button, sink.PadPlaysDevice());
            if (key == 0) {
                break;
            }
            if (down) {
                sink.KeyDown(key, ShiftState::None);
            } else {
                sink.KeyUp(key, ShiftState::None);
            }
            break;
        }
        case SDL_JOYDEVICEADDED:
            input_.JoystickAdded(e.jdevice.which);
            break;
        case SDL_JOYDEVICEREMOVED:
            input_.JoystickRemoved(e.jdevice.which);
            break;
        case SDL_USEREVENT:
            // Only user events with the TickMessage code are passed on; data1 carries the timer id
            // as a pointer-sized integer.
            if (e.user.code == TickMessage) {
                sink.TickMessage(reinterpret_cast<std::uintptr_t>(e.user.data1));
            }
            break;
        default:
            break;
    }
}

}  // namespace bk::platform
