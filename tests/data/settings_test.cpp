#include "data/settings.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/captured_notices.h"
#include "core/stream.h"
#include "data/config_text.h"

namespace bk {
namespace fs = std::filesystem;
namespace {

constexpr char kDefaultFile[] =
    "GameIndex = 0\r\n"
    "LanguageIndex = -1\r\n"
    "MenuIndex = 0\r\n"
    "ScreenWidth = 1024\r\n"
    "ScreenHeight = 768\r\n"
    "ScreenDepth = 32\r\n"
    "Fullscreen = 1\r\n"
    "SoundVolume = 100\r\n"
    "SoundInGame = 1\r\n"
    "SoundInMenu = 1\r\n"
    "GameAShortCut = \"A\"\r\n"
    "GameBShortCut = \"B\"\r\n"
    "TimeShortCut = \"T\"\r\n"
    "AlarmShortCut = \"Ctrl+L\"\r\n"
    "ResetShortCut = \"Ctrl+R\"\r\n"
    "LeftShortCut = \"Left\"\r\n"
    "RightShortCut = \"Right\"\r\n"
    "UpLeftShortCut = \"Home\"\r\n"
    "UpRightShortCut = \"PgUp\"\r\n"
    "DownLeftShortCut = \"End\"\r\n"
    "DownRightShortCut = \"PgDn\"\r\n"
    "GameABShortCut = \"C\"\r\n"
    "UpShortCut = \"Up\"\r\n"
    "DownShortCut = \"Down\"\r\n"
    "FireShortCut = \"Space\"\r\n"
    "ShowFramePerSecond = 0\r\n"
    "HighQualityScaling = 1\r\n"
    "SystemTime = 0\r\n"
    "CheatMode = 0\r\n"
    "GodMode = 0\r\n"
    "AutoplayMode = 0\r\n"
    "LcdShadow = 0\r\n"
    "SaveStateShortCut = \"F2\"\r\n"
    "LoadStateShortCut = \"F4\"\r\n"
    "GameView = 0\r\n";

std::string WrittenText(const Settings& settings) {
    MemoryStream stream;
    TextConfigWriter writer(stream);
    settings.WriteTo(writer);
    auto bytes = stream.Bytes();
    return std::string(bytes.begin(), bytes.end());
}

void ReadText(Settings& settings, const std::string& text) {
    MemoryStream stream(std::vector<std::uint8_t>(text.begin(), text.end()));
    TextConfigReader reader(stream);
    settings.ReadFrom(reader);
}

std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFileText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A fresh directory, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "bk_settings_XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// Sets an environment variable for the scope of the test and restores it afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }

private:
    std::string name_;
    std::optional<std::string> old_;
};

TEST(SettingsTest, DefaultsWriteTheThirtyOneLinesThenTheLaterKeys) {
    Settings settings;
    std::string text = WrittenText(settings);
    EXPECT_EQ(text, kDefaultFile);

    // Reading them back into changed settings restores every default.
    Settings changed;
    changed.GameIndex = 3;
    changed.LanguageIndex = 2;
    changed.Fullscreen = false;
    changed.AlarmShortCut = VK_F1;
    changed.AutoplayMode = true;
    changed.LcdShadow = 30;
    ReadText(changed, text);
    EXPECT_EQ(WrittenText(changed), kDefaultFile);

    // A file from before the shadow existed leaves it off; a shadow beyond the strongest is
    // cut to it.
    const struct {
        const char* Text;
        std::int32_t Shadow;
    } shadows[] = {
        {"AutoplayMode = 0\r\n", 0}, {"LcdShadow = 20\r\n", 20}, {"LcdShadow = 90\r\n", 40}, {"LcdShadow = -5\r\n", 0}};
    for (const auto& c : shadows) {
        Settings read;
        ReadText(read, c.Text);
        EXPECT_EQ(read.LcdShadow, c.Shadow) << c.Text;
    }
    // The view: older files show the device; a value that names no view too.
    const struct {
        const char* Text;
        std::int32_t View;
    } views[] = {{"LcdShadow = 20\r\n", kGameViewDevice},
                 {"GameView = 1\r\n", kGameViewLcd},
                 {"GameView = 2\r\n", kGameViewDevice},
                 {"GameView = -1\r\n", kGameViewDevice}};
    for (const auto& c : views) {
        Settings read;
        ReadText(read, c.Text);
        EXPECT_EQ(read.GameView, c.View) << c.Text;
    }
}

TEST(SettingsTest, BadValuesReadAsTheFormatDictates) {
    Settings settings;
    settings.SoundVolume = 55;  // not in the file: kept
    ReadText(settings,
             "AutoplayMode = 1\r\n"         // order does not matter
             "Unknown = 5\r\n"              // unknown keys are ignored
             "ScreenWidth = wide\r\n"       // not a number: 0, not the default
             "ScreenHeight = $300\r\n"      // hexadecimal
             "Fullscreen = 2\r\n"           // any non-zero number is true
             "SoundInGame = yes\r\n"        // not a number: false
             "LanguageIndex = 99\r\n"       // no range check while loading
             "FireShortCut = \"\"\r\n"      // empty: the shortcut stays
             "UpShortCut = \"Banana\"\r\n"  // no key of that name: stays
             "AlarmShortCut = \"^L\"\r\n"   // the short form of Ctrl+
             "ResetShortCut = \"shift+f5\"\r\n"
             "group GameIndex\r\n"  // a group of that name holds no value: 0
             "end\r\n");
    EXPECT_EQ(settings.ScreenWidth, 0);
    EXPECT_EQ(settings.ScreenHeight, 768);
    EXPECT_TRUE(settings.Fullscreen);
    EXPECT_FALSE(settings.SoundInGame);
    EXPECT_EQ(settings.LanguageIndex, 99);
    EXPECT_EQ(settings.SoundVolume, 55);
    EXPECT_EQ(settings.FireShortCut, VK_SPACE);
    EXPECT_EQ(settings.UpShortCut, VK_UP);
    EXPECT_EQ(settings.AlarmShortCut, kShortCutCtrl | (VK_A + 11));
    EXPECT_EQ(settings.ResetShortCut, kShortCutShift | (VK_F1 + 4));
    EXPECT_EQ(settings.GameIndex, 0);
    EXPECT_TRUE(settings.AutoplayMode);

    std::string written = WrittenText(settings);
    EXPECT_NE(written.find("Fullscreen = 1\r\n"), std::string::npos);
    EXPECT_NE(written.find("AlarmShortCut = \"Ctrl+L\"\r\n"), std::string::npos);
    EXPECT_NE(written.find("ResetShortCut = \"Shift+F5\"\r\n"), std::string::npos);
    EXPECT_EQ(written.find("Unknown"), std::string::npos);
}

TEST(SettingsTest, LoadAndSaveThroughTheFile) {
    TempDir dir;
    fs::path path = dir.Path() / "sub" / "dir" / "BKConfig.cfg";

    // No file: the defaults; saving creates the directories and the file.
    Settings first(path.string());
    first.Load();
    EXPECT_EQ(WrittenText(first), kDefaultFile);
    first.GameIndex = 4;
    first.SoundVolume = 25;
    first.DownShortCut = kShortCutAlt | VK_F24;
    first.Save();
    ASSERT_TRUE(fs::exists(path));

    Settings second(path.string());
    second.Load();
    EXPECT_EQ(second.GameIndex, 4);
    EXPECT_EQ(second.SoundVolume, 25);
    EXPECT_EQ(second.DownShortCut, kShortCutAlt | VK_F24);
    EXPECT_EQ(WrittenText(second), FileText(path));
    // Only the file itself is left in the directory.
    EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);
}

TEST(SettingsTest, DamagedFilesLeaveTheCurrentValues) {
    static constexpr char kBinaryJunk[] = "\0\xFF\r\n\r\r\n= = =\r\ngroup \r\nend\r\nend";
    CapturedNotices notices;
    TempDir dir;
    fs::path path = dir.Path() / "BKConfig.cfg";
    const std::string damaged[] = {
        std::string(kBinaryJunk, sizeof kBinaryJunk - 1),
        "group GameIndex\r\ngroup GameIndex\r\n",
    };
    for (const std::string& text : damaged) {
        WriteFileText(path, text);
        Settings settings(path.string());
        settings.Load();
        EXPECT_EQ(WrittenText(settings), kDefaultFile);
    }

    // A directory where the file should be cannot be read as a file either.
    fs::remove(path);
    fs::create_directory(path);
    Settings settings(path.string());
    settings.Load();
    settings.Save();
    EXPECT_EQ(WrittenText(settings), kDefaultFile);
    EXPECT_TRUE(fs::is_directory(path));
}

TEST(SettingsTest, HandEditedFileKeepsItsGoodLinesAndNamesTheBadOnes) {
    CapturedNotices notices;
    TempDir dir;
    fs::path path = dir.Path() / "BKConfig.cfg";
    // Written by an editor that ends lines with LF alone, with a few mistakes among them.
    WriteFileText(path,
                  "GameIndex = 3\n"
                  "SoundVolume = loud\n"            // 2
                  "Fullscreen = 0\n"
                  "GameAShortCut = \"NoSuchKey\"\n"  // 4
                  "MenuIndx = 1\n"                  // 5
                  "end\n"                           // 6
                  "MenuIndex = 1\n"
                  "just a note\n"                   // 8
                  "group Sound\n"                   // 9
                  "end\n"
                  "\x01\xE9" + std::string(70, 'x') + "\n");  // 11: quoted readably, cut short
    Settings settings(path.string());
    settings.Load();
    EXPECT_EQ(settings.GameIndex, 3);
    EXPECT_EQ(settings.SoundVolume, 0);  // an unreadable number reads as 0, and says so
    EXPECT_FALSE(settings.Fullscreen);
    EXPECT_EQ(settings.GameAShortCut, 'A');
    EXPECT_EQ(settings.MenuIndex, 1);

    const std::pair<int, const char*> expected[] = {
        {2, "\"SoundVolume = loud\": not a number, read as 0"},
        {4, "\"GameAShortCut = \"NoSuchKey\"\": names no key"},
        {5, "\"MenuIndx = 1\": no such setting"},
        {6, "\"end\": \"end\" without an open group"},
        {8, "\"just a note\": neither"},
        {9, "\"group Sound\": the settings have no groups"},
        {11, "\"?\xC3\xA9xxxx"},
    };
    ASSERT_EQ(notices.Texts().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        std::string start = path.string() + ", line " + std::to_string(expected[i].first) + ": " + expected[i].second;
        EXPECT_EQ(notices.Texts()[i].substr(0, start.size()), start);
    }
    EXPECT_NE(notices.Texts().back().find("x...\": neither"), std::string::npos) << notices.Texts().back();

    // Written back with CR LF, as every file of the program is.
    settings.Save();
    EXPECT_EQ(FileText(path), WrittenText(settings));
    EXPECT_NE(FileText(path).find("GameIndex = 3\r\nLanguageIndex"), std::string::npos);
}

TEST(SettingsTest, ReadOnlyFileIsKeptAsItIsAndSaidOnce) {
    CapturedNotices notices;
    TempDir dir;
    fs::path path = dir.Path() / "BKConfig.cfg";
    const std::string old = "GameIndex = 2\r\n";
    WriteFileText(path, old);
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);

    Settings settings(path.string());
    settings.Load();
    EXPECT_EQ(settings.GameIndex, 2);
    EXPECT_FALSE(settings.CanKeep());
    settings.GameIndex = 5;
    settings.Save();
    settings.Save();
    EXPECT_EQ(FileText(path), old);
    ASSERT_EQ(notices.Texts().size(), 1u);
    EXPECT_EQ(notices.Texts()[0], "the settings will not be kept: " + path.string() + " is read-only");
    EXPECT_EQ(settings.KeepProblem(), notices.Texts()[0]);
}

TEST(SettingsTest, ReplacingKeepsThePermissionBits) {
    TempDir dir;
    fs::path path = dir.Path() / "BKConfig.cfg";
    WriteFileText(path, "GameIndex = 2\r\n");
    const fs::perms chosen = fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read;
    fs::permissions(path, chosen);
    Settings settings(path.string());
    settings.GameIndex = 6;
    settings.Save();
    EXPECT_EQ(fs::status(path).permissions(), chosen);
    EXPECT_NE(FileText(path).find("GameIndex = 6\r\n"), std::string::npos);
    EXPECT_TRUE(settings.CanKeep());
}

TEST(SettingsTest, NoPlaceToKeepThemIsSaidOnce) {
    CapturedNotices notices;
    TempDir dir;
    // A file stands where the settings' directory would have to be made.
    WriteFileText(dir.Path() / "config", "");
    fs::path path = dir.Path() / "config" / "blinkett" / "BKConfig.cfg";
    Settings settings(path.string());
    settings.Load();
    settings.Save();
    settings.Save();
    EXPECT_FALSE(settings.CanKeep());
    ASSERT_EQ(notices.Texts().size(), 1u);
    EXPECT_EQ(notices.Texts()[0], "the settings will not be kept: " + path.string() + " cannot be created: " +
                                      (dir.Path() / "config").string() + " is not a directory");
    EXPECT_FALSE(fs::exists(dir.Path() / "config" / "blinkett"));
}

TEST(SettingsTest, FailedSaveKeepsTheOldFile) {
    TempDir dir;
    fs::path path = dir.Path() / "BKConfig.cfg";
    const std::string old = "GameIndex = 2\r\n";
    WriteFileText(path, old);

    // A full disk, as far as this process can tell: no file may grow beyond 100 bytes.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    Settings settings(path.string());
    settings.GameIndex = 9;
    settings.Save();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(FileText(path), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);

    // Once the disk has room again the same save goes through.
    settings.Save();
    Settings reread(path.string());
    reread.Load();
    EXPECT_EQ(reread.GameIndex, 9);
}

TEST(SettingsTest, FileLivesInBaseWhenWritableElseInTheUserConfig) {
    TempDir dir;
    fs::path program = dir.Path() / "program";
    fs::create_directories(program);
    ScopedEnv home("HOME", (dir.Path() / "home").c_str());

    {
        ScopedEnv xdg("XDG_CONFIG_HOME", (dir.Path() / "xdg").c_str());
        // No Base directory: nothing can be written beside the program.
        EXPECT_EQ(SettingsFilePath(program.string()), (dir.Path() / "xdg" / "blinkett" / "BKConfig.cfg").string());
        fs::create_directory(program / "Base");
        EXPECT_EQ(SettingsFilePath(program.string()), (program / "Base" / "BKConfig.cfg").string());
        EXPECT_EQ(SettingsFilePath(program.string() + "/"), (program / "Base" / "BKConfig.cfg").string());
        fs::remove(program / "Base");
    }
    for (const char* xdg : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
        ScopedEnv unset("XDG_CONFIG_HOME", xdg);
        EXPECT_EQ(SettingsFilePath(program.string()),
                  (dir.Path() / "home" / ".config" / "blinkett" / "BKConfig.cfg").string());
    }
}

class RecordingDisplay final : public DisplayComponent {
public:
    void SetDisplayMode(std::int32_t width, std::int32_t height, std::int32_t bitCount) override {
        log << "mode " << width << "x" << height << "x" << bitCount << ";";
    }
    void SetControlSize(std::int32_t width, std::int32_t height) override {
        log << "size " << width << "x" << height << ";";
    }
    void SetWaitForVerticalBlank(bool wait) override { log << "vblank " << wait << ";"; }
    void SetFullScreen(bool fullScreen) override { log << "full " << fullScreen << ";"; }
    std::ostringstream log;
};

TEST(SettingsTest, ApplyDisplayPassesTheValuesOn) {
    Settings settings;
    settings.ApplyDisplay();  // no display yet: nothing happens

    RecordingDisplay display;
    settings.Display = &display;
    settings.ScreenWidth = 800;
    settings.ScreenHeight = 600;
    settings.ScreenDepth = 12;  // unchecked: the display decides
    settings.Fullscreen = false;
    settings.ApplyDisplay();
    EXPECT_EQ(display.log.str(), "mode 800x600x12;size 800x600;vblank 0;full 0;");
}

TEST(SettingsTest, VolumeToAttenuation) {
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {100, 0},   {50, -999}, {25, -1999},  {10, -3321}, {1, -6643},
        {75, -415}, {0, -6643}, {-20, -6643}, {101, 0},    {1000, 0},
    };
    for (auto [percent, attenuation] : cases) {
        EXPECT_EQ(VolumeToAttenuation(percent), attenuation) << percent;
    }
}

}  // namespace
}  // namespace bk
