#include "platform/paths.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "core/file_system.h"

namespace bk::platform {

namespace {

bool HoldsBase(const std::filesystem::path& directory) {
    std::error_code error;
    return std::filesystem::is_directory(directory / "Base", error);
}

// A value of user-dirs.dirs: "$HOME/..." or an absolute path, in double quotes; anything else
// is not a directory the file may name.
std::string ExpandUserDir(std::string value, const std::string& home) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
    }
    if (value == "$HOME") {
        return home;
    }
    if (value.starts_with("$HOME/")) {
        return home + value.substr(5);
    }
    return value.starts_with("/") ? value : std::string();
}

std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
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

std::string PicturesDirectoryFrom(const char* environment, const std::string& userDirs, const std::string& home) {
    if (environment != nullptr && environment[0] == '/') {
        return WithoutTrailingSlash(environment);
    }
    std::istringstream lines(userDirs);
    std::string line;
    std::string found;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') {
            continue;
        }
        line = line.substr(start);
        constexpr std::string_view key = "XDG_PICTURES_DIR=";
        if (line.starts_with(key)) {
            std::string value = ExpandUserDir(line.substr(key.size()), home);
            if (!value.empty()) {
                found = value;  // the last assignment wins, as when the shell reads the file
            }
        }
    }
    if (!found.empty()) {
        return WithoutTrailingSlash(found);
    }
    return WithoutTrailingSlash(home) + "/Pictures";
}

std::string PicturesDirectory() {
    std::string home = HomeDirectory();
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    std::string config = configHome != nullptr && configHome[0] == '/' ? std::string(configHome) : home + "/.config";
    std::ifstream in(config + "/user-dirs.dirs");
    std::stringstream text;
    if (in) {
        text << in.rdbuf();
    }
    return PicturesDirectoryFrom(std::getenv("XDG_PICTURES_DIR"), text.str(), home);
}

}  // namespace bk::platform
