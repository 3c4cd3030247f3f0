// Fuzzes the PPMd var.I decoders with raw bytes.
//
// Byte 0, bits 0-1: what decodes the data.
//   0: DecodePpmdMethod98; the memory field of the parameter word is cut to 1 or 2 MiB.
//   1: DecodePpmdBlock, with order and memory (1 or 2 MiB) from the parameter word.
//   2, 3: a PpmdDecoder whose model has only 16 to 79 KiB (the memory field's low six bits),
//      so that it runs out of memory within a few hundred symbols; restoration method from the
//      word's top bits (0 to 2; 3 means 0). This is what reaches restart, cut-off and freeze.
// Bytes 1-2: the output size, little-endian, up to 32 KiB.
// Then the method-98 data: the parameter word (order, memory, restoration) and the stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/stream.h"
#include "data/zip/entry_io.h"
#include "data/zip/legacy_methods.h"
#include "data/zip/ppmd.h"
#include "data/zip/ppmd_block.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) {
        return 0;
    }
    const unsigned mode = data[0] & 3;
    const std::uint64_t outputSize = (data[1] | data[2] << 8) & 0x7FFF;
    std::vector<std::uint8_t> input(data + 3, data + size);
    unsigned word = input[0] | input[1] << 8;
    const int order = static_cast<int>(word & 15) + 1;

    bk::MemoryStream source;
    bk::MemoryStream target;
    if (mode >= 2) {
        source = bk::MemoryStream(std::vector<std::uint8_t>(input.begin() + 2, input.end()));
        bk::zip::EntryInput in(source, input.size() - 2);
        bk::zip::PpmdDecoder decoder;
        const std::uint32_t memory = bk::zip::PpmdDecoder::kMinMemoryBytes + ((word >> 4) & 63) * 1024;
        const auto restoration = static_cast<bk::zip::PpmdRestoration>((word >> 12) % 3);
        if (order < bk::zip::PpmdDecoder::kMinOrder || !decoder.StartWithMemoryBytes(in, order, memory, restoration)) {
            return 0;
        }
        for (std::uint64_t i = 0; i < outputSize; i++) {
            int symbol = decoder.DecodeSymbol();
            if (symbol < 0) {
                // Once failed (or ended), a decoder stays so.
                if (symbol == bk::zip::PpmdDecoder::kError && decoder.DecodeSymbol() != symbol) {
                    std::abort();
                }
                break;
            }
        }
        return 0;
    }

    word = (word & 0xF00F) | (word & 0x10);
    input[0] = static_cast<std::uint8_t>(word);
    input[1] = static_cast<std::uint8_t>(word >> 8);
    source = bk::MemoryStream(input);
    bk::zip::EntryInput in(source, input.size());
    bk::zip::EntryOutput out(target, outputSize);
    int result;
    if (mode == 1) {
        in.ReadByte();
        in.ReadByte();
        result = bk::zip::DecodePpmdBlock(in, out, order, static_cast<int>((word >> 4) & 1) + 1);
        // A block reads its input to the end, whatever happens.
        if (in.Remaining() != 0) {
            std::abort();
        }
    } else {
        result = bk::zip::DecodePpmdMethod98(in, out);
        // Success means the whole declared size, and never more.
        if (result == bk::zip::kResultOk && out.Written() != outputSize) {
            std::abort();
        }
    }
    if ((result != bk::zip::kResultOk && result != bk::zip::kResultFailed) || out.Overflowed()) {
        std::abort();
    }
    // Every failure says why.
    if (result != bk::zip::kResultOk && out.FailureReason().empty()) {
        std::abort();
    }
    return 0;
}
