// The methods decoded by open libraries: Deflate and zlib streams (zlib), bzip2 (libbz2) and
// LZMA (liblzma's raw LZMA1 decoder).
// On failure each records the reason in `out` (EntryOutput::Fail).
#pragma once

#include <cstdint>

#include "data/zip/entry_io.h"

namespace bk::zip {

// Method 8: a raw Deflate stream (RFC 1951). kResultOk when the stream ended.
Result DecodeDeflate(EntryInput& in, EntryOutput& out);
// A zlib stream (RFC 1950 around RFC 1951, 32 KiB window). kResultOk when the stream ended.
Result DecodeZlib(EntryInput& in, EntryOutput& out);
// Method 12 and the bzip2 blocks of method 254: one bzip2 stream, read until its end.
// kResultOk, kResultNoMemory (no memory or the output refused a write), kResultCheckFailed
// (the stream's data or its own check is wrong) or kResultFailed (no bzip2 stream, truncated,
// more output than declared).
Result DecodeBzip2(EntryInput& in, EntryOutput& out);
// Method 14: the 9-byte header (version, property size, 5 property bytes), then raw LZMA1
// data; the output ends at out.Limit(), with or without an end marker.
Result DecodeLzma(EntryInput& in, EntryOutput& out);

}  // namespace bk::zip
