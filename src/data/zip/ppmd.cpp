// The PPMd variant I decoder as the package reader uses it: the public decoder object over the
// model (ppmd_model.h), and the two ways entries carry PPMd data, method 98 and the PPMd blocks
// of the block container.
#include "data/zip/ppmd.h"

#include <cstdint>

#include "data/zip/legacy_methods.h"
#include "data/zip/ppmd_block.h"
#include "data/zip/ppmd_model.h"

namespace bk::zip {

PpmdDecoder::PpmdDecoder() = default;
PpmdDecoder::~PpmdDecoder() = default;

bool PpmdDecoder::Start(EntryInput& in, int order, int memoryMegabytes, PpmdRestoration restoration) {
    if (memoryMegabytes < 1 || memoryMegabytes > kMaxMemoryMegabytes) {
        return false;
    }
    return StartWithMemoryBytes(in, order, static_cast<std::uint32_t>(memoryMegabytes) << 20, restoration);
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

int DecodePpmdMethod98(EntryInput& in, EntryOutput& out) {
    int lowByte = in.ReadByte();
    int highByte = in.ReadByte();
    if (highByte < 0) {
        return kResultFailed;
    }
    const unsigned word = static_cast<unsigned>(lowByte) | static_cast<unsigned>(highByte) << 8;
    const int order = static_cast<int>(word & 15) + 1;
    const int memoryMegabytes = static_cast<int>((word >> 4) & 255) + 1;
    const unsigned restoration = word >> 12;
    if (order < PpmdDecoder::kMinOrder || restoration > 2) {
        return kResultFailed;
    }
    if (out.Full()) {
        return kResultOk;
    }
    PpmdDecoder decoder;
    if (!decoder.Start(in, order, memoryMegabytes, static_cast<PpmdRestoration>(restoration))) {
        return kResultFailed;
    }
    while (!out.Full()) {
        int symbol = decoder.DecodeSymbol();
        if (symbol < 0 || !out.Put(static_cast<std::uint8_t>(symbol))) {
            return kResultFailed;
        }
    }
    return kResultOk;
}

int DecodePpmdBlock(EntryInput& in, EntryOutput& out, int order, int memoryMegabytes) {
    int result = kResultOk;
    if (order < PpmdDecoder::kMinOrder || order > 16 || memoryMegabytes < 1 ||
        memoryMegabytes > PpmdDecoder::kMaxMemoryMegabytes) {
        result = kResultFailed;
    } else if (!out.Full()) {
        PpmdDecoder decoder;
        if (!decoder.Start(in, order, memoryMegabytes, PpmdRestoration::kRestart)) {
            result = kResultFailed;
        }
        while (result == kResultOk && !out.Full()) {
            int symbol = decoder.DecodeSymbol();
            if (symbol == PpmdDecoder::kEndMark) {
                break;
            }
            if (symbol < 0 || !out.Put(static_cast<std::uint8_t>(symbol))) {
                result = kResultFailed;
            }
        }
    }
    std::uint8_t rest[4096];
    while (in.Read(rest, sizeof rest) != 0) {
    }
    return result;
}

}  // namespace bk::zip
