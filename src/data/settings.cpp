#include "data/settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <type_traits>

#include "core/file_system.h"
#include "core/stream.h"
#include "core/text.h"
#include "data/config_text.h"

namespace bk {
namespace {

constexpr char kFileName[] = "BKConfig.cfg";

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
    visit("SaveStateShortCut", s.SaveStateShortCut);
    visit("LoadStateShortCut", s.LoadStateShortCut);
}

// The three kinds of field share no C++ type: integers are std::int32_t, switches bool and
// shortcuts ShortCut (std::uint16_t).
static_assert(!std::is_same_v<ShortCut, std::int32_t> && !std::is_same_v<ShortCut, bool>);

}  // namespace

std::string SettingsFilePath(const std::string& programDirectory) {
    std::string base = JoinPath(programDirectory, "Base");
    if (IsWritableDirectory(base)) {
        return JoinPath(base, kFileName);
    }
    return UserSettingsFilePath();
}

std::string UserSettingsFilePath() {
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
        if (MakeDirectories(DirectoryOf(filePath_))) {
            ReplaceFile(filePath_, {content.Data(), content.Length()});
        }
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
