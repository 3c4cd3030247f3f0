// The failure of one game while it is being loaded: a missing or damaged entry of its package,
// a picture or sound that does not decode, a description that cannot be read, a game id that
// no logic serves. Code that does not know better treats it as the program's fatal error (it
// is one); code that does can catch it, tell the player, put them back on the game selection
// and go on, since nothing but this one game is lost.
#pragma once

#include <functional>
#include <string>

#include "core/fatal_error.h"

namespace bk {

namespace zip {
class PackageArchive;
}

class GameLoadError : public FatalError {
public:
    GameLoadError(std::u16string packageFile, std::u16string reason)
        : FatalError(packageFile + u": " + reason), packageFile_(std::move(packageFile)), reason_(std::move(reason)) {}

    // The game's package as messages name it ("Games/EG26_Egg.bkz").
    const std::u16string& PackageFile() const { return packageFile_; }
    // What went wrong, in the package manager's own words ("File not found in zip-archive
    // Sounds/Roll1.wav").
    const std::u16string& Reason() const { return reason_; }

private:
    std::u16string packageFile_;
    std::u16string reason_;
};

// Runs `body`, which loads something of the game in `package`; any error it raises comes out
// as a GameLoadError that names the package (one that already is one passes unchanged).
void LoadingFromGame(const zip::PackageArchive& package, const std::function<void()>& body);

}  // namespace bk
