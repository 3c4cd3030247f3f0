// The SDL event loop: SDL's events translated into the program's terms and handed to one
// receiver, and the frame run from the loop's idle time while the application is active.
#pragma once

#include <cstdint>
#include <map>

#include "platform/application.h"

namespace bk::platform {

class SdlInput;

class SdlApplication : public Application {
public:
    SdlApplication(Display& display, SdlInput& input) : display_(display), input_(input) {}

    void Run(EventSink& sink) override;
    bool PumpOnce(EventSink& sink, int waitMs) override;
    void Terminate() override { terminated_ = true; }
    bool Terminated() const override { return terminated_; }
    bool Active() const override { return active_; }
    int FrameRate() const override { return frameRate_; }

private:
    void Dispatch(EventSink& sink, const void* sdlEvent);
    void SetActive(EventSink& sink, bool active);
    void FingerEvent(EventSink& sink, const void* sdlEvent);

    Display& display_;
    SdlInput& input_;
    bool terminated_ = false;
    bool active_ = true;
    bool lastFrameDrew_ = true;
    int frameRate_ = 0;
    int framesInWindow_ = 0;
    double windowStart_ = -1;
    // When the window's size last changed; negative when no resize is waiting to settle.
    double resizedAt_ = -1;
    // The fingers on a touch screen by SDL's id, in back-buffer pixels.
    std::map<std::int64_t, TouchPoint> fingers_;
};

}  // namespace bk::platform
