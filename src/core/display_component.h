// What the settings ask of the display: its mode, size and full-screen choice. Declared this
// low so that the settings can hand their choices to whichever display a front end made.
#pragma once

#include <cstdint>

namespace bk {

// What the settings need of the display: the platform's display implements it.
class DisplayComponent {
public:
    virtual ~DisplayComponent() = default;
    // The display mode: width and height in pixels, colour depth in bits per pixel. A depth
    // other than 8, 16, 24 or 32 is the display's to reject.
    virtual void SetDisplayMode(std::int32_t width, std::int32_t height, std::int32_t bitCount) = 0;
    // The size of the display control in the window.
    virtual void SetControlSize(std::int32_t width, std::int32_t height) = 0;
    virtual void SetWaitForVerticalBlank(bool wait) = 0;
    virtual void SetFullScreen(bool fullScreen) = 0;
};

}  // namespace bk
