#include "platform/sdl/sdl_application.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/display.h"
#include "platform/sdl/sdl_input.h"
#include "platform/sdl/sdl_pointer.h"
#include "platform/sdl/sdl_timer.h"
#include "platform/timer.h"

namespace bk::platform {
namespace {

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

void SdlApplication::Run(EventSink& sink) {
    while (!terminated_) {
        // While frames change the loop runs flat out; when a frame had nothing to draw it
        // sleeps until an event arrives or a short while has passed, so a still menu costs
        // next to nothing. An inactive application draws nothing and sleeps longer.
        int wait = !active_ ? 100 : (lastFrameDrew_ ? 0 : std::max(sink.IdleWaitMs(), 1));
        if (active_) {
            // The receiver may need to look again soon (a held pad direction repeats on
            // time) even when nothing else happens.
            if (int due = sink.WakeWithinMs(); due >= 0) {
                wait = std::min(wait, due);
            }
        }
        if (resizedAt_ >= 0) {
            wait =
                std::min(wait, std::max(static_cast<int>(std::ceil(resizedAt_ + kResizeSettleMs - MonotonicMs())), 0));
        }
        PumpOnce(sink, wait);
    }
}

bool SdlApplication::PumpOnce(EventSink& sink, int waitMs) {
    SDL_Event event;
    bool have = waitMs > 0 ? SDL_WaitEventTimeout(&event, waitMs) != 0 : SDL_PollEvent(&event) != 0;
    while (have && !terminated_) {
        Dispatch(sink, &event);
        have = SDL_PollEvent(&event) != 0;
    }
    if (!terminated_ && active_) {
        sink.EventsDelivered();
    }
    if (!terminated_ && resizedAt_ >= 0 && MonotonicMs() - resizedAt_ >= kResizeSettleMs) {
        resizedAt_ = sink.WindowResized() ? -1 : MonotonicMs();
    }
    if (terminated_ || !active_) {
        lastFrameDrew_ = false;
        return false;
    }
    lastFrameDrew_ = sink.Frame();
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

void SdlApplication::SetActive(EventSink& sink, bool active) {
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
        sink.Deactivated();
    }
}

void SdlApplication::Dispatch(EventSink& sink, const void* sdlEvent) {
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
                    resizedAt_ = MonotonicMs();
                    display_.Restore();
                    break;
                case SDL_WINDOWEVENT_LEAVE:
                    sink.PointerLeft();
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
            if (key == 0) {
                break;
            }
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
            PointerMovedByFinger() = e.button.which == SDL_TOUCH_MOUSEID;
            int x = e.button.x, y = e.button.y;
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
            if (!active_) {
                break;  // moves are for the focused window only
            }
            PointerMovedByFinger() = e.motion.which == SDL_TOUCH_MOUSEID;
            int x = e.motion.x, y = e.motion.y;
            display_.WindowToBuffer(x, y);
            sink.MouseMove(ModifierShift(SDL_GetModState()) | ButtonShift(e.motion.state), x, y);
            break;
        }
        case SDL_MOUSEWHEEL: {
            int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            if (notches != 0) {
                sink.MouseWheel(notches * 120);
            }
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            PadButton button;
            if (PadButtonFromSdl(e.cbutton.button, button)) {
                sink.PadButtonChanged(button, e.type == SDL_CONTROLLERBUTTONDOWN);
            }
            break;
        }
        case SDL_JOYDEVICEADDED:
            input_.JoystickAdded(e.jdevice.which);
            break;
        case SDL_JOYDEVICEREMOVED:
            input_.JoystickRemoved(e.jdevice.which);
            break;
#ifdef __EMSCRIPTEN__
        // In a page a phone's fingers each hold what they touch. (On the desktop SDL makes
        // mouse events of a touch screen's first finger, and that is all the program takes.)
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION:
            FingerEvent(sink, sdlEvent);
            break;
#endif
        case SDL_USEREVENT:
            if (e.user.code == TickMessage) {
                sink.TickMessage(reinterpret_cast<std::uintptr_t>(e.user.data1));
            }
            break;
        default:
            break;
    }
}

void SdlApplication::FingerEvent(EventSink& sink, const void* sdlEvent) {
    const SDL_TouchFingerEvent& e = static_cast<const SDL_Event*>(sdlEvent)->tfinger;
    if (e.type == SDL_FINGERUP) {
        fingers_.erase(e.fingerId);
    } else {
        // SDL gives the place as a fraction of the window.
        int width = 0, height = 0;
        SDL_Window* window = SDL_GetWindowFromID(e.windowID);
        if (window == nullptr) {
            window = SDL_GetMouseFocus();
        }
        if (window == nullptr) {
            return;
        }
        SDL_GetWindowSize(window, &width, &height);
        int x = static_cast<int>(e.x * static_cast<float>(width));
        int y = static_cast<int>(e.y * static_cast<float>(height));
        display_.WindowToBuffer(x, y);
        fingers_[e.fingerId] = TouchPoint{x, y};
    }
    std::vector<TouchPoint> fingers;
    fingers.reserve(fingers_.size());
    for (const auto& [id, point] : fingers_) {
        fingers.push_back(point);
    }
    sink.TouchesChanged(fingers);
}

std::unique_ptr<Application> CreateApplication(Display& display, Input& input) {
    // The loop records SDL's key and device events in the input, so it must be SDL's own
    // (std::bad_cast otherwise).
    return std::make_unique<SdlApplication>(display, dynamic_cast<SdlInput&>(input));
}

}  // namespace bk::platform
