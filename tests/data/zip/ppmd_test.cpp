#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/stream.h"
#include "data/zip/entry_io.h"
#include "data/zip/legacy_methods.h"
#include "data/zip/ppmd.h"
#include "data/zip/ppmd_block.h"
#include "data/zip/ppmd_entry_helper.h"

namespace bk::zip {
namespace {

using testing::Crc32;
using testing::FindStoredEntry;
using testing::ReadFileBytes;
using testing::StoredEntry;

const std::string kDataDir = BK_FIXTURES_DIR "/zip/";

StoredEntry LoadEntry(const std::string& archive, const std::string& name) {
    StoredEntry entry;
    EXPECT_TRUE(FindStoredEntry(ReadFileBytes(kDataDir + archive), name, entry)) << archive << " " << name;
    return entry;
}

struct Decoded {
    int result = -1;
    std::vector<std::uint8_t> bytes;
    std::uint64_t inputLeft = 0;  // compressed bytes the decoder did not read
};

Decoded DecodeMethod98(const std::vector<std::uint8_t>& data, std::uint64_t size) {
    MemoryStream source(data);
    MemoryStream target;
    Decoded d;
    {
        EntryInput in(source, data.size());
        EntryOutput out(target, size);
        d.result = DecodePpmdMethod98(in, out);
        d.inputLeft = in.Remaining();
    }
    d.bytes = target.Bytes();
    return d;
}

// The PPMd data after the method-98 parameter word, and the order and memory that word gives.
struct Payload {
    std::vector<std::uint8_t> data;
    int order = 0;
    int megabytes = 0;
    int restoration = 0;
};

Payload SplitParameterWord(const std::vector<std::uint8_t>& entryData) {
    unsigned word = entryData.at(0) | entryData.at(1) << 8;
    return {{entryData.begin() + 2, entryData.end()},
            static_cast<int>(word & 15) + 1,
            static_cast<int>((word >> 4) & 255) + 1,
            static_cast<int>(word >> 12)};
}

std::vector<std::uint8_t> WithParameterWord(std::vector<std::uint8_t> data, unsigned word) {
    data.at(0) = static_cast<std::uint8_t>(word);
    data.at(1) = static_cast<std::uint8_t>(word >> 8);
    return data;
}

unsigned ParameterWord(const std::vector<std::uint8_t>& data) {
    return data.at(0) | data.at(1) << 8;
}

struct FixtureEntry {
    const char* archive;
    const char* name;
    const char* expected;  // file under expected/, or nullptr where only the CRC is known
};

// Every PPMd entry of the archives made by other tools.
const FixtureEntry kFixtureEntries[] = {
    {"7z-PPMd.zip", "long.txt", "long.txt"},            // 7-Zip: order 8, 4 MiB
    {"7z-PPMd.zip", "picture.bmp", "picture.bmp"},      //        binary data
    {"7z-PPMd.zip", "words.txt", "words.txt"},          //
    {"7z-PPMd-o16.zip", "long.txt", "long.txt"},        //        order 16
    {"7z-PPMd-o16.zip", "words.txt", "words.txt"},      //
    {"7z-PPMd-o2-mem1.zip", "long.txt", "long.txt"},    //        order 2, 1 MiB
    {"7z-PPMd-o2-mem1.zip", "words.txt", "words.txt"},  //
    {"ppmd.zip", "ipsum.txt", nullptr},                 // another encoder, order 9
    // python3-ppmd, 1 MiB used up: restart, cut-off, frequencies halving a context to one symbol
    {"pyppmd/ppmd-pyppmd.zip", "long-o16-m1-restart.txt", "long.txt"},
    {"pyppmd/ppmd-pyppmd.zip", "long-o16-m1-cutoff.txt", "long.txt"},
    {"pyppmd/ppmd-pyppmd.zip", "words8-o16-m1-cutoff.txt", nullptr},
    {"pyppmd/ppmd-pyppmd.zip", "pattern-o2-m1-restart.bin", nullptr},
};

TEST(PpmdTest, EveryFixtureEntryDecodesToItsCrcAndBytes) {
    for (const FixtureEntry& f : kFixtureEntries) {
        SCOPED_TRACE(std::string(f.archive) + " " + f.name);
        StoredEntry entry = LoadEntry(f.archive, f.name);
        ASSERT_EQ(entry.method, 98);
        Decoded d = DecodeMethod98(entry.data, entry.uncompressedSize);
        ASSERT_EQ(d.result, kResultOk);
        ASSERT_EQ(d.bytes.size(), entry.uncompressedSize);
        EXPECT_EQ(Crc32(d.bytes), entry.crc);
        if (f.expected != nullptr) {
            EXPECT_TRUE(d.bytes == ReadFileBytes(kDataDir + "expected/" + f.expected));
        }

        // All these encoders close the stream with an end mark, after which the range decoder
        // has read exactly the bytes the encoder wrote.
        Payload payload = SplitParameterWord(entry.data);
        MemoryStream source(payload.data);
        EntryInput in(source, payload.data.size());
        PpmdDecoder decoder;
        ASSERT_TRUE(
            decoder.Start(in, payload.order, payload.megabytes, static_cast<PpmdRestoration>(payload.restoration)));
        for (std::uint64_t i = 0; i < entry.uncompressedSize; i++) {
            ASSERT_EQ(decoder.DecodeSymbol(), d.bytes[i]) << "at " << i;
        }
        EXPECT_EQ(decoder.DecodeSymbol(), PpmdDecoder::kEndMark);
        EXPECT_EQ(in.Remaining(), 0u);

        // A block of the block container is the same stream with a restarting model: it ends
        // at the end mark, whatever room the output has left.
        if (payload.restoration == 0) {
            MemoryStream blockSource(payload.data);
            MemoryStream target;
            {
                EntryInput blockIn(blockSource, payload.data.size());
                EntryOutput out(target, entry.uncompressedSize + 100);
                EXPECT_EQ(DecodePpmdBlock(blockIn, out, payload.order, payload.megabytes), kResultOk);
            }
            EXPECT_TRUE(target.Bytes() == d.bytes);
        }
    }
}

// Bare streams of models of a few dozen KiB that run out of memory many times over: every cut-off
// and restart must leave the model exactly as the encoder's.
TEST(PpmdTest, SmallModelsRunOutOfMemoryManyTimes) {
    std::vector<std::uint8_t> expected = ReadFileBytes(kDataDir + "expected/words.txt");
    std::vector<std::uint8_t> picture = ReadFileBytes(kDataDir + "expected/picture.bmp");
    expected.insert(expected.end(), picture.begin(), picture.end());
    struct Case {
        const char* file;
        int order;
        std::uint32_t memoryBytes;
        PpmdRestoration restoration;
    };
    const Case cases[] = {
        {"small-o16-65536-1.ppmd", 16, 65536, PpmdRestoration::kCutOff},
        {"small-o6-32768-1.ppmd", 6, 32768, PpmdRestoration::kCutOff},
        {"small-o4-20000-0.ppmd", 4, 20000, PpmdRestoration::kRestart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<std::uint8_t> data = ReadFileBytes(kDataDir + "pyppmd/" + c.file);
        ASSERT_FALSE(data.empty());
        MemoryStream source(data);
        EntryInput in(source, data.size());
        PpmdDecoder decoder;
        ASSERT_TRUE(decoder.StartWithMemoryBytes(in, c.order, c.memoryBytes, c.restoration));
        for (std::size_t i = 0; i < expected.size(); i++) {
            ASSERT_EQ(decoder.DecodeSymbol(), expected[i]) << "at " << i;
        }
        EXPECT_EQ(decoder.DecodeSymbol(), PpmdDecoder::kEndMark);
        EXPECT_EQ(in.Remaining(), 0u);
    }
}

TEST(PpmdTest, ParameterWordOutOfRangeFails) {
    StoredEntry entry = LoadEntry("7z-PPMd.zip", "words.txt");
    const unsigned word = ParameterWord(entry.data);  // order 8, 4 MiB, restart
    struct Case {
        unsigned word;
        int result;
    };
    const Case cases[] = {
        {word, kResultOk},
        {word & ~15u, kResultFailed},                 // order 1
        {(word & 0x0FFF) | 3u << 12, kResultFailed},  // restoration method 3
        {(word & 0x0FFF) | 15u << 12, kResultFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        Decoded d = DecodeMethod98(WithParameterWord(entry.data, c.word), entry.uncompressedSize);
        EXPECT_EQ(d.result, c.result);
        if (c.result == kResultFailed) {
            EXPECT_TRUE(d.bytes.empty());
        }
    }
    // Not even the parameter word.
    EXPECT_EQ(DecodeMethod98({}, 10).result, kResultFailed);
    EXPECT_EQ(DecodeMethod98({0x37}, 10).result, kResultFailed);
}

// Memory and restoration method only matter once the model has used up its memory, which it
// never does for these entries: any memory size (the largest included) and any method decode
// them alike.
TEST(PpmdTest, MemoryAndRestorationMatterOnlyWhenTheModelIsFull) {
    for (const char* name : {"long.txt", "words.txt"}) {
        StoredEntry entry = LoadEntry("7z-PPMd.zip", name);
        const unsigned order = ParameterWord(entry.data) & 15;
        for (unsigned megabytesLess1 : {3u, 255u}) {
            for (unsigned restoration : {0u, 1u, 2u}) {
                SCOPED_TRACE(std::string(name) + " " + std::to_string(megabytesLess1 + 1) + " MiB, method " +
                             std::to_string(restoration));
                unsigned word = order | megabytesLess1 << 4 | restoration << 12;
                Decoded d = DecodeMethod98(WithParameterWord(entry.data, word), entry.uncompressedSize);
                ASSERT_EQ(d.result, kResultOk);
                EXPECT_EQ(Crc32(d.bytes), entry.crc);
            }
        }
    }
}

// The decoder fails exactly when the input ends before the last byte it needs.
// A stream decoded with far less memory than it was made with: once the model is full, the
// restoration method decides everything that follows, and the decoder reads the rest of the
// stream as the foreign data it then is, until it fails or meets an end mark. These runs were
// recorded once; any change in how the model restarts, cuts off or freezes (freezing is made by
// no encoder at hand) or in how it grows shows as a different symbol count or digest.
TEST(PpmdTest, FullModelsReplayTheRecordedRuns) {
    struct Case {
        std::uint32_t memoryBytes;
        PpmdRestoration restoration;
        std::size_t symbols;  // decoded before the stop
        std::uint32_t digest;  // FNV-1a of those symbols
        int stop;
    };
    const Case cases[] = {
        {16384, PpmdRestoration::kRestart, 1847, 0x1cec62a4, PpmdDecoder::kError},
        {16384, PpmdRestoration::kCutOff, 1054, 0x794d565c, PpmdDecoder::kError},
        {16384, PpmdRestoration::kFreeze, 6609, 0x4dbbbc7c, PpmdDecoder::kEndMark},
        {40000, PpmdRestoration::kRestart, 3685, 0xdacb76e2, PpmdDecoder::kEndMark},
        {40000, PpmdRestoration::kCutOff, 2396, 0x9f233d43, PpmdDecoder::kEndMark},
        {40000, PpmdRestoration::kFreeze, 4577, 0xf7fb4161, PpmdDecoder::kEndMark},
    };
    const Payload payload = SplitParameterWord(LoadEntry("7z-PPMd-o16.zip", "long.txt").data);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.memoryBytes) + " bytes, method " + std::to_string(static_cast<int>(c.restoration)));
        MemoryStream source(payload.data);
        EntryInput in(source, payload.data.size());
        PpmdDecoder decoder;
        ASSERT_TRUE(decoder.StartWithMemoryBytes(in, payload.order, c.memoryBytes, c.restoration));
        std::uint32_t digest = 2166136261u;
        std::size_t symbols = 0;
        int stop = 0;
        for (; symbols <= c.symbols; symbols++) {
            stop = decoder.DecodeSymbol();
            if (stop < 0) {
                break;
            }
            digest = (digest ^ static_cast<unsigned>(stop)) * 16777619u;
        }
        EXPECT_EQ(symbols, c.symbols);
        EXPECT_EQ(digest, c.digest);
        EXPECT_EQ(stop, c.stop);
    }
}

TEST(PpmdTest, TruncatedDataFails) {
    for (const char* name : {"long.txt", "words.txt"}) {
        SCOPED_TRACE(name);
        StoredEntry entry = LoadEntry("7z-PPMd.zip", name);
        Decoded full = DecodeMethod98(entry.data, entry.uncompressedSize);
        ASSERT_EQ(full.result, kResultOk);
        const std::size_t needed = entry.data.size() - full.inputLeft;
        for (std::size_t length : {std::size_t{2}, std::size_t{5}, entry.data.size() / 2, needed - 1, needed}) {
            SCOPED_TRACE(length);
            std::vector<std::uint8_t> cut(entry.data.begin(), entry.data.begin() + static_cast<std::ptrdiff_t>(length));
            Decoded d = DecodeMethod98(cut, entry.uncompressedSize);
            if (length == needed) {
                EXPECT_EQ(d.result, kResultOk);
            } else {
                EXPECT_EQ(d.result, kResultFailed);
                EXPECT_LT(d.bytes.size(), entry.uncompressedSize);
            }
        }
    }
}

// Two blocks of one entry, back to back in one source: each ends at its end mark, and each call
// leaves the source at the start of the next block.
TEST(PpmdBlockTest, BlocksEndAtTheirEndMarksInOneOutput) {
    StoredEntry words = LoadEntry("7z-PPMd.zip", "words.txt");
    StoredEntry ipsum = LoadEntry("ppmd.zip", "ipsum.txt");
    Payload first = SplitParameterWord(words.data);
    Payload second = SplitParameterWord(ipsum.data);
    std::vector<std::uint8_t> both = first.data;
    both.insert(both.end(), second.data.begin(), second.data.end());

    MemoryStream source(both);
    MemoryStream target;
    {
        EntryOutput out(target, words.uncompressedSize + ipsum.uncompressedSize);
        EntryInput firstIn(source, first.data.size());
        EXPECT_EQ(DecodePpmdBlock(firstIn, out, first.order, first.megabytes), kResultOk);
        EXPECT_EQ(out.Written(), words.uncompressedSize);
        EXPECT_EQ(source.Position(), static_cast<std::int64_t>(first.data.size()));
        EntryInput secondIn(source, second.data.size());
        EXPECT_EQ(DecodePpmdBlock(secondIn, out, second.order, second.megabytes), kResultOk);
        EXPECT_TRUE(out.Full());
    }
    std::vector<std::uint8_t> bytes = target.Bytes();
    std::vector<std::uint8_t> firstBytes(bytes.begin(),
                                         bytes.begin() + static_cast<std::ptrdiff_t>(words.uncompressedSize));
    std::vector<std::uint8_t> secondBytes(bytes.begin() + static_cast<std::ptrdiff_t>(words.uncompressedSize),
                                          bytes.end());
    EXPECT_EQ(Crc32(firstBytes), words.crc);
    EXPECT_EQ(Crc32(secondBytes), ipsum.crc);
}

TEST(PpmdBlockTest, EndsWhenTheOutputIsFullOrFailsWhenTheInputEnds) {
    StoredEntry entry = LoadEntry("7z-PPMd.zip", "words.txt");
    Payload payload = SplitParameterWord(entry.data);
    struct Case {
        std::size_t inputLength;
        std::uint64_t outputLimit;
        int result;
    };
    const Case cases[] = {
        // A last block that fills the entry needs no end mark; the rest of the block is dropped.
        {payload.data.size(), entry.uncompressedSize, kResultOk},
        {payload.data.size(), entry.uncompressedSize - 1, kResultOk},
        // The input ends before the end mark.
        {payload.data.size() - 3, entry.uncompressedSize + 1, kResultFailed},
        {payload.data.size() / 2, entry.uncompressedSize, kResultFailed},
        {3, entry.uncompressedSize, kResultFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.inputLength) + " " + std::to_string(c.outputLimit));
        MemoryStream source(payload.data);
        MemoryStream target;
        {
            EntryInput in(source, c.inputLength);
            EntryOutput out(target, c.outputLimit);
            EXPECT_EQ(DecodePpmdBlock(in, out, payload.order, payload.megabytes), c.result);
            EXPECT_EQ(in.Remaining(), 0u);
        }
        if (c.result == kResultOk) {
            std::vector<std::uint8_t> expected = ReadFileBytes(kDataDir + "expected/words.txt");
            expected.resize(c.outputLimit);
            EXPECT_TRUE(target.Bytes() == expected);
        }
    }
}

TEST(PpmdBlockTest, OrderAndMemoryOutOfRangeFail) {
    StoredEntry entry = LoadEntry("ppmd.zip", "ipsum.txt");
    Payload payload = SplitParameterWord(entry.data);
    const int cases[][2] = {{1, 1}, {17, 1}, {9, 0}, {9, 257}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c[0]) + " " + std::to_string(c[1]));
        MemoryStream source(payload.data);
        MemoryStream target;
        EntryInput in(source, payload.data.size());
        EntryOutput out(target, 1000);
        EXPECT_EQ(DecodePpmdBlock(in, out, c[0], c[1]), kResultFailed);
        EXPECT_EQ(out.Written(), 0u);
    }
}

// Two decoders share nothing: decoding two streams symbol by symbol in turn gives both right.
TEST(PpmdTest, DecodersAreIndependent) {
    StoredEntry a = LoadEntry("7z-PPMd-o16.zip", "words.txt");
    StoredEntry b = LoadEntry("pyppmd/ppmd-pyppmd.zip", "long-o16-m1-cutoff.txt");
    Payload pa = SplitParameterWord(a.data);
    Payload pb = SplitParameterWord(b.data);
    MemoryStream sa(pa.data);
    MemoryStream sb(pb.data);
    EntryInput ia(sa, pa.data.size());
    EntryInput ib(sb, pb.data.size());
    PpmdDecoder da;
    PpmdDecoder db;
    ASSERT_TRUE(da.Start(ia, pa.order, pa.megabytes, PpmdRestoration::kRestart));
    ASSERT_TRUE(db.Start(ib, pb.order, pb.megabytes, PpmdRestoration::kCutOff));
    std::vector<std::uint8_t> outA;
    std::vector<std::uint8_t> outB;
    while (outA.size() < a.uncompressedSize || outB.size() < b.uncompressedSize) {
        if (outA.size() < a.uncompressedSize) {
            int s = da.DecodeSymbol();
            ASSERT_GE(s, 0);
            outA.push_back(static_cast<std::uint8_t>(s));
        }
        if (outB.size() < b.uncompressedSize) {
            int s = db.DecodeSymbol();
            ASSERT_GE(s, 0);
            outB.push_back(static_cast<std::uint8_t>(s));
        }
    }
    EXPECT_EQ(Crc32(outA), a.crc);
    EXPECT_EQ(Crc32(outB), b.crc);
}

}  // namespace
}  // namespace bk::zip
