// Blinkett: pocket LCD handhelds on the desktop.
#include <cstdio>
#include <string_view>

#include "app/main_window.h"

namespace {

constexpr char kHelp[] =
    "Usage: blinkett [--help | --version]\n"
    "Blinkett shows a pocket LCD handheld game on the desktop: the picture of the device, its\n"
    "lit segments, its beeps, and its buttons on the keyboard, the mouse and a game controller.\n"
    "It takes no other options; everything is chosen in its menus.\n"
    "\n"
    "Packages: Base/ and Games/ beside the program, or ../share/blinkett/ from it when installed.\n"
    "Settings: Base/BKConfig.cfg beside the program when that directory is writable, otherwise\n"
    "$XDG_CONFIG_HOME/blinkett/BKConfig.cfg (~/.config/blinkett/BKConfig.cfg).\n"
    "See blinkett(6).\n";

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (argument == "--version") {
            std::printf("blinkett %s\n", BK_VERSION);
            return 0;
        }
    }
    // Any other argument (a launcher's stray field code, say) is ignored: the program is
    // driven entirely from its menus.
    if (argc > 1) {
        std::fprintf(stderr, "blinkett: ignoring \"%s\": the only options are --help and --version\n", argv[1]);
    }
    return bk::RunProgram();
}
