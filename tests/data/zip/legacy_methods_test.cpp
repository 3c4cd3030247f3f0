// The decoders of the legacy ZIP methods (Shrink, Reduce, Implode, Deflate64, DCL Implode), fed
// with entries of archives made by other tools and with small hand-made streams.
#include "data/zip/legacy_methods.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/stream.h"
#include "data/zip/decode.h"
#include "data/zip/local_entry_helper.h"

namespace bk::zip {
namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string kDataDir = std::string(BK_FIXTURES_DIR) + "/zip/";

// Runs the decoder of `method` (with its flag bits) over `compressed`, declaring `size` bytes
// of output; the output written so far lands in `output`, and why it failed in `reason`.
int Decode(int method, unsigned flags, const Bytes& compressed, std::uint64_t size, Bytes* output = nullptr,
           std::string* reason = nullptr) {
    MemoryStream source(compressed);
    MemoryStream target;
    Result result = kResultNotHandled;
    {
        EntryInput in(source, compressed.size());
        EntryOutput out(target, size);
        result = DecodeMethod(method, static_cast<std::uint16_t>(flags), in, out, compressed.size());
        if (reason != nullptr) {
            *reason = out.FailureReason();
        }
    }
    if (output != nullptr) {
        *output = target.Bytes();
    }
    return result;
}

// The reason a decode that fails gives.
std::string FailureReason(int method, const Bytes& compressed, std::uint64_t size) {
    std::string reason;
    Decode(method, 0, compressed, size, nullptr, &reason);
    return reason;
}

std::uint32_t Crc32(const Bytes& bytes) {
    return static_cast<std::uint32_t>(crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
}

// Writes bits least-significant first, as every one of these formats reads them.
class BitWriter {
public:
    // `count` bits of `value`, lowest first (plain numbers and extra bits).
    BitWriter& Bits(std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i) {
            Bit((value >> i) & 1u);
        }
        return *this;
    }
    // A prefix code of `count` bits, highest first.
    BitWriter& Code(std::uint32_t code, int count) {
        for (int i = count - 1; i >= 0; --i) {
            Bit((code >> i) & 1u);
        }
        return *this;
    }
    BitWriter& Align() {
        while (used_ != 0) {
            Bit(0);
        }
        return *this;
    }
    BitWriter& Raw(const Bytes& bytes) {
        Align();
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    Bytes Take() {
        Align();
        return bytes_;
    }

private:
    void Bit(std::uint32_t bit) {
        if (used_ == 0) {
            bytes_.push_back(0);
        }
        bytes_.back() |= static_cast<std::uint8_t>(bit << used_);
        used_ = (used_ + 1) % 8;
    }
    Bytes bytes_;
    int used_ = 0;
};

Bytes Cut(Bytes bytes, std::size_t keep) {
    bytes.resize(keep);
    return bytes;
}

// ---------------------------------------------------------------------------------------------
// Entries made by other tools: every one decodes to the size and CRC-32 its archive records, and
// to the original file where the fixtures keep it.

TEST(LegacyMethodsTest, FixtureEntriesDecodeToTheirRecordedBytes) {
    struct Case {
        const char* archive;
        const char* entry;
        int method;            // as the archive states it
        std::uint32_t crc;     // from the fixtures' README
        const char* expected;  // original file under expected/, or nullptr
    };
    const Case cases[] = {
        {"SHRUNK.ZIP", "TEST1.XML", 1, 0x393a497a, "test1.xml"},
        {"SHRUNK.ZIP", "TEST2.XML", 1, 0xd19abf92, "test2.xml"},
        {"legacy_shrink.zip", "FIRST.TXT", 1, 0x22957a6e, "first.txt"},
        {"legacy_reduce.zip", "first.txt", 5, 0x22957a6e, "first.txt"},
        {"legacy_implode.zip", "first.txt", 6, 0x22957a6e, "first.txt"},
        {"imploding-4Kdict-2trees.zip", "HEADER.TXT", 6, 0x3222d8c7, nullptr},
        {"imploding-8Kdict-3trees.zip", "LICENSE.TXT", 6, 0x495fc599, nullptr},
        {"7z-Deflate64.zip", "long.txt", 9, 0xe78a481d, nullptr},
        {"7z-Deflate64.zip", "picture.bmp", 9, 0xffa5333d, nullptr},
        {"7z-Deflate64.zip", "words.txt", 9, 0x203e0c43, "words.txt"},
        {"lorem-ipsum-deflate64.zip", "lorem-ipsum.txt", 9, 0xb9034f7e, nullptr},
        {"dcl-implode.zip", "aia.txt", 10, 0x506b8690, "aia.txt"},
        {"dcl-implode.zip", "words.txt", 10, 0x203e0c43, "words.txt"},
        {"dcl-implode.zip", "long.txt", 10, 0xe78a481d, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.archive) + " " + c.entry);
        const auto entry = test::FindLocalEntry(kDataDir + c.archive, c.entry);
        ASSERT_TRUE(entry.has_value());
        ASSERT_EQ(entry->method, c.method);
        Bytes output;
        EXPECT_EQ(Decode(entry->method, entry->flags, entry->compressed, entry->uncompressedSize, &output), kResultOk);
        EXPECT_EQ(output.size(), entry->uncompressedSize);
        EXPECT_EQ(Crc32(output), c.crc);
        EXPECT_EQ(entry->crc, c.crc);
        if (c.expected != nullptr) {
            EXPECT_EQ(output, test::ReadWholeFile(kDataDir + "expected/" + c.expected));
        }
    }
}

TEST(LegacyMethodsTest, DclVectorFromItsPublishedDescription) {
    Bytes output;
    EXPECT_EQ(Decode(10, 0, {0x00, 0x04, 0x82, 0x24, 0x25, 0x8F, 0x80, 0x7F}, 13, &output), kResultOk);
    EXPECT_EQ(std::string(output.begin(), output.end()), "AIAIAIAIAIAIA");
}

// Every fixture entry cut short must fail. Shrink, Deflate64 and DCL entries also fail when
// declared one byte longer (no code fits in the padding bits of the last byte) and Deflate64
// and DCL ones when declared one byte shorter (their streams mark their end). Reduce and
// Implode have no end marker and short codes, so a longer declared size may be met by the
// padding bits; there the data alone cannot tell.
TEST(LegacyMethodsTest, FixtureEntriesCutShortOrMisdeclaredFail) {
    struct Case {
        const char* archive;
        const char* entry;
    };
    const Case cases[] = {
        {"legacy_shrink.zip", "FIRST.TXT"},  {"legacy_reduce.zip", "first.txt"},
        {"legacy_implode.zip", "first.txt"}, {"imploding-4Kdict-2trees.zip", "HEADER.TXT"},
        {"7z-Deflate64.zip", "words.txt"},   {"lorem-ipsum-deflate64.zip", "lorem-ipsum.txt"},
        {"dcl-implode.zip", "words.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.archive) + " " + c.entry);
        const auto entry = test::FindLocalEntry(kDataDir + c.archive, c.entry);
        ASSERT_TRUE(entry.has_value());
        const Bytes& data = entry->compressed;
        const std::uint64_t size = entry->uncompressedSize;
        EXPECT_EQ(Decode(entry->method, entry->flags, Cut(data, data.size() / 2), size), kResultFailed);
        EXPECT_EQ(Decode(entry->method, entry->flags, Cut(data, data.size() - 1), size), kResultFailed);
        if (entry->method == 1 || entry->method == 9 || entry->method == 10) {
            EXPECT_EQ(Decode(entry->method, entry->flags, data, size + 1), kResultFailed);
        }
        if (entry->method == 9 || entry->method == 10) {
            EXPECT_EQ(Decode(entry->method, entry->flags, data, size - 1), kResultFailed);
        }
    }
}

TEST(LegacyMethodsTest, EmptyEntriesSucceedWithoutData) {
    for (int method : {1, 2, 5, 6, 9, 10}) {
        SCOPED_TRACE(method);
        Bytes output{1};
        EXPECT_EQ(Decode(method, 0, {}, 0, &output), kResultOk);
        EXPECT_TRUE(output.empty());
    }
}

// ---------------------------------------------------------------------------------------------
// Shrink

// 9-bit codes, as a shrunk stream starts.
Bytes ShrinkCodes(const std::vector<std::uint32_t>& codes, int size = 9) {
    BitWriter w;
    for (std::uint32_t c : codes) {
        w.Bits(c, size);
    }
    return w.Take();
}

TEST(ShrinkTest, PartialClearFreesLeavesForReuseAndKwKwKCodes) {
    // A, B (257 = AB), 257 (258 = BA), C (259 = ABC) | partial clear: 258 and 259 are leaves and
    // become free, 257 is the prefix of 259 and stays | D (258 = CD), 258 (259 = DC), 257 (260 =
    // CDA), then 261: the code being defined by this very step, the previous string plus its
    // own first byte (ABA).
    const Bytes data = ShrinkCodes({'A', 'B', 257, 'C', 256, 2, 'D', 258, 257, 261});
    Bytes output;
    EXPECT_EQ(Decode(1, 0, data, 13, &output), kResultOk);
    EXPECT_EQ(std::string(output.begin(), output.end()), "ABABCDCDABABA");
}

TEST(ShrinkTest, CodeSizeGrowsOnlyWhenAsked) {
    BitWriter w;
    w.Bits('X', 9).Bits(256, 9).Bits(1, 9).Bits('Y', 10).Bits(257, 10);
    Bytes output;
    EXPECT_EQ(Decode(1, 0, w.Take(), 4, &output), kResultOk);
    EXPECT_EQ(std::string(output.begin(), output.end()), "XYXY");
}

TEST(ShrinkTest, BadStreamsFail) {
    struct Case {
        const char* what;
        Bytes data;
        std::uint64_t size;
        const char* reason;
    };
    BitWriter tooWide;
    tooWide.Bits('A', 9);
    for (int size = 9; size <= 13; ++size) {
        tooWide.Bits(256, size).Bits(1, size);
    }
    const Case cases[] = {
        {"first code is not a byte", ShrinkCodes({300, 'A'}), 2, "the first code is not a byte"},
        {"code not yet defined", ShrinkCodes({'A', 'B', 300}), 4, "a code that is not defined"},
        {"unknown escape", ShrinkCodes({'A', 256, 3, 'B'}), 2, "unknown escape code"},
        {"code size beyond 13 bits", tooWide.Take(), 2, "code size beyond 13 bits"},
        {"string runs past the declared size", ShrinkCodes({'A', 257}), 2, "more data than the entry declares"},
        {"input ends early", ShrinkCodes({'A', 'B'}), 3, "data cut short"},
        {"previous string cleared and reused as its own prefix", ShrinkCodes({'A', 'B', 257, 256, 2, 'C', 257}), 6,
         "a code whose string never ends"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Decode(1, 0, c.data, c.size), kResultFailed);
        EXPECT_EQ(FailureReason(kShrunk, c.data, c.size), c.reason);
    }
}

// ---------------------------------------------------------------------------------------------
// Reduce

// A reduced stream whose follower sets are all empty (so every byte is 8 plain bits), with
// the given follower set for the byte 0 (the first byte is coded against it).
Bytes Reduced(const Bytes& stage2, const Bytes& setOfZero = {}) {
    BitWriter w;
    for (int j = 255; j >= 1; --j) {
        w.Bits(0, 6);
    }
    w.Bits(static_cast<std::uint32_t>(setOfZero.size()), 6);
    for (std::uint8_t b : setOfZero) {
        w.Bits(b, 8);
    }
    for (std::size_t i = 0; i < stage2.size(); ++i) {
        if (i == 0 && !setOfZero.empty()) {
            w.Bits(1, 1);  // not from the set
        }
        w.Bits(stage2[i], 8);
    }
    return w.Take();
}

TEST(ReduceTest, RunsEscapesAndZerosBeforeTheStart) {
    // Factor 4: V = 0x21 is length 1 (+3) at distance 2 * 256 + C + 1, reaching before the
    // start, where the bytes are zeros; DLE 0 is the byte 144 itself; V = 0x0F takes an extra
    // length byte.
    const Bytes stage2 = {'A', 144, 0x21, 0x00, 144, 0, 'B', 144, 0x0F, 2, 0};
    Bytes output;
    Bytes expected = {'A', 0, 0, 0, 0, 144, 'B'};
    expected.insert(expected.end(), 20, 'B');
    ASSERT_EQ(Decode(5, 0, Reduced(stage2), expected.size(), &output), kResultOk);
    EXPECT_EQ(output, expected);
}

TEST(ReduceTest, FactorSelectsTheLengthAndDistanceSplit) {
    // Factor 1: V = 0x81 is length 1 (+3) with a distance high bit of 1 (256 + C + 1).
    Bytes stage2(300, 'x');
    stage2[0] = 'y';
    for (std::uint8_t b : {144, 0x81, 43}) {
        stage2.push_back(b);
    }
    Bytes output;
    ASSERT_EQ(Decode(2, 0, Reduced(stage2), 304, &output), kResultOk);
    EXPECT_EQ(Bytes(output.begin() + 300, output.end()), (Bytes{'y', 'x', 'x', 'x'}));
}

TEST(ReduceTest, FollowerSetsCodeBytesByIndex) {
    // The set of byte 0 holds "pq"; index 1 (one bit) picks 'q'.
    BitWriter w;
    for (int j = 255; j >= 1; --j) {
        w.Bits(0, 6);
    }
    w.Bits(2, 6).Bits('p', 8).Bits('q', 8);
    w.Bits(0, 1).Bits(1, 1);
    Bytes output;
    ASSERT_EQ(Decode(3, 0, w.Take(), 1, &output), kResultOk);
    EXPECT_EQ(output, Bytes{'q'});
}

TEST(ReduceTest, BadStreamsFail) {
    BitWriter tooBig;
    tooBig.Bits(33, 6);
    BitWriter badIndex;
    for (int j = 255; j >= 1; --j) {
        badIndex.Bits(0, 6);
    }
    badIndex.Bits(3, 6).Bits('a', 8).Bits('b', 8).Bits('c', 8).Bits(0, 1).Bits(3, 2);
    struct Case {
        const char* what;
        Bytes data;
        std::uint64_t size;
        const char* reason;
    };
    const Case cases[] = {
        {"follower set of more than 32 bytes", tooBig.Take(), 1, "a follower set of more than 32 bytes"},
        {"index past the end of a follower set", badIndex.Take(), 1, "a follower index past the end of its set"},
        {"run past the declared size", Reduced({'A', 144, 0x01, 0x00}), 3, "more data than the entry declares"},
        {"input ends early", Reduced({'A', 'B'}), 3, "data cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Decode(5, 0, c.data, c.size), kResultFailed);
        EXPECT_EQ(FailureReason(kReducedLast, c.data, c.size), c.reason);
    }
}

// ---------------------------------------------------------------------------------------------
// Implode

// A stored Shannon-Fano tree giving each of 64 symbols `bits` bits.
void FlatTree(BitWriter& w, int bits) {
    w.Bits(3, 8);
    for (int i = 0; i < 4; ++i) {
        w.Bits(static_cast<std::uint32_t>(0xF0 | (bits - 1)), 8);
    }
}

// With all 64 lengths equal to 6, symbol s has the code 63 - s.
TEST(ImplodeTest, TwoTreesWithZerosBeforeTheStart) {
    BitWriter w;
    FlatTree(w, 6);                                                       // lengths
    FlatTree(w, 6);                                                       // distances
    w.Bits(1, 1).Bits('Q', 8);                                            // literal
    w.Bits(0, 1).Bits(0, 6).Code(63 - 0, 6).Code(63 - 1, 6);              // distance 1, length 1 + 2
    w.Bits(0, 1).Bits(9, 6).Code(63 - 0, 6).Code(63 - 0, 6);              // distance 10 (before the start), length 2
    w.Bits(0, 1).Bits(0, 6).Code(63 - 0, 6).Code(63 - 63, 6).Bits(4, 8);  // length 63 + 2 + 4
    Bytes output;
    ASSERT_EQ(Decode(6, 0, w.Take(), 1 + 3 + 2 + 69, &output), kResultOk);
    Bytes expected = {'Q', 'Q', 'Q', 'Q', 0, 0};
    expected.insert(expected.end(), 69, 0);
    EXPECT_EQ(output, expected);
}

TEST(ImplodeTest, BadStreamsFail) {
    BitWriter overSubscribed;
    FlatTree(overSubscribed, 5);
    FlatTree(overSubscribed, 6);
    BitWriter tooFewLengths;
    tooFewLengths.Bits(2, 8).Bits(0xF5, 8).Bits(0xF5, 8).Bits(0xF5, 8);
    FlatTree(tooFewLengths, 6);
    BitWriter tooManyLengths;
    tooManyLengths.Bits(4, 8).Bits(0xF5, 8).Bits(0xF5, 8).Bits(0xF5, 8).Bits(0xF5, 8).Bits(0x05, 8);
    FlatTree(tooManyLengths, 6);
    // One code of 7 bits and 63 of 6 bits: the first 6-bit code would begin with the 7-bit one.
    BitWriter misaligned;
    misaligned.Bits(4, 8).Bits(0x06, 8).Bits(0xF5, 8).Bits(0xF5, 8).Bits(0xF5, 8).Bits(0xE5, 8);
    FlatTree(misaligned, 6);
    BitWriter overlong;
    FlatTree(overlong, 6);
    FlatTree(overlong, 6);
    overlong.Bits(1, 1).Bits('Q', 8).Bits(0, 1).Bits(0, 6).Code(63, 6).Code(63 - 1, 6);
    struct Case {
        const char* what;
        Bytes data;
        std::uint64_t size;
        const char* reason;
    };
    const Case cases[] = {
        {"over-subscribed tree", overSubscribed.Take(), 1, "code lengths over-subscribed"},
        {"tree with fewer lengths than symbols", tooFewLengths.Take(), 1, "a tree with fewer bit lengths than symbols"},
        {"tree with more lengths than symbols", tooManyLengths.Take(), 1, "a tree with more bit lengths than symbols"},
        {"tree whose codes are not prefix-free", misaligned.Take(), 1, "codes that are not prefix-free"},
        {"match past the declared size", overlong.Take(), 3, "more data than the entry declares"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Decode(6, 0, c.data, c.size), kResultFailed);
        EXPECT_EQ(FailureReason(kImploded, c.data, c.size), c.reason);
    }
}

// ---------------------------------------------------------------------------------------------
// Deflate64

// Codes of the fixed Huffman block (RFC 1951 3.2.6).
void FixedLiteral(BitWriter& w, unsigned symbol) {
    if (symbol < 144) {
        w.Code(0x30 + symbol, 8);
    } else if (symbol < 256) {
        w.Code(0x190 + symbol - 144, 9);
    } else if (symbol < 280) {
        w.Code(symbol - 256, 7);
    } else {
        w.Code(0xC0 + symbol - 280, 8);
    }
}

void Stored(BitWriter& w, const Bytes& data, bool last) {
    w.Bits(last ? 1 : 0, 1).Bits(0, 2).Align();
    w.Bits(static_cast<std::uint32_t>(data.size()), 16).Bits(static_cast<std::uint32_t>(~data.size() & 0xFFFF), 16);
    w.Raw(data);
}

Bytes Pattern(std::size_t size, unsigned seed) {
    Bytes bytes(size);
    std::uint32_t x = seed;
    for (auto& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 24);
    }
    return bytes;
}

TEST(Deflate64Test, LongLengthsAndFarDistancesOfThe64KiBVariant) {
    const Bytes first = Pattern(40000, 1);
    const Bytes second = Pattern(40000, 2);
    BitWriter w;
    Stored(w, first, false);
    Stored(w, second, false);
    w.Bits(1, 1).Bits(1, 2);        // last block, fixed codes
    FixedLiteral(w, 285);           // length 3 + 16 extra bits
    w.Bits(997, 16);                // = 1000
    w.Code(31, 5).Bits(16383, 14);  // distance 49153 + 16383 = 65536
    FixedLiteral(w, 285);
    w.Bits(65535, 16);          // = 65538, the longest match
    w.Code(30, 5).Bits(5, 14);  // distance 32769 + 5
    FixedLiteral(w, 256);
    Bytes expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    for (std::size_t i = 0; i < 1000; ++i) {
        expected.push_back(expected[expected.size() - 65536]);
    }
    for (std::size_t i = 0; i < 65538; ++i) {
        expected.push_back(expected[expected.size() - 32774]);
    }
    Bytes output;
    ASSERT_EQ(Decode(9, 0, w.Take(), expected.size(), &output), kResultOk);
    EXPECT_EQ(output, expected);
}

// Output far beyond the decoder's buffer: history kept across flushes, a stored block after
// Huffman blocks, and matches that straddle the points where the output is handed on.
TEST(Deflate64Test, LongOutputKeepsItsHistoryAcrossFlushes) {
    Bytes expected;
    BitWriter w;
    for (unsigned seed : {100u, 101u}) {
        const Bytes start = Pattern(35000, seed);
        Stored(w, start, false);
        expected.insert(expected.end(), start.begin(), start.end());
    }
    for (int round = 0; round < 40; ++round) {
        const Bytes chunk = Pattern(30000 + round * 7, static_cast<unsigned>(round));
        Stored(w, chunk, false);
        expected.insert(expected.end(), chunk.begin(), chunk.end());
        w.Bits(0, 1).Bits(1, 2);
        for (int m = 0; m < 3; ++m) {
            FixedLiteral(w, 285);
            w.Bits(20000u + static_cast<unsigned>(round * 100 + m), 16);
            const std::size_t length = 20003u + static_cast<unsigned>(round * 100 + m);
            w.Code(31, 5).Bits(16383, 14);
            for (std::size_t i = 0; i < length; ++i) {
                expected.push_back(expected[expected.size() - 65536]);
            }
            FixedLiteral(w, 'z');
            expected.push_back('z');
        }
        FixedLiteral(w, 256);
    }
    Stored(w, {}, true);
    ASSERT_GT(expected.size(), std::size_t{3} << 20);
    Bytes output;
    ASSERT_EQ(Decode(9, 0, w.Take(), expected.size(), &output), kResultOk);
    EXPECT_TRUE(output == expected);
}

// A larger file compressed by 7-Zip itself (made at test time when 7-Zip is installed).
TEST(Deflate64Test, LargeArchiveFromSevenZip) {
    if (std::system("7zz i > /dev/null 2>&1") != 0) {
        GTEST_SKIP() << "7zz is not installed";
    }
    const auto dir = std::filesystem::temp_directory_path() / ("bk_deflate64_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto words = test::ReadWholeFile(kDataDir + "expected/words.txt");
    Bytes original;
    for (int i = 0; original.size() < (std::size_t{5} << 20); ++i) {
        original.insert(original.end(), words.begin(), words.end());
        const Bytes noise = Pattern(3000, static_cast<unsigned>(i));
        original.insert(original.end(), noise.begin(), noise.end());
    }
    {
        FileStream file((dir / "big.bin").string(), FileStream::Mode::Write);
        ASSERT_TRUE(file.WriteExact(original.data(), original.size()));
    }
    const std::string command =
        "cd '" + dir.string() + "' && 7zz a -tzip -mm=Deflate64 -mx=5 big.zip big.bin > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const auto entry = test::FindLocalEntry((dir / "big.zip").string(), "big.bin");
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(entry.has_value());
    ASSERT_EQ(entry->method, 9);
    Bytes output;
    ASSERT_EQ(Decode(9, 0, entry->compressed, entry->uncompressedSize, &output), kResultOk);
    EXPECT_EQ(Crc32(output), entry->crc);
    EXPECT_TRUE(output == original);
}

TEST(Deflate64Test, BadStreamsFail) {
    struct Case {
        const char* what;
        Bytes data;
        std::uint64_t size;
        const char* reason = "";
    };
    std::vector<Case> cases;
    {
        BitWriter w;  // 'A', then a match 2 back with one byte written
        w.Bits(1, 1).Bits(1, 2);
        FixedLiteral(w, 'A');
        FixedLiteral(w, 257);
        w.Code(1, 5);
        FixedLiteral(w, 256);
        cases.push_back({"distance too far", w.Take(), 4, "distance beyond the window"});
    }
    {
        BitWriter w;  // nineteen code-length codes of one bit each
        w.Bits(1, 1).Bits(2, 2).Bits(0, 5).Bits(0, 5).Bits(15, 4);
        for (int i = 0; i < 19; ++i) {
            w.Bits(1, 3);
        }
        cases.push_back({"over-subscribed code-length code", w.Take(), 1, "code lengths over-subscribed"});
    }
    {
        // Code-length code: symbols 1 and 8 with one bit each (complete). Then 257 literal/length
        // lengths and 1 distance length: all 1 bit, which over-subscribes the literal code.
        BitWriter w;
        w.Bits(1, 1).Bits(2, 2).Bits(0, 5).Bits(0, 5).Bits(15, 4);
        const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        for (int symbol : order) {
            w.Bits(symbol == 1 || symbol == 8 ? 1 : 0, 3);
        }
        for (int i = 0; i < 258; ++i) {
            w.Code(0, 1);  // symbol 1 (the shorter canonical code goes to the lower symbol)
        }
        cases.push_back({"over-subscribed literal/length code", w.Take(), 1, "code lengths over-subscribed"});
    }
    {
        BitWriter w;  // 'A' then 'A' then the end, declared as one byte
        w.Bits(1, 1).Bits(1, 2);
        FixedLiteral(w, 'A');
        FixedLiteral(w, 'A');
        FixedLiteral(w, 256);
        cases.push_back({"output longer than declared", w.Take(), 1, "more data than the entry declares"});
        cases.push_back({"output shorter than declared", cases.back().data, 3, "less data than the entry declares"});
    }
    {
        BitWriter w;
        w.Bits(1, 1).Bits(3, 2);
        cases.push_back({"reserved block type", w.Take(), 1, "reserved block type"});
    }
    {
        BitWriter w;
        w.Bits(1, 1).Bits(0, 2).Align().Bits(1, 16).Bits(0x1234, 16).Bits('A', 8);
        cases.push_back({"stored length and its complement disagree", w.Take(), 1,
                         "stored block length does not match its complement"});
    }
    {
        BitWriter w;
        Stored(w, Bytes(100, 'A'), true);
        cases.push_back({"stored block cut short", Cut(w.Take(), 60), 100, "data cut short"});
    }
    {
        BitWriter w;  // first block not final, and nothing follows
        w.Bits(0, 1).Bits(1, 2);
        FixedLiteral(w, 'A');
        FixedLiteral(w, 256);
        cases.push_back({"no final block", w.Take(), 1, "data cut short"});
    }
    {
        BitWriter w;  // HLIT of 287 codes
        w.Bits(1, 1).Bits(2, 2).Bits(30, 5).Bits(0, 5).Bits(15, 4);
        cases.push_back({"too many literal/length codes", w.Take(), 1, "too many length codes"});
    }
    {
        // Code-length code: symbols 16 and 8 with one bit each; a repeat of the previous length
        // as the very first length has nothing to repeat.
        BitWriter w;
        w.Bits(1, 1).Bits(2, 2).Bits(0, 5).Bits(0, 5).Bits(15, 4);
        const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        for (int symbol : order) {
            w.Bits(symbol == 16 || symbol == 8 ? 1 : 0, 3);
        }
        w.Code(1, 1).Bits(0, 2);
        cases.push_back({"repeat with no previous length", w.Take(), 1, "a repeated code length with none before it"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Decode(9, 0, c.data, c.size), kResultFailed);
        EXPECT_EQ(FailureReason(kDeflate64, c.data, c.size), c.reason);
    }
}

// ---------------------------------------------------------------------------------------------
// DCL Implode

TEST(DclImplodeTest, CodedLiteralsAndShortMatches) {
    // Header: coded literals, 1 KiB dictionary. In the fixed literal code ' ' has the 4-bit code
    // 1111 and 'E' the 5-bit code 11101; length 2 is 101 and distance symbol 0 is 11.
    BitWriter w;
    w.Bits(1, 8).Bits(4, 8);
    w.Bits(0, 1).Code(0xF, 4);                          // ' '
    w.Bits(0, 1).Code(0x1D, 5);                         // 'E'
    w.Bits(1, 1).Code(0x5, 3).Code(0x3, 2).Bits(1, 2);  // length 2, distance 1 + 1
    w.Bits(1, 1).Code(0, 7).Bits(255, 8);               // length 519: the end
    Bytes output;
    ASSERT_EQ(Decode(10, 0, w.Take(), 4, &output), kResultOk);
    EXPECT_EQ(std::string(output.begin(), output.end()), " E E");
}

TEST(DclImplodeTest, BadStreamsFail) {
    const Bytes aia = {0x00, 0x04, 0x82, 0x24, 0x25, 0x8F, 0x80, 0x7F};
    BitWriter tooFar;
    tooFar.Bits(0, 8).Bits(6, 8).Bits(0, 1).Bits('A', 8);
    tooFar.Bits(1, 1).Code(0x3, 2).Code(0x3, 2).Bits(1, 6);  // length 3, distance 2
    tooFar.Bits(1, 1).Code(0, 7).Bits(255, 8);
    struct Case {
        const char* what;
        Bytes data;
        std::uint64_t size;
        const char* reason;
    };
    const Case cases[] = {
        {"unknown literal mode", {0x02, 0x04, 0x82, 0x24, 0x25, 0x8F, 0x80, 0x7F}, 13, "no such literal mode"},
        {"unknown dictionary size", {0x00, 0x07, 0x82, 0x24, 0x25, 0x8F, 0x80, 0x7F}, 13, "no such dictionary size"},
        {"distance before the first byte", tooFar.Take(), 4, "distance beyond the window"},
        {"end marker cut off", Cut(aia, 7), 13, "data cut short"},
        {"output longer than declared", aia, 12, "more data than the entry declares"},
        {"end marker before the declared size", aia, 14, "less data than the entry declares"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Decode(10, 0, c.data, c.size), kResultFailed);
        EXPECT_EQ(FailureReason(kDclImploded, c.data, c.size), c.reason);
    }
}

}  // namespace
}  // namespace bk::zip
