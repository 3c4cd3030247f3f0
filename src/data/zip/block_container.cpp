#include "data/zip/block_container.h"

#include <algorithm>
#include <vector>

#include "core/endian.h"
#include "core/stream.h"
#include "data/zip/library_methods.h"
#include "data/zip/ppmd_block.h"

namespace bk::zip {
namespace {

constexpr std::size_t kHeaderSize = 50;
constexpr std::uint16_t kMarker = 0xFFFF;

// Block codings (header byte 20).
enum BlockCoding : int { kCodingZlib = 0, kCodingBzip2 = 1, kCodingPpmd = 2 };

// The parameter word of a PPMd block: below 65536, with this value in bits 12 and up.
constexpr std::uint32_t kPpmdParameterLimit = 65536;
constexpr std::uint32_t kPpmdParameterTag = 6;

// The bytes of one block, as a stream over the entry's input, so that a block decoder can read
// through an EntryInput of its own that ends with the block.
class BlockStream final : public Stream {
public:
    BlockStream(EntryInput& entry, std::uint64_t length) : entry_(entry), left_(length) {}

    // Consumes what the block decoder left unread, so that the next block starts in place.
    bool SkipRest() {
        std::uint8_t scratch[4096];
        while (left_ > 0) {
            std::size_t got = Read(scratch, static_cast<std::size_t>(std::min<std::uint64_t>(left_, sizeof scratch)));
            if (got == 0) {
                return false;
            }
        }
        return true;
    }

    std::size_t Read(void* buffer, std::size_t count) override {
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(count, left_));
        std::size_t got = entry_.Read(static_cast<std::uint8_t*>(buffer), want);
        left_ -= got;
        return got;
    }
    std::size_t Write(const void*, std::size_t) override { return 0; }
    bool Seek(std::int64_t, SeekOrigin) override { return false; }
    bool GetPosition(std::int64_t&) override { return false; }
    bool GetSize(std::int64_t&) override { return false; }
    bool SetSize(std::int64_t) override { return false; }

private:
    EntryInput& entry_;
    std::uint64_t left_;
};

Result DecodeBlock(int coding, EntryInput& block, EntryOutput& out) {
    switch (coding) {
        case kCodingZlib:
            return DecodeZlib(block, out);
        case kCodingBzip2:
            return DecodeBzip2(block, out);
        default: {
            std::uint8_t word[4];
            if (block.Read(word, sizeof word) != sizeof word) {
                return out.Fail(kReasonCutShort);
            }
            auto parameters = static_cast<std::uint32_t>(ReadLeSigned32(word));
            if (parameters >= kPpmdParameterLimit || (parameters >> 12) != kPpmdParameterTag) {
                return out.Fail("no such PPMd block parameters");
            }
            int order = static_cast<int>(parameters & 15) + 1;
            int memoryMegabytes = static_cast<int>((parameters >> 4) & 255) + 1;
            return DecodePpmdBlock(block, out, order, memoryMegabytes);
        }
    }
}

}  // namespace

Result DecodeBlockContainer(EntryInput& in, EntryOutput& out, std::uint64_t compressedSize) {
    // Header fields (little-endian): 4 bytes not interpreted; the entry's compressed size and
    // uncompressed size (signed 32-bit, must match the entry); 4 bytes not interpreted; the
    // block count (signed 32-bit, not negative); the block coding (1 byte); 1 byte not
    // interpreted; the marker (16 bits, 0xFFFF); 26 bytes not interpreted.
    std::uint8_t header[kHeaderSize];
    if (in.Read(header, kHeaderSize) != kHeaderSize) {
        return out.Fail(kReasonCutShort);
    }
    std::int32_t packedSize = ReadLeSigned32(header + 4);
    std::int32_t unpackedSize = ReadLeSigned32(header + 8);
    std::int32_t blockCount = ReadLeSigned32(header + 16);
    int coding = header[20];
    auto marker = ReadLe16(header + 22);
    if (packedSize < 0 || static_cast<std::uint64_t>(packedSize) != compressedSize || unpackedSize < 0 ||
        static_cast<std::uint64_t>(unpackedSize) != out.Limit()) {
        return out.Fail("the container's sizes are not the entry's");
    }
    if (blockCount < 0) {
        return out.Fail("a negative block count");
    }
    if (marker != kMarker) {
        return out.Fail("no container marker");
    }
    if (coding != kCodingZlib && coding != kCodingBzip2 && coding != kCodingPpmd) {
        return kResultNotHandled;
    }
    for (std::int32_t i = 0; i < blockCount; ++i) {
        std::uint8_t lengthBytes[4];
        if (in.Read(lengthBytes, sizeof lengthBytes) != sizeof lengthBytes) {
            return out.Fail(kReasonCutShort);
        }
        std::int32_t length = ReadLeSigned32(lengthBytes);
        if (length < 0) {
            return out.Fail("a negative block length");
        }
        if (static_cast<std::uint64_t>(length) > in.Remaining()) {
            return out.Fail(kReasonCutShort);
        }
        if (length == 0) {
            continue;
        }
        BlockStream stream(in, static_cast<std::uint64_t>(length));
        Result result = kResultFailed;
        {
            EntryInput block(stream, static_cast<std::uint64_t>(length));
            result = DecodeBlock(coding, block, out);
        }
        if (result != kResultOk) {
            return result;
        }
        if (!stream.SkipRest()) {
            return out.Fail(kReasonCutShort);
        }
    }
    return kResultOk;
}

}  // namespace bk::zip
