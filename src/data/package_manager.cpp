/*
 * Opens Base/Base.bkz, scans Games/ and Base/ for ".BKZ" packages, and keeps a sorted list of
 * games and one of languages. It then loads entries, pictures, sounds and string tables, taking
 * each name from the current language's package when that package holds it and from the base
 * package otherwise. A game or language package that fails to read is left out with a notice and
 * recorded for LeftOutMessage. A failing base package, a failing directory scan or a missing game
 * is fatal. Loads from a game package pass through LoadingFromGame, so they fail as GameLoadError;
 * pictures and sounds that are not stored plain are first reversed by UnpackPackedForm.
 */
#include "data/package_manager.h"

#include <algorithm>
#include <new>

#include "core/fatal_error.h"
#include "core/file_system.h"
#include "core/notice.h"
#include "core/stream.h"
#include "core/text.h"
#include "data/game_load_error.h"
#include "data/language.h"
#include "data/picture_decoder.h"
#include "data/string_table.h"
#include "data/wave.h"
#include "data/zip/decode.h"
#include "data/zip/package_archive.h"
#include "data/game_config.h"

namespace bk {
namespace {

// The messages of the fatal errors that concern packages, in the order of the program's
// message table; where a name belongs to the message it follows the text directly.
constexpr const char16_t* kCannotUnpack = u"Cannot unpack file ";
constexpr const char16_t* kFormatUndefined = u"Graphic file format undefined in file ";
constexpr const char16_t* kCannotLoadGraphic = u"Cannot load graphic-file ";
constexpr const char16_t* kCannotLoadWave = u"Cannot load wave-file ";
constexpr const char16_t* kCannotOpenBaseFiles = u"Cannot open base-files";
constexpr const char16_t* kCannotOpenGames = u"Cannot open games";
constexpr const char16_t* kCannotFindGames = u"Cannot find games-files";
// The reasons for a left-out package whose description or strings failed in a way that has
// no message of its own (a description cut short); the failure's own words follow.
constexpr const char16_t* kCannotReadDescription = u"Cannot read the game's description: ";
constexpr const char16_t* kCannotReadStrings = u"Cannot read the language's strings: ";
constexpr const char16_t* kBasePackageName = u"Base/Base.bkz";

// Unpacked pictures and sounds larger than this are cut off; a picture that large would be
// refused by its decoder anyway.
constexpr std::size_t kMaxUnpackedSize = std::size_t{512} << 20;

std::u16string Wide(const std::string& path) { return Utf8ToUtf16(path); }

std::u16string Extension(std::u16string_view name) {
    // The extension is upper-cased from the last dot on, dot included: "Pics/Back.jpg" gives
    // ".JPG", and a name with no dot gives an empty string.
    std::size_t dot = name.rfind(u'.');
    return dot == std::u16string_view::npos ? std::u16string() : UpperCase(name.substr(dot));
}

std::vector<std::uint8_t> Contents(MemoryStream& stream) { return stream.Bytes(); }

// Runs `body`; returns why it failed (the fatal error's message, or `prefix` and the words of
// any other error), or nothing when it did not.
template <typename Body>
std::u16string ReasonOfFailure(const char16_t* prefix, Body body) {
    try {
        body();
    } catch (const FatalError& error) {
        return error.Message();
    } catch (const std::exception& error) {
        return prefix + Utf8ToUtf16(error.what());
    }
    return {};
}

// Runs `body`; an error that is not already one of the fatal messages becomes `message` +
// `name`.
template <typename Body>
void FatalOnError(const char16_t* message, std::u16string_view name, Body body) {
    try {
        body();
    } catch (const FatalError&) {
        throw;
    } catch (const std::exception&) {
        Fatal(message, name);
    }
}

}  // namespace

// ---- PackageManager ----

bool GameSortsBefore(std::u16string_view modelA, std::u16string_view modelB) {
    auto key = [](std::u16string_view model) {
        // The key sorts models with "IM" at positions 6 and 7 first, then by the number formed by
        // the characters from position 8 on. Example: "ABCDEFIM15" gives (0, 15), "ABCDEFIM1a"
        // gives (0, 0) because a non-digit voids the number, and "ABCDEF" gives (1, 0).
        bool im = model.size() >= 8 && model[6] == u'I' && model[7] == u'M';
        std::int64_t number = 0;
        bool valid = model.size() > 8;
        for (std::size_t i = 8; i < model.size() && valid; ++i) {
            if (model[i] < u'0' || model[i] > u'9') {
                valid = false;
            } else if (number < 1000000000) {
                number = number * 10 + (model[i] - u'0');
            }
        }
        return std::pair<int, std::int64_t>(im ? 0 : 1, valid ? number : 0);
    };
    return key(modelA) < key(modelB);
}

std::unique_ptr<PackageManager> PackageManager::Create(const std::string& programDirectory) {
    std::unique_ptr<PackageManager> manager(new PackageManager());
    manager->basePackage_ = zip::PackageArchive::Create(programDirectory + "Base/Base.bkz");
    // Base/Base.bkz is named the same in messages whatever the program directory is.
    manager->basePackage_->SetDisplayName(kBasePackageName);
    // Nothing can be shown without the base package, not even a message in the program's
    // own pictures and texts.
    if (!manager->basePackage_->Problem().empty()) {
        Fatal(std::u16string(kBasePackageName) + u": ", Wide(manager->basePackage_->Problem()));
    }

    FileFinder games;
    games.Mask = u"*.BKZ";
    games.OnFile = [&](const std::string& path, const FindRecord& record) {
        std::u16string name = Utf8ToUtf16(record.Name);
        // A Base.bkz found in Games/ is skipped, in any letter case.
        if (UpperCase(name) == u"BASE.BKZ") {
            return true;
        }
        std::u16string file = u"Games/" + name;
        // A game is added only when Create returns. If it fails, no entry is added and the reason
        // is recorded instead.
        std::u16string reason = ReasonOfFailure(kCannotReadDescription, [&] {
            manager->games_.push_back(GameDescription::Create(path, file));
        });
        if (!reason.empty()) {
            manager->LeaveOut(file, reason, false);
        }
        return true;
    };
    games.Scan(programDirectory + "Games/", false);
    if (games.Failed) {
        Fatal(kCannotOpenGames);
    }
    if (manager->games_.empty()) {
        Fatal(kCannotFindGames);
    }
    // stable_sort keeps games with equal keys in the order the scan found them.
    std::stable_sort(manager->games_.begin(), manager->games_.end(),
                     [](const auto& a, const auto& b) { return GameSortsBefore(a->Model, b->Model); });

    FileFinder languages;
    languages.Mask = u"*.BKZ";
    languages.OnFile = [&](const std::string& path, const FindRecord& record) {
        bool isBase = EqualNoCase(Utf8ToUtf16(record.Name), u"Base.bkz");
        std::u16string file = u"Base/" + Utf8ToUtf16(record.Name);
        std::unique_ptr<Language> language;
        std::u16string reason = ReasonOfFailure(kCannotReadStrings, [&] {
            language = Language::Create(path, manager->basePackage_.get(), isBase, file);
        });
        if (!reason.empty()) {
            if (isBase) {
                // The base language cannot be left out.
                Fatal(file + u": ", reason);
            }
            manager->LeaveOut(file, reason, true);
            return true;
        }
        auto& list = manager->languages_;
        // upper_bound inserts after every language with the same Index, so the list stays
        // ascending and ties keep scan order: [1, 5, 5] takes a new 5 at position 3.
        auto at = std::upper_bound(list.begin(), list.end(), language->Index,
                                   [](std::int32_t index, const auto& l) { return index < l->Index; });
        list.insert(at, std::move(language));
        return true;
    };
    languages.Scan(programDirectory + "Base/", false);
    if (languages.Failed) {
        Fatal(kCannotOpenBaseFiles);
    }
    return manager;
}

void PackageManager::LeaveOut(std::u16string file, std::u16string reason, bool isLanguage) {
    LeftOutPackage left{std::move(file), std::move(reason), isLanguage};
    // The notice tells a left-out language from a left-out game; entries are recorded in the order
    // they fail.
    Notice(Utf16ToUtf8(left.Text()) +
           (isLanguage ? "; the language is left out, its players get English instead" : "; the game is left out"));
    leftOut_.push_back(std::move(left));
}

std::u16string PackageManager::LeftOutMessage() const {
    // The left-out packages are joined by newlines; the result is empty when none were left out.
    std::u16string text;
    for (const LeftOutPackage& left : leftOut_) {
        if (!text.empty()) {
            text += u'\n';
        }
        text += left.Text();
    }
    return text;
}

bool PackageManager::IsGamePackage(const zip::PackageArchive& package) const {
    // Packages are matched by address, not by name, with a linear search over the games.
    return std::any_of(games_.begin(), games_.end(), [&](const auto& game) { return &game->Package() == &package; });
}

PackageManager::~PackageManager() = default;

void PackageManager::ExtractEntry(const zip::PackageArchive& package, std::u16string_view name, Stream& target) const {
    if (IsGamePackage(package)) {
        LoadingFromGame(package, [&] { ExtractPackageEntry(package, name, target); });
    } else {
        ExtractPackageEntry(package, name, target);
    }
}

Language* PackageManager::CurrentLanguage() const {
    std::int32_t index = *languageIndex_;
    // An index outside the list, such as -1, gives nullptr.
    if (index < 0 || static_cast<std::size_t>(index) >= languages_.size()) {
        return nullptr;
    }
    return languages_[static_cast<std::size_t>(index)].get();
}

bool PackageManager::LanguageHasEntry(std::u16string_view name) const {
    const Language* language = CurrentLanguage();
    if (language == nullptr) {
        return false;
    }
    for (std::size_t i = 0; i < language->EntryNames.Count(); ++i) {
        // Entry names are compared without regard to case.
        if (EqualNoCase(language->EntryNames[i], name)) {
            return true;
        }
    }
    return false;
}

const zip::PackageArchive& PackageManager::PackageFor(std::u16string_view name) const {
    // With no current language, or when it lacks the entry, the base package serves.
    return LanguageHasEntry(name) ? CurrentLanguage()->Package() : *basePackage_;
}

void PackageManager::LoadEntry(std::u16string_view name, Stream& target) const {
    ExtractEntry(PackageFor(name), name, target);
}

void UnpackPackedForm(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out) {
    out.clear();
    std::vector<std::uint8_t> work(data, data + size);
    // Each byte is XORed with a rolling key that starts as the size's low byte and after byte i is
    // XORed with i's low byte. Example: size 300 starts the key at 44; bytes 0 and 1 use 44, byte
    // 2 uses 45, and byte 3 uses 47.
    auto key = static_cast<std::uint8_t>(size);
    for (std::size_t i = 0; i < work.size(); ++i) {
        work[i] ^= key;
        key ^= static_cast<std::uint8_t>(i);
    }
    // Input of 4 bytes or fewer leaves `out` empty.
    if (work.size() <= 4) {
        return;
    }
    MemoryStream packed(std::move(work));
    // The first 4 bytes after the XOR are skipped, and the rest is inflated with the size cap.
    packed.SetPosition(4);
    MemoryStream unpacked;
    // The outcome does not count: a damaged stream shows up when the picture or sound is
    // decoded from what inflated before the damage.
    zip::InflateZlibStream(packed, unpacked, -1, kMaxUnpackedSize);
    out = unpacked.Bytes();
}

void ExtractPackageEntry(const zip::PackageArchive& package, std::u16string_view name, Stream& target) {
    FatalOnError(kCannotUnpack, name, [&] { package.Extract(name, target); });
    // The target is rewound so that decoders read from its start.
    target.SetPosition(0);
}

Bitmap LoadPackagePicture(const zip::PackageArchive& package, std::u16string_view name) {
    MemoryStream stream;
    ExtractPackageEntry(package, name, stream);
    std::u16string extension = Extension(name);
    bool bmp = extension == u".BMP";
    // The extension alone picks the decoder, and any other extension is fatal before decoding.
    if (!bmp && extension != u".JPG") {
        Fatal(kFormatUndefined, name);
    }
    Bitmap picture;
    FatalOnError(kCannotLoadGraphic, name, [&] {
        std::vector<std::uint8_t> bytes = Contents(stream);
        // A plain BMP starts with "BM" and a plain JPEG with 0xFF 0xD8; anything else is taken to
        // be the packed form.
        bool plain = bytes.size() >= 2 && (bmp ? bytes[0] == 'B' && bytes[1] == 'M' : bytes[0] == 0xFF && bytes[1] == 0xD8);
        if (!plain) {
            std::vector<std::uint8_t> unpacked;
            UnpackPackedForm(bytes.data(), bytes.size(), unpacked);
            bytes.swap(unpacked);
        }
        bool ok = bmp ? DecodeBmp(bytes.data(), bytes.size(), picture) : DecodeJpeg(bytes.data(), bytes.size(), picture);
        if (!ok) {
            // This Fatal is already a FatalError, so FatalOnError passes it on unchanged.
            Fatal(kCannotLoadGraphic, name);
        }
    });
    return picture;
}

Bitmap PackageManager::LoadPictureFrom(const zip::PackageArchive& package, std::u16string_view name) const {
    // Only loads from a game package are turned into GameLoadError; other packages keep the plain
    // fatal messages.
    if (!IsGamePackage(package)) {
        return LoadPackagePicture(package, name);
    }
    Bitmap picture;
    LoadingFromGame(package, [&] { picture = LoadPackagePicture(package, name); });
    return picture;
}

Bitmap PackageManager::LoadPicture(std::u16string_view name) const { return LoadPictureFrom(PackageFor(name), name); }

void LoadPackageSound(const zip::PackageArchive& package, std::u16string_view name, Wave& wave) {
    MemoryStream stream;
    ExtractPackageEntry(package, name, stream);
    FatalOnError(kCannotLoadWave, name, [&] {
        std::vector<std::uint8_t> bytes = Contents(stream);
        // Only the first two bytes of a RIFF header are checked.
        if (bytes.size() < 2 || bytes[0] != 'R' || bytes[1] != 'I') {
            std::vector<std::uint8_t> unpacked;
            UnpackPackedForm(bytes.data(), bytes.size(), unpacked);
            bytes.swap(unpacked);
        }
        if (!ParseWave(bytes.data(), bytes.size(), wave)) {
            Fatal(kCannotLoadWave, name);
        }
    });
}

void PackageManager::LoadSoundFrom(const zip::PackageArchive& package, std::u16string_view name, Wave& wave) const {
    if (IsGamePackage(package)) {
        LoadingFromGame(package, [&] { LoadPackageSound(package, name, wave); });
    } else {
        LoadPackageSound(package, name, wave);
    }
}

void PackageManager::LoadSound(std::u16string_view name, Wave& wave) const { LoadSoundFrom(PackageFor(name), name, wave); }

void PackageManager::LoadStrings(std::u16string_view name, StringTable& table) const {
    // With no current language the table stays empty, because both branches below need one.
    table.Clear();
    bool ownHelp = false;
    const Language* language = CurrentLanguage();
    if (LanguageHasEntry(name)) {
        MemoryStream stream;
        ExtractEntry(language->Package(), name, stream);
        table.LoadFromStream(stream);
        for (std::size_t i = 0; i < table.Keys.Count(); ++i) {
            // The language has its own help when any of its keys starts with "SNeedForHelp".
            ownHelp = ownHelp || table.Keys[i].starts_with(u"SNeedForHelp");
        }
    }
    // The base language shares the base package and was loaded above, so it skips the appended
    // copy.
    if (language != nullptr && !language->SharesBasePackage) {
        MemoryStream stream;
        ExtractEntry(*basePackage_, name, stream);
        StringTable base;
        base.LoadFromStream(stream);
        // A language never inherits the base language's instructions, credits or (when it has
        // its own) help: a half-translated mix would read worse than the ids.
        for (std::size_t i = 0; i < base.Keys.Count(); ++i) {
            const std::u16string& key = base.Keys[i];
            // "SInstructionNotFound" is kept; every other "SInstruction…" key is blanked, as are
            // all "SCredits…" keys.
            bool blank = (key.starts_with(u"SInstruction") && key != u"SInstructionNotFound") ||
                         key.starts_with(u"SCredits") || (ownHelp && key.starts_with(u"SNeedForHelp"));
            if (blank) {
                // Only the copy appended below is looked up, so the base table's own index
                // may go stale here.
                base.Keys[i].clear();
                base.Values[i].clear();
            }
        }
        table.Append(base);
    }
}

std::int32_t PackageManager::DefaultLanguageIndex() const { return DefaultLanguageIndex(SystemLocaleId()); }

std::int32_t PackageManager::DefaultLanguageIndex(std::int32_t systemLocale) const {
    for (std::size_t i = 0; i < languages_.size(); ++i) {
        // Only the low byte of each locale is compared: 0x0407 and 0x0807 match because both end
        // in 0x07. The first match in Index order wins.
        if ((languages_[i]->Locale & 0xFF) == (systemLocale & 0xFF)) {
            return static_cast<std::int32_t>(i);
        }
    }
    for (std::size_t i = 0; i < languages_.size(); ++i) {
        // Without a match, the first language whose locale's low byte is 0x09 is chosen, else
        // index 0.
        if ((languages_[i]->Locale & 0xFF) == 0x09) {
            return static_cast<std::int32_t>(i);
        }
    }
    return 0;
}

void PackageManager::SelectLanguage(std::int32_t index, StringTable& table) {
    if (index == -1) {
        // Only -1 asks for the default; any other negative becomes 0.
        index = DefaultLanguageIndex();
    }
    if (index < 0) {
        index = 0;
    }
    if (static_cast<std::size_t>(index) >= languages_.size()) {
        // An index past the end becomes the last language, so 7 with 3 languages gives 2. With no
        // languages it becomes -1, and CurrentLanguage then returns nullptr.
        index = static_cast<std::int32_t>(languages_.size()) - 1;
    }
    *languageIndex_ = index;
    LoadStrings(u"Strings.txt", table);
}

}  // namespace bk
