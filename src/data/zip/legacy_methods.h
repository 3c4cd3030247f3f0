// Decoders written from the published descriptions of the legacy ZIP methods (PKWARE's
// APPNOTE; RFC 1951 for the 64 KiB Deflate variant). Each reads the entry's compressed bytes
// from `in`, writes exactly the entry's uncompressed size to `out` (out.Limit()), and returns
// a zip Result code: kResultOk, or kResultFailed for bad or truncated data with the reason
// recorded in `out` (EntryOutput::Fail).
#pragma once

#include "data/zip/entry_io.h"

namespace bk::zip {

// Method 1: Shrunk (dynamic LZW, 9..13-bit codes).
Result DecodeShrink(EntryInput& in, EntryOutput& out);
// Methods 2..5: Reduced with compression factor 1..4.
Result DecodeReduce(EntryInput& in, EntryOutput& out, int factor);
// Method 6: Imploded. bigDictionary: flag bit 1 (8 KiB, else 4 KiB); literalTree: flag bit 2.
Result DecodeImplode(EntryInput& in, EntryOutput& out, bool bigDictionary, bool literalTree);
// Method 9: Deflate64 (RFC 1951 with a 64 KiB window, length code 285 with 16 extra bits,
// distance codes 30 and 31).
Result DecodeDeflate64(EntryInput& in, EntryOutput& out);
// Method 10: PKWARE Data Compression Library implode.
Result DecodeDclImplode(EntryInput& in, EntryOutput& out);
// Method 98: PPMd variant I revision 1; reads its 2-byte parameter word first.
Result DecodePpmdMethod98(EntryInput& in, EntryOutput& out);

}  // namespace bk::zip
