// What screens ask of the main window: display re-initialisation after a change of mode or
// language, and the game pictures that the loading screen prepares one step at a time.
#pragma once

#include <cstddef>

namespace bk {

class WindowServices {
public:
    virtual ~WindowServices() = default;
    // Finalises the display, hands it the display settings and initialises it again (every
    // picture reloaded).
    virtual void ReinitializeDisplay() = 0;
    // Finalises and initialises the display without touching its mode (a new language brings
    // new pictures).
    virtual void RestartDisplay() = 0;
    virtual void PrepareGamePictures() = 0;
    virtual void LoadSegmentPicture(std::size_t index) = 0;
    virtual void FinishGamePictures() = 0;
};

}  // namespace bk
