#include "data/zip/decode.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <vector>

#include "core/stream.h"
#include "data/zip/block_container.h"
#include "data/zip/entry_io.h"
#include "data/zip/legacy_methods.h"
#include "data/zip/library_methods.h"

namespace bk::zip {
namespace {

// Entries with method 4 and exactly this flag word are Deflate data under a wrong number.
constexpr int kDeflateAsReduceMethod = 4;
constexpr std::uint16_t kDeflateAsReduceFlags = 2;

constexpr std::uint16_t kFlagBigDictionary = 0x0002;  // Implode: 8 KiB dictionary, else 4 KiB
constexpr std::uint16_t kFlagLiteralTree = 0x0004;    // Implode: three trees, else two

Result DecodeStored(EntryInput& in, EntryOutput& out, std::uint64_t compressedSize) {
    if (compressedSize != out.Limit()) {
        return out.Fail("stored sizes differ");
    }
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(std::min<std::uint64_t>(compressedSize, kChunkSize)));
    std::uint64_t left = compressedSize;
    while (left > 0) {
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk.size()));
        if (in.Read(chunk.data(), want) != want) {
            return out.Fail(kReasonCutShort);
        }
        if (!out.Write(chunk.data(), want)) {
            return out.FailWrite();
        }
        left -= want;
    }
    return kResultOk;
}

bool IsDecoded(int method) {
    switch (method) {
        case kStored:
        case kImploded:
        case kShrunk:
        case kDeflated:
        case kDeflate64:
        case kDclImploded:
        case kBzip2:
        case kLzma:
        case kPpmd:
        case kBlockContainer:
            return true;
        default:
            return method >= kReducedFirst && method <= kReducedLast;
    }
}

}  // namespace

Result DecodeMethod(int method, std::uint16_t flags, EntryInput& in, EntryOutput& out, std::uint64_t compressedSize) {
    switch (method) {
        case kStored:
            return DecodeStored(in, out, compressedSize);
        case kShrunk:
            return DecodeShrink(in, out);
        case kImploded:
            return DecodeImplode(in, out, (flags & kFlagBigDictionary) != 0, (flags & kFlagLiteralTree) != 0);
        case kDeflated:
            return DecodeDeflate(in, out);
        case kDeflate64:
            return DecodeDeflate64(in, out);
        case kDclImploded:
            return DecodeDclImplode(in, out);
        case kBzip2:
            return DecodeBzip2(in, out);
        case kLzma:
            return DecodeLzma(in, out);
        case kPpmd:
            return DecodePpmdMethod98(in, out);
        case kBlockContainer:
            return DecodeBlockContainer(in, out, compressedSize);
        default:
            if (method >= kReducedFirst && method <= kReducedLast) {
                return DecodeReduce(in, out, method - 1);
            }
            return kResultNotHandled;
    }
}

Result Decode(int method, std::uint16_t flags, Stream& archive, Stream& output, std::uint64_t compressedSize,
              std::uint64_t uncompressedSize, std::string_view* reason) {
    if (reason != nullptr) {
        *reason = {};
    }
    if (method == kDeflateAsReduceMethod && flags == kDeflateAsReduceFlags) {
        method = kDeflated;
    }
    if (method == kTokenized || method == kTerse) {
        return kResultNotSupported;
    }
    if (!IsDecoded(method)) {
        return kResultNotHandled;
    }
    if (uncompressedSize > kMaxEntrySize) {
        if (reason != nullptr) {
            *reason = "the entry declares more than 1 GiB";
        }
        return kResultFailed;
    }
    EntryInput in(archive, compressedSize);
    EntryOutput out(output, uncompressedSize);
    Result result = DecodeMethod(method, flags, in, out, compressedSize);
    const bool flushed = out.Flush();
    if (result == kResultOk && !flushed) {
        result = out.Fail(kReasonWriteError, method == kBzip2 ? kResultNoMemory : kResultFailed);
    }
    // Whatever the decoder says, the entry is right only with exactly its declared size.
    if (result == kResultOk && (out.Overflowed() || out.Written() != uncompressedSize)) {
        result = out.Fail(out.Overflowed() ? kReasonTooMuchOutput : kReasonTooLittleOutput);
    }
    if (reason != nullptr && result != kResultOk) {
        *reason = out.FailureReason();
    }
    return result;
}

Result InflateZlibStream(Stream& input, Stream& output, std::int64_t inputCount, std::uint64_t outputLimit) {
    std::uint64_t limit =
        inputCount < 0 ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(inputCount);
    EntryInput in(input, limit);
    EntryOutput out(output, outputLimit);
    Result result = DecodeZlib(in, out);
    bool flushed = out.Flush();
    return result == kResultOk && flushed && !out.Overflowed() ? kResultOk : kResultFailed;
}

}  // namespace bk::zip
