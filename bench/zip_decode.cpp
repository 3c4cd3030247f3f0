// The package reader in process: decoding the fixture archives of each method, and fetching
// every entry of a package of 300 small entries, one Extract each, as the program fetches its
// pictures and sounds. The comparison with 7-Zip and Info-ZIP is scripts/bench-zip.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/stream.h"
#include "data/zip/archive_streams.h"
#include "data/zip/package_archive.h"
#include "data/zip/zip_reader.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened yields an empty vector.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Decodes every entry of a fixture archive held in memory; counts the decoded bytes.
void DecodeFixture(benchmark::State& state, const char* name) {
    // Read once, outside the timing; each iteration decodes from memory.
    std::vector<std::uint8_t> bytes = ReadFile(std::string(BK_SOURCE_DIR) + "/tests/fixtures/zip/" + name);
    std::uint64_t decoded = 0;
    for (auto _ : state) {
        // A fresh stream each iteration, so each walk starts at the archive's beginning.
        bk::MemoryStream archive(bytes);
        bk::zip::NullStream sink;
        bool allDecoded = true;
        // The first callback decides for each entry whether to skip it or extract it, and where
        // its output goes; the second runs after each extracted entry with its result.
        bk::zip::ZipReader::Walk(
            archive,
            [&](const bk::zip::EntryInfo& entry, bk::Stream*& target) {
                if (entry.IsDirectory) {
                    return bk::zip::kEntrySkip;
                }
                target = &sink;
                return bk::zip::kEntryExtract;
            },
            [&](const bk::zip::EntryInfo&, bk::Stream*, bk::zip::Result result, std::string_view) {
                // A failed entry marks the iteration but does not stop the walk.
                allDecoded = allDecoded && result == bk::zip::kResultOk;
                return bk::zip::kCompletionContinue;
            });
        if (!allDecoded) {
            state.SkipWithError("an entry does not decode in this build");
            break;
        }
        // The total is summed over all iterations, so it is passed to SetBytesProcessed
        // unmultiplied.
        decoded += sink.Written();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(decoded));
}

BENCHMARK_CAPTURE(DecodeFixture, Deflate_7zip, "7z-Deflate.zip");
BENCHMARK_CAPTURE(DecodeFixture, Deflate_InfoZip, "infozip-deflate.zip");
BENCHMARK_CAPTURE(DecodeFixture, Deflate64_7zip, "7z-Deflate64.zip");
BENCHMARK_CAPTURE(DecodeFixture, Deflate64_LoremIpsum, "lorem-ipsum-deflate64.zip");
BENCHMARK_CAPTURE(DecodeFixture, Bzip2_7zip, "7z-BZip2.zip");
BENCHMARK_CAPTURE(DecodeFixture, Lzma_7zip, "7z-LZMA.zip");
BENCHMARK_CAPTURE(DecodeFixture, Ppmd_7zip, "7z-PPMd.zip");
BENCHMARK_CAPTURE(DecodeFixture, Ppmd_7zip_Order16, "7z-PPMd-o16.zip");

// A package of 300 entries of 1 to 8 KiB, deflated by Info-ZIP's zip, in a temporary folder.
class SmallEntryPackage {
public:
    SmallEntryPackage() {
        // The process id keeps concurrent runs apart; remove_all clears any leftover from an
        // earlier run.
        folder_ = fs::temp_directory_path() / ("bench_zip_package_" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "Segments");
        std::vector<std::uint8_t> words = ReadFile(std::string(BK_SOURCE_DIR) + "/tests/fixtures/zip/expected/words.txt");
        for (int i = 0; i < 300; ++i) {
            std::string name = "Segments/Segment_" + std::to_string(i) + ".bmp";
            // Sizes run from 1024 to 8191 bytes; e.g. i 1 gives 7919 % 7168 = 751, so 1775 bytes.
            std::size_t size = 1024 + static_cast<std::size_t>(i * 7919) % 7168;
            std::ofstream file(folder_ / name, std::ios::binary);
            for (std::size_t written = 0; written < size;) {
                // Each entry starts 131 bytes further into words.txt and wraps at its end, so
                // entries differ; n stops each write at the end of the words.
                std::size_t offset = (static_cast<std::size_t>(i) * 131 + written) % words.size();
                std::size_t n = std::min(size - written, words.size() - offset);
                file.write(reinterpret_cast<const char*>(words.data() + offset), static_cast<std::streamsize>(n));
                written += n;
            }
            names_.push_back(name);
        }
        // Needs Info-ZIP's zip on the PATH; -9 is its strongest deflate, and a failing command
        // leaves ok_ false.
        std::string command = "cd '" + folder_.string() + "' && zip -q -9 -r package.bkz Segments";
        ok_ = std::system(command.c_str()) == 0;
    }
    ~SmallEntryPackage() { fs::remove_all(folder_); }

    bool Ok() const { return ok_; }
    std::string Path() const { return (folder_ / "package.bkz").string(); }
    const std::vector<std::string>& Names() const { return names_; }

private:
    fs::path folder_;
    std::vector<std::string> names_;
    bool ok_ = false;
};

void ExtractSmallEntries(benchmark::State& state) {
    // Built once per benchmark run, outside the timed loop.
    SmallEntryPackage package;
    if (!package.Ok()) {
        state.SkipWithError("zip could not build the package");
        return;
    }
    std::vector<std::u16string> names;
    for (const std::string& name : package.Names()) {
        // Widens each char on its own, which maps the ASCII names unchanged.
        names.push_back(std::u16string(name.begin(), name.end()));
    }
    for (auto _ : state) {
        // Opened on every iteration, so reading the archive's directory is timed along with the
        // extracts.
        bk::zip::PackageArchive archive(package.Path());
        for (const std::u16string& name : names) {
            bk::MemoryStream target;
            archive.Extract(name, target);
            benchmark::DoNotOptimize(target.Data());
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * names.size()));
}

BENCHMARK(ExtractSmallEntries)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
