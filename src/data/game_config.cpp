/*
 * Reads a game package's description into a GameConfig, derives the LCD view rectangle and the
 * device's height on a display from it, and builds the GameDescription that the package scan
 * keeps. ReadFrom takes every value by position: all names are empty except the four LCD view
 * values, so the order of the calls is the file layout. ReadGameConfig extracts the first ".CFG"
 * entry into memory and runs ReadFrom over a BinaryConfigReader. GameDescription::Create keeps the
 * opened archive and copies only the texts from a full read.
 */
#include "data/game_config.h"

#include <algorithm>
#include <limits>
#include <string>

#include "core/fatal_error.h"
#include "core/stream.h"
#include "core/text.h"
#include "data/config.h"
#include "data/config_binary.h"
#include "data/string_table.h"
#include "data/zip/package_archive.h"

namespace bk {
namespace {

// Every text of the description is a short string whose bytes are converted by Cp1252ToUtf16.
std::u16string Text(ConfigReader& reader) {
    return Cp1252ToUtf16(reader.ReadShortString("", ""));
}

// A list of entries, each in a group named by its index. Every entry takes bytes of the
// file, so a damaged count ends at the end of the data instead of allocating for it.
template <typename Entry, typename ReadEntry>
void ReadList(ConfigReader& reader, std::vector<Entry>& list, ReadEntry readEntry) {
    // A count of 0 or below reads no entries. The list is cleared first in every case, so entries
    // from an earlier read never survive.
    std::int32_t count = reader.ReadInteger("", 0);
    list.clear();
    for (std::int32_t i = 0; i < count; ++i) {
        // Each entry's group is named by its index in decimal: "0", "1", and so on.
        reader.EnterGroup(std::to_string(i));
        // Fields that the callback does not read keep their defaults, for example
        // SoundEntry::WaveIndex stays -1.
        Entry entry;
        readEntry(entry);
        list.push_back(std::move(entry));
        reader.LeaveGroup();
    }
}

}  // namespace

void GameConfig::ReadFrom(ConfigReader& reader) {
    GameId = Text(reader);
    Name = Text(reader);
    Model = Text(reader);
    Series = Text(reader);
    Manufacturer = Text(reader);
    Year = Text(reader);
    SimilarTo = Text(reader);
    Photographer = Text(reader);
    Programmer = Text(reader);
    // The device group holds the two picture names, then the LCD origin and the device size as
    // 16-bit words.
    reader.EnterGroup("");
    DevicePicture = Text(reader);
    PressedPicture = Text(reader);
    LcdLeft = reader.ReadWord("", 0);
    LcdTop = reader.ReadWord("", 0);
    DeviceWidth = reader.ReadWord("", 0);
    DeviceHeight = reader.ReadWord("", 0);
    reader.LeaveGroup();
    reader.EnterGroup("");
    // Each sound entry is a code followed by its file name.
    ReadList(reader, Sounds, [&](SoundEntry& e) {
        e.Code = reader.ReadWord("", 0);
        e.FileName = Text(reader);
    });
    reader.LeaveGroup();
    reader.EnterGroup("");
    // Each segment entry is an id, a box relative to the LCD origin and a file name.
    ReadList(reader, Segments, [&](SegmentEntry& e) {
        e.Id = reader.ReadWord("", 0);
        e.Left = reader.ReadWord("", 0);
        e.Top = reader.ReadWord("", 0);
        e.Width = reader.ReadWord("", 0);
        e.Height = reader.ReadWord("", 0);
        e.FileName = Text(reader);
    });
    reader.LeaveGroup();
    reader.EnterGroup("");
    // Button entries are a code and a box, with no file name.
    ReadList(reader, Buttons, [&](ButtonEntry& e) {
        e.Code = reader.ReadWord("", 0);
        e.Left = reader.ReadWord("", 0);
        e.Top = reader.ReadWord("", 0);
        e.Width = reader.ReadWord("", 0);
        e.Height = reader.ReadWord("", 0);
    });
    reader.LeaveGroup();
    // Added after the buttons, so that older programs read newer packages (they stop before
    // it) and older packages end here.
    std::int64_t position = 0;
    std::int64_t size = 0;
    // The view group is read only when the stream reports both its position and its size and bytes
    // remain after the buttons. Otherwise the four fields keep 0, which LcdViewRect takes as "no
    // rectangle".
    if (reader.Source().GetPosition(position) && reader.Source().GetSize(size) && position < size) {
        reader.EnterGroup("");
        LcdViewLeft = reader.ReadWord("LcdViewLeft", 0);
        LcdViewTop = reader.ReadWord("LcdViewTop", 0);
        LcdViewWidth = reader.ReadWord("LcdViewWidth", 0);
        LcdViewHeight = reader.ReadWord("LcdViewHeight", 0);
        reader.LeaveGroup();
    }
}

Rect LcdViewRect(const GameConfig& config) {
    const Rect picture{0, 0, config.DeviceWidth, config.DeviceHeight};
    // The package's rectangle is used only when both its width and its height are positive. Its
    // right edge is Left + Width, so Left 10 and Width 100 give 110 before clipping to the
    // picture.
    if (config.LcdViewWidth > 0 && config.LcdViewHeight > 0) {
        return Intersect(picture, {config.LcdViewLeft, config.LcdViewTop, config.LcdViewLeft + config.LcdViewWidth,
                                   config.LcdViewTop + config.LcdViewHeight});
    }
    Rect box;
    for (const SegmentEntry& s : config.Segments) {
        // Segments with no width or no height do not count. Each counted segment is moved from
        // LCD-relative to picture coordinates: LcdLeft 50 plus Left 10 gives 60, and Width 20
        // makes the right edge 80.
        if (s.Width > 0 && s.Height > 0) {
            const std::int32_t left = config.LcdLeft + s.Left;
            const std::int32_t top = config.LcdTop + s.Top;
            box = Union(box, {left, top, left + s.Width, top + s.Height});
        }
    }
    // Without a counted segment there is nothing to grow.
    if (box.IsEmpty()) {
        return {};
    }
    // The segments' box cuts through the outermost figures' edges; a margin shows the glass
    // around them, as the package's own rectangle would.
    const std::int32_t dx = (box.Width() * 4 + 50) / 100;
    const std::int32_t dy = (box.Height() * 4 + 50) / 100;
    return Intersect(picture, {box.Left - dx, box.Top - dy, box.Right + dx, box.Bottom + dy});
}

std::u16string FindDescriptionEntry(const zip::PackageArchive& package) {
    const WideStringList& names = package.EntryNames();
    for (std::size_t i = 0; i < names.Count(); ++i) {
        const std::u16string& name = names[i];
        std::size_t dot = name.rfind(u'.');
        // Only the text from the last dot on is compared, upper-cased. A name without a dot is
        // skipped, and "A.CFG.BAK" ends in ".BAK", so it does not match.
        if (dot != std::u16string::npos && UpperCase(std::u16string_view(name).substr(dot)) == u".CFG") {
            return name;
        }
    }
    Fatal(u"Cannot find config file in zip-file");
}

GameConfig ReadGameConfig(const zip::PackageArchive& package) {
    MemoryStream stream;
    package.Extract(FindDescriptionEntry(package), stream);
    // The whole entry is extracted into memory before the binary reader reads from it.
    BinaryConfigReader reader(stream);
    GameConfig config;
    config.ReadFrom(reader);
    return config;
}

std::unique_ptr<GameDescription> GameDescription::Create(const std::string& path, std::u16string displayName) {
    std::unique_ptr<GameDescription> description(new GameDescription());
    description->package_ = zip::PackageArchive::Create(path);
    // The display name is set before the problem check. The FatalError carries only the archive's
    // problem text, converted from UTF-8.
    if (!displayName.empty()) {
        description->package_->SetDisplayName(std::move(displayName));
    }
    if (!description->package_->Problem().empty()) {
        throw FatalError(Utf8ToUtf16(description->package_->Problem()));
    }
    GameConfig config = ReadGameConfig(*description->package_);
    // Only the texts are moved out. The game id, pictures, sizes and lists go away with `config`.
    description->Name = std::move(config.Name);
    description->Model = std::move(config.Model);
    description->Series = std::move(config.Series);
    description->Manufacturer = std::move(config.Manufacturer);
    description->Year = std::move(config.Year);
    description->SimilarTo = std::move(config.SimilarTo);
    description->Photographer = std::move(config.Photographer);
    description->Programmer = std::move(config.Programmer);
    return description;
}

GameDescription::~GameDescription() = default;

std::u16string GameDescription::ModelText(const StringTable* texts) const {
    if (!Model.empty() || texts == nullptr) {
        return Model;
    }
    std::u16string text = texts->Lookup(u"SModelIM02");
    // The last three characters are cut. A 7-character text keeps 4, and a text shorter than 3
    // keeps none and becomes just "-..".
    std::size_t keep = text.size() >= 3 ? text.size() - 3 : 0;
    return text.substr(0, keep) + u"-..";
}

std::u16string GameDescription::YearText(const StringTable* texts) const {
    // Without a string table an empty Year is returned as it is.
    if (!Year.empty() || texts == nullptr) {
        return Year;
    }
    return u"19..";
}

std::int32_t DeviceHeightOnDisplay(const GameConfig& config, std::int32_t displayHeight) {
    // The logical screen the device picture is fitted to.
    constexpr std::int64_t kLogicalWidth = 640;
    constexpr std::int64_t kLogicalHeight = 480;
    // A damaged description may give the device no width; it then takes no height rather than
    // ending the program in a division by zero.
    if (config.DeviceWidth == 0) {
        return 0;
    }
    // The arithmetic is 64-bit, so the product of a 16-bit height, 640 and a 32-bit display height
    // cannot overflow. Example: width 400, height 300, display 480 gives 300·640·480 / (400·480) =
    // 480. Division truncates toward zero, and a negative display height gives a negative result.
    std::int64_t height = std::int64_t{config.DeviceHeight} * kLogicalWidth * displayHeight /
                          (std::int64_t{config.DeviceWidth} * kLogicalHeight);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(height, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace bk
