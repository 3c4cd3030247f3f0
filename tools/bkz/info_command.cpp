// bkz info PACKAGE: the game description of a game package, or the header of a language.
#include <cstdio>

#include "command.h"
#include "core/fatal_error.h"
#include "core/stream.h"
#include "core/text.h"
#include "core/wide_string_list.h"
#include "data/string_table.h"
#include "data/zip/package_archive.h"
#include "data/game_config.h"

namespace bkz {
namespace {

int RunInfo(const std::vector<std::string>& arguments);

const Command kInfoCommand{"info", "PACKAGE",
                           "the game description of a game package (every field, sound, segment and\n"
                           "button), or the header of a language package, as text",
                           40, RunInfo};
const BkzCommand kRegistration(kInfoCommand);

std::string U8(const std::u16string& text) { return bk::Utf16ToUtf8(text); }

bool HasEntry(const bk::zip::PackageArchive& package, std::u16string_view name) {
    for (std::size_t i = 0; i < package.EntryNames().Count(); ++i) {
        if (bk::EqualNoCase(package.EntryNames()[i], name)) {
            return true;
        }
    }
    return false;
}

bool HasDescription(const bk::zip::PackageArchive& package) {
    for (std::size_t i = 0; i < package.EntryNames().Count(); ++i) {
        if (bk::UpperCase(package.EntryNames()[i]).ends_with(u".CFG")) {
            return true;
        }
    }
    return false;
}

void PrintGame(const bk::GameConfig& c) {
    const std::pair<const char*, const std::u16string*> texts[] = {
        {"GameId", &c.GameId},         {"Name", &c.Name},
        {"Model", &c.Model},           {"Series", &c.Series},
        {"Manufacturer", &c.Manufacturer}, {"Year", &c.Year},
        {"SimilarTo", &c.SimilarTo},   {"Photographer", &c.Photographer},
        {"Programmer", &c.Programmer}, {"DevicePicture", &c.DevicePicture},
        {"PressedPicture", &c.PressedPicture},
    };
    for (const auto& [name, value] : texts) {
        std::printf("%s: %s\n", name, U8(*value).c_str());
    }
    std::printf("LcdLeft: %u\nLcdTop: %u\nDeviceWidth: %u\nDeviceHeight: %u\n", c.LcdLeft, c.LcdTop, c.DeviceWidth,
                c.DeviceHeight);
    const bk::Rect view = bk::LcdViewRect(c);
    std::printf("LcdView: at %d,%d, size %dx%d%s\n", view.Left, view.Top, view.Width(), view.Height(),
                c.LcdViewWidth > 0 && c.LcdViewHeight > 0 ? "" : " (around the segments: the package gives none)");
    std::printf("Sounds: %zu\n", c.Sounds.size());
    for (std::size_t i = 0; i < c.Sounds.size(); ++i) {
        std::printf("  sound %zu: code %u, %s\n", i, c.Sounds[i].Code, U8(c.Sounds[i].FileName).c_str());
    }
    std::printf("Segments: %zu\n", c.Segments.size());
    for (std::size_t i = 0; i < c.Segments.size(); ++i) {
        const auto& s = c.Segments[i];
        std::printf("  segment %zu: id %u, at %u,%u, size %ux%u, %s\n", i, s.Id, s.Left, s.Top, s.Width, s.Height,
                    U8(s.FileName).c_str());
    }
    std::printf("Buttons: %zu\n", c.Buttons.size());
    for (std::size_t i = 0; i < c.Buttons.size(); ++i) {
        const auto& b = c.Buttons[i];
        std::printf("  button %zu: code %u, at %u,%u, size %ux%u\n", i, b.Code, b.Left, b.Top, b.Width, b.Height);
    }
}

int RunInfo(const std::vector<std::string>& arguments) {
    if (arguments.size() != 1) {
        return UsageError(kInfoCommand);
    }
    if (!ArchiveIsReadable(arguments[0])) {
        return Fail(UnreadableMessage(arguments[0]));
    }
    bk::zip::PackageArchive package(arguments[0]);
    try {
        if (HasDescription(package)) {
            PrintGame(bk::ReadGameConfig(package));
            return 0;
        }
        if (HasEntry(package, u"Strings.txt")) {
            bk::MemoryStream stream;
            package.Extract(u"Strings.txt", stream);
            bk::WideStringList lines;
            lines.LoadFromStream(stream);
            bk::LanguageHeader header = bk::ReadLanguageHeader(lines);
            bk::StringTable table;
            table.LoadFromLines(lines);
            std::printf("Language: %s\nLocale: %04X\nIndex: %d\nTexts: %zu\nFlags: %s\n", U8(header.Name).c_str(),
                        static_cast<unsigned>(header.Locale), header.Index, table.Keys.Count(),
                        HasEntry(package, u"Flag1.bmp") ? "Flag1.bmp, Flag2.bmp" : "none");
            return 0;
        }
    } catch (const bk::FatalError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    } catch (const std::exception& error) {
        return Fail(arguments[0] + ": the description is damaged: " + error.what());
    }
    return Fail(arguments[0] + ": neither a game (no .CFG entry) nor a language (no Strings.txt)");
}

}  // namespace
}  // namespace bkz
