// Owners for the SDL handles of the platform layer. Every SDL object the program creates is
// held by one of these, so it is released exactly once, in its owner's destruction order.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace bk::platform {

// Calls the SDL function that releases a handle of type T.
template <auto Release>
struct SdlDeleter {
    template <typename T>
    void operator()(T* handle) const {
        Release(handle);
    }
};

template <typename T, auto Release>
using SdlHandle = std::unique_ptr<T, SdlDeleter<Release>>;

using WindowPtr = SdlHandle<SDL_Window, SDL_DestroyWindow>;
using SurfacePtr = SdlHandle<SDL_Surface, SDL_FreeSurface>;
using MixChunkPtr = SdlHandle<Mix_Chunk, Mix_FreeChunk>;
using GameControllerPtr = SdlHandle<SDL_GameController, SDL_GameControllerClose>;
using JoystickPtr = SdlHandle<SDL_Joystick, SDL_JoystickClose>;

// Passes a handle through; a null one (SDL's sign of failure) becomes an exception carrying
// SDL's own reason, prefixed with `what` when given.
template <typename T>
T* Checked(T* handle, const char* what = nullptr) {
    if (handle == nullptr) {
        std::string message = what != nullptr ? std::string(what) + ": " : std::string();
        message += SDL_GetError();
        throw std::runtime_error(message);
    }
    return handle;
}

}  // namespace bk::platform
