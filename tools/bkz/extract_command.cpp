// bkz extract PACKAGE DIR: writes every entry below DIR. The entry names are sanitised by the
// reader (no "..", no absolute paths, no empty components); on top of that, nothing is
// written through a symbolic link, so a link planted inside DIR cannot lead outside it either.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "command.h"
#include "core/stream.h"
#include "core/text.h"
#include "data/zip/entry_io.h"
#include "data/zip/zip_reader.h"

namespace bkz {
namespace {

int RunExtract(const std::vector<std::string>& arguments);

const Command kExtractCommand{"extract", "PACKAGE DIR",
                              "writes every entry below DIR under its sanitised name; never writes\n"
                              "outside DIR, whatever the names in the archive say",
                              40, RunExtract};
const BkzCommand kRegistration(kExtractCommand);

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// An output file as a stream for the reader to write to.
class OutputFile final : public bk::Stream {
public:
    explicit OutputFile(FilePtr file) : file_(std::move(file)) {}

    bool Close() {
        bool ok = std::fflush(file_.get()) == 0 && std::ferror(file_.get()) == 0;
        return std::fclose(file_.release()) == 0 && ok;
    }

    std::size_t Read(void*, std::size_t) override { return 0; }
    std::size_t Write(const void* buffer, std::size_t count) override {
        return std::fwrite(buffer, 1, count, file_.get());
    }
    bool Seek(std::int64_t, bk::SeekOrigin) override { return false; }
    bool GetPosition(std::int64_t&) override { return false; }
    bool GetSize(std::int64_t&) override { return false; }
    bool SetSize(std::int64_t) override { return false; }

private:
    FilePtr file_;
};

// The components of a sanitised name; false if one of them could step outside the folder
// (the reader never produces such a name; this only refuses to trust that blindly).
bool SplitName(const std::u16string& name, std::vector<std::string>& components) {
    components.clear();
    std::string utf8 = bk::Utf16ToUtf8(name);
    std::size_t start = 0;
    while (start < utf8.size()) {
        std::size_t end = utf8.find('\\', start);
        if (end == std::string::npos) {
            end = utf8.size();
        }
        std::string part = utf8.substr(start, end - start);
        if (part.empty() || part == "." || part == ".." || part.find('/') != std::string::npos ||
            part.find('\0') != std::string::npos) {
            return false;
        }
        components.push_back(std::move(part));
        start = end + 1;
    }
    return !components.empty();
}

// Makes `path` a directory, refusing anything that already stands there but is not a real one.
bool EnsureDirectory(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0) {
        return S_ISDIR(info.st_mode);
    }
    return errno == ENOENT && mkdir(path.c_str(), 0777) == 0;
}

// The path of the entry below `root`, with its folders created; empty when that cannot be done
// safely.
std::string PreparePath(const std::string& root, const std::vector<std::string>& components, bool isDirectory) {
    std::string path = root;
    std::size_t folders = isDirectory ? components.size() : components.size() - 1;
    for (std::size_t i = 0; i < folders; ++i) {
        path += "/" + components[i];
        if (!EnsureDirectory(path)) {
            return {};
        }
    }
    if (!isDirectory) {
        path += "/" + components.back();
    }
    return path;
}

FilePtr CreateFile(const std::string& path) {
    // O_NOFOLLOW: an existing symbolic link in the file's place is not followed.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        return nullptr;
    }
    FilePtr file(fdopen(fd, "wb"));
    if (!file) {
        close(fd);
    }
    return file;
}

int RunExtract(const std::vector<std::string>& arguments) {
    if (arguments.size() != 2) {
        return UsageError(kExtractCommand);
    }
    const std::string& root = arguments[1];
    if (!EnsureDirectory(root)) {
        // The root itself may be a link the user chose; only create it when it is missing.
        struct stat info {};
        if (stat(root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            return Fail(root + ": cannot create the folder");
        }
    }

    bool allWritten = true;
    std::unique_ptr<OutputFile> current;
    std::string currentPath;
    std::vector<std::string> components;
    bool walked = bk::zip::ZipReader::Walk(
        arguments[0],
        [&](const bk::zip::EntryInfo& entry, bk::Stream*& target) {
            std::string shown = DisplayName(entry.Name);
            std::string path;
            if (SplitName(entry.Name, components)) {
                path = PreparePath(root, components, entry.IsDirectory);
            }
            if (path.empty()) {
                Fail(shown + ": cannot create its folder below " + root);
                allWritten = false;
                return bk::zip::kEntrySkip;
            }
            if (entry.IsDirectory) {
                return bk::zip::kEntrySkip;
            }
            FilePtr file = CreateFile(path);
            if (!file) {
                Fail(path + ": " + std::strerror(errno));
                allWritten = false;
                return bk::zip::kEntrySkip;
            }
            current = std::make_unique<OutputFile>(std::move(file));
            currentPath = path;
            target = current.get();
            return bk::zip::kEntryExtract;
        },
        [&](const bk::zip::EntryInfo& entry, bk::Stream*, bk::zip::Result result, std::string_view reason) {
            bool closed = current->Close();
            current.reset();
            if (result != bk::zip::kResultOk || !closed) {
                // A half-written file would pass for the entry; leave none behind.
                unlink(currentPath.c_str());
                Fail(DisplayName(entry.Name) + ": not extracted (result " + std::to_string(result) +
                     (reason.empty() ? "" : ": " + std::string(reason)) + ")");
                allWritten = false;
            }
            return bk::zip::kCompletionContinue;
        });
    if (!walked) {
        return Fail(UnreadableMessage(arguments[0]));
    }
    return allWritten ? 0 : 1;
}

}  // namespace
}  // namespace bkz
