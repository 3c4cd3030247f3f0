// bkz check PACKAGE: loads a package the way the program will and reports every problem.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "command.h"
#include "core/fatal_error.h"
#include "core/stream.h"
#include "core/text.h"
#include "core/wide_string_list.h"
#include "data/package_manager.h"
#include "data/string_table.h"
#include "data/wave.h"
#include "data/zip/package_archive.h"
#include "games/driver_registry.h"
#include "data/game_config.h"

namespace bkz {
namespace {

int RunCheck(const std::vector<std::string>& arguments);

const Command kCheckCommand{"check", "PACKAGE",
                            "loads the package as the program will: a game's description, pictures,\n"
                            "sounds, previews and game id; a language's Strings.txt and flags. Prints\n"
                            "every problem, exit status 1 when there is any; warns about a button\n"
                            "label that does not fit between the button's ends or is off its middle",
                            50, RunCheck};
const BkzCommand kRegistration(kCheckCommand);

// The sound codes each game logic can ask for; a game package must answer every one.
struct GameSounds {
    std::u16string_view logicOf;  // an id of the logic's games (ids are matched by their logic)
    int count;                    // codes 1..count
};
constexpr GameSounds kSoundCodes[] = {
    {u"EG26_Egg", 8},       {u"IM02_JustYouWait", 8}, {u"IM50_SpaceFlight", 8},       {u"FR27_Fire", 5},
    {u"OC22_Octopus", 5},   {u"IM03_MysteriesOfTheOcean", 5}, {u"IM04_MerryCook", 5}, {u"IM23_Autoslalom", 8},
    {u"IM50_MerryArithmetics", 4}, {u"CE01_Rhythm", 1},
};

class Checker {
public:
    explicit Checker(const std::string& path) : path_(path), package_(path) {}

    int Run() {
        if (!ArchiveIsReadable(path_)) {
            return Fail(UnreadableMessage(path_));
        }
        bool game = false;
        for (std::size_t i = 0; i < package_.EntryNames().Count(); ++i) {
            game = game || bk::UpperCase(package_.EntryNames()[i]).ends_with(u".CFG");
        }
        if (game) {
            CheckGame();
        } else if (Has(u"Strings.txt")) {
            CheckLanguage();
        } else {
            Problem("neither a game (no .CFG entry) nor a language (no Strings.txt)");
        }
        // Every other picture and sound in the package must load too.
        for (std::size_t i = 0; i < package_.EntryNames().Count(); ++i) {
            const std::u16string& name = package_.EntryNames()[i];
            if (checked_.count(bk::UpperCase(name)) != 0) {
                continue;
            }
            std::u16string upper = bk::UpperCase(name);
            if (upper.ends_with(u".BMP") || upper.ends_with(u".JPG")) {
                Picture(name);
            } else if (upper.ends_with(u".WAV")) {
                Sound(name);
            }
        }
        for (const auto& p : problems_) {
            std::printf("%s: %s\n", path_.c_str(), p.c_str());
        }
        for (const auto& w : warnings_) {
            std::printf("%s: warning: %s\n", path_.c_str(), w.c_str());
        }
        return problems_.empty() ? 0 : 1;
    }

private:
    void Problem(const std::string& text) { problems_.push_back(text); }
    // What the program copes with but the package's maker should hear of; no failure.
    void Warning(const std::string& text) { warnings_.push_back(text); }
    bool Has(std::u16string_view name) const {
        for (std::size_t i = 0; i < package_.EntryNames().Count(); ++i) {
            if (bk::EqualNoCase(package_.EntryNames()[i], name)) {
                return true;
            }
        }
        return false;
    }
    template <typename Body>
    bool Try(Body body) {
        try {
            body();
            return true;
        } catch (const bk::zip::UnpackError& e) {
            // The program's message, then what the tools can say beyond it: the result code and
            // the decoder's reason.
            std::string detail = " (result " + std::to_string(e.Code());
            if (!e.Reason().empty()) {
                detail += ": " + std::string(e.Reason());
            }
            Problem(e.what() + detail + ")");
        } catch (const bk::FatalError& e) {
            Problem(e.what());
        } catch (const std::exception& e) {
            Problem(e.what());
        }
        return false;
    }
    bk::Bitmap Picture(const std::u16string& name) {
        checked_.insert(bk::UpperCase(name));
        bk::Bitmap picture;
        Try([&] { picture = bk::LoadPackagePicture(package_, name); });
        if (!picture.Empty() && bk::UpperCase(name).starts_with(u"BUTTONS/")) {
            CheckButtonLabel(name, picture);
        }
        return picture;
    }

    // A button's label must stand within the room between the button's ends (its arrows, in
    // the highlighted picture, or the pause sign) and in its middle. The room, in 256ths of
    // the picture's width, is the skin's: 46..210 for command buttons, 66..226 for the paused
    // picture. The label's ink is found in the middle band of rows as what differs from the
    // panel's face just inside the scanned columns.
    void CheckButtonLabel(const std::u16string& name, const bk::Bitmap& picture) {
        const bool paused = bk::UpperCase(name) == u"BUTTONS/PAUSED.BMP";
        const int w = picture.Width();
        auto at = [w](int units) { return units * w / 256; };
        const int roomLeft = at(paused ? 66 : 46), roomRight = at(paused ? 226 : 210);
        const int scanLeft = at(paused ? 58 : 34), scanRight = at(paused ? 240 : 222);
        int inkLeft = w, inkRight = -1;
        for (int y = picture.Height() * 3 / 10; y < picture.Height() * 7 / 10; ++y) {
            const bk::Pixel face = picture.At(scanLeft, y);
            for (int x = scanLeft + 1; x < scanRight; ++x) {
                const bk::Pixel p = picture.At(x, y);
                int d = std::abs(bk::PixelRed(p) - bk::PixelRed(face)) +
                        std::abs(bk::PixelGreen(p) - bk::PixelGreen(face)) +
                        std::abs(bk::PixelBlue(p) - bk::PixelBlue(face));
                if (d > 96) {
                    inkLeft = std::min(inkLeft, x);
                    inkRight = std::max(inkRight, x + 1);
                }
            }
        }
        if (inkRight < 0) {
            return;  // no label
        }
        const std::string what = bk::Utf16ToUtf8(name) + ": the label";
        if (inkLeft < roomLeft || inkRight > roomRight) {
            Warning(what + " (pixels " + std::to_string(inkLeft) + ".." + std::to_string(inkRight) +
                                ") does not fit between pixels " + std::to_string(roomLeft) + " and " +
                                std::to_string(roomRight));
        } else if (std::abs((inkLeft + inkRight) - (roomLeft + roomRight)) > 2 * std::max(2, at(3))) {
            Warning(what + " (pixels " + std::to_string(inkLeft) + ".." + std::to_string(inkRight) +
                                ") is not centred between pixels " + std::to_string(roomLeft) + " and " +
                                std::to_string(roomRight));
        }
    }
    void Sound(const std::u16string& name) {
        checked_.insert(bk::UpperCase(name));
        bk::Wave wave;
        Try([&] { bk::LoadPackageSound(package_, name, wave); });
    }

    void CheckGame() {
        bk::GameConfig config;
        if (!Try([&] {
                checked_.insert(bk::UpperCase(bk::FindDescriptionEntry(package_)));
                config = bk::ReadGameConfig(package_);
            })) {
            return;
        }
        const bk::DriverRow* row = bk::DriverRegistry::FindRow(config.GameId);
        if (row == nullptr) {
            Problem("Cannot find module " + bk::Utf16ToUtf8(config.GameId));
        } else if (static_cast<std::int32_t>(config.Segments.size()) > row->Settings.SegmentCapacity) {
            Problem(std::to_string(config.Segments.size()) + " segments, but the game shows only " +
                    std::to_string(row->Settings.SegmentCapacity));
        }
        bk::Bitmap device = Picture(config.DevicePicture);
        bk::Bitmap pressed = Picture(config.PressedPicture);
        if (!device.Empty() && !pressed.Empty() &&
            (device.Width() != pressed.Width() || device.Height() != pressed.Height())) {
            Problem("the pressed-buttons picture is not the size of the device picture");
        }
        if (!device.Empty() && (device.Width() != config.DeviceWidth || device.Height() != config.DeviceHeight)) {
            Problem("the device picture is " + std::to_string(device.Width()) + "x" + std::to_string(device.Height()) +
                    ", the description says " + std::to_string(config.DeviceWidth) + "x" +
                    std::to_string(config.DeviceHeight));
        }
        std::set<int> answered;
        for (const auto& sound : config.Sounds) {
            Sound(sound.FileName);
            answered.insert(sound.Code);
        }
        for (const auto& game : kSoundCodes) {
            if (game.logicOf != config.GameId) {
                continue;
            }
            for (int code = 1; code <= game.count; ++code) {
                if (answered.count(code) == 0) {
                    Problem("no sound for the game's sound code " + std::to_string(code));
                }
            }
        }
        for (std::size_t i = 0; i < config.Segments.size(); ++i) {
            const auto& s = config.Segments[i];
            bk::Bitmap picture = Picture(s.FileName);
            if (!picture.Empty() && (picture.Width() != s.Width || picture.Height() != s.Height)) {
                Problem("segment " + std::to_string(i) + ": the picture is not the size the description gives");
            }
            if (config.LcdLeft + s.Left + s.Width > config.DeviceWidth ||
                config.LcdTop + s.Top + s.Height > config.DeviceHeight) {
                Problem("segment " + std::to_string(i) + " lies outside the device picture");
            }
        }
        for (std::size_t i = 0; i < config.Buttons.size(); ++i) {
            const auto& b = config.Buttons[i];
            if (b.Code < 1 || b.Code > 13 || b.Code == 8 || b.Code == 9) {
                Problem("button " + std::to_string(i) + " has code " + std::to_string(b.Code) +
                        ", which stands for no button");
            }
            if (b.Left + b.Width > config.DeviceWidth || b.Top + b.Height > config.DeviceHeight) {
                Problem("button " + std::to_string(i) + " lies outside the device picture");
            }
        }
        if (config.LcdViewWidth > 0 && config.LcdViewHeight > 0 &&
            (config.LcdViewLeft + config.LcdViewWidth > config.DeviceWidth ||
             config.LcdViewTop + config.LcdViewHeight > config.DeviceHeight)) {
            // The program shows the part inside the picture.
            Warning("the LCD view's rectangle (at " + std::to_string(config.LcdViewLeft) + "," +
                    std::to_string(config.LcdViewTop) + ", size " + std::to_string(config.LcdViewWidth) + "x" +
                    std::to_string(config.LcdViewHeight) + ") reaches outside the device picture");
        }
        Picture(u"Preview1.bmp");
        Picture(u"Preview2.bmp");
    }

    void CheckLanguage() {
        checked_.insert(u"STRINGS.TXT");
        Try([&] {
            bk::MemoryStream stream;
            bk::ExtractPackageEntry(package_, u"Strings.txt", stream);
            bk::WideStringList lines;
            lines.LoadFromStream(stream);
            bool marker = false;
            for (std::size_t i = 0; i < lines.Count(); ++i) {
                marker = marker || bk::UpperCase(lines[i]) == u"[STRINGS]";
            }
            if (!marker) {
                Problem("Strings.txt has no [STRINGS] line: every text would show its id");
            }
            bk::LanguageHeader header = bk::ReadLanguageHeader(lines);
            if (header.Locale == 0) {
                Problem("Strings.txt gives no LOCALE");
            }
        });
        if (Has(u"Flag1.bmp") != Has(u"Flag2.bmp")) {
            Problem("a language needs both Flag1.bmp and Flag2.bmp, or neither");
        }
    }

    std::string path_;
    bk::zip::PackageArchive package_;
    std::vector<std::string> problems_;
    std::vector<std::string> warnings_;
    std::set<std::u16string> checked_;
};

int RunCheck(const std::vector<std::string>& arguments) {
    if (arguments.size() != 1) {
        return UsageError(kCheckCommand);
    }
    Checker checker(arguments[0]);
    return checker.Run();
}

}  // namespace
}  // namespace bkz
