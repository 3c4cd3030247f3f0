#include "data/settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <vector>

#include "core/file_system.h"
#include "core/notice.h"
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
    visit("GameView", s.GameView);
}

// The three kinds of field share no C++ type: integers are std::int32_t, switches bool and
// shortcuts ShortCut (std::uint16_t).
static_assert(!std::is_same_v<ShortCut, std::int32_t> && !std::is_same_v<ShortCut, bool>);

// A line of the file as a message quotes it: in UTF-8 (the file is Windows-1252), control
// bytes as "?", and a long line cut short, so that any file makes a readable message.
std::string Shown(const std::string& line) {
    constexpr std::size_t kLongest = 60;
    std::string text = line.substr(0, kLongest);
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 32) {
            c = '?';
        }
    }
    text = Utf16ToUtf8(Cp1252ToUtf16(text));
    return line.size() > kLongest ? text + "..." : text;
}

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
    CheckKeeping();
    try {
        FileStream file(filePath_, FileStream::Mode::Read);
        if (!file.IsOpen()) {
            return;
        }
        // A hand-edited file loses only its bad lines, never the good ones around them.
        TextConfigReader reader(file, StrayEnd::Skipped);
        ReadFrom(reader);
        std::vector<ConfigLineProblem> problems = reader.LineProblems();
        std::stable_sort(problems.begin(), problems.end(),
                         [](const auto& a, const auto& b) { return a.Line < b.Line; });
        for (const ConfigLineProblem& problem : problems) {
            Notice(filePath_ + ", line " + std::to_string(problem.Line) + ": \"" + Shown(problem.Text) + "\": " +
                   problem.Reason);
        }
    } catch (const std::exception&) {
        // A file that cannot be read leaves the fields as they were.
    }
}

void Settings::TellKeepProblem(std::string problem) {
    keepProblem_ = std::move(problem);
    if (!keepProblemTold_) {
        keepProblemTold_ = true;
        Notice(keepProblem_);
    }
}

bool Settings::CheckKeeping() {
    std::string problem = ReplaceProblem(filePath_);
    if (problem.empty()) {
        return true;
    }
    TellKeepProblem("the settings will not be kept: " + filePath_ + " " + problem);
    return false;
}

void Settings::Save() {
    if (filePath_.empty() || !CheckKeeping()) {
        return;
    }
    bool written = false;
    try {
        MemoryStream content;
        TextConfigWriter writer(content);
        WriteTo(writer);
        written = MakeDirectories(DirectoryOf(filePath_)) && ReplaceFile(filePath_, {content.Data(), content.Length()});
    } catch (const std::exception&) {
        // Reported below like any other failure to write.
    }
    if (written) {
        keepProblem_.clear();
    } else {
        TellKeepProblem("the settings could not be written to " + filePath_);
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
    auto* tree = dynamic_cast<ConfigTree*>(&reader);
    ForEachKey(*this, [&reader, tree](const char* name, auto& field) {
        using Field = std::decay_t<decltype(field)>;
        if constexpr (std::is_same_v<Field, bool>) {
            field = reader.ReadBoolean(name, field);
        } else if constexpr (std::is_same_v<Field, ShortCut>) {
            std::string text = reader.ReadString(name, Utf16ToCp1252(FormatShortCut(field)));
            ShortCut parsed = ParseShortCut(Cp1252ToUtf16(text));
            if (parsed != 0) {
                field = parsed;
            } else if (tree != nullptr && !text.empty()) {
                tree->ReportLine(name, "names no key, the shortcut stays as it was");
            }
        } else {
            field = reader.ReadInteger(name, field);
        }
    });
    LcdShadow = std::clamp(LcdShadow, 0, kMaxLcdShadow);
    if (GameView != kGameViewDevice && GameView != kGameViewLcd) {
        GameView = kGameViewDevice;
    }
    if (tree != nullptr) {
        // The file holds only the keys above, at the top level; anything else is a typing
        // mistake the user should hear of.
        for (const auto& child : tree->Root().Children()) {
            bool known = false;
            ForEachKey(*this, [&](const char* name, const auto&) {
                known = known || tree->Root().FindChild(name) == child.get();
            });
            if (!known && !child->Name().empty()) {
                tree->ReportNode(*child, child->IsGroup ? "the settings have no groups, ignored"
                                                        : "no such setting, ignored");
            }
        }
    }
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
