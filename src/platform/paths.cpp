#include "platform/paths.h"

#include <SDL.h>

#include <filesystem>
#include <memory>
#include <system_error>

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

namespace {

bool HoldsBase(const std::filesystem::path& directory) {
    std::error_code error;
    return std::filesystem::is_directory(directory / "Base", error);
}

}  // namespace

DataLocation FindDataLocation(const std::string& programDirectory) {
    std::filesystem::path program(programDirectory);
    if (HoldsBase(program)) {
        return {programDirectory, false};
    }
    std::filesystem::path shared = (program / ".." / "share" / "blinkett").lexically_normal();
    if (HoldsBase(shared)) {
        std::string directory = shared.string();
        if (directory.empty() || directory.back() != '/') {
            directory += '/';
        }
        return {directory, true};
    }
    return {programDirectory, false};
}

}  // namespace bk::platform
