/*
 * Opens a ZIP package, from a path or from bytes held in memory, lists its file entries when
 * constructed, and extracts a named entry on demand. Every operation goes through Walk, which
 * reads the archive afresh through ZipReader each time. When the listing walk stops early,
 * Diagnose looks at the archive step by step to put the cause in a few words. Extract matches a
 * requested name against upper-cased entry names and raises fatal errors for an entry that is
 * missing or does not decode.
 */
#include "data/zip/package_archive.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "core/fatal_error.h"
#include "core/stream.h"
#include "core/text.h"
#include "data/zip/entry_io.h"
#include "data/zip/zip_reader.h"

namespace bk::zip {
namespace {

// Every backslash becomes "/", so "DATA\X.BIN" is listed as "DATA/X.BIN".
std::u16string WithSlashes(std::u16string name) {
    for (char16_t& c : name) {
        if (c == u'\\') {
            c = u'/';
        }
    }
    return name;
}

// The form in which a requested name is compared with an entry's sanitised name.
std::u16string LookupKey(std::u16string_view name) {
    // The name is upper-cased first and then each "/" is swapped for "\", so "data/x.bin" and
    // "DATA\x.bin" both give the key "DATA\X.BIN".
    std::u16string key = UpperCase(name);
    for (char16_t& c : key) {
        if (c == u'/') {
            c = u'\\';
        }
    }
    return key;
}

// A system message as the middle of a sentence: "No such file" becomes "no such file".
std::string LowerFirst(std::string text) {
    // Only an ASCII capital is lowered, and an empty message stays empty.
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') {
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    }
    return text;
}

}  // namespace

PackageArchive::PackageArchive(const std::string& path) : path_(Utf8ToUtf16(path)), filePath_(path) {
    ListEntries();
}

PackageArchive::PackageArchive(std::vector<std::uint8_t> bytes, const std::string& path)
    : path_(Utf8ToUtf16(path)),
      filePath_(path),
      bytes_(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))) {
    ListEntries();
}

void PackageArchive::ListEntries() {
    // Whatever the walk visited is listed; a failure is remembered with its cause.
    bool complete = Walk(
        [this](const EntryInfo& entry, Stream*&) {
            // Directories are left out, and kEntrySkip means no entry data is decoded while
            // listing.
            if (!entry.IsDirectory) {
                entryNames_.Add(WithSlashes(UpperCase(entry.Name)));
            }
            return kEntrySkip;
        },
        [](const EntryInfo&, Stream*, Result, std::string_view) { return kCompletionContinue; });
    // Walk returns false when it could not get through the directory; the entries seen before that
    // point stay listed.
    if (!complete) {
        problem_ = Diagnose();
    }
}

std::string PackageArchive::Diagnose() const {
    std::unique_ptr<Stream> archive;
    if (bytes_) {
        archive = std::make_unique<MemoryStream>(*bytes_);
    } else {
        struct stat info {};
        if (stat(filePath_.c_str(), &info) != 0) {
            // ENOENT and ENOTDIR both mean nothing is found at the path, so both are reported as
            // "not found".
            return errno == ENOENT || errno == ENOTDIR ? "not found" : LowerFirst(std::strerror(errno));
        }
        if (S_ISDIR(info.st_mode)) {
            return "a directory, not a file";
        }
        auto file = std::make_unique<FileStream>(filePath_, FileStream::Mode::Read);
        if (!file->IsOpen()) {
            return LowerFirst(std::strerror(errno));
        }
        archive = std::move(file);
    }
    std::int64_t size = 0;
    if (!archive->GetSize(size)) {
        return "cannot be read";
    }
    if (size == 0) {
        return "empty file";
    }
    std::uint8_t start[4] = {};
    // "PK\3\4" is the signature of a local file header, which normally begins a ZIP file.
    bool zipStart = archive->SetPosition(0) && archive->ReadExact(start, sizeof start) && start[0] == 'P' &&
                    start[1] == 'K' && start[2] == 3 && start[3] == 4;
    if (!ZipReader::HasDirectoryEnd(*archive)) {
        // An archive's directory is at its end: a file that starts as one but lacks it was
        // cut short (or damaged there).
        return zipStart ? "cut short or damaged: the ZIP directory at its end is missing" : "not a ZIP archive";
    }
    // The directory end is present, so the failure lies further in, in the directory or an entry
    // header.
    return "damaged ZIP archive: its directory or an entry's header cannot be read";
}

bool PackageArchive::Walk(const EntryCallback& onEntry, const CompletionCallback& onCompletion) const {
    if (bytes_) {
        // A new MemoryStream is built over the shared bytes on every call, so each walk starts at
        // position 0.
        MemoryStream archive(*bytes_);
        return ZipReader::Walk(archive, onEntry, onCompletion);
    }
    return ZipReader::Walk(filePath_, onEntry, onCompletion);
}

void PackageArchive::Extract(std::u16string_view name, Stream& target) const {
    std::u16string key = LookupKey(name);
    bool found = false;
    Result result = kResultFailed;
    std::string_view reason;
    Walk(
        [&](const EntryInfo& entry, Stream*& out) {
            if (entry.IsDirectory || UpperCase(entry.Name) != key) {
                return kEntrySkip;
            }
            found = true;
            out = &target;
            return kEntryExtract;
        },
        [&](const EntryInfo&, Stream*, Result code, std::string_view why) {
            result = code;
            reason = why;
            // Stopping at the first completion means only the first matching entry is decoded.
            return kCompletionStop;
        });
    if (!found) {
        Fatal(u"File not found in zip-archive ", name);
    }
    if (result != kResultOk) {
        throw UnpackError(name, result, reason);
    }
    // Rewinding lets the caller read the entry from the start of the target.
    target.SetPosition(0);
}

}  // namespace bk::zip
