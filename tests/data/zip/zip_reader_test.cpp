// The central-directory walk: end record search, ZIP64, local headers, callbacks, and the
// decoding rules that do not depend on a method.
#include "data/zip/zip_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/stream.h"
#include "data/zip/decode.h"
#include "data/zip/entry_io.h"
#include "zip_test_util.h"

namespace bk::zip::test {
namespace {

// Gives an archive whose end record ends the file (no comment yet) the comment.
Bytes WithComment(Bytes archive, const Bytes& comment) {
    // Without a comment the end record is the last 22 bytes, and its bytes 20 and 21 hold the
    // comment length, low byte first. For 65535 both bytes become 0xFF. A longer comment would
    // keep only the low 16 bits of its length.
    std::size_t record = archive.size() - 22;
    archive[record + 20] = static_cast<std::uint8_t>(comment.size());
    archive[record + 21] = static_cast<std::uint8_t>(comment.size() >> 8);
    archive.insert(archive.end(), comment.begin(), comment.end());
    return archive;
}

// Checks that a changed copy of the store fixture still walks successfully and still extracts both
// of its entries. The tests below use it to show that an addition did not mislead the search for
// the real directory.
void ExpectStoreFixtureIntact(const Bytes& archive) {
    bool walked = false;
    auto entries = ExtractAll(archive, &walked);
    EXPECT_TRUE(walked);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries["words.txt"].result, kResultOk);
    EXPECT_EQ(entries["picture.bmp"].result, kResultOk);
}

TEST(ZipReaderTest, FindsTheEndRecordBehindComments) {
    Bytes store = ReadFixture("infozip-store.zip");
    // A 100-byte comment moves the end record 100 bytes before the file's end, so the search has
    // to pass over comment bytes to find it.
    ExpectStoreFixtureIntact(WithComment(store, Bytes(100, 'c')));
    // The longest comment puts the record at the first byte the backward scan reads.
    ExpectStoreFixtureIntact(WithComment(store, Bytes(65535, 'c')));
    // Info-ZIP's own comment.
    auto deflated = ExtractAll(ReadFixture("infozip-deflate.zip"));
    // Five entries reach the map here; ExtractAll skips directory entries.
    EXPECT_EQ(deflated.size(), 5u);
}

TEST(ZipReaderTest, PassesOverAFalseEndRecordInTheComment) {
    // A comment that holds an end record signature whose comment length reaches beyond the
    // end of the file, and whose directory fields point nowhere.
    Bytes comment(100, 'c');
    // The fake record has the end record signature, zero disk numbers and one entry in each count.
    // Its directory size and offset are filled with 0x41 bytes, and its comment length is 200.
    // Placed at comment byte 10, only 68 comment bytes follow it, far short of 200.
    const std::uint8_t fake[] = {'P', 'K',  5,    6,    0,    0,    0,    0,    1,    0,   1,
                                 0,   0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 200, 0};
    std::copy(std::begin(fake), std::end(fake), comment.begin() + 10);
    ExpectStoreFixtureIntact(WithComment(ReadFixture("infozip-store.zip"), comment));
}

TEST(ZipReaderTest, ArchivesWithoutAnEndRecordFail) {
    Bytes archive = ReadFixture("infozip-store.zip");
    // Cut at the start, inside the first entry, inside the directory, and inside the record.
    for (std::size_t length : {std::size_t{0}, std::size_t{21}, std::size_t{22}, std::size_t{5000}, archive.size() - 40,
                               archive.size() - 1}) {
        bool walked = true;
        auto entries =
            ExtractAll(Bytes(archive.begin(), archive.begin() + static_cast<std::ptrdiff_t>(length)), &walked);
        EXPECT_FALSE(walked) << "cut at " << length;
        EXPECT_TRUE(entries.empty()) << "cut at " << length;
    }
    // Walk also takes a path. A file that does not exist makes it return false.
    EXPECT_FALSE(ZipReader::Walk(
        std::string(BK_FIXTURES_DIR) + "/zip/no-such-archive.zip", [](const EntryInfo&, Stream*&) { return 2; },
        [](const EntryInfo&, Stream*, Result, std::string_view) { return 2; }));
}

TEST(ZipReaderTest, Zip64FieldsReplaceTheMarkedValues) {
    // The fixture's directory offset is only in the ZIP64 end record, and its sizes only in
    // ZIP64 extra fields; the reported size is the real one.
    auto entries = ExtractAll(ReadFixture("infozip-zip64.zip"));
    ASSERT_EQ(entries.count("words.txt"), 1u);
    EXPECT_EQ(entries["words.txt"].info.Size, 25349u);
    EXPECT_EQ(entries["words.txt"].result, kResultOk);

    // A local header offset that lives in the central ZIP64 field, and central sizes there
    // for an entry whose local header defers to the central directory (flag bit 3).
    Bytes content = ToBytes("offset and sizes from the ZIP64 field");
    Bytes deflated = RawDeflate(content);
    CraftedEntry first("first.txt", ToBytes("first"));
    // The central header carries 0xFFFFFFFF as the local offset and the real offset in a ZIP64
    // block, so the reader must take the offset from that block.
    CraftedEntry second = CraftedEntry("second.txt", content).Zip64Offset();
    // Flag bit 3 zeroes the local header's CRC and sizes. The central sizes are the 0xFFFFFFFF
    // marker, and the central ZIP64 block holds the uncompressed size and then the compressed
    // size.
    CraftedEntry third = CraftedEntry("third.txt", deflated)
                             .Method(8)
                             .Flags(0x0008)
                             .Content(content)
                             .CompressedSize(0xFFFFFFFF)
                             .UncompressedSize(0xFFFFFFFF)
                             .CentralExtra(Zip64Extra({content.size(), deflated.size()}));
    entries = ExtractAll(CraftArchive({first, second, third}));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries["second.txt"].result, kResultOk);
    EXPECT_EQ(entries["second.txt"].data, content);
    EXPECT_EQ(entries["third.txt"].result, kResultOk);
    EXPECT_EQ(entries["third.txt"].info.Size, content.size());
    EXPECT_EQ(entries["third.txt"].data, content);
}

TEST(ZipReaderTest, AnUnreadableZip64EndRecordKeepsTheEndRecordsValues) {
    // A ZIP64 locator in front of the end record that points beyond the file.
    Bytes archive = ReadFixture("infozip-store.zip");
    // Inside the locator's 8-byte offset field, a nonzero byte in the upper half puts the ZIP64
    // end record far past the fixture's end.
    Bytes locator = {'P', 'K', 6, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 1, 0, 0, 0};
    // It goes right before the 22-byte end record, where a locator sits. The directory lies before
    // this point, so the end record's directory offset stays correct.
    archive.insert(archive.end() - 22, locator.begin(), locator.end());
    ExpectStoreFixtureIntact(archive);
}

TEST(ZipReaderTest, DataDescriptorEntriesUseTheCentralSizes) {
    auto entries = ExtractAll(ReadFixture("python-descriptor.zip"));
    EXPECT_EQ(entries["words.txt"].info.Size, 25349u);
    EXPECT_EQ(entries["words.txt"].result, kResultOk);
}

TEST(ZipReaderTest, ALocalHeaderBehindADataDescriptorSignature) {
    // Split archives begin with the data descriptor signature; the header follows it.
    Bytes archive = CraftArchive({CraftedEntry("a.txt", ToBytes("split"))});
    archive.insert(archive.begin(), {'P', 'K', 7, 8});
    std::size_t record = archive.size() - 22;
    // Byte 16 is the low byte of the end record's directory offset. Here that offset is 40
    // (30-byte header, 5-byte name, 5 data bytes), so adding 4 cannot carry. The central header
    // still records local offset 0, which now points at the inserted signature.
    archive[record + 16] += 4;  // the directory moved by the inserted signature
    auto entries = ExtractAll(archive);
    EXPECT_EQ(entries["a.txt"].result, kResultOk);
    EXPECT_EQ(entries["a.txt"].data, ToBytes("split"));
}

TEST(ZipReaderTest, DirectoryEntriesAreReportedAsSuch) {
    Bytes archive = ReadFixture("infozip-dirs.zip");
    MemoryStream stream(archive);
    std::vector<std::pair<std::u16string, bool>> seen;
    EXPECT_TRUE(ZipReader::Walk(
        stream,
        [&](const EntryInfo& entry, Stream*&) {
            // Names keep the backslash separators the walk reports. Returning kEntrySkip lets the
            // directory listing be checked without extracting anything.
            seen.emplace_back(entry.Name, entry.IsDirectory);
            return kEntrySkip;
        },
        [](const EntryInfo&, Stream*, Result, std::string_view) { return kCompletionContinue; }));
    std::vector<std::pair<std::u16string, bool>> expected = {
        {u"d\\", true}, {u"d\\sub\\", true}, {u"d\\sub\\picture.bmp", false}};
    EXPECT_EQ(seen, expected);
}

TEST(ZipReaderTest, CallbackAnswersStopOrAbortTheWalk) {
    Bytes archive = ReadFixture("7z-Copy.zip");
    // Each call walks a fresh stream over the same bytes. The entry callback counts its calls and
    // always hands over a target, so only the answers differ between runs.
    auto walk = [&](int entryAnswer, int completionAnswer, int& visits) {
        MemoryStream stream(archive);
        MemoryStream target;
        visits = 0;
        return ZipReader::Walk(
            stream,
            [&](const EntryInfo&, Stream*& out) {
                ++visits;
                out = &target;
                return entryAnswer;
            },
            [&](const EntryInfo&, Stream*, Result, std::string_view) { return completionAnswer; });
    };
    int visits = 0;
    EXPECT_TRUE(walk(kEntrySkip, kCompletionContinue, visits));
    // The 7z-Copy fixture has five entries, and all of them are visited when every answer skips.
    EXPECT_EQ(visits, 5);
    EXPECT_TRUE(walk(7, kCompletionContinue, visits));  // any other answer skips too
    EXPECT_EQ(visits, 5);
    EXPECT_TRUE(walk(kEntryStop, kCompletionContinue, visits));
    // Stop ends the walk after the first entry, and Walk still returns true. Abort in the next
    // check ends it the same way but returns false.
    EXPECT_EQ(visits, 1);
    EXPECT_FALSE(walk(kEntryAbort, kCompletionContinue, visits));
    EXPECT_EQ(visits, 1);
    EXPECT_TRUE(walk(kEntryExtract, kCompletionStop, visits));
    EXPECT_EQ(visits, 1);
    EXPECT_FALSE(walk(kEntryExtract, kCompletionAbort, visits));
    EXPECT_EQ(visits, 1);
}

TEST(ZipReaderTest, EntryInformation) {
    Bytes archive = CraftArchive(
        {CraftedEntry("\xC3\x84.txt", ToBytes("abc")).Flags(0x0800), CraftedEntry("\x8E\\..\\b.txt", ToBytes("de"))});
    auto entries = ExtractAll(archive);
    ASSERT_EQ(entries.size(), 2u);
    const EntryInfo& info = entries["\xC3\x84.txt"].info;
    // The DOS date 0x5A21 gives year 0x5A21>>9 = 45, plus 1980; month (0x5A21>>5)&15 = 1; day
    // 0x5A21&31 = 1. The time 0x6000 gives hour 0x6000>>11 = 12, with zero minutes and seconds.
    EXPECT_EQ(info.Size, 3u);
    EXPECT_FALSE(info.IsDirectory);
    // 0x5A21 0x6000: 2025-01-01 12:00:00.
    EXPECT_EQ(info.Time.Year, 2025);
    EXPECT_EQ(info.Time.Month, 1);
    EXPECT_EQ(info.Time.Day, 1);
    EXPECT_EQ(info.Time.Hour, 12);
    EXPECT_EQ(info.Time.Minute, 0);
    EXPECT_EQ(info.Time.Second, 0);
    // The name with a parent-directory step is keyed as plain b.txt.
    EXPECT_EQ(entries.count("b.txt"), 1u);
}

// Method-independent decoding rules, each on a crafted entry.
struct DecodeCase {
    const char* what;
    CraftedEntry entry;
    int result;
    // Checked only when true; a false value does not demand any output.
    bool keepsNoOutput;       // nothing reaches the target
    // Compared with the reason string the walk passes to the completion callback. An empty string
    // means the walk gave no reason.
    const char* reason = "";  // what the walk says about a failure
};

std::vector<DecodeCase> DecodeCases() {
    Bytes text = ToBytes("Some text, some more text, and text again: text text text.");
    Bytes deflated = RawDeflate(text);
    Bytes bzip2 = Bzip2Stream(text);
    Bytes badBzip2 = bzip2;
    // XOR with 0x55 flips four bits of the middle byte, which damages the compressed body rather
    // than the stream's first bytes.
    badBzip2[bzip2.size() / 2] ^= 0x55;
    Bytes halfBzip2(bzip2.begin(), bzip2.begin() + static_cast<std::ptrdiff_t>(bzip2.size() / 2));
    auto size = [](const Bytes& b) { return static_cast<std::uint32_t>(b.size()); };
    auto entry = [](const Bytes& data) { return CraftedEntry("e", data); };
    return {
        {"an empty stored entry", entry({}), kResultOk, true},
        {"a stored entry whose sizes differ", entry(text).UncompressedSize(size(text) - 1), kResultFailed, true,
         "stored sizes differ"},
        {"a stored entry with a wrong CRC", entry(text).Crc(0x12345678), kResultCheckFailed, false, "CRC-32 mismatch"},
        {"a stored entry running past the end of the archive",
         entry(text).CompressedSize(100000).UncompressedSize(100000), kResultFailed, false, "data cut short"},
        {"an encrypted entry", entry(text).Flags(0x0001), kResultEncrypted, true},
        {"Tokenized", entry(text).Method(kTokenized), kResultNotSupported, true},
        {"IBM TERSE", entry(text).Method(kTerse), kResultNotSupported, true},
        {"an unknown method", entry(text).Method(99), kResultNotHandled, true},
        {"Deflate", entry(deflated).Method(kDeflated).Content(text), kResultOk, false},
        {"Deflate data under method 4 with the flag word 2", entry(deflated).Method(4).Flags(2).Content(text),
         kResultOk, false},
        {"Deflate producing more than declared",
         entry(deflated).Method(kDeflated).Content(text).UncompressedSize(size(text) - 1), kResultFailed, false,
         "more data than the entry declares"},
        {"Deflate producing less than declared",
         entry(deflated).Method(kDeflated).Content(text).UncompressedSize(size(text) + 1), kResultFailed, false,
         "less data than the entry declares"},
        {"Deflate cut short", entry(deflated).Method(kDeflated).Content(text).CompressedSize(size(deflated) / 2),
         kResultFailed, false, "data cut short"},
        {"an entry declaring more than 1 GiB",
         entry(deflated).Method(kDeflated).Content(text).UncompressedSize((1u << 30) + 1), kResultFailed, true,
         "the entry declares more than 1 GiB"},
        {"bzip2", entry(bzip2).Method(kBzip2).Content(text), kResultOk, false},
        {"bzip2 with a damaged block", entry(badBzip2).Method(kBzip2).Content(text), kResultCheckFailed, false,
         "bzip2 data or its check is wrong"},
        {"bzip2 cut short", entry(halfBzip2).Method(kBzip2).Content(text), kResultFailed, true, "data cut short"},
        {"LZMA without end marker", entry(LzmaEntryData(text, false)).Method(kLzma).Content(text), kResultOk, false},
        {"LZMA with end marker", entry(LzmaEntryData(text, true)).Method(kLzma).Flags(2).Content(text), kResultOk,
         false},
        {"LZMA with only part of its header", entry({9, 20, 5, 0}).Method(kLzma).Content(text), kResultFailed, true,
         "data cut short"},
    };
}

TEST(ZipReaderTest, DecodingRules) {
    for (const DecodeCase& c : DecodeCases()) {
        // Every case is the only entry, named "e", of a freshly crafted archive.
        auto entries = ExtractAll(CraftArchive({c.entry}));
        ASSERT_EQ(entries.count("e"), 1u) << c.what;
        const Extracted& e = entries["e"];
        EXPECT_EQ(e.result, c.result) << c.what;
        EXPECT_EQ(e.reason, c.reason) << c.what;
        if (c.result == kResultOk) {
            // For a successful case, Decoded() is the stored bytes unless Content gave the
            // expected plain text.
            EXPECT_EQ(e.data, c.entry.Decoded()) << c.what;
        }
        if (c.keepsNoOutput) {
            EXPECT_TRUE(e.data.empty()) << c.what;
        }
    }
}

}  // namespace
}  // namespace bk::zip::test
