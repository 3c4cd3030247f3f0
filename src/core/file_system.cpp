#include "core/file_system.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "core/text.h"

namespace bk {

namespace fs = std::filesystem;

bool FileFinder::MatchMask(std::u16string_view mask, std::u16string_view name) {
    // Iterative wildcard matching with one back-tracking point for the last "*".
    std::size_t m = 0;
    std::size_t n = 0;
    std::size_t star = std::u16string_view::npos;
    std::size_t resume = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == u'?' || UpperChar(mask[m]) == UpperChar(name[n]))) {
            ++m;
            ++n;
        } else if (m < mask.size() && mask[m] == u'*') {
            star = m++;
            resume = n;
        } else if (star != std::u16string_view::npos) {
            m = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == u'*') {
        ++m;
    }
    return m == mask.size();
}

bool FileFinder::Scan(const std::string& directory, bool recursive) {
    struct Item {
        std::string name;
        bool isDirectory;
        std::int64_t size;
    };
    std::vector<Item> items;
    std::error_code error;
    fs::directory_iterator it(fs::path(directory), error);
    if (error) {
        // A directory that does not exist holds no files; one that cannot be read is a failure.
        Failed = error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory;
        return true;
    }
    for (; it != fs::directory_iterator(); it.increment(error)) {
        // The item's own kind and size, through a symbolic link; one that cannot be looked
        // at (a dangling link) is left out.
        std::error_code itemError;
        fs::file_status status = it->status(itemError);
        if (itemError || !fs::exists(status)) {
            continue;
        }
        std::int64_t size = 0;
        if (fs::is_regular_file(status)) {
            std::uintmax_t bytes = it->file_size(itemError);
            size = itemError ? 0 : static_cast<std::int64_t>(bytes);
        }
        items.push_back({it->path().filename().string(), fs::is_directory(status), size});
    }
    if (error) {
        Failed = true;
    }

    for (const auto& item : items) {
        if (item.isDirectory || !MatchMask(Mask, Utf8ToUtf16(item.name))) {
            continue;
        }
        if (OnFile && !OnFile(directory + item.name, FindRecord{item.name, item.size, false})) {
            return false;
        }
    }
    for (const auto& item : items) {
        if (!item.isDirectory) {
            continue;
        }
        if (OnDirectory && !OnDirectory(directory + item.name)) {
            return false;
        }
        if (recursive && !Scan(directory + item.name + "/", true)) {
            return false;
        }
    }
    return true;
}

std::string JoinPath(const std::string& directory, const std::string& name) {
    if (directory.empty()) {
        return name;
    }
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}

std::string DirectoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string HomeDirectory() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        return home;
    }
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

bool IsWritableDirectory(const std::string& path) {
    std::error_code error;
    // The permission bits alone do not tell whether this process may write (owner, groups,
    // a read-only mount); only the system's access check does.
    return fs::is_directory(path, error) && access(path.c_str(), W_OK) == 0;
}

bool MakeDirectories(const std::string& path) {
    std::error_code error;
    fs::create_directories(path, error);
    return fs::is_directory(path, error);
}

bool ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    // The process id keeps two running programs from writing the same temporary file.
    std::string temporary = path + "." + std::to_string(getpid()) + ".tmp";
    // Written through the descriptor rather than a stream: the data must reach the disk
    // (fsync) before the rename makes it the file, and std::filesystem offers no flush.
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    // A file the user made private (or shared) stays so once replaced.
    struct stat old {};
    bool ok = stat(path.c_str(), &old) != 0 || fchmod(fd, old.st_mode & 07777) == 0;
    const std::uint8_t* data = bytes.data();
    std::size_t size = bytes.size();
    while (ok && size > 0) {
        ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        ok = written > 0;
        if (ok) {
            data += written;
            size -= static_cast<std::size_t>(written);
        }
    }
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    std::error_code error;
    if (ok) {
        fs::rename(temporary, path, error);
        ok = !error;
    }
    if (!ok) {
        fs::remove(temporary, error);
    } else {
        NoteFilesChanged();
    }
    return ok;
}

void NoteFilesChanged() {
#ifdef __EMSCRIPTEN__
    // The page copies its files into the browser's storage soon after (see web/pre.js).
    EM_ASM({
        if (Module.bkFilesChanged) Module.bkFilesChanged();
    });
#endif
}

std::string ReplaceProblem(const std::string& path) {
    struct stat file {};
    if (stat(path.c_str(), &file) == 0) {
        if (!S_ISREG(file.st_mode)) {
            return "is not a file";
        }
        if ((file.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(path.c_str(), W_OK) != 0) {
            return "is read-only";
        }
    }
    // The new file is made beside the old one and renamed over it, so its directory, or the
    // nearest one that exists when the missing ones are still to be made, must take new files.
    std::string directory = DirectoryOf(path);
    while (true) {
        struct stat info {};
        if (stat(directory.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) {
                return "cannot be created: " + directory + " is not a directory";
            }
            if (access(directory.c_str(), W_OK | X_OK) != 0) {
                return "cannot be written: " + directory + ": " + std::strerror(errno);
            }
            return {};
        }
        std::string parent = DirectoryOf(directory);
        if (parent == directory) {
            return "cannot be created: " + directory + " does not exist";
        }
        directory = parent;
    }
}

}  // namespace bk
