// Where the program file lives, as SDL finds it for the system it runs on.
#include <SDL.h>

#include <memory>
#include <string>

#include "platform/paths.h"

namespace bk::platform {

std::string ExecutableDirectory() {
    std::unique_ptr<char, decltype(&SDL_free)> path(SDL_GetBasePath(), &SDL_free);
    if (!path) {
        return "./";
    }
    std::string directory = path.get();
    if (directory.empty() || directory.back() != '/') {
        directory += '/';
    }
    return directory;
}

}  // namespace bk::platform
