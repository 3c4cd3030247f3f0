/*
 * Runs a game-loading step and rethrows whatever it raises as a GameLoadError that names the
 * package by its display name. For an unpack error, the decoder's reason is appended after ": ".
 */
#include "data/game_load_error.h"

#include <exception>

#include "core/text.h"
#include "data/zip/package_archive.h"

namespace bk {

void LoadingFromGame(const zip::PackageArchive& package, const std::function<void()>& body) {
    try {
        body();
    } catch (const GameLoadError&) {
        throw;
    } catch (const zip::UnpackError& error) {
        // The decoder's reason tells a damaged entry from one in a method we lack.
        std::u16string reason = error.Message();
        if (!error.Reason().empty()) {
            reason += u": " + Utf8ToUtf16(std::string(error.Reason()));
        }
        throw GameLoadError(package.DisplayName(), reason);
    } catch (const FatalError& error) {
        throw GameLoadError(package.DisplayName(), error.Message());
    } catch (const std::exception& error) {
        throw GameLoadError(package.DisplayName(), Utf8ToUtf16(error.what()));
    }
}

}  // namespace bk
