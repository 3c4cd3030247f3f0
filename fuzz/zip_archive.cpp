// A package from the internet, as bytes: the whole walk, the decoding of every entry, and the
// lookup and extraction of every listed name through the package object.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/fatal_error.h"
#include "core/stream.h"
#include "data/zip/archive_streams.h"
#include "data/zip/package_archive.h"
#include "data/zip/zip_reader.h"

namespace {

// Extracting by name keeps the data in memory; entries declaring more are only decoded into
// the sink of the first pass, so that one input cannot make a run take gigabytes.
constexpr std::uint64_t kMaxInMemory = 16 << 20;
constexpr std::size_t kMaxLookups = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);

    bk::MemoryStream archive(bytes);
    bk::zip::NullStream sink;
    std::uint64_t largest = 0;
    bk::zip::ZipReader::Walk(
        archive,
        [&](const bk::zip::EntryInfo& entry, bk::Stream*& target) {
            largest = std::max(largest, entry.Size);
            if (entry.IsDirectory) {
                return bk::zip::kEntrySkip;
            }
            target = &sink;
            return bk::zip::kEntryExtract;
        },
        [](const bk::zip::EntryInfo&, bk::Stream*, bk::zip::Result, std::string_view) {
            return bk::zip::kCompletionContinue;
        });

    bk::zip::PackageArchive package(std::move(bytes), "fuzz.bkz");
    if (largest > kMaxInMemory) {
        return 0;
    }
    const bk::WideStringList& names = package.EntryNames();
    for (std::size_t i = 0; i < names.Count() && i < kMaxLookups; ++i) {
        bk::MemoryStream target;
        try {
            package.Extract(names[i], target);
        } catch (const bk::FatalError&) {
            // A missing or undecodable entry is the program's fatal error, not a fault.
        }
    }
    return 0;
}
