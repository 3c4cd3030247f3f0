/*
 * Builds inputs for the zip reader's tests and runs the reader over whole archives. It reads
 * fixture files, compresses data with zlib, libbzip2 and liblzma, and writes archives field by
 * field from CraftedEntry descriptions through little-endian Put helpers. CraftArchive writes each
 * local header and its data into the archive while building central records in a separate buffer.
 * It then appends that buffer and the end record, so each entry's offset is the archive's size
 * when the entry starts. ExtractAll reuses one target stream, clearing it before each extraction
 * and copying its bytes in the completion callback.
 */
#include "zip_test_util.h"

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "core/stream.h"
#include "core/text.h"

namespace bk::zip::test {
namespace {

// Writes the low 16 bits of v, low byte first. For example, 20 is written as 14 00.
void Put16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Writes the low half and then the high half, so 0x04034B50 becomes 50 4B 03 04.
void Put32(Bytes& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
void Put64(Bytes& out, std::uint64_t v) {
    Put32(out, static_cast<std::uint32_t>(v));
    Put32(out, static_cast<std::uint32_t>(v >> 32));
}
void Append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}
void Append(Bytes& out, const std::string& more) {
    out.insert(out.end(), more.begin(), more.end());
}

}  // namespace

Bytes ReadFixture(const std::string& name) {
    // BK_FIXTURES_DIR is fixed at build time; a fixture that cannot be opened throws
    // runtime_error.
    std::ifstream file(std::string(BK_FIXTURES_DIR) + "/zip/" + name, std::ios::binary);
    if (!file) {
        throw std::runtime_error("missing fixture " + name);
    }
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

Bytes ToBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

std::uint32_t Crc32(const Bytes& data) {
    // Starting from 0 gives the standard CRC-32 that ZIP headers carry.
    return static_cast<std::uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
}

Bytes RawDeflate(const Bytes& data) {
    z_stream z{};
    // Negative window bits give raw deflate data without a zlib header or trailer, the form that
    // ZIP method 8 stores.
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound sizes the buffer so that one Z_FINISH call completes; total_out then trims the
    // buffer to the real length.
    Bytes out(deflateBound(&z, data.size()));
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

Bytes ZlibStream(const Bytes& data) {
    uLongf length = compressBound(data.size());
    Bytes out(length);
    // length goes in as the buffer size and comes back as the compressed size.
    compress2(out.data(), &length, data.data(), data.size(), 9);
    out.resize(length);
    return out;
}

Bytes Bzip2Stream(const Bytes& data) {
    // Gives the input size plus 1 percent plus 600 bytes as room for the output; length is then
    // replaced by the real compressed size.
    auto length = static_cast<unsigned>(data.size() + data.size() / 100 + 600);
    Bytes out(length);
    BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &length,
                             const_cast<char*>(reinterpret_cast<const char*>(data.data())),
                             static_cast<unsigned>(data.size()), 9, 0, 0);
    out.resize(length);
    return out;
}

Bytes LzmaEntryData(const Bytes& data, bool endMarker) {
    lzma_options_lzma options{};
    lzma_lzma_preset(&options, 6);
    // A 64 KiB dictionary is written into the header below as four little-endian bytes.
    options.dict_size = 1 << 16;
    options.ext_flags = endMarker ? LZMA_LZMA1EXT_ALLOW_EOPM : 0;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    Bytes out(data.size() + data.size() / 2 + 1024);
    std::size_t outPos = 0;
    lzma_raw_buffer_encode(filters, nullptr, data.data(), data.size(), out.data(), &outPos, out.size());
    out.resize(outPos);
    // Version 9.20, 5 property bytes: lc/lp/pb, then the dictionary size.
    Bytes header = {9, 20, 5, 0, static_cast<std::uint8_t>((options.pb * 5 + options.lp) * 9 + options.lc)};
    Put32(header, options.dict_size);
    header.insert(header.end(), out.begin(), out.end());
    return header;
}

Bytes Zip64Extra(const std::vector<std::uint64_t>& values) {
    Bytes extra;
    Put16(extra, 0x0001);
    // Each value takes 8 bytes, so two values give a data size of 16 and a 20-byte block. The
    // values keep the caller's order.
    Put16(extra, static_cast<std::uint32_t>(values.size() * 8));
    for (std::uint64_t v : values) {
        Put64(extra, v);
    }
    return extra;
}

Bytes CraftArchive(const std::vector<CraftedEntry>& entries, const std::string& comment) {
    Bytes archive;
    Bytes directory;
    for (const CraftedEntry& e : entries) {
        const Bytes& content = e.Decoded();
        // Unset fields take the consistent defaults; set ones are written unchanged, even when
        // they disagree with the data.
        std::uint32_t crc = e.crc.value_or(Crc32(content));
        std::uint32_t packed = e.compressedSize.value_or(static_cast<std::uint32_t>(e.data.size()));
        std::uint32_t unpacked = e.uncompressedSize.value_or(static_cast<std::uint32_t>(content.size()));
        // With flag bit 3 set, the local header gets zero CRC and sizes. The real values then
        // follow the data in a signed descriptor.
        bool descriptor = (e.flags & 0x0008) != 0;
        auto offset = static_cast<std::uint32_t>(archive.size());

        Put32(archive, 0x04034B50);
        Put16(archive, 20);
        Put16(archive, e.flags);
        Put16(archive, e.method);
        // The DOS time and date fields; they are the same for every entry.
        Put16(archive, 0x6000);  // 12:00:00
        Put16(archive, 0x5A21);  // 2025-01-01
        Put32(archive, descriptor ? 0 : crc);
        Put32(archive, descriptor ? 0 : packed);
        Put32(archive, descriptor ? 0 : unpacked);
        Put16(archive, static_cast<std::uint32_t>(e.name.size()));
        // The local extra field is always empty, so any extra block appears only in the central
        // directory.
        Put16(archive, 0);
        Append(archive, e.name);
        Append(archive, e.data);
        if (descriptor) {
            Put32(archive, 0x08074B50);
            Put32(archive, crc);
            Put32(archive, packed);
            Put32(archive, unpacked);
        }

        // A copy, so that appending the ZIP64 offset block leaves the entry unchanged.
        Bytes centralExtra = e.centralExtra;
        if (e.zip64Offset) {
            Append(centralExtra, Zip64Extra({offset}));
        }
        Put32(directory, 0x02014B50);
        Put16(directory, 20);
        Put16(directory, 20);
        Put16(directory, e.flags);
        Put16(directory, e.method);
        Put16(directory, 0x6000);
        Put16(directory, 0x5A21);
        Put32(directory, crc);
        Put32(directory, packed);
        Put32(directory, unpacked);
        Put16(directory, static_cast<std::uint32_t>(e.name.size()));
        Put16(directory, static_cast<std::uint32_t>(centralExtra.size()));
        Put16(directory, 0);  // comment
        Put16(directory, 0);  // disk
        Put16(directory, 0);  // internal attributes
        Put32(directory, 0);  // external attributes
        Put32(directory, e.zip64Offset ? 0xFFFFFFFF : offset);
        Append(directory, e.name);
        Append(directory, centralExtra);
    }
    // The directory begins right after the last entry's data.
    auto directoryOffset = static_cast<std::uint32_t>(archive.size());
    Append(archive, directory);
    Put32(archive, 0x06054B50);
    Put16(archive, 0);
    Put16(archive, 0);
    // Both the disk count and the total count are the number of entries, truncated to 16 bits like
    // the other Put16 fields.
    Put16(archive, static_cast<std::uint32_t>(entries.size()));
    Put16(archive, static_cast<std::uint32_t>(entries.size()));
    Put32(archive, static_cast<std::uint32_t>(directory.size()));
    Put32(archive, directoryOffset);
    Put16(archive, static_cast<std::uint32_t>(comment.size()));
    Append(archive, comment);
    return archive;
}

std::map<std::string, Extracted> ExtractAll(const Bytes& archive, bool* walked) {
    std::map<std::string, Extracted> entries;
    MemoryStream stream(archive);
    MemoryStream target;
    bool ok = ZipReader::Walk(
        stream,
        [&](const EntryInfo& entry, Stream*& out) {
            // Directory entries are skipped, so none of them are extracted into the target.
            if (entry.IsDirectory) {
                return kEntrySkip;
            }
            // The single target is emptied before each extraction; otherwise one entry's output
            // would run on into the next.
            target.Clear();
            out = &target;
            return kEntryExtract;
        },
        [&](const EntryInfo& entry, Stream*, Result result, std::string_view reason) {
            std::string name = Utf16ToUtf8(entry.Name);
            // Backslash separators become "/". A later entry with the same resulting name replaces
            // the earlier one in the map.
            for (char& c : name) {
                c = c == '\\' ? '/' : c;
            }
            entries[name] = Extracted{result, target.Bytes(), entry, std::string(reason)};
            return kCompletionContinue;
        });
    // The walk's result is reported only when the caller passed somewhere to put it.
    if (walked != nullptr) {
        *walked = ok;
    }
    return entries;
}

}  // namespace bk::zip::test
