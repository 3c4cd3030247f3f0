// The commands that draw and write packages. They need the drawing and font libraries, which
// take a noticeable time to load, so they live in a second program, bkz-pack, that bkz runs
// for them: reading a package stays as quick to start as the reader itself.
#pragma once

#include "command.h"

namespace bkz {

// Name, arguments, summary and order of each; the program that runs them adds the function.
constexpr Command PackCommand(const char* name, const char* arguments, const char* summary, int order) {
    return Command{name, arguments, summary, order, nullptr};
}

inline constexpr Command kBuildCommandText = PackCommand(
    "build", "SOURCE-DIR PACKAGE",
    "builds the package from SOURCE-DIR/package.cfg (see content/README.md);\n"
    "every problem on standard error and exit status 1",
    60);
inline constexpr Command kSheetCommandText = PackCommand(
    "sheet", "PACKAGE OUT.png", "draws every picture of the package on one PNG, each with its entry name", 70);
inline constexpr Command kRenderCommandText = PackCommand(
    "render", "PACKAGE [--view lcd] (--all | --segs BITS) OUT.png",
    "the device picture with the lit segments over it, at the device\n"
    "picture's size; BITS as blinkett-sim prints them, segment 0 first;\n"
    "--view lcd draws only the LCD, as the program's LCD view shows it",
    80);

// A copy of the command's text with its function.
constexpr Command WithRun(Command text, int (*run)(const std::vector<std::string>&)) {
    text.run = run;
    return text;
}

}  // namespace bkz
