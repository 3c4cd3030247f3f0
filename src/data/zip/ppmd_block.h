// The PPMd blocks of the method-254 block container. They are PPMd variant I revision 1 streams
// (the same format as method 98, see data/zip/ppmd.h) whose model restarts from scratch when its
// memory is used up; the container's parameter word carries order and memory but no restoration
// method. Every block is decoded by a decoder and model of its own, never the method-98 one.
#pragma once

#include "data/zip/entry_io.h"

namespace bk::zip {

// Decodes one block. `in` must be bounded to the block's PPMd data (the bytes after the
// parameter word); `out` is the entry's output, shared by all its blocks.
//
// A block ends at the encoder's end mark (an escape out of the order-0 context, which the
// encoder writes after the block's last byte). It also ends when `out` is full, so that a last
// block written without an end mark decodes too. Either way the rest of `in` is read and
// dropped, so that the source stands right after the block when this returns.
//
// Returns kResultOk, or kResultFailed when order (2..16) or memory (1..256 MiB) is out of range,
// the model memory cannot be had, the data is bad, the input ends before the end mark, or the
// output refuses a byte; the reason is recorded in `out`.
Result DecodePpmdBlock(EntryInput& in, EntryOutput& out, int order, int memoryMegabytes);

}  // namespace bk::zip
