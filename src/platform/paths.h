// Where the program lives.
#pragma once

#include <string>

namespace bk::platform {

// The directory of the program file, ending with "/"; "./" when it cannot be found.
std::string ExecutableDirectory();

}  // namespace bk::platform
