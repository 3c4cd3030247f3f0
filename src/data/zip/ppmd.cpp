// The PPMd variant I decoder as the package reader uses it: the public decoder object over the
// model (ppmd_model.h), and the two ways entries carry PPMd data, method 98 and the PPMd blocks
// of the block container.
#include "data/zip/ppmd.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "data/zip/legacy_methods.h"
#include "data/zip/ppmd_block.h"
#include "data/zip/ppmd_model.h"

namespace bk::zip {

PpmdDecoder::PpmdDecoder() = default;
PpmdDecoder::~PpmdDecoder() = default;

bool PpmdDecoder::Start(EntryInput& in, int order, int memoryMegabytes, PpmdRestoration restoration) {
    // A size out of range goes on as 0 bytes, which the model refuses (and says why).
    const std::uint32_t memoryBytes = memoryMegabytes >= 1 && memoryMegabytes <= kMaxMemoryMegabytes
                                          ? static_cast<std::uint32_t>(memoryMegabytes) << 20
                                          : 0;
    return StartWithMemoryBytes(in, order, memoryBytes, restoration);
}

bool PpmdDecoder::StartWithMemoryBytes(EntryInput& in, int order, std::uint32_t memoryBytes,
                                       PpmdRestoration restoration) {
    if (!model_) {
        model_ = std::make_unique<ppmd::Model>();
    }
    return model_->Start(in, order, memoryBytes, restoration);
}

int PpmdDecoder::DecodeSymbol() {
    return model_ ? model_->DecodeSymbol() : kError;
}

std::size_t PpmdDecoder::DecodeBytes(std::uint8_t* out, std::size_t count, int& stop) {
    if (!model_) {
        stop = kError;
        return 0;
    }
    return model_->DecodeBytes(out, count, stop);
}

std::string_view PpmdDecoder::FailureReason() const {
    return model_ ? model_->FailureReason() : "the decoder was not started";
}

namespace {

// Decodes symbols into `out` until it is full or, where `endMarkEnds`, the end mark comes. The
// bytes go out a chunk at a time: a call and an output check per byte cost more than one
// would think next to decoding a well-predicted byte.
Result DecodeSymbols(PpmdDecoder& decoder, EntryOutput& out, bool endMarkEnds) {
    std::uint8_t chunk[4096];
    while (!out.Full()) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof chunk, out.Limit() - out.Written()));
        int stop = 0;
        const std::size_t got = decoder.DecodeBytes(chunk, want, stop);
        if (got != 0 && !out.Write(chunk, got)) {
            return out.FailWrite();
        }
        if (got == want) {
            continue;
        }
        if (stop == PpmdDecoder::kEndMark && endMarkEnds) {
            break;
        }
        if (stop == PpmdDecoder::kEndMark) {
            return out.Fail(kReasonTooLittleOutput);
        }
        return out.Fail(decoder.FailureReason());
    }
    return kResultOk;
}

}  // namespace

Result DecodePpmdMethod98(EntryInput& in, EntryOutput& out) {
    int lowByte = in.ReadByte();
    int highByte = in.ReadByte();
    if (highByte < 0) {
        return out.Fail(kReasonCutShort);
    }
    const unsigned word = static_cast<unsigned>(lowByte) | static_cast<unsigned>(highByte) << 8;
    const int order = static_cast<int>(word & 15) + 1;
    const int memoryMegabytes = static_cast<int>((word >> 4) & 255) + 1;
    const unsigned restoration = word >> 12;
    if (order < PpmdDecoder::kMinOrder) {
        return out.Fail("a PPMd model order below 2");
    }
    if (restoration > 2) {
        return out.Fail("no such PPMd restoration method");
    }
    if (out.Full()) {
        return kResultOk;
    }
    PpmdDecoder decoder;
    if (!decoder.Start(in, order, memoryMegabytes, static_cast<PpmdRestoration>(restoration))) {
        return out.Fail(decoder.FailureReason());
    }
    return DecodeSymbols(decoder, out, false);
}

Result DecodePpmdBlock(EntryInput& in, EntryOutput& out, int order, int memoryMegabytes) {
    Result result = kResultOk;
    if (order < PpmdDecoder::kMinOrder || order > 16 || memoryMegabytes < 1 ||
        memoryMegabytes > PpmdDecoder::kMaxMemoryMegabytes) {
        result = out.Fail("PPMd parameters out of range");
    } else if (!out.Full()) {
        PpmdDecoder decoder;
        result = decoder.Start(in, order, memoryMegabytes, PpmdRestoration::kRestart)
                     ? DecodeSymbols(decoder, out, true)
                     : out.Fail(decoder.FailureReason());
    }
    std::uint8_t rest[4096];
    while (in.Read(rest, sizeof rest) != 0) {
    }
    return result;
}

}  // namespace bk::zip
