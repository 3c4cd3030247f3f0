#include "data/settings.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <type_traits>

#include "core/stream.h"
#include "core/text.h"
#include "data/config_text.h"

namespace bk {
namespace {

constexpr char kFileName[] = "BKConfig.cfg";

std::string JoinPath(const std::string& directory, const std::string& name) {
    if (directory.empty()) {
        return name;
    }
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}

std::string DirectoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsWritableDirectory(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && access(path.c_str(), W_OK) == 0;
}

std::string HomeDirectory() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        return home;
    }
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

// Creates the directory and its missing parents; true when it exists afterwards.
bool MakeDirectories(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
        return S_ISDIR(info.st_mode);
    }
    std::string parent = DirectoryOf(path);
    if (parent != path && !MakeDirectories(parent)) {
        return false;
    }
    return mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

// Writes `bytes` to a temporary file in the directory of `path` and renames it over `path`.
// The old file is replaced only once the new one is completely on disk.
bool ReplaceFile(const std::string& path, const std::uint8_t* bytes, std::size_t size) {
    std::string temporary = path + "." + std::to_string(getpid()) + ".tmp";
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    bool ok = true;
    while (ok && size > 0) {
        ssize_t written = write(fd, bytes, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        ok = written > 0;
        if (ok) {
            bytes += written;
            size -= static_cast<std::size_t>(written);
        }
    }
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        unlink(temporary.c_str());
    }
    return ok;
}

// Visits every key in the order of the file, with its name and its field.
template <typename SettingsType, typename Visitor>
void ForEachKey(SettingsType& s, Visitor&& visit) {
    visit("GameIndex", s.GameIndex);
    visit("LanguageIndex", s.LanguageIndex);
    visit("MenuIndex", s.MenuIndex);
    visit("ScreenWidth", s.ScreenWidth);
    visit("ScreenHeight", s.ScreenHeight);
    visit("ScreenDepth", s.ScreenDepth);
    visit("Fullscreen", s.Fullscreen);
    visit("SoundVolume", s.SoundVolume);
    visit("SoundInGame", s.SoundInGame);
    visit("SoundInMenu", s.SoundInMenu);
    visit("GameAShortCut", s.GameAShortCut);
    visit("GameBShortCut", s.GameBShortCut);
    visit("TimeShortCut", s.TimeShortCut);
    visit("AlarmShortCut", s.AlarmShortCut);
    visit("ResetShortCut", s.ResetShortCut);
    visit("LeftShortCut", s.LeftShortCut);
    visit("RightShortCut", s.RightShortCut);
    visit("UpLeftShortCut", s.UpLeftShortCut);
    visit("UpRightShortCut", s.UpRightShortCut);
    visit("DownLeftShortCut", s.DownLeftShortCut);
    visit("DownRightShortCut", s.DownRightShortCut);
    visit("GameABShortCut", s.GameABShortCut);
    visit("UpShortCut", s.UpShortCut);
    visit("DownShortCut", s.DownShortCut);
    visit("FireShortCut", s.FireShortCut);
    visit("ShowFramePerSecond", s.ShowFramePerSecond);
    visit("HighQualityScaling", s.HighQualityScaling);
    visit("SystemTime", s.SystemTime);
    visit("CheatMode", s.CheatMode);
    visit("GodMode", s.GodMode);
    visit("AutoplayMode", s.AutoplayMode);
    visit("LcdShadow", s.LcdShadow);
}

// The three kinds of field share no C++ type: integers are std::int32_t, switches bool and
// shortcuts ShortCut (std::uint16_t).
static_assert(!std::is_same_v<ShortCut, std::int32_t> && !std::is_same_v<ShortCut, bool>);

}  // namespace

bool ReplaceWholeFile(const std::string& path, const std::uint8_t* bytes, std::size_t size) {
    return MakeDirectories(DirectoryOf(path)) && ReplaceFile(path, bytes, size);
}

std::string SettingsFilePath(const std::string& programDirectory) {
    std::string base = JoinPath(programDirectory, "Base");
    if (IsWritableDirectory(base)) {
        return JoinPath(base, kFileName);
    }
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    std::string directory =
        configHome != nullptr && configHome[0] == '/' ? std::string(configHome) : JoinPath(HomeDirectory(), ".config");
    return JoinPath(JoinPath(directory, "blinkett"), kFileName);
}

Settings::Settings(std::string filePath) : filePath_(std::move(filePath)) {}

void Settings::Load() {
    if (filePath_.empty()) {
        return;
    }
    try {
        FileStream file(filePath_, FileStream::Mode::Read);
        if (!file.IsOpen()) {
            return;
        }
        TextConfigReader reader(file);
        ReadFrom(reader);
    } catch (const std::exception&) {
        // A file that cannot be read leaves the fields as they were.
    }
}

void Settings::Save() {
    if (filePath_.empty()) {
        return;
    }
    try {
        MemoryStream content;
        TextConfigWriter writer(content);
        WriteTo(writer);
        ReplaceWholeFile(filePath_, content.Data(), content.Length());
    } catch (const std::exception&) {
        // A file that cannot be written is simply not written.
    }
}

void Settings::WriteTo(ConfigWriter& writer) const {
    ForEachKey(*this, [&writer](const char* name, const auto& field) {
        using Field = std::decay_t<decltype(field)>;
        if constexpr (std::is_same_v<Field, bool>) {
            writer.WriteBoolean(name, field);
        } else if constexpr (std::is_same_v<Field, ShortCut>) {
            writer.WriteString(name, Utf16ToCp1252(FormatShortCut(field)));
        } else {
            writer.WriteInteger(name, field);
        }
    });
}

void Settings::ReadFrom(ConfigReader& reader) {
    ForEachKey(*this, [&reader](const char* name, auto& field) {
        using Field = std::decay_t<decltype(field)>;
        if constexpr (std::is_same_v<Field, bool>) {
            field = reader.ReadBoolean(name, field);
        } else if constexpr (std::is_same_v<Field, ShortCut>) {
            std::string text = reader.ReadString(name, Utf16ToCp1252(FormatShortCut(field)));
            ShortCut parsed = ParseShortCut(Cp1252ToUtf16(text));
            if (parsed != 0) {
                field = parsed;
            }
        } else {
            field = reader.ReadInteger(name, field);
        }
    });
    LcdShadow = std::clamp(LcdShadow, 0, kMaxLcdShadow);
}

void Settings::ApplyDisplay() {
    if (Display == nullptr) {
        return;
    }
    Display->SetDisplayMode(ScreenWidth, ScreenHeight, ScreenDepth);
    Display->SetControlSize(ScreenWidth, ScreenHeight);
    Display->SetWaitForVerticalBlank(false);
    Display->SetFullScreen(Fullscreen);
}

std::int32_t VolumeToAttenuation(std::int32_t percent) {
    percent = std::clamp(percent, 1, 100);
    // 1000 × log2(percent / 100), as log10 times 1000 / log10(2), in 80-bit precision and
    // truncated. The rounding of the factor puts the products for halvings just short of the
    // whole number, so 50 % gives -999 and 25 % gives -1999.
    long double attenuation = std::log10(static_cast<long double>(percent) / 100.0L) * 3321.9280948873623L;
    return static_cast<std::int32_t>(attenuation);
}

}  // namespace bk
