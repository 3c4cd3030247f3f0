// SDL's drivers that need neither a display nor a sound device. Called before a test starts an
// SDL subsystem; SDL reads the choice when the subsystem starts.
#pragma once

#include <cstdlib>

namespace bk::test {

inline void UseHeadlessDrivers() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace bk::test
