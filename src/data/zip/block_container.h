// Method 254: the program's own container of independently compressed blocks.
#pragma once

#include <cstdint>

#include "data/zip/entry_io.h"

namespace bk::zip {

// A 50-byte header (sizes that must match the entry's, the block count, the block coding and
// a marker), then per block a signed 32-bit length and that many bytes: a zlib stream, a
// bzip2 stream, or a PPMd parameter word followed by PPMd data. Returns kResultOk,
// kResultFailed for a failed check or bad block, kResultNotHandled for an unknown block coding,
// or the bzip2 result of a bzip2 block; a failure's reason is recorded in `out`.
Result DecodeBlockContainer(EntryInput& in, EntryOutput& out, std::uint64_t compressedSize);

}  // namespace bk::zip
