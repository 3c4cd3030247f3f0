// Shared by the fuzz targets of the legacy ZIP decoders. The first three input bytes choose the
// declared uncompressed size (22 bits, up to 4 MiB) and two parameter bits; the rest is the
// entry's compressed data. A decoder may fail on anything, but it must never read or write out
// of bounds, never hang, report success only with exactly the declared size written, and say
// why whenever it fails.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/stream.h"
#include "data/zip/entry_io.h"

namespace bk::zip::fuzz {

// Counts what it is given and keeps nothing.
class CountingSink final : public Stream {
public:
    std::size_t Read(void*, std::size_t) override { return 0; }
    std::size_t Write(const void*, std::size_t count) override {
        written_ += count;
        return count;
    }
    bool Seek(std::int64_t, SeekOrigin) override { return false; }
    bool GetPosition(std::int64_t&) override { return false; }
    bool GetSize(std::int64_t&) override { return false; }
    bool SetSize(std::int64_t) override { return false; }
    std::uint64_t Written() const { return written_; }

private:
    std::uint64_t written_ = 0;
};

// Runs `decode(in, out, parameterBits)` over the input and checks what it reports.
template <typename Decode>
int RunDecoder(const std::uint8_t* data, std::size_t size, Decode decode) {
    if (size < 3) {
        return 0;
    }
    const std::uint64_t declared = data[0] | (data[1] << 8) | ((data[2] & 0x3Fu) << 16);
    const unsigned parameterBits = data[2] >> 6;
    MemoryStream source(std::vector<std::uint8_t>(data + 3, data + size));
    CountingSink sink;
    int result = kResultFailed;
    {
        EntryInput in(source, size - 3);
        EntryOutput out(sink, declared);
        result = decode(in, out, parameterBits);
        if (out.Written() > declared || (result != kResultOk && out.FailureReason().empty())) {
            std::abort();
        }
    }
    if (result == kResultOk && sink.Written() != declared) {
        std::abort();
    }
    if (result != kResultOk && result != kResultFailed) {
        std::abort();
    }
    return 0;
}

}  // namespace bk::zip::fuzz
