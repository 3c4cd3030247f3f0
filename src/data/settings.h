// Every user choice of the program, kept in the text configuration file BKConfig.cfg.
#pragma once

#include <cstdint>
#include <string>

#include "core/display_component.h"
#include "data/shortcut.h"

namespace bk {

class ConfigReader;
class ConfigWriter;
// The sound component of the platform layer; the settings only carry it for others.
class SoundComponent;

// Where the settings file lives: Base/BKConfig.cfg in the program directory when that Base
// directory is writable (a portable install, the build tree), otherwise
// $XDG_CONFIG_HOME/blinkett/BKConfig.cfg, with ~/.config when XDG_CONFIG_HOME is unset, empty
// or not absolute.
std::string SettingsFilePath(const std::string& programDirectory);
// $XDG_CONFIG_HOME/blinkett/BKConfig.cfg (or ~/.config/...): an installed copy's settings file.
std::string UserSettingsFilePath();


// The strongest LCD shadow, in percent: beyond it unlit segments could be taken for lit ones.
inline constexpr std::int32_t kMaxLcdShadow = 40;
// The game screen's views (the GameView setting).
inline constexpr std::int32_t kGameViewDevice = 0;
inline constexpr std::int32_t kGameViewLcd = 1;

class Settings {
public:
    // Every field at its default. `filePath` is the file that Load and Save use.
    explicit Settings(std::string filePath = {});

    // Reads the file when it exists; a missing or unreadable file means the current values.
    // Lines ended by CR LF or LF alone are read; every line that cannot be read (no value
    // line, an unknown name, a value that does not convert, an "end" of no group) leaves its
    // field as it was and is named with its number once on standard error. Also finds out
    // whether the settings can be kept (see KeepProblem) and says so there when not.
    void Load();
    // Writes the whole file to a temporary file beside it and renames it over the old one, so
    // the old file stays intact when writing fails. Errors are swallowed; the directory is
    // created when missing. A read-only file is left as it is. The first time the settings
    // cannot be kept, standard error says so.
    void Save();
    // Every key at the top level, in the fixed order.
    void WriteTo(ConfigWriter& writer) const;
    // Every key, each with the field's current value as the default. A shortcut text that
    // names no key keeps the current shortcut.
    void ReadFrom(ConfigReader& reader);
    // Hands the display settings to Display, when it is set.
    void ApplyDisplay();

    const std::string& FilePath() const { return filePath_; }
    // Why the settings will not be kept at exit, as one sentence for the user (the file is
    // read-only, no directory for it can be written, writing it failed); empty while they can
    // be kept. Known after Load or Save.
    const std::string& KeepProblem() const { return keepProblem_; }
    bool CanKeep() const { return keepProblem_.empty(); }

    std::int32_t GameIndex = 0;
    std::int32_t LanguageIndex = -1;  // -1: not chosen yet, the system locale decides
    std::int32_t MenuIndex = 0;       // 0 the grid of tiles, 1 the list
    std::int32_t ScreenWidth = 1024;
    std::int32_t ScreenHeight = 768;
    std::int32_t ScreenDepth = 32;
    bool Fullscreen = true;
    std::int32_t SoundVolume = 100;  // percent
    bool SoundInGame = true;
    bool SoundInMenu = true;
    // A letter key's virtual-key code is its ASCII capital.
    ShortCut GameAShortCut = 'A';
    ShortCut GameBShortCut = 'B';
    ShortCut TimeShortCut = 'T';
    ShortCut AlarmShortCut = kShortCutCtrl | 'L';
    ShortCut ResetShortCut = kShortCutCtrl | 'R';
    ShortCut LeftShortCut = VK_LEFT;
    ShortCut RightShortCut = VK_RIGHT;
    ShortCut UpLeftShortCut = VK_HOME;
    ShortCut UpRightShortCut = VK_PRIOR;
    ShortCut DownLeftShortCut = VK_END;
    ShortCut DownRightShortCut = VK_NEXT;
    ShortCut GameABShortCut = 'C';
    ShortCut UpShortCut = VK_UP;
    ShortCut DownShortCut = VK_DOWN;
    ShortCut FireShortCut = VK_SPACE;
    bool ShowFramePerSecond = false;
    bool HighQualityScaling = true;
    bool SystemTime = false;
    bool CheatMode = false;
    bool GodMode = false;
    bool AutoplayMode = false;
    // Unlit LCD segments shown faintly, at this opacity in percent (0..40); 0 draws only the
    // lit ones. Written after the other keys; older files without it read as 0.
    std::int32_t LcdShadow = 0;
    // The game screen's quick save and load of the running game's state. Written after the
    // LCD shadow, so files from before them read with these keys.
    ShortCut SaveStateShortCut = VK_F1 + 1;
    ShortCut LoadStateShortCut = VK_F1 + 3;
    // How the game screen shows a game: the whole device, or its LCD alone filling the
    // display. Written after the other keys; a value other than the two reads as the device.
    std::int32_t GameView = kGameViewDevice;

    // Set by the main window once its components exist; not owned.
    DisplayComponent* Display = nullptr;
    SoundComponent* Sound = nullptr;

private:
    // Finds out whether the file can be written and says so once when it cannot; true when
    // it can.
    bool CheckKeeping();
    void TellKeepProblem(std::string problem);

    std::string filePath_;
    std::string keepProblem_;
    bool keepProblemTold_ = false;
};

// The sound-buffer volume for a volume in percent, in hundredths of a decibel: 0 at 100 %,
// about 1000 less for every halving. The percent is clamped to 1..100.
std::int32_t VolumeToAttenuation(std::int32_t percent);

}  // namespace bk
