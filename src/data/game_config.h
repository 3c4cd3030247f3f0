// A game package's description file (the entry with the extension ".CFG"): the game id that
// selects the logic, the texts the menus show, the device pictures, the sounds, the LCD
// segments and the device buttons. Read in full when a game starts, and for its texts alone
// into a GameDescription when the packages are scanned.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/rect.h"

namespace bk {

class ConfigReader;
class StringTable;

namespace zip {
class PackageArchive;
}

struct SoundEntry {
    std::uint16_t Code = 0;
    std::u16string FileName;
    std::int32_t WaveIndex = -1;  // the sound's item in the game's wave list, once loaded
};

struct SegmentEntry {
    std::uint16_t Id = 0;
    std::uint16_t Left = 0;  // relative to the LCD origin, device-picture pixels
    std::uint16_t Top = 0;
    std::uint16_t Width = 0;
    std::uint16_t Height = 0;
    std::u16string FileName;
};

struct ButtonEntry {
    std::uint16_t Code = 0;  // bit Code - 1 of the ButtonMask
    std::uint16_t Left = 0;
    std::uint16_t Top = 0;
    std::uint16_t Width = 0;
    std::uint16_t Height = 0;
};

struct GameConfig {
    std::u16string GameId;
    std::u16string Name;
    std::u16string Model;
    std::u16string Series;
    std::u16string Manufacturer;
    std::u16string Year;
    std::u16string SimilarTo;
    std::u16string Photographer;
    std::u16string Programmer;
    std::u16string DevicePicture;
    std::u16string PressedPicture;
    std::uint16_t LcdLeft = 0;
    std::uint16_t LcdTop = 0;
    std::uint16_t DeviceWidth = 0;
    std::uint16_t DeviceHeight = 0;
    std::vector<SoundEntry> Sounds;
    std::vector<SegmentEntry> Segments;
    std::vector<ButtonEntry> Buttons;
    // The LCD glass as the LCD view shows it, in device-picture pixels. Packages from before
    // the LCD view do not carry it (a width of 0); LcdViewRect then finds one.
    std::uint16_t LcdViewLeft = 0;
    std::uint16_t LcdViewTop = 0;
    std::uint16_t LcdViewWidth = 0;
    std::uint16_t LcdViewHeight = 0;

    // Reads the whole layout in file order, with the group calls that a reader of a named
    // encoding would honour.
    void ReadFrom(ConfigReader& reader);
};

// The height in display pixels of the device picture when its width fills the 640-unit
// logical width of a display `displayHeight` pixels high; 0 for a description whose device has
// no width.
std::int32_t DeviceHeightOnDisplay(const GameConfig& config, std::int32_t displayHeight);

// The part of the device picture that the LCD view shows, in device-picture pixels: the
// package's own rectangle when it has one, else the box around every segment grown by 4 % of
// its size on each side; either way within the device picture. Empty without segments and
// without a rectangle of the package, or without a device size.
Rect LcdViewRect(const GameConfig& config);

// The name of the package's description entry: the first entry, in stored order, whose
// extension is ".CFG" in any case. Fatal "Cannot find config file in zip-file" when none is.
std::u16string FindDescriptionEntry(const zip::PackageArchive& package);
// Extracts and reads the description of a package.
GameConfig ReadGameConfig(const zip::PackageArchive& package);

class GameDescription {
public:
    // Opens the package at `path` and keeps it, named `displayName` in messages when one is
    // given; reads the description's texts. Fatal with the archive's problem ("not a ZIP
    // archive") when the package cannot be opened.
    static std::unique_ptr<GameDescription> Create(const std::string& path, std::u16string displayName = {});
    ~GameDescription();

    const zip::PackageArchive& Package() const { return *package_; }

    std::u16string Name;
    std::u16string Model;
    std::u16string Series;
    std::u16string Manufacturer;
    std::u16string Year;
    std::u16string SimilarTo;
    std::u16string Photographer;
    std::u16string Programmer;
    std::int32_t PreviewImage1 = -1;
    std::int32_t PreviewImage2 = -1;
    std::u16string Preview1Name = u"Preview1.bmp";
    std::u16string Preview2Name = u"Preview2.bmp";
    // Why the game cannot be played in this run, as "file: reason", once loading it failed;
    // empty while it can. The selection offers such a game no more.
    std::u16string LoadProblem;

    // Model, or when it is empty and texts exist, the text of "SModelIM02" with its last three
    // characters replaced by "-..".
    std::u16string ModelText(const StringTable* texts) const;
    // Year, or "19.." when it is empty and texts exist.
    std::u16string YearText(const StringTable* texts) const;

private:
    GameDescription() = default;
    std::unique_ptr<zip::PackageArchive> package_;
};

}  // namespace bk
