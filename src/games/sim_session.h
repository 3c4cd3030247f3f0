// Drives one game logic without a display: the engine of the headless simulator, also used by
// the tests to record runs. Each step is GameDriver::Step with maxCount = the game's segment
// capacity, preceded (as in the game screen's tick) by the queued SetClock and ClearMisses
// and, for an automatic step, by Autoplay.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "games/driver_registry.h"
#include "games/game_driver.h"

namespace bk {

class HandheldLogic;

class SimSession {
public:
    // Binds the row's driver and calls its Init; the destructor calls Done.
    explicit SimSession(const DriverRow& row);
    ~SimSession();
    SimSession(const SimSession&) = delete;
    SimSession& operator=(const SimSession&) = delete;

    // Calls SetClock(hours, minutes) or ClearMisses before the next step.
    void QueueClock(std::int32_t hours, std::int32_t minutes) { clock_ = {hours, minutes}; }
    void QueueClearMisses() { clearMisses_ = true; }
    // Makes the queued SetClock and ClearMisses calls now.
    void ApplyQueued();

    bool HasAutoplay() const { return driver_.Autoplay != nullptr; }
    // One step with `buttons` held.
    void Step(ButtonMask buttons);
    // One step with the buttons the automatic player reports (0 without one).
    void AutoStep();

    // The running game's whole state (games/game_state.h). A queued SetClock or ClearMisses is
    // made first, so that the state holds it as the next step would have.
    std::vector<std::uint8_t> SaveState();
    // Replaces the running game with the state in `bytes`; the status line then shows the
    // segment states and sound that the saved session showed, and the steps that follow are
    // those the saved session would have run. Queued calls are dropped. A refused state sets
    // `error`, returns false and leaves the session as it was. The step count goes on.
    bool LoadState(std::span<const std::uint8_t> bytes, std::string& error);

    std::int64_t Steps() const { return steps_; }
    SoundCode LastSound() const { return sound_; }
    std::span<const std::uint8_t> Segments() const { return segments_; }
    HandheldLogic* Logic() const { return row_.CurrentLogic(); }
    // "step=S state=T score=C misses=M sound=D segs=BITS", BITS one 0 or 1 per segment.
    std::string StatusLine() const;

private:
    const DriverRow& row_;
    GameDriver driver_;
    std::vector<std::uint8_t> segments_;
    SoundCode sound_ = NoSound;
    std::int64_t steps_ = 0;
    std::optional<std::pair<std::int32_t, std::int32_t>> clock_;
    bool clearMisses_ = false;
};

// Runs simulator commands, one a line, from `in` to its end: status lines go to `out`, each
// flushed at once; a malformed command, a state that cannot be written or read, or a refused
// state stops the run with its line number and the reason on `err`. With `trace` a status line
// follows every step. Returns the exit status: 0, or 2 after such a stop.
int RunSimCommands(SimSession& session, std::istream& in, std::ostream& out, std::ostream& err, bool trace);

}  // namespace bk
