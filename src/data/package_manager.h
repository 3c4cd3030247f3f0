// The owner of every package: the base package Base/Base.bkz, the language packages in
// Base/ and the game packages in Games/. Everything the program shows is fetched through it
// by entry name. A failure in the base package is the program's fatal error; a game or
// language package that cannot be used costs that one game or language, and a failure while a
// game loads is a GameLoadError that costs only that game.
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

// A game or language package that the start-up scan left out, and why.
struct LeftOutPackage {
    std::u16string File;    // as messages name it, from the data directory: "Games/EG26_Egg.bkz"
    std::u16string Reason;  // "not a ZIP archive", "Cannot find config file in zip-file"
    bool IsLanguage = false;

    // "Games/EG26_Egg.bkz: not a ZIP archive"
    std::u16string Text() const { return File + u": " + Reason; }
};

class PackageManager {
public:
    // Opens the packages below `programDirectory` (ending with "/"): the base package, then
    // every game (sorted by model), then every language (sorted by Index). A base package
    // that cannot be read is fatal, named with what is wrong ("Base/Base.bkz: not found"). A
    // game package that cannot be opened or whose description cannot be read is left out, and
    // so is a language package other than the base one that cannot be opened or has no
    // readable Strings.txt (its players get English, the base language, instead); each is
    // named once with its reason on standard error and kept in LeftOutPackages. Only when no
    // game is left is it fatal ("Cannot find games-files").
    static std::unique_ptr<PackageManager> Create(const std::string& programDirectory);
    ~PackageManager();

    // The current language is Languages[*languageIndex]; the settings object owns the index.
    // Until it is attached the index is -1 (no language chosen).
    // nullptr detaches it again (the settings are about to go).
    void AttachLanguageIndex(std::int32_t* languageIndex) {
        languageIndex_ = languageIndex != nullptr ? languageIndex : &ownLanguageIndex_;
    }

    const zip::PackageArchive& BasePackage() const { return *basePackage_; }

    // The ...From forms raise a GameLoadError naming the package when `package` is one of the
    // game packages, the plain fatal error otherwise.
    void ExtractEntry(const zip::PackageArchive& package, std::u16string_view name, Stream& target) const;
    void LoadEntry(std::u16string_view name, Stream& target) const;
    Bitmap LoadPictureFrom(const zip::PackageArchive& package, std::u16string_view name) const;
    Bitmap LoadPicture(std::u16string_view name) const;
    void LoadSoundFrom(const zip::PackageArchive& package, std::u16string_view name, Wave& wave) const;
    void LoadSound(std::u16string_view name, Wave& wave) const;
    void LoadStrings(std::u16string_view name, StringTable& table) const;

    std::size_t GameCount() const { return games_.size(); }
    GameDescription& GameAt(std::size_t index) const { return *games_.at(index); }
    // The game and language packages the start-up scan left out, in the order they were found
    // (games first); what the program shows after its intro.
    const std::vector<LeftOutPackage>& LeftOutPackages() const { return leftOut_; }
    // All of them in one text, a line each; empty when none was left out.
    std::u16string LeftOutMessage() const;
    // True when `package` is one of the game packages.
    bool IsGamePackage(const zip::PackageArchive& package) const;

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
    // Remembers a package the scan leaves out and says so on standard error.
    void LeaveOut(std::u16string file, std::u16string reason, bool isLanguage);

    std::unique_ptr<zip::PackageArchive> basePackage_;
    std::vector<std::unique_ptr<GameDescription>> games_;
    std::vector<std::unique_ptr<Language>> languages_;
    std::vector<LeftOutPackage> leftOut_;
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
