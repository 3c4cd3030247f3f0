// Test helper: finds one entry of a ZIP archive through its central directory and hands out
// the entry's raw compressed bytes, so that a decoder can be checked without the archive reader.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/endian.h"

namespace bk::zip::test {

struct LocalEntry {
    int method = 0;
    unsigned flags = 0;
    std::uint32_t crc = 0;
    std::uint64_t uncompressedSize = 0;
    std::vector<std::uint8_t> compressed;
};

inline std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline std::uint32_t Le16(const std::vector<std::uint8_t>& d, std::size_t at) {
    return ReadLe16(d.data() + at);
}
inline std::uint32_t Le32(const std::vector<std::uint8_t>& d, std::size_t at) {
    return ReadLe32(d.data() + at);
}

// The entry called `name` (exactly as stored) of the archive at `path`, or nothing when the
// archive cannot be read or holds no such entry. Sizes come from the central directory.
inline std::optional<LocalEntry> FindLocalEntry(const std::string& path, const std::string& name) {
    const std::vector<std::uint8_t> d = ReadWholeFile(path);
    if (d.size() < 22) {
        return std::nullopt;
    }
    std::size_t end = d.size() - 22;
    while (Le32(d, end) != 0x06054B50) {
        if (end == 0) {
            return std::nullopt;
        }
        --end;
    }
    std::size_t at = Le32(d, end + 16);
    const std::size_t directoryEnd = at + Le32(d, end + 12);
    while (at + 46 <= directoryEnd && at + 46 <= d.size() && Le32(d, at) == 0x02014B50) {
        const std::size_t nameLength = Le16(d, at + 28);
        const std::size_t next = at + 46 + nameLength + Le16(d, at + 30) + Le16(d, at + 32);
        if (next > d.size()) {
            return std::nullopt;
        }
        if (std::string(d.begin() + static_cast<std::ptrdiff_t>(at + 46),
                        d.begin() + static_cast<std::ptrdiff_t>(at + 46 + nameLength)) == name) {
            LocalEntry entry;
            entry.flags = Le16(d, at + 8);
            entry.method = static_cast<int>(Le16(d, at + 10));
            entry.crc = Le32(d, at + 16);
            const std::size_t compressedSize = Le32(d, at + 20);
            entry.uncompressedSize = Le32(d, at + 24);
            const std::size_t local = Le32(d, at + 42);
            if (local + 30 > d.size() || Le32(d, local) != 0x04034B50) {
                return std::nullopt;
            }
            const std::size_t data = local + 30 + Le16(d, local + 26) + Le16(d, local + 28);
            if (data + compressedSize > d.size()) {
                return std::nullopt;
            }
            entry.compressed.assign(d.begin() + static_cast<std::ptrdiff_t>(data),
                                    d.begin() + static_cast<std::ptrdiff_t>(data + compressedSize));
            return entry;
        }
        at = next;
    }
    return std::nullopt;
}

}  // namespace bk::zip::test
