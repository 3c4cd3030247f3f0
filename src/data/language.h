// A language: a package in Base/ whose "Strings.txt" names it in a small header (display
// name, locale, sort index) and may carry two flag pictures. Base/Base.bkz is itself the base
// language and shares the package manager's base package.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/wide_string_list.h"

namespace bk {

namespace zip {
class PackageArchive;
}

class Language {
public:
    // Opens the language at `path`, named `displayName` in messages when one is given, or uses
    // `basePackage` for the base language. Fatal with the archive's problem ("not a ZIP
    // archive") when the package cannot be opened, "Cannot find strings file in zip-file" when
    // it has no "Strings.txt".
    static std::unique_ptr<Language> Create(const std::string& path, const zip::PackageArchive* basePackage,
                                            bool isBase, std::u16string displayName = {});
    ~Language();

    const zip::PackageArchive& Package() const { return *package_; }
    bool SharesBasePackage = false;
    WideStringList EntryNames;
    std::u16string Name = u"Unknown";
    std::int32_t Locale = 0;
    std::int32_t Index = 1000;
    std::int32_t FlagImage1 = -1;
    std::int32_t FlagImage2 = -1;
    std::u16string Flag1Name;
    std::u16string Flag2Name;

private:
    Language() = default;
    const zip::PackageArchive* package_ = nullptr;
    std::unique_ptr<zip::PackageArchive> ownPackage_;
};

}  // namespace bk
