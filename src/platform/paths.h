// Where the program lives.
#pragma once

#include <string>

namespace bk::platform {

// The directory of the program file, ending with "/"; "./" when it cannot be found.
std::string ExecutableDirectory();

// The user's pictures directory, without a trailing "/": XDG_PICTURES_DIR as the environment
// or user-dirs.dirs (in $XDG_CONFIG_HOME, else ~/.config) gives it, else ~/Pictures.
std::string PicturesDirectory();
// The same, from the values it is found in (for tests): the environment's XDG_PICTURES_DIR
// (null when unset), the contents of user-dirs.dirs, and the home directory.
std::string PicturesDirectoryFrom(const char* environment, const std::string& userDirs, const std::string& home);

}  // namespace bk::platform
