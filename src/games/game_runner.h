// One running game: its package's description, the driver of its logic, its sounds and the
// tick timer that paces it. The game screen creates a runner when a game starts, installs its
// tick handler on the runner's timer and destroys the runner when another game is chosen.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "data/game_config.h"
#include "games/game_driver.h"
#include "games/tick_timer.h"

namespace bk {

class ScoreBook;
class Settings;
class WaveSink;

namespace zip {
class PackageArchive;
}

class GameRunner {
public:
    // Reads the package's description, binds the driver of its game id and runs its Init, and
    // creates the timer with a 10 ms interval at the finest resolution, not yet running. A
    // GameLoadError naming the package when the description cannot be read ("Cannot find config
    // file in zip-file" when there is none) or no driver serves its id ("Cannot find module " +
    // id). With a score book, the logic starts with the best scores the
    // book holds for its game id, and the book follows them from then on (KeepBestScores).
    explicit GameRunner(const zip::PackageArchive& package, ScoreBook* scores = nullptr);
    // Frees the timer first, so no tick can arrive, then hands the best scores to the book,
    // then ends the driver, then forgets the package.
    ~GameRunner();
    GameRunner(const GameRunner&) = delete;
    GameRunner& operator=(const GameRunner&) = delete;

    const zip::PackageArchive* Package = nullptr;  // not owned
    GameConfig Config;
    GameDriver Driver;
    std::unique_ptr<TickTimer> Timer;

    // Empties the list and fills it with the game's sounds in the description's order, noting
    // each sound's item in its entry. A GameLoadError naming the package and the package's own
    // reason for a sound that cannot be had ("File not found in zip-archive " + name for a
    // missing one, "Cannot load wave-file " + name for one that does not decode).
    void LoadSounds(WaveSink& waves);
    // Plays the first sound whose code is `code` at the volume of the settings, over any copy
    // still playing. Nothing for NoSound, a code without a sound, or game sound turned off.
    void PlaySound(WaveSink& waves, SoundCode code, const Settings& settings);

    // One step; a change of the best scores (a game ended with a new one, or Reset cleared
    // them) is written to the score book's file at once.
    void Step(ButtonMask buttons, std::int32_t maxCount, std::uint8_t* segments, SoundCode& sound);
    // Records the logic's best scores in the book and saves the book when they changed.
    void KeepBestScores();
    void SetClock(std::int32_t hours, std::int32_t minutes);
    void ClearMisses();
    // The automatic player's buttons; 0 for games without one.
    void Autoplay(ButtonMask& buttons);

    // The running game's whole state as bytes (games/game_state.h), to be given back to
    // LoadState, here or in another run of the program.
    std::vector<std::uint8_t> SaveState() const;
    // Replaces the running game with the state in `bytes`, which must be one of this game.
    // A refused state (truncated, damaged, of another game, of a newer format or logic
    // version) sets `error` to a message saying which, returns false and leaves the game as
    // it was. A loaded state writes its segment states and sound as Step does. A best score
    // the score book keeps is not lowered by a state that carries a lower one.
    bool LoadState(std::span<const std::uint8_t> bytes, std::int32_t maxCount, std::uint8_t* segments, SoundCode& sound,
                   std::string& error);

    // True while the device plays a game; false on its clock side (setting the time, the
    // clock, the alarm setting, the alarm time) and when no logic runs.
    bool InPlay() const;
    // Moves the device's clock on by `seconds`, as if it had kept running all that time, to
    // the millisecond within the minute. A clock whose time is still being set (power-on)
    // stands still, as it does while running; a negative span changes nothing.
    void AdvanceClock(std::int64_t seconds);

    // The height in display pixels of the device picture when its width fills the 640-unit
    // logical width of a display `displayHeight` pixels high.
    std::int32_t DeviceHeightOnDisplay(std::int32_t displayHeight) const;

private:
    ScoreBook* scores_ = nullptr;
    ModeScores keptScores_;  // what the book last got from the logic
};

}  // namespace bk
