// bkz: reads (and, with later commands, checks and builds) the program's packages.
#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <string>
#include <vector>

#include "command.h"
#include "core/text.h"
#include "data/zip/zip_reader.h"

namespace bkz {
namespace {

std::vector<Command>& Table() {
    static std::vector<Command> table;
    return table;
}

constexpr int kUsageColumn = 28;

void PrintCommand(std::FILE* out, const Command& command) {
    std::string head = std::string("bkz ") + command.name + " " + command.arguments;
    std::fprintf(out, "  %-*s", kUsageColumn, head.c_str());
    if (static_cast<int>(head.size()) >= kUsageColumn) {
        std::fprintf(out, "\n  %-*s", kUsageColumn, "");
    }
    for (const char* p = command.summary; *p != '\0'; ++p) {
        std::fputc(*p, out);
        if (*p == '\n') {
            std::fprintf(out, "  %-*s", kUsageColumn, "");
        }
    }
    std::fputc('\n', out);
}

int Usage(std::FILE* out) {
    std::fprintf(out, "Usage: bkz COMMAND ARGUMENTS\n       bkz --help | --version\n\n");
    for (const Command& command : Commands()) {
        PrintCommand(out, command);
    }
    std::fprintf(out,
                 "\nEntry result codes: 0 decoded, 1 bad data or read/write error, 3 unknown method,\n"
                 "4 method not supported, 5 bzip2 out of memory, 6 checksum mismatch, 7 encrypted.\n");
    return out == stdout ? 0 : 2;
}

}  // namespace

BkzCommand::BkzCommand(const Command& command) {
    auto& table = Table();
    table.push_back(command);
    std::stable_sort(table.begin(), table.end(), [](const Command& a, const Command& b) { return a.order < b.order; });
}

const std::vector<Command>& Commands() {
    return Table();
}

std::string DisplayName(std::u16string_view name) {
    std::string text = bk::Utf16ToUtf8(name);
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

bool ArchiveIsReadable(const std::string& path) {
    return bk::zip::ZipReader::Walk(
        path, [](const bk::zip::EntryInfo&, bk::Stream*&) { return bk::zip::kEntrySkip; },
        [](const bk::zip::EntryInfo&, bk::Stream*, bk::zip::Result, std::string_view) {
            return bk::zip::kCompletionContinue;
        });
}

std::string UnreadableMessage(const std::string& path) {
    return path + ": cannot be read as a ZIP archive (missing, damaged or truncated)";
}

int Fail(std::string_view message) {
    std::fprintf(stderr, "bkz: %.*s\n", static_cast<int>(message.size()), message.data());
    return 1;
}

int RunPackProgram(int argc, char** argv) {
    // bkz-pack stands beside bkz.
    std::string self(4096, '\0');
    ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
    std::string dir = length > 0 ? self.substr(0, static_cast<std::size_t>(length)) : std::string(argv[0]);
    std::string program = dir.substr(0, dir.rfind('/') + 1) + "bkz-pack";
    std::vector<char*> arguments(argv, argv + argc);
    arguments[0] = program.data();
    arguments.push_back(nullptr);
    execv(program.c_str(), arguments.data());
    return Fail("cannot run " + program + ": " + std::strerror(errno));
}

int UsageError(const Command& command) {
    std::fprintf(stderr, "Usage:\n");
    PrintCommand(stderr, command);
    return 2;
}

}  // namespace bkz

int main(int argc, char** argv) {
    if (argc < 2) {
        return bkz::Usage(stderr);
    }
    if (std::strcmp(argv[1], "help") == 0 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        return bkz::Usage(stdout);
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("bkz %s\n", BK_VERSION);
        return 0;
    }
    for (const bkz::Command& command : bkz::Commands()) {
        if (std::strcmp(argv[1], command.name) == 0) {
            if (command.run == nullptr) {
                return bkz::RunPackProgram(argc, argv);
            }
            return command.run(std::vector<std::string>(argv + 2, argv + argc));
        }
    }
    std::fprintf(stderr, "bkz: unknown command \"%s\"\n\n", argv[1]);
    return bkz::Usage(stderr);
}
