// What screens ask of the main window: display re-initialisation after a change of mode or
// language.
#pragma once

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
};

}  // namespace bk
