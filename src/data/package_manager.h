// The owner of every package: the base package Base/Base.bkz, the language packages in
// Base/ and the game packages in Games/. Everything the program shows is fetched through it
// by entry name; every failure to do so is the program's fatal error.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/bitmap.h"

namespace bk {

class GameDescription;
class Language;
class Stream;
class StringTable;
struct Wave;

namespace zip {
class PackageArchive;
}

class PackageManager {
public:
    // Opens the packages below `programDirectory` (ending with "/"): the base package, then
    // every game (sorted by model), then every language (sorted by Index). Fatal errors as
    // the message table says.
    static std::unique_ptr<PackageManager> Create(const std::string& programDirectory);
    ~PackageManager();

    // The current language is Languages[*languageIndex]; the settings object owns the index.
    // Until it is attached the index is -1 (no language chosen).
    // nullptr detaches it again (the settings are about to go).
    void AttachLanguageIndex(std::int32_t* languageIndex) {
        languageIndex_ = languageIndex != nullptr ? languageIndex : &ownLanguageIndex_;
    }

    const zip::PackageArchive& BasePackage() const { return *basePackage_; }

    void ExtractEntry(const zip::PackageArchive& package, std::u16string_view name, Stream& target) const;
    void LoadEntry(std::u16string_view name, Stream& target) const;
    Bitmap LoadPictureFrom(const zip::PackageArchive& package, std::u16string_view name) const;
    Bitmap LoadPicture(std::u16string_view name) const;
    void LoadSoundFrom(const zip::PackageArchive& package, std::u16string_view name, Wave& wave) const;
    void LoadSound(std::u16string_view name, Wave& wave) const;
    void LoadStrings(std::u16string_view name, StringTable& table) const;

    std::size_t GameCount() const { return games_.size(); }
    GameDescription& GameAt(std::size_t index) const { return *games_.at(index); }
    std::size_t LanguageCount() const { return languages_.size(); }
    Language& LanguageAt(std::size_t index) const { return *languages_.at(index); }
    // The current language, or nullptr when none is chosen or none exists.
    Language* CurrentLanguage() const;

    // The first language whose locale has the system locale's low 8 bits, else the first
    // English one, else 0.
    std::int32_t DefaultLanguageIndex() const;
    std::int32_t DefaultLanguageIndex(std::int32_t systemLocale) const;
    // -1 chooses the default; the index is clamped to the list, stored, and the table refilled.
    void SelectLanguage(std::int32_t index, StringTable& table);
    bool LanguageHasEntry(std::u16string_view name) const;

private:
    PackageManager() = default;
    const zip::PackageArchive& PackageFor(std::u16string_view name) const;

    std::unique_ptr<zip::PackageArchive> basePackage_;
    std::vector<std::unique_ptr<GameDescription>> games_;
    std::vector<std::unique_ptr<Language>> languages_;
    std::int32_t ownLanguageIndex_ = -1;
    std::int32_t* languageIndex_ = &ownLanguageIndex_;
};

// What the manager's ExtractEntry, LoadPictureFrom and LoadSoundFrom do, for tools that
// read one package without the rest of the program's packages.
void ExtractPackageEntry(const zip::PackageArchive& package, std::u16string_view name, Stream& target);
Bitmap LoadPackagePicture(const zip::PackageArchive& package, std::u16string_view name);
void LoadPackageSound(const zip::PackageArchive& package, std::u16string_view name, Wave& wave);

// Undoes the packed form of a picture or sound entry: unscrambles the bytes and inflates the
// zlib stream after the first four. A damaged stream gives what inflated before the damage.
void UnpackPackedForm(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out);

// The sort key of a game: games of the "IM" series first, each group by the number after
// the series, from its model id text such as "SModelIM02".
bool GameSortsBefore(std::u16string_view modelA, std::u16string_view modelB);

}  // namespace bk
