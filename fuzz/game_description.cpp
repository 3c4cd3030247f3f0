// The game description layout read from arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "core/stream.h"
#include "data/config_binary.h"
#include "data/game_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    bk::MemoryStream stream(std::vector<std::uint8_t>(data, data + size));
    bk::BinaryConfigReader reader(stream);
    bk::GameConfig config;
    try {
        config.ReadFrom(reader);
    } catch (const std::exception&) {
        // A damaged description is reported by an exception; it must never be anything worse.
    }
    return 0;
}
