// PPMd variant I revision 1: Dmitry Shkarin's PPMII model ("PPM: one step to practicality",
// DCC 2002) with the carry-less range coder of that variant, as ZIP method 98 stores it
// (PKWARE APPNOTE, "PPMd version I, Rev 1").
//
// The model lives in one arena of the size the stream declares (1 to 256 MiB), carved into
// 12-byte units by a sub-allocator of its own, as the format requires: when and how the model
// runs out of memory is part of the format. The arena is reserved lazily at Start and only the
// pages the model touches are ever used. Every reference into the arena is a 32-bit offset that
// is masked into the allocation before use, and every walk over model structures is bounded, so
// no input can make the decoder read or write outside its arena or loop without end; a model
// that breaks its own invariants only makes DecodeSymbol report an error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "data/zip/entry_io.h"

namespace bk::zip {

namespace ppmd {
class Model;
}

// What the model does when its memory is used up.
enum class PpmdRestoration : int {
    kRestart = 0,  // start a new model from scratch
    kCutOff = 1,   // prune the model, or start afresh when less than half of it is in use
    kFreeze = 2,   // stop growing: statistics still adapt, no contexts are added
};

class PpmdDecoder {
public:
    static constexpr int kMinOrder = 2;
    static constexpr int kMaxOrder = 64;
    static constexpr int kMaxMemoryMegabytes = 256;
    // DecodeSymbol results besides a byte value.
    static constexpr int kEndMark = -1;  // the encoder's end mark: an escape out of the order-0 context
    static constexpr int kError = -2;    // bad or truncated data

    PpmdDecoder();
    ~PpmdDecoder();
    PpmdDecoder(const PpmdDecoder&) = delete;
    PpmdDecoder& operator=(const PpmdDecoder&) = delete;

    // Starts a stream read from `in`: a fresh model of the given order (kMinOrder..kMaxOrder) and
    // memory (1..kMaxMemoryMegabytes), and the range decoder with its first four bytes. False
    // when a parameter is out of range, the memory cannot be had or the input ends.
    bool Start(EntryInput& in, int order, int memoryMegabytes, PpmdRestoration restoration);
    // The same with the model memory in bytes (kMinMemoryBytes to 256 MiB): streams never ask
    // for this, but a small model runs out of memory within a few hundred symbols, which lets
    // tests and fuzzing reach restart, cut-off and freeze quickly.
    bool StartWithMemoryBytes(EntryInput& in, int order, std::uint32_t memoryBytes, PpmdRestoration restoration);
    static constexpr std::uint32_t kMinMemoryBytes = 16384;
    // The next byte (0..255), kEndMark, or kError. Reading past the end of the input is an error:
    // a complete stream always holds every byte the decoder asks for. After kError the decoder
    // keeps answering kError until the next Start.
    int DecodeSymbol();
    // Decodes up to `count` bytes into `out`, stopping early at the end mark or an error; returns
    // how many it wrote. When that is fewer than `count`, `stop` holds kEndMark or kError, as
    // DecodeSymbol would have returned them.
    std::size_t DecodeBytes(std::uint8_t* out, std::size_t count, int& stop);
    // Why the last Start or DecodeSymbol failed, in a few words; empty while nothing failed.
    std::string_view FailureReason() const;

private:
    std::unique_ptr<ppmd::Model> model_;
};

}  // namespace bk::zip
