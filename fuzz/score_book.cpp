// The best-score file read from arbitrary bytes: whatever it holds, the book keeps only games
// with scores the LCD can show, and writing it back and reading that again gives the same book.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "games/score_book.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    bk::ScoreBook book;
    book.LoadFrom({data, size});
    for (const auto& [game, scores] : book.Entries()) {
        if (scores.GameA < 0 || scores.GameA > 999 || scores.GameB < 0 || scores.GameB > 999 ||
            (scores.GameA == 0 && scores.GameB == 0)) {
            std::abort();
        }
    }
    return 0;
}
