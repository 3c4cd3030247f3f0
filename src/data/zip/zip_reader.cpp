/*
 * Reads a ZIP archive by way of its central directory. FindDirectory locates the end record, and
 * the ZIP64 end record when a locator precedes it. WalkDirectory reads each central header for the
 * sizes, the CRC and the local header offset. ProcessLocalEntry then seeks to that offset, reads
 * the local header and asks the entry callback what to do. An extraction goes through
 * ExtractEntry, which decodes into the callback's stream behind a CRC-32 filter. Because the local
 * step moves the stream, the walk records the position after each central header and returns to it
 * before reading the next one.
 */
#include "data/zip/zip_reader.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/endian.h"
#include "core/stream.h"
#include "data/zip/archive_streams.h"
#include "data/zip/decode.h"
#include "data/zip/entry_io.h"
#include "data/zip/entry_name.h"

namespace bk::zip {
namespace {

// Record signatures, compared against the little-endian 32-bit value at the start of each record.
constexpr std::uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014B50;
constexpr std::uint32_t kEndRecordSignature = 0x06054B50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr std::uint32_t kDataDescriptorSignature = 0x08074B50;

// Fixed sizes of the records, not counting their variable-length name, extra and comment fields;
// the 16-bit comment length field limits a comment to kMaxCommentLength bytes.
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kMaxCommentLength = 65535;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kZip64EndRecordSize = 56;

// A 32-bit size or offset holding this value lives in the ZIP64 extended information field.
constexpr std::uint32_t kZip64Marker = 0xFFFFFFFF;
constexpr std::uint16_t kZip64ExtraId = 0x0001;

// General purpose flag bits, read from the local header only.
constexpr std::uint16_t kFlagEncrypted = 0x0001;
constexpr std::uint16_t kFlagDataDescriptor = 0x0008;

// Sizes and checksum of an entry as its central header gives them.
struct CentralInfo {
    std::uint64_t compressedSize = 0;
    std::uint64_t uncompressedSize = 0;
    std::uint32_t crc = 0;
};

// Outcome of one local entry: Continue goes on to the next central header, Stop ends the walk as a
// success, Fail ends it as a failure.
enum class Step { Continue, Stop, Fail };

// The data of the extra-field block with the given header id, if the extra field holds one.
std::optional<std::span<const std::uint8_t>> FindExtraBlock(std::span<const std::uint8_t> extra, std::uint16_t id) {
    std::size_t pos = 0;
    // Each block is a 2-byte id and a 2-byte length followed by that many bytes; the loop stops
    // when fewer than 4 bytes remain for a block header.
    while (pos + 4 <= extra.size()) {
        std::uint16_t blockId = ReadLe16(extra.data() + pos);
        std::size_t length = ReadLe16(extra.data() + pos + 2);
        // Written as a subtraction so it cannot overflow, since pos + 4 <= size holds here; a
        // length that runs past the field ends the search with nothing found.
        if (length > extra.size() - pos - 4) {
            return std::nullopt;
        }
        if (blockId == id) {
            return extra.subspan(pos + 4, length);
        }
        pos += 4 + length;
    }
    return std::nullopt;
}

// Replaces the 32-bit fields that hold the ZIP64 marker by the 64-bit values of the ZIP64
// extended information field (APPNOTE 4.5.3). The field holds only the values whose 32-bit
// fields carry the marker, in the order uncompressed size, compressed size, local header
// offset; a value the field lacks keeps its 32-bit form.
void ApplyZip64(std::span<const std::uint8_t> extra, std::uint64_t& uncompressedSize, std::uint64_t& compressedSize,
                std::uint64_t* localOffset) {
    bool wantsUncompressed = uncompressedSize == kZip64Marker;
    bool wantsCompressed = compressedSize == kZip64Marker;
    bool wantsOffset = localOffset != nullptr && *localOffset == kZip64Marker;
    if (!wantsUncompressed && !wantsCompressed && !wantsOffset) {
        return;
    }
    // Without a ZIP64 block, every value keeps its 32-bit form, marker included.
    auto block = FindExtraBlock(extra, kZip64ExtraId);
    if (!block) {
        return;
    }
    std::size_t pos = 0;
    // Only a wanted value consumes 8 bytes of the block, which keeps the sequential order right. A
    // value whose 8 bytes run past the block keeps its marker.
    auto take = [&](bool wanted, std::uint64_t& value) {
        if (!wanted) {
            return;
        }
        if (pos + 8 <= block->size()) {
            value = ReadLe64(block->data() + pos);
        }
        pos += 8;
    };
    // Here the two sizes come from fixed places. For example, a local header whose compressed size
    // alone carries the marker reads it from bytes 8..15, where the sequential reading below would
    // read bytes 0..7.
    if (localOffset == nullptr && block->size() >= 16) {
        // In a local header the field carries both sizes whenever it is there at all.
        if (wantsUncompressed) {
            uncompressedSize = ReadLe64(block->data());
        }
        if (wantsCompressed) {
            compressedSize = ReadLe64(block->data() + 8);
        }
        return;
    }
    take(wantsUncompressed, uncompressedSize);
    take(wantsCompressed, compressedSize);
    // Only a central header passes an offset pointer, so only the central walk reads a third
    // value.
    if (localOffset != nullptr) {
        take(wantsOffset, *localOffset);
    }
}

// Splits the MS-DOS bit fields. The date holds the years since 1980 in bits 9..15, the month in
// bits 5..8 and the day in bits 0..4. The time holds the hour in bits 11..15, the minute in bits
// 5..10 and the seconds halved in bits 0..4, so a field of 29 gives 58 seconds. No field is
// range-checked.
EntryTime DosTime(std::uint16_t time, std::uint16_t date) {
    EntryTime t;
    t.Year = 1980 + (date >> 9);
    t.Month = (date >> 5) & 15;
    t.Day = date & 31;
    t.Hour = time >> 11;
    t.Minute = (time >> 5) & 63;
    t.Second = (time & 31) * 2;
    return t;
}

// Resizes bytes to count and fills it; a zero count succeeds without touching the stream.
bool ReadBytes(Stream& archive, std::vector<std::uint8_t>& bytes, std::size_t count) {
    bytes.resize(count);
    return count == 0 || archive.ReadExact(bytes.data(), count);
}

// Finds the end of central directory record (behind a comment of up to 65535 bytes) and,
// when a ZIP64 locator precedes it, the ZIP64 end record, and takes the directory's place.
bool FindDirectory(Stream& archive, std::int64_t& directoryOffset, std::int64_t& directorySize) {
    std::int64_t fileSize = 0;
    // A file shorter than one end record cannot hold one.
    if (!archive.GetSize(fileSize) || fileSize < static_cast<std::int64_t>(kEndRecordSize)) {
        return false;
    }
    std::uint8_t record[kEndRecordSize];
    // First tries an archive without a comment, where the record is exactly the last 22 bytes.
    std::int64_t recordPos = fileSize - static_cast<std::int64_t>(kEndRecordSize);
    if (!archive.SetPosition(recordPos) || !archive.ReadExact(record, kEndRecordSize)) {
        return false;
    }
    if (ReadLe32(record) != kEndRecordSignature) {
        // Scan backwards through the largest possible comment. A candidate counts only when its
        // comment fits between it and the end of the file, so a signature inside a comment is
        // passed over unless it could really be the record.
        auto tail = static_cast<std::size_t>(
            std::min<std::int64_t>(fileSize, static_cast<std::int64_t>(kEndRecordSize + kMaxCommentLength)));
        // At most 22 + 65535 bytes, or the whole file when it is smaller.
        std::vector<std::uint8_t> buffer(tail);
        if (!archive.SetPosition(fileSize - static_cast<std::int64_t>(tail)) ||
            !archive.ReadExact(buffer.data(), tail)) {
            return false;
        }
        // last is the highest buffer offset at which a whole record still fits.
        std::size_t last = tail - kEndRecordSize;
        bool found = false;
        // Counts pos down from last to 0, so the candidate nearest the file's end wins.
        for (std::size_t pos = last + 1; pos-- > 0;) {
            // The comment length at record offset 20 must fit in the bytes after the record. For
            // example, with tail 100, last is 78, and a candidate at 70 accepts a comment length
            // of at most 8.
            if (ReadLe32(buffer.data() + pos) == kEndRecordSignature && ReadLe16(buffer.data() + pos + 20) <= last - pos) {
                std::copy_n(buffer.data() + pos, kEndRecordSize, record);
                // Turns the buffer offset back into a file offset, which the ZIP64 locator search
                // needs.
                recordPos = fileSize - static_cast<std::int64_t>(tail) + static_cast<std::int64_t>(pos);
                found = true;
                break;
            }
        }
        if (!found) {
            return false;
        }
    }
    // Offsets 12 and 16 of the end record hold the directory's size and its start offset.
    directorySize = ReadLe32(record + 12);
    directoryOffset = ReadLe32(record + 16);

    // A failure while reading the ZIP64 structures keeps the values of the end record.
    if (recordPos >= static_cast<std::int64_t>(kZip64LocatorSize)) {
        std::uint8_t locator[kZip64LocatorSize];
        if (archive.SetPosition(recordPos - static_cast<std::int64_t>(kZip64LocatorSize)) &&
            archive.ReadExact(locator, kZip64LocatorSize) && ReadLe32(locator) == kZip64LocatorSignature) {
            // Offset 8 of the locator holds the file offset of the ZIP64 end record.
            std::uint64_t zip64Offset = ReadLe64(locator + 8);
            std::uint8_t zip64Record[kZip64EndRecordSize];
            // An offset above the int64_t range cannot be a stream position, so the 32-bit values
            // stay.
            if (zip64Offset <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) &&
                archive.SetPosition(static_cast<std::int64_t>(zip64Offset)) &&
                archive.ReadExact(zip64Record, kZip64EndRecordSize)) {
                // Offsets 40 and 48 of the ZIP64 end record hold the directory's size and offset.
                directorySize = static_cast<std::int64_t>(ReadLe64(zip64Record + 40));
                directoryOffset = static_cast<std::int64_t>(ReadLe64(zip64Record + 48));
            }
        }
    }
    return true;
}

// Decodes one entry from the archive's current position into target. Encryption is refused before
// target is checked, so a null target still yields kResultEncrypted. The CRC is compared only
// after a successful decode, so a decode failure keeps its own result and reason.
Result ExtractEntry(Stream& archive, std::uint16_t flags, std::uint16_t method, std::uint64_t compressedSize,
                    std::uint64_t uncompressedSize, std::uint32_t crc, Stream* target, std::string_view& reason) {
    // Cleared first so that success and the encrypted result report an empty reason.
    reason = {};
    if ((flags & kFlagEncrypted) != 0) {
        return kResultEncrypted;
    }
    if (target == nullptr) {
        reason = "nowhere to write the entry";
        return kResultFailed;
    }
    Crc32Filter filter(*target);
    Result result = Decode(method, flags, archive, filter, compressedSize, uncompressedSize, &reason);
    if (result == kResultOk && filter.Crc() != crc) {
        result = kResultCheckFailed;
        // A string literal, so the view stays valid after the call.
        reason = "CRC-32 mismatch";
    }
    return result;
}

// Reads the local header at localOffset, leaving the stream at the entry's data, and runs the
// callbacks. It returns Stop when a central header sits where the local one should be, and Fail on
// a read error or an unknown signature.
Step ProcessLocalEntry(Stream& archive, std::int64_t localOffset, const CentralInfo& central,
                       const EntryCallback& onEntry, const CompletionCallback& onCompletion) {
    std::uint8_t header[kLocalHeaderSize];
    if (!archive.SetPosition(localOffset) || !archive.ReadExact(header, kLocalHeaderSize)) {
        return Step::Fail;
    }
    // Seeking back 26 of the 30 bytes just read skips only the 4-byte signature, so the header is
    // reread from the byte after it.
    if (ReadLe32(header) == kDataDescriptorSignature) {
        // The signature that also opens split archives: the header follows it.
        if (!archive.Seek(-static_cast<std::int64_t>(kLocalHeaderSize - 4), SeekOrigin::Current) ||
            !archive.ReadExact(header, kLocalHeaderSize)) {
            return Step::Fail;
        }
    }
    std::uint32_t signature = ReadLe32(header);
    // A central header here is taken as the end of the entries and ends the walk as a success.
    if (signature == kCentralHeaderSignature) {
        return Step::Stop;
    }
    if (signature != kLocalHeaderSignature) {
        return Step::Fail;
    }
    // Local header layout: flags at 6, method at 8, time and date at 10 and 12, CRC at 14, sizes
    // at 18 and 22, name and extra lengths at 26 and 28.
    std::uint16_t flags = ReadLe16(header + 6);
    std::uint16_t method = ReadLe16(header + 8);
    std::uint32_t crc = ReadLe32(header + 14);
    std::uint64_t compressedSize = ReadLe32(header + 18);
    std::uint64_t uncompressedSize = ReadLe32(header + 22);

    std::vector<std::uint8_t> name;
    std::vector<std::uint8_t> extra;
    // After the name and extra are read, the stream stands at the first byte of the entry's data,
    // where Decode begins.
    if (!ReadBytes(archive, name, ReadLe16(header + 26)) || !ReadBytes(archive, extra, ReadLe16(header + 28))) {
        return Step::Fail;
    }
    if ((flags & kFlagDataDescriptor) != 0) {
        // The local fields are zero; the real values follow the data and the central header
        // has them too.
        compressedSize = central.compressedSize;
        uncompressedSize = central.uncompressedSize;
        crc = central.crc;
    } else {
        // nullptr marks a local header, which has no offset field.
        ApplyZip64(extra, uncompressedSize, compressedSize, nullptr);
    }

    EntryInfo info;
    std::string_view rawName(reinterpret_cast<const char*>(name.data()), name.size());
    info.Name = SanitizeEntryName(DecodeEntryName(rawName, flags));
    info.Size = uncompressedSize;
    info.Time = DosTime(ReadLe16(header + 10), ReadLe16(header + 12));
    // A directory is recognised only by a trailing backslash in the sanitised name; its size plays
    // no part.
    info.IsDirectory = !info.Name.empty() && info.Name.back() == u'\\';

    // Starts null; the callback sets it only for kEntryExtract, and ExtractEntry reports a missing
    // one.
    Stream* target = nullptr;
    int answer = onEntry(info, target);
    if (answer == kEntryAbort) {
        return Step::Fail;
    }
    if (answer == kEntryStop) {
        return Step::Stop;
    }
    // kEntrySkip and any unknown answer fall through to Continue without reading the entry's data.
    if (answer == kEntryExtract) {
        std::string_view reason;
        Result result = ExtractEntry(archive, flags, method, compressedSize, uncompressedSize, crc, target, reason);
        // Called after every extraction attempt, failed ones included; only abort and stop change
        // the walk.
        int next = onCompletion(info, target, result, reason);
        if (next == kCompletionAbort) {
            return Step::Fail;
        }
        if (next == kCompletionStop) {
            return Step::Stop;
        }
    }
    return Step::Continue;
}

// Reads central headers from the directory's offset until its size is used up, handing each to
// ProcessLocalEntry.
bool WalkDirectory(Stream& archive, const EntryCallback& onEntry, const CompletionCallback& onCompletion) {
    std::int64_t directoryOffset = 0;
    std::int64_t directorySize = 0;
    if (!FindDirectory(archive, directoryOffset, directorySize) || !archive.SetPosition(directoryOffset)) {
        return false;
    }
    // The entry count of the end record is not used: the directory's size bounds the walk.
    std::int64_t remaining = directorySize;
    // Reused for every header's extra field.
    std::vector<std::uint8_t> extra;
    while (remaining > 0 && !archive.AtEnd()) {
        // A remainder too short for a header counts as the end of the directory, and the walk
        // succeeds.
        if (remaining < static_cast<std::int64_t>(kCentralHeaderSize)) {
            return true;
        }
        std::uint8_t header[kCentralHeaderSize];
        if (!archive.ReadExact(header, kCentralHeaderSize)) {
            return false;
        }
        // A wrong signature also ends the walk as a success.
        if (ReadLe32(header) != kCentralHeaderSignature) {
            return true;
        }
        std::uint16_t nameLength = ReadLe16(header + 28);
        std::uint16_t extraLength = ReadLe16(header + 30);
        std::uint16_t commentLength = ReadLe16(header + 32);
        // A remainder that goes negative, because the lengths overrun the size, ends the loop
        // after this entry.
        remaining -= static_cast<std::int64_t>(kCentralHeaderSize) + nameLength + extraLength + commentLength;
        // Only the extra field is kept: the name is taken from the local header, and the comment
        // is not used.
        if (!archive.Seek(nameLength, SeekOrigin::Current) || !ReadBytes(archive, extra, extraLength) ||
            !archive.Seek(commentLength, SeekOrigin::Current)) {
            return false;
        }
        // The position of the next central header, needed because the local entry moves the
        // stream.
        std::int64_t next = 0;
        if (!archive.GetPosition(next)) {
            return false;
        }

        CentralInfo central;
        // Central header layout: CRC at 16, sizes at 20 and 24, name, extra and comment lengths at
        // 28, 30 and 32, local header offset at 42.
        central.crc = ReadLe32(header + 16);
        central.compressedSize = ReadLe32(header + 20);
        central.uncompressedSize = ReadLe32(header + 24);
        std::uint64_t localOffset = ReadLe32(header + 42);
        ApplyZip64(extra, central.uncompressedSize, central.compressedSize, &localOffset);
        // An offset beyond the int64_t range cannot be a stream position and fails the walk.
        if (localOffset > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return false;
        }

        Step step = ProcessLocalEntry(archive, static_cast<std::int64_t>(localOffset), central, onEntry, onCompletion);
        if (step == Step::Fail) {
            return false;
        }
        if (step == Step::Stop) {
            return true;
        }
        if (!archive.SetPosition(next)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool ZipReader::Walk(const std::string& path, const EntryCallback& onEntry, const CompletionCallback& onCompletion) {
    FileStream file(path, FileStream::Mode::Read);
    if (!file.IsOpen()) {
        return false;
    }
    return Walk(file, onEntry, onCompletion);
}

// Runs only the directory search and discards the offset and size it finds.
bool ZipReader::HasDirectoryEnd(Stream& archive) {
    std::int64_t directoryOffset = 0;
    std::int64_t directorySize = 0;
    return FindDirectory(archive, directoryOffset, directorySize);
}

bool ZipReader::Walk(Stream& archive, const EntryCallback& onEntry, const CompletionCallback& onCompletion) {
    // Every read of the walk goes through a buffer over archive; an invalid buffer fails the walk
    // before anything is read.
    BufferedInput input(archive);
    if (!input.Valid()) {
        return false;
    }
    return WalkDirectory(input, onEntry, onCompletion);
}

}  // namespace bk::zip
