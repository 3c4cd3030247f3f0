// The block container of method 254 fed raw: the input is an entry's data, and the entry's
// sizes are taken from its header so that its checks let the blocks be reached.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "core/endian.h"
#include "core/stream.h"
#include "data/zip/archive_streams.h"
#include "data/zip/decode.h"

namespace {
constexpr std::uint32_t kMaxOutput = 64 << 20;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 12) {
        return 0;
    }
    // The entry's sizes as the header states them; the input simply ends where it ends.
    std::uint32_t packed = bk::ReadLe32(data + 4);
    std::uint32_t unpacked = bk::ReadLe32(data + 8);
    if (unpacked > kMaxOutput) {
        return 0;
    }
    bk::MemoryStream input(std::vector<std::uint8_t>(data, data + size));
    bk::zip::NullStream output;
    std::string_view reason;
    bk::zip::Result result =
        bk::zip::Decode(bk::zip::kBlockContainer, 0, input, output, packed, unpacked, &reason);
    // A failure found in the data always says why; only an unknown block coding needs no words.
    if (result != bk::zip::kResultOk && result != bk::zip::kResultNotHandled && reason.empty()) {
        std::abort();
    }
    return 0;
}
