// A package: a ZIP archive whose entries the program fetches by name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/fatal_error.h"
#include "core/wide_string_list.h"
#include "data/zip/entry_io.h"
#include "data/zip/zip_reader.h"

namespace bk {
class Stream;
}

namespace bk::zip {

// The fatal error of an entry that does not decode. The user sees the program's message alone
// ("Cannot unpack file " + name); the result code and the decoder's reason travel with it for
// the tools that report more.
class UnpackError : public FatalError {
public:
    UnpackError(std::u16string_view name, Result code, std::string_view reason)
        : FatalError(u"Cannot unpack file " + std::u16string(name)), code_(code), reason_(reason) {}

    Result Code() const { return code_; }
    // Why the entry failed, in a few words; empty when the code says it all.
    std::string_view Reason() const { return reason_; }

private:
    Result code_;
    std::string_view reason_;
};

class PackageArchive {
public:
    // Lists the archive's file entries once. A missing or unreadable archive raises no error:
    // its list holds what could be listed (nothing, mostly), Problem says why, and a lookup of
    // an entry that is not listed reports the missing entry.
    explicit PackageArchive(const std::string& path);
    // The same over archive bytes held in memory; `path` only names the archive.
    PackageArchive(std::vector<std::uint8_t> bytes, const std::string& path);

    static std::unique_ptr<PackageArchive> Create(const std::string& path) {
        return std::make_unique<PackageArchive>(path);
    }

    const std::u16string& Path() const { return path_; }
    // How messages name the archive: the path unless the owner gave a shorter name (the
    // program names its packages from its data directory, "Games/EG26_Egg.bkz").
    const std::u16string& DisplayName() const { return displayName_.empty() ? path_ : displayName_; }
    void SetDisplayName(std::u16string name) { displayName_ = std::move(name); }
    // Why the archive could not be read to the end of its directory, in a few words ("not
    // found", "not a ZIP archive", "empty file"); empty when it could.
    const std::string& Problem() const { return problem_; }
    // Every file entry (directories excluded) in central-directory order, upper-cased and
    // with "/" separators.
    const WideStringList& EntryNames() const { return entryNames_; }

    // Appends the decoded data of the entry called `name` ("/" or "\" separators, any case)
    // to the target at its position, then sets the target's position to 0. Raises the fatal
    // error "File not found in zip-archive " + name when no entry has the name, and
    // "Cannot unpack file " + name (an UnpackError) when the entry does not decode.
    void Extract(std::u16string_view name, Stream& target) const;

private:
    void ListEntries();
    // Why the walk of the directory failed, found by looking at the archive step by step.
    std::string Diagnose() const;
    // Walks the archive, reopened (or re-read from memory) for every call.
    bool Walk(const EntryCallback& onEntry, const CompletionCallback& onCompletion) const;

    std::u16string path_;
    std::string filePath_;                                    // the path as the file system takes it
    std::shared_ptr<const std::vector<std::uint8_t>> bytes_;  // set for an archive in memory
    WideStringList entryNames_;
    std::u16string displayName_;
    std::string problem_;
};

}  // namespace bk::zip
