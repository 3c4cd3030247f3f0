// Speed of the legacy ZIP decoders, each on the largest fixture entry of its method, decoded
// from memory into a sink that computes the CRC-32 as extraction does.
//
// Deflate64 is also compared with 7-Zip on one large archive made here by 7-Zip itself: 7-Zip
// tests the archive (`7zz t`, one thread; it decodes and checks the CRC), and its start-up cost
// is measured on an archive with one empty entry so that it can be subtracted. 7-Zip's figures
// are the processor time of its process; compare them with the CPU column of ours. zlib inflating
// the same file compressed as plain Deflate gives a second point of reference.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../tests/data/zip/local_entry_helper.h"
#include "core/stream.h"
#include "data/zip/legacy_methods.h"

extern char** environ;

namespace {

using bk::zip::test::LocalEntry;

const std::string kDataDir = std::string(BK_SOURCE_DIR) + "/tests/fixtures/zip/";

// Accepts any amount of output and keeps only its CRC-32.
class CrcSink final : public bk::Stream {
public:
    std::size_t Read(void*, std::size_t) override { return 0; }
    std::size_t Write(const void* buffer, std::size_t count) override {
        crc_ = crc32(crc_, static_cast<const Bytef*>(buffer), static_cast<uInt>(count));
        return count;
    }
    bool Seek(std::int64_t, bk::SeekOrigin) override { return false; }
    bool GetPosition(std::int64_t&) override { return false; }
    bool GetSize(std::int64_t&) override { return false; }
    bool SetSize(std::int64_t) override { return false; }
    std::uint32_t Crc() const { return static_cast<std::uint32_t>(crc_); }

private:
    uLong crc_ = crc32(0L, Z_NULL, 0);
};

int Decode(const LocalEntry& entry, CrcSink& sink) {
    bk::MemoryStream source(entry.compressed);
    bk::zip::EntryInput in(source, entry.compressed.size());
    bk::zip::EntryOutput out(sink, entry.uncompressedSize);
    switch (entry.method) {
        case 1:
            return bk::zip::DecodeShrink(in, out);
        case 2:
        case 3:
        case 4:
        case 5:
            return bk::zip::DecodeReduce(in, out, entry.method - 1);
        case 6:
            return bk::zip::DecodeImplode(in, out, (entry.flags & 2u) != 0, (entry.flags & 4u) != 0);
        case 9:
            return bk::zip::DecodeDeflate64(in, out);
        case 10:
            return bk::zip::DecodeDclImplode(in, out);
        default:
            return bk::zip::kResultNotHandled;
    }
}

void RunDecoder(benchmark::State& state, const std::optional<LocalEntry>& entry) {
    if (!entry) {
        state.SkipWithError("entry not found");
        return;
    }
    for (auto _ : state) {
        CrcSink sink;
        if (Decode(*entry, sink) != bk::zip::kResultOk || sink.Crc() != entry->crc) {
            state.SkipWithError("decoding failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * entry->uncompressedSize));
}

void BM_Shrink(benchmark::State& state) {
    static const auto entry = bk::zip::test::FindLocalEntry(kDataDir + "legacy_shrink.zip", "FIRST.TXT");
    RunDecoder(state, entry);
}
void BM_Reduce(benchmark::State& state) {
    static const auto entry = bk::zip::test::FindLocalEntry(kDataDir + "legacy_reduce.zip", "first.txt");
    RunDecoder(state, entry);
}
void BM_Implode(benchmark::State& state) {
    static const auto entry = bk::zip::test::FindLocalEntry(kDataDir + "imploding-8Kdict-3trees.zip", "LICENSE.TXT");
    RunDecoder(state, entry);
}
void BM_Deflate64(benchmark::State& state) {
    static const auto entry = bk::zip::test::FindLocalEntry(kDataDir + "7z-Deflate64.zip", "long.txt");
    RunDecoder(state, entry);
}
void BM_DclImplode(benchmark::State& state) {
    static const auto entry = bk::zip::test::FindLocalEntry(kDataDir + "dcl-implode.zip", "long.txt");
    RunDecoder(state, entry);
}
BENCHMARK(BM_Shrink);
BENCHMARK(BM_Reduce);
BENCHMARK(BM_Implode);
BENCHMARK(BM_Deflate64);
BENCHMARK(BM_DclImplode);

// ---------------------------------------------------------------------------------------------
// The comparison with 7-Zip.

// Runs a program with its output thrown away; true when it exits with 0. `cpuSeconds` gets
// the processor time (user and system) the program used, which unlike the wall-clock time
// does not depend on what else the machine is doing.
bool RunQuietly(const std::vector<std::string>& args, double* cpuSeconds = nullptr) {
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return false;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) {
        return false;
    }
    if (cpuSeconds != nullptr) {
        *cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// About 16 MiB of text (words of the fixtures in a pseudo-random order, so that matches are
// short and near, as in prose) compressed by 7-Zip as Deflate64 and as Deflate.
struct LargeArchives {
    std::filesystem::path dir;
    std::optional<LocalEntry> deflate64;
    std::optional<LocalEntry> deflate;
    std::string error;

    LargeArchives() {
        char pattern[] = "/tmp/bk_bench_XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            error = "no temporary directory";
            return;
        }
        dir = pattern;
        const auto wordsFile = bk::zip::test::ReadWholeFile(kDataDir + "expected/words.txt");
        std::vector<std::string> words;
        std::string word;
        for (std::uint8_t c : wordsFile) {
            if (c == ' ' || c == '\n') {
                if (!word.empty()) {
                    words.push_back(word);
                }
                word.clear();
            } else {
                word.push_back(static_cast<char>(c));
            }
        }
        if (words.empty()) {
            error = "no words";
            return;
        }
        std::string text;
        std::uint32_t x = 12345;
        for (int n = 0; text.size() < (std::size_t{16} << 20); ++n) {
            x = x * 1103515245u + 12345u;
            text += words[(x >> 8) % words.size()];
            text += (n % 12 == 11) ? '\n' : ' ';
        }
        {
            bk::FileStream file((dir / "text.txt").string(), bk::FileStream::Mode::Write);
            bk::FileStream empty((dir / "empty.txt").string(), bk::FileStream::Mode::Write);
            if (!file.WriteExact(text.data(), text.size())) {
                error = "cannot write the text";
                return;
            }
        }
        const std::string d = dir.string();
        if (!RunQuietly({"7zz", "a", "-tzip", "-mm=Deflate64", d + "/d64.zip", d + "/text.txt"}) ||
            !RunQuietly({"7zz", "a", "-tzip", "-mm=Deflate", d + "/d.zip", d + "/text.txt"}) ||
            !RunQuietly({"7zz", "a", "-tzip", "-mm=Copy", d + "/empty.zip", d + "/empty.txt"})) {
            error = "7zz is not available";
            return;
        }
        deflate64 = bk::zip::test::FindLocalEntry(d + "/d64.zip", "text.txt");
        deflate = bk::zip::test::FindLocalEntry(d + "/d.zip", "text.txt");
        if (!deflate64 || !deflate || deflate64->method != 9 || deflate->method != 8) {
            error = "unexpected archives";
        }
    }
    ~LargeArchives() {
        if (!dir.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
    }
};

const LargeArchives& Large() {
    static const LargeArchives archives;
    return archives;
}

void BM_Deflate64Large(benchmark::State& state) {
    if (!Large().error.empty()) {
        state.SkipWithError(Large().error.c_str());
        return;
    }
    RunDecoder(state, Large().deflate64);
}

void BM_SevenZipTestDeflate64Large(benchmark::State& state) {
    if (!Large().error.empty()) {
        state.SkipWithError(Large().error.c_str());
        return;
    }
    const std::string archive = (Large().dir / "d64.zip").string();
    for (auto _ : state) {
        double seconds = 0;
        if (!RunQuietly({"7zz", "t", "-mmt1", archive}, &seconds)) {
            state.SkipWithError("7zz failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Large().deflate64->uncompressedSize));
}

void BM_SevenZipStartUp(benchmark::State& state) {
    if (!Large().error.empty()) {
        state.SkipWithError(Large().error.c_str());
        return;
    }
    const std::string archive = (Large().dir / "empty.zip").string();
    for (auto _ : state) {
        double seconds = 0;
        if (!RunQuietly({"7zz", "t", "-mmt1", archive}, &seconds)) {
            state.SkipWithError("7zz failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_ZlibInflateLarge(benchmark::State& state) {
    if (!Large().error.empty()) {
        state.SkipWithError(Large().error.c_str());
        return;
    }
    const LocalEntry& entry = *Large().deflate;
    std::vector<std::uint8_t> output(entry.uncompressedSize);
    for (auto _ : state) {
        z_stream z{};
        inflateInit2(&z, -MAX_WBITS);
        z.next_in = const_cast<Bytef*>(entry.compressed.data());
        z.avail_in = static_cast<uInt>(entry.compressed.size());
        uLong crc = crc32(0L, Z_NULL, 0);
        int status = Z_OK;
        while (status == Z_OK) {
            // Pieces of 64 KiB, as extraction hands them on.
            z.next_out = output.data();
            z.avail_out = 65536;
            status = inflate(&z, Z_NO_FLUSH);
            crc = crc32(crc, output.data(), static_cast<uInt>(65536 - z.avail_out));
        }
        inflateEnd(&z);
        if (status != Z_STREAM_END || crc != entry.crc) {
            state.SkipWithError("zlib failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * entry.uncompressedSize));
}

BENCHMARK(BM_Deflate64Large)->Unit(benchmark::kMillisecond);
// 7-Zip runs in a process of its own: its "Time" is that process's processor time.
BENCHMARK(BM_SevenZipTestDeflate64Large)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_SevenZipStartUp)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ZlibInflateLarge)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
