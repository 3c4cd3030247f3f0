#include "data/zip/package_archive.h"

#include "core/fatal_error.h"
#include "core/stream.h"
#include "core/text.h"
#include "data/zip/entry_io.h"
#include "data/zip/zip_reader.h"

namespace bk::zip {
namespace {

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
    std::u16string key = UpperCase(name);
    for (char16_t& c : key) {
        if (c == u'/') {
            c = u'\\';
        }
    }
    return key;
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
    // The walk's own result does not matter: whatever it visited is listed.
    Walk(
        [this](const EntryInfo& entry, Stream*&) {
            if (!entry.IsDirectory) {
                entryNames_.Add(WithSlashes(UpperCase(entry.Name)));
            }
            return kEntrySkip;
        },
        [](const EntryInfo&, Stream*, Result, std::string_view) { return kCompletionContinue; });
}

bool PackageArchive::Walk(const EntryCallback& onEntry, const CompletionCallback& onCompletion) const {
    if (bytes_) {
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
            return kCompletionStop;
        });
    if (!found) {
        Fatal(u"File not found in zip-archive ", name);
    }
    if (result != kResultOk) {
        throw UnpackError(name, result, reason);
    }
    target.SetPosition(0);
}

}  // namespace bk::zip
