// Decoding one entry's data by its compression method.
#pragma once

#include <cstdint>
#include <string_view>

#include "data/zip/entry_io.h"

namespace bk {
class Stream;
}

namespace bk::zip {

// Compression method numbers (APPNOTE 4.4.5), and the program's own block container.
enum Method : int {
    kStored = 0,
    kShrunk = 1,
    kReducedFirst = 2,  // Reduced with compression factor 1 (method - 1) ...
    kReducedLast = 5,   // ... up to factor 4
    kImploded = 6,
    kTokenized = 7,  // recognised, not decoded
    kDeflated = 8,
    kDeflate64 = 9,
    kDclImploded = 10,
    kBzip2 = 12,
    kLzma = 14,
    kTerse = 18,  // recognised, not decoded
    kPpmd = 98,
    kBlockContainer = 254,
};

// Decodes an entry whose compressed data starts at the archive's position. `flags` is the
// entry's general-purpose flag word. Writes at most `uncompressedSize` bytes to `output` and
// returns a result code: kResultOk only when exactly the declared size came out. An entry
// declaring more than kMaxEntrySize is refused (kResultFailed) before anything is allocated for
// it. When `reason` is given, it receives why a failure happened (empty for success, and for
// the codes that say it all: not handled, not supported).
Result Decode(int method, std::uint16_t flags, Stream& archive, Stream& output, std::uint64_t compressedSize,
              std::uint64_t uncompressedSize, std::string_view* reason = nullptr);

// Runs the decoder of `method` alone over `in` and `out`, as Decode does once it has checked
// the method and the sizes: the decoder's own result, without the final size check.
// kResultNotHandled for a method without a decoder.
Result DecodeMethod(int method, std::uint16_t flags, EntryInput& in, EntryOutput& out, std::uint64_t compressedSize);

// Inflates a zlib stream (RFC 1950) from `input`: `inputCount` bytes, or to the end of the
// input when negative. Writes at most `outputLimit` bytes to `output`; returns kResultOk when
// the stream ended properly within both bounds, else kResultFailed.
Result InflateZlibStream(Stream& input, Stream& output, std::int64_t inputCount = -1,
                         std::uint64_t outputLimit = std::uint64_t{1} << 30);

}  // namespace bk::zip
