// A save state read from arbitrary bytes. The first byte picks the game; the rest is given to
// it twice: as a whole state, and as the fields of one wrapped in a true header and checksum,
// so that the fuzzer reaches the reading of the fields and not only the checksum. A refused
// state must leave the game as it was and say why; an accepted one must run on, and save and
// load again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "games/driver_registry.h"
#include "games/game_driver.h"
#include "games/game_state.h"
#include "games/sim_session.h"

namespace {

using namespace bk;

void TryLoad(SimSession& session, std::span<const std::uint8_t> bytes, std::uint8_t buttonSeed) {
    std::vector<std::uint8_t> before = session.SaveState();
    std::string error;
    if (!session.LoadState(bytes, error)) {
        if (error.empty() || session.SaveState() != before) {
            std::abort();
        }
        return;
    }
    // Whatever the fields hold, the game runs on them.
    for (int i = 0; i < 300; ++i) {
        session.Step(i % 16 < 4 ? ButtonMask{1} << (buttonSeed + i / 16) % 13 : 0);
    }
    std::vector<std::uint8_t> saved = session.SaveState();
    if (!session.LoadState(saved, error) || session.SaveState() != saved) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    std::span<const DriverRow> rows = DriverRegistry::Rows();
    const DriverRow& row = rows[data[0] % rows.size()];
    std::span<const std::uint8_t> rest(data + 1, size - 1);

    SimSession session(row);
    session.Step(0);
    TryLoad(session, rest, data[0]);

    // The logic's own version, from a state it made, so that the wrapped fields are read.
    std::vector<std::uint8_t> own = session.SaveState();
    std::size_t versionAt = 4 + 2 + 1 + row.GameId.size();
    auto version = static_cast<std::uint16_t>(own[versionAt] | own[versionAt + 1] << 8);
    std::vector<std::uint8_t> wrapped = WrapState({row.GameId, version}, rest);
    TryLoad(session, wrapped, data[0]);
    return 0;
}
