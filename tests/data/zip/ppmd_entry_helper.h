// Test helper: reads an entry's stored (compressed) bytes out of a ZIP archive by way of its
// central directory and local header, without the package reader, so that a decoder can be
// tested on its own.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace bk::zip::testing {

struct StoredEntry {
    int method = -1;
    std::uint32_t crc = 0;
    std::uint64_t uncompressedSize = 0;
    std::vector<std::uint8_t> data;  // the compressed bytes
};

inline std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline std::uint32_t ReadLe(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; i--) {
        v = v << 8 | b.at(at + static_cast<std::size_t>(i));
    }
    return v;
}

// Finds `name` in the archive; false when the archive or the entry is not there.
inline bool FindStoredEntry(const std::vector<std::uint8_t>& zip, std::string_view name, StoredEntry& entry) {
    if (zip.size() < 22) {
        return false;
    }
    std::size_t end = zip.size() - 22;
    while (ReadLe(zip, end, 4) != 0x06054b50) {
        if (end == 0) {
            return false;
        }
        end--;
    }
    std::size_t count = ReadLe(zip, end + 10, 2);
    std::size_t at = ReadLe(zip, end + 16, 4);
    for (std::size_t i = 0; i < count; i++) {
        if (ReadLe(zip, at, 4) != 0x02014b50) {
            return false;
        }
        std::size_t nameLength = ReadLe(zip, at + 28, 2);
        std::string_view entryName(reinterpret_cast<const char*>(zip.data() + at + 46), nameLength);
        if (entryName == name) {
            entry.method = static_cast<int>(ReadLe(zip, at + 10, 2));
            entry.crc = ReadLe(zip, at + 16, 4);
            std::size_t compressedSize = ReadLe(zip, at + 20, 4);
            entry.uncompressedSize = ReadLe(zip, at + 24, 4);
            std::size_t local = ReadLe(zip, at + 42, 4);
            std::size_t data = local + 30 + ReadLe(zip, local + 26, 2) + ReadLe(zip, local + 28, 2);
            auto first = zip.begin() + static_cast<std::ptrdiff_t>(data);
            entry.data.assign(first, first + static_cast<std::ptrdiff_t>(compressedSize));
            return true;
        }
        at += 46 + nameLength + ReadLe(zip, at + 30, 2) + ReadLe(zip, at + 32, 2);
    }
    return false;
}

// CRC-32 as ZIP uses it (reflected polynomial 0xEDB88320).
inline std::uint32_t Crc32(const std::vector<std::uint8_t>& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; k++) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
        }
    }
    return ~crc;
}

}  // namespace bk::zip::testing
