// Where the program lives and where it finds its packages.
#pragma once

#include <string>

namespace bk::platform {

// The directory of the program file, ending with "/"; "./" when it cannot be found. The front
// end finds it.
std::string ExecutableDirectory();

// The directory that holds Base/ and Games/, ending with "/".
struct DataLocation {
    std::string directory;
    // True for an installed copy (packages under share/blinkett): its settings always go to the
    // user's configuration directory, even when the package directory happens to be writable
    // (root running an installed copy must not write into /usr/share).
    bool installed = false;
};

// The program's own directory when Base/ stands beside the program (the build tree, a
// portable copy); else ../share/blinkett/ relative to it when that holds Base/ (an installed
// copy); else the program's directory, where the missing packages are then reported.
DataLocation FindDataLocation(const std::string& programDirectory);

// The user's pictures directory, without a trailing "/": XDG_PICTURES_DIR as the environment
// or user-dirs.dirs (in $XDG_CONFIG_HOME, else ~/.config) gives it, else ~/Pictures.
std::string PicturesDirectory();
// The same, from the values it is found in (for tests): the environment's XDG_PICTURES_DIR
// (null when unset), the contents of user-dirs.dirs, and the home directory.
std::string PicturesDirectoryFrom(const char* environment, const std::string& userDirs, const std::string& home);

}  // namespace bk::platform
