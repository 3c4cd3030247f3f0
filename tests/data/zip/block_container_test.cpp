// Method 254, the program's own container of separately compressed blocks.
#include <gtest/gtest.h>

#include <string>

#include "data/zip/decode.h"
#include "data/zip/entry_io.h"
#include "zip_test_util.h"

namespace bk::zip::test {
namespace {

void Put32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

struct Header {
    std::int32_t packedSize = -1;    // -1: the entry's real compressed size
    std::int32_t unpackedSize = -1;  // -1: the entry's real size
    std::int32_t blockCount = 0;
    std::uint8_t coding = 0;
    std::uint16_t marker = 0xFFFF;
};

// An entry of method 254 holding the blocks (each a length and its bytes).
CraftedEntry ContainerEntry(const Header& header, const std::vector<Bytes>& blocks, const Bytes& content) {
    Bytes body;
    for (const Bytes& block : blocks) {
        Put32(body, static_cast<std::uint32_t>(block.size()));
        body.insert(body.end(), block.begin(), block.end());
    }
    Bytes data;
    Put32(data, 0);
    Put32(data, static_cast<std::uint32_t>(header.packedSize >= 0 ? header.packedSize : 50 + body.size()));
    Put32(data, static_cast<std::uint32_t>(header.unpackedSize >= 0 ? header.unpackedSize : content.size()));
    Put32(data, 0);
    Put32(data, static_cast<std::uint32_t>(header.blockCount));
    data.push_back(header.coding);
    data.push_back(0);
    data.push_back(static_cast<std::uint8_t>(header.marker));
    data.push_back(static_cast<std::uint8_t>(header.marker >> 8));
    data.resize(50, 0);
    data.insert(data.end(), body.begin(), body.end());
    return CraftedEntry("blocks", data).Method(kBlockContainer).Content(content);
}

int Extract(const CraftedEntry& entry, Bytes* content = nullptr, std::string* reason = nullptr) {
    auto entries = ExtractAll(CraftArchive({entry}));
    if (content != nullptr) {
        *content = entries["blocks"].data;
    }
    if (reason != nullptr) {
        *reason = entries["blocks"].reason;
    }
    return entries["blocks"].result;
}

const Bytes kFirst = ToBytes("The first block of the entry, compressed on its own. ");
const Bytes kSecond = ToBytes("The second block, which follows an empty one.");

Bytes Both() {
    Bytes both = kFirst;
    both.insert(both.end(), kSecond.begin(), kSecond.end());
    return both;
}

TEST(BlockContainerTest, ZlibAndBzip2BlocksDecodeInOrder) {
    Bytes out;
    EXPECT_EQ(
        Extract(ContainerEntry({.blockCount = 3, .coding = 0}, {ZlibStream(kFirst), {}, ZlibStream(kSecond)}, Both()),
                &out),
        kResultOk);
    EXPECT_EQ(out, Both());
    EXPECT_EQ(
        Extract(ContainerEntry({.blockCount = 3, .coding = 1}, {Bzip2Stream(kFirst), {}, Bzip2Stream(kSecond)}, Both()),
                &out),
        kResultOk);
    EXPECT_EQ(out, Both());
    // No blocks at all: an empty entry.
    EXPECT_EQ(Extract(ContainerEntry({.blockCount = 0}, {}, {}), &out), kResultOk);
    EXPECT_TRUE(out.empty());
}

TEST(BlockContainerTest, HeaderAndBlockChecks) {
    std::vector<Bytes> blocks = {ZlibStream(kFirst), ZlibStream(kSecond)};
    Bytes badBzip2 = Bzip2Stream(kFirst);
    badBzip2[badBzip2.size() / 2] ^= 0x55;
    Bytes cutZlib = ZlibStream(kFirst);
    cutZlib.resize(cutZlib.size() / 2);
    struct Case {
        const char* what;
        CraftedEntry entry;
        int result;
        const char* reason;  // what the walk says about the failure
    } cases[] = {
        {"a wrong marker", ContainerEntry({.blockCount = 2, .marker = 0xFFFE}, blocks, Both()), kResultFailed,
         "no container marker"},
        {"block coding 3", ContainerEntry({.blockCount = 2, .coding = 3}, blocks, Both()), kResultNotHandled, ""},
        {"a compressed size unlike the entry's", ContainerEntry({.packedSize = 10, .blockCount = 2}, blocks, Both()),
         kResultFailed, "the container's sizes are not the entry's"},
        {"a size unlike the entry's", ContainerEntry({.unpackedSize = 3, .blockCount = 2}, blocks, Both()),
         kResultFailed, "the container's sizes are not the entry's"},
        {"a negative block count", ContainerEntry({.blockCount = -1}, blocks, Both()), kResultFailed,
         "a negative block count"},
        {"more blocks than there are", ContainerEntry({.blockCount = 3}, blocks, Both()), kResultFailed,
         "data cut short"},
        {"a zlib block cut short", ContainerEntry({.blockCount = 1}, {cutZlib}, kFirst), kResultFailed,
         "data cut short"},
        {"a damaged bzip2 block keeps bzip2's result",
         ContainerEntry({.blockCount = 1, .coding = 1}, {badBzip2}, kFirst), kResultCheckFailed,
         "bzip2 data or its check is wrong"},
        {"a PPMd parameter word without the tag 6",
         ContainerEntry({.blockCount = 1, .coding = 2}, {{0x25, 0x50, 0, 0, 1, 2, 3}}, kFirst), kResultFailed,
         "no such PPMd block parameters"},
        {"a PPMd parameter word of 65536 or more",
         ContainerEntry({.blockCount = 1, .coding = 2}, {{0x25, 0x60, 1, 0, 1, 2, 3}}, kFirst), kResultFailed,
         "no such PPMd block parameters"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Extract(c.entry), c.result) << c.what;
        std::string reason;
        Extract(c.entry, nullptr, &reason);
        EXPECT_EQ(reason, c.reason) << c.what;
    }

    // A negative block length.
    CraftedEntry negative = ContainerEntry({.blockCount = 1}, {}, kFirst);
    Put32(negative.data, 0xFFFFFFF0);
    negative.data.insert(negative.data.end(), blocks[0].begin(), blocks[0].end());
    auto packed = static_cast<std::uint32_t>(negative.data.size());
    for (int i = 0; i < 4; ++i) {
        negative.data[4 + i] = static_cast<std::uint8_t>(packed >> (8 * i));
    }
    EXPECT_EQ(Extract(negative), kResultFailed);
    std::string reason;
    Extract(negative, nullptr, &reason);
    EXPECT_EQ(reason, "a negative block length");
}

}  // namespace
}  // namespace bk::zip::test
