#include "platform/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bk::platform {

void ShowErrorMessage(const std::string& title, const std::string& utf8Text) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), utf8Text.c_str());
    std::fflush(stderr);
    // Without a display (a terminal session, a test run, the dummy video driver) the text on
    // standard error is all there is.
    const char* driver = SDL_getenv("SDL_VIDEODRIVER");
    bool headless = driver != nullptr && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
    if (headless || (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)) {
        return;
    }
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), utf8Text.c_str(), nullptr);
}

}  // namespace bk::platform
