// PPMd var.I decoding speed on tests/fixtures/zip/7z-PPMd.zip (order 8, 4 MiB), decoded in memory:
// long.txt (200000 bytes) alone, and all three PPMd entries (long.txt, picture.bmp, words.txt),
// against 7-Zip testing the same entry and the whole archive.
//
// The peer runs as a child process, so its figure is the child's CPU time (user + system, from
// getrusage) and includes starting 7zz and reading the archive; "7zz l" (listing only) is
// measured the same way to show that fixed cost.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/stream.h"
#include "data/zip/entry_io.h"
#include "data/zip/legacy_methods.h"

namespace {

const std::string kArchive = BK_SOURCE_DIR "/tests/fixtures/zip/7z-PPMd.zip";

struct Entry {
    std::vector<std::uint8_t> data;
    std::uint64_t size = 0;
};

std::uint32_t Le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; i--) {
        v = v << 8 | b[at + static_cast<std::size_t>(i)];
    }
    return v;
}

// Walks the local headers (7-Zip writes the sizes there) to the entry called `name`.
Entry LoadEntry(const std::string& name) {
    std::ifstream file(kArchive, std::ios::binary);
    std::vector<std::uint8_t> zip{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    for (std::size_t at = 0; at + 30 <= zip.size() && Le(zip, at, 4) == 0x04034b50;) {
        std::size_t compressed = Le(zip, at + 18, 4);
        std::size_t nameLength = Le(zip, at + 26, 2);
        std::size_t data = at + 30 + nameLength + Le(zip, at + 28, 2);
        if (std::string(zip.begin() + static_cast<std::ptrdiff_t>(at + 30),
                        zip.begin() + static_cast<std::ptrdiff_t>(at + 30 + nameLength)) == name) {
            auto first = zip.begin() + static_cast<std::ptrdiff_t>(data);
            return {{first, first + static_cast<std::ptrdiff_t>(compressed)}, Le(zip, at + 22, 4)};
        }
        at = data + compressed;
    }
    return {};
}

void Decode(benchmark::State& state, const std::vector<std::string>& names) {
    std::vector<Entry> entries;
    std::uint64_t bytes = 0;
    for (const std::string& name : names) {
        entries.push_back(LoadEntry(name));
        if (entries.back().data.empty()) {
            state.SkipWithError((name + " not found").c_str());
            return;
        }
        bytes += entries.back().size;
    }
    for (auto _ : state) {
        for (const Entry& entry : entries) {
            bk::MemoryStream source(entry.data);
            bk::MemoryStream target;
            bk::zip::EntryInput in(source, entry.data.size());
            bk::zip::EntryOutput out(target, entry.size);
            if (bk::zip::DecodePpmdMethod98(in, out) != bk::zip::kResultOk) {
                state.SkipWithError("decoding failed");
                return;
            }
            out.Flush();
            benchmark::DoNotOptimize(target.Data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void DecodeLongTxt(benchmark::State& state) {
    Decode(state, {"long.txt"});
}
BENCHMARK(DecodeLongTxt)->Unit(benchmark::kMillisecond);

void DecodeAllPpmdEntries(benchmark::State& state) {
    Decode(state, {"long.txt", "picture.bmp", "words.txt"});
}
BENCHMARK(DecodeAllPpmdEntries)->Unit(benchmark::kMillisecond);

double ChildCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

void RunPeer(benchmark::State& state, const std::string& command) {
    if (std::system("command -v 7zz >/dev/null 2>&1") != 0) {
        state.SkipWithError("7zz is not installed");
        return;
    }
    for (auto _ : state) {
        double before = ChildCpuSeconds();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("7zz failed");
            return;
        }
        state.SetIterationTime(ChildCpuSeconds() - before);
    }
}

void Peer7zzTestLongTxt(benchmark::State& state) {
    RunPeer(state, "7zz t '" + kArchive + "' long.txt >/dev/null");
}
BENCHMARK(Peer7zzTestLongTxt)->UseManualTime()->Unit(benchmark::kMillisecond);

void Peer7zzTestArchive(benchmark::State& state) {
    RunPeer(state, "7zz t '" + kArchive + "' >/dev/null");
}
BENCHMARK(Peer7zzTestArchive)->UseManualTime()->Unit(benchmark::kMillisecond);

void Peer7zzListOnly(benchmark::State& state) {
    RunPeer(state, "7zz l '" + kArchive + "' >/dev/null");
}
BENCHMARK(Peer7zzListOnly)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
