/*
 * Builds a Language from its package. The base language borrows the caller's base package, and
 * every other language opens and owns its archive. Entry names are checked upper-cased for
 * Strings.txt, which must exist, and Flag1.bmp, which is optional. The header at the top of
 * Strings.txt gives the name, locale and sort index.
 */
#include "data/language.h"

#include "core/fatal_error.h"
#include "core/stream.h"
#include "core/text.h"
#include "data/string_table.h"
#include "data/zip/package_archive.h"

namespace bk {

std::unique_ptr<Language> Language::Create(const std::string& path, const zip::PackageArchive* basePackage,
                                           bool isBase, std::u16string displayName) {
    std::unique_ptr<Language> language(new Language());
    if (isBase) {
        // The caller keeps ownership of the base package, which must stay valid for the language's
        // life. It is dereferenced below, so it must not be null when isBase is true.
        language->package_ = basePackage;
        language->SharesBasePackage = true;
    } else {
        language->ownPackage_ = zip::PackageArchive::Create(path);
        if (!displayName.empty()) {
            language->ownPackage_->SetDisplayName(std::move(displayName));
        }
        language->package_ = language->ownPackage_.get();
    }
    if (!language->package_->Problem().empty()) {
        throw FatalError(Utf8ToUtf16(language->package_->Problem()));
    }
    // The entry names are copied so that LanguageHasEntry can search them later without the
    // archive.
    language->EntryNames = language->package_->EntryNames();
    bool hasStrings = false;
    bool hasFlag = false;
    for (std::size_t i = 0; i < language->EntryNames.Count(); ++i) {
        std::u16string upper = UpperCase(language->EntryNames[i]);
        hasStrings = hasStrings || upper == u"STRINGS.TXT";
        hasFlag = hasFlag || upper == u"FLAG1.BMP";
    }
    if (!hasStrings) {
        // The caller names the package.
        Fatal(u"Cannot find strings file in zip-file");
    }
    MemoryStream stream;
    language->package_->Extract(u"Strings.txt", stream);
    WideStringList lines;
    lines.LoadFromStream(stream);
    LanguageHeader header = ReadLanguageHeader(lines);
    language->Name = header.Name;
    language->Locale = header.Locale;
    language->Index = header.Index;
    // Only Flag1.bmp's presence is checked; both flag names are set together.
    if (hasFlag) {
        language->Flag1Name = u"Flag1.bmp";
        language->Flag2Name = u"Flag2.bmp";
    }
    return language;
}

Language::~Language() = default;

}  // namespace bk
