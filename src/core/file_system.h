// The few things the program asks of the file system: listing a directory, joining paths,
// creating directories and replacing a file so that a crash never leaves half of it.
// Paths are UTF-8 with "/" as the separator.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace bk {

// What a directory scan reports about one item.
struct FindRecord {
    std::string Name;
    std::int64_t Size = 0;
    bool IsDirectory = false;
};

// Lists a directory's files that match a mask (without regard to case, as file names on
// the original platform did) and its sub-directories, optionally recursively.
class FileFinder {
public:
    std::u16string Mask = u"*";
    std::function<bool(const std::string& path, const FindRecord& record)> OnFile;
    std::function<bool(const std::string& path)> OnDirectory;

    // `directory` ends with "/". Every matching file is reported first, then every
    // sub-directory, each in the order the file system lists them. False when a callback
    // stopped the scan; also sets Failed when the directory exists but cannot be read.
    bool Scan(const std::string& directory, bool recursive);
    bool Failed = false;

    // Wildcard match with "*" and "?", without regard to case.
    static bool MatchMask(std::u16string_view mask, std::u16string_view name);
};

// `name` below `directory`, with exactly one "/" between them; `name` alone when the
// directory is empty.
std::string JoinPath(const std::string& directory, const std::string& name);
// The directory part of `path` without its trailing "/": "." for a bare name, "/" at the root.
std::string DirectoryOf(const std::string& path);

// The user's home directory: $HOME, else the password database's entry; "" when neither says.
std::string HomeDirectory();

// True when `path` is a directory that this process may write into.
bool IsWritableDirectory(const std::string& path);
// Creates the directory and its missing parents; true when it is a directory afterwards.
bool MakeDirectories(const std::string& path);

// Writes `bytes` to a temporary file in the directory of `path`, flushes it to the disk and
// renames it over `path`: the old file is replaced only once the new one is complete, and a
// failure leaves the old file as it was and no temporary file behind. The new file keeps the
// old one's permission bits. The directory must exist.
bool ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes);

// Tells the platform that the user's files changed (ReplaceFile tells it itself). In a browser
// the files live in memory and are copied into the browser's storage after each change, so a
// closed tab loses nothing; on the desktop this does nothing.
void NoteFilesChanged();

// Why `path` should not or cannot be replaced by ReplaceFile (after creating its directory),
// as words that follow the path in a sentence: "is read-only" when the user took every write
// permission from the file (the rename could replace it anyway, but that is not what the user
// asked for), "is not a file", or why the file cannot be created. Empty when it can be written.
std::string ReplaceProblem(const std::string& path);

}  // namespace bk
