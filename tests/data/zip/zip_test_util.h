// Helpers for the archive reader's tests: fixtures, crafted archives and whole-archive runs.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/zip/zip_reader.h"

namespace bk::zip::test {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadFixture(const std::string& name);  // a file below tests/fixtures/zip
Bytes ToBytes(const std::string& text);
std::uint32_t Crc32(const Bytes& data);

// Compressed forms made by the reference libraries.
Bytes RawDeflate(const Bytes& data);
Bytes ZlibStream(const Bytes& data);
Bytes Bzip2Stream(const Bytes& data);
// A method-14 entry's data: the 9-byte header, then LZMA1 data with or without end marker.
Bytes LzmaEntryData(const Bytes& data, bool endMarker);

// One entry of an archive built by CraftArchive. The 32-bit fields are written as given, so
// that a test can make them disagree with the data. Set up by chained calls:
// CraftedEntry("a.txt", data).Method(8).Content(text).
struct CraftedEntry {
    CraftedEntry(std::string entryName, Bytes entryData) : name(std::move(entryName)), data(std::move(entryData)) {}

    CraftedEntry& Method(std::uint16_t value) { return method = value, *this; }
    CraftedEntry& Flags(std::uint16_t value) { return flags = value, *this; }
    CraftedEntry& Crc(std::uint32_t value) { return crc = value, *this; }
    CraftedEntry& CompressedSize(std::uint32_t value) { return compressedSize = value, *this; }
    CraftedEntry& UncompressedSize(std::uint32_t value) { return uncompressedSize = value, *this; }
    // The entry's decoded content, when the stored bytes are compressed.
    CraftedEntry& Content(Bytes value) { return content = std::move(value), *this; }
    CraftedEntry& CentralExtra(Bytes value) { return centralExtra = std::move(value), *this; }
    // Writes 0xFFFFFFFF as the central header's local header offset and the real offset in a
    // ZIP64 extended information block of the central extra field.
    CraftedEntry& Zip64Offset() { return zip64Offset = true, *this; }

    // The content as decoded: `content`, or the stored bytes themselves.
    const Bytes& Decoded() const { return content ? *content : data; }

    std::string name;
    Bytes data;  // the bytes stored in the archive
    std::uint16_t method = 0;
    std::uint16_t flags = 0;
    std::optional<std::uint32_t> crc;               // default: CRC-32 of Decoded()
    std::optional<std::uint32_t> compressedSize;    // default: data.size()
    std::optional<std::uint32_t> uncompressedSize;  // default: Decoded().size()
    std::optional<Bytes> content;
    Bytes centralExtra;
    bool zip64Offset = false;
};

// Local headers, data (with a data descriptor when flag bit 3 is set), central directory and
// end record with the comment.
Bytes CraftArchive(const std::vector<CraftedEntry>& entries, const std::string& comment = "");
// A ZIP64 extended information extra block holding the given 64-bit values.
Bytes Zip64Extra(const std::vector<std::uint64_t>& values);

// The outcome of extracting one entry.
struct Extracted {
    int result = -1;
    Bytes data;
    EntryInfo info;
    std::string reason;  // why it failed, as the walk reported it
};

// Walks the archive, extracting every file entry; entries are keyed by their sanitised name
// with "/" separators. `walked` receives the walk's result.
std::map<std::string, Extracted> ExtractAll(const Bytes& archive, bool* walked = nullptr);

}  // namespace bk::zip::test
