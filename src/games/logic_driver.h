// The driver of one logic class: the entry points of GameDriver over a single logic object.
//
// A driver keeps its state at module level, shared by all its entry points: one logic object
// (none before Init and after Done), one SoundCode and one array of segment states. The
// drivers of all game ids that share a logic class share these three, and the segment states
// outlive Done: a game whose first step draws nothing shows what the last game of the same
// logic class left. Only one game runs at a time.
//
// A logic class plugs in with:
//   - a constructor (SegmentStates, SoundCode&) that leaves it in its power-on state;
//   - static constexpr int SegmentCount: the largest segment capacity of its ids;
//   - void SetButtons(ButtonMask): copies the bits it reads into its button flags (a logic
//     that folds two bits into one button does it here);
//   - void Step(): one 10 ms step;
//   - optionally static constexpr bool kIgnoresClockInPowerOn = true: SetClock does nothing
//     while State is 0;
//   - optionally void SetTiming(const std::array<std::int32_t, 7>&), called by Init with the
//     row's timing constants;
//   - optionally static constexpr bool kKeepsScore = false: a logic without a score has no
//     BestScores entry;
//   - static constexpr std::uint16_t kStateVersion and void Serialize(StateArchive&), which
//     names every field of the logic for save states;
//   - optionally a nested type AutoPlayer with void Next(const Logic&, ButtonMask&) and
//     void Serialize(StateArchive&): the automatic player, whose state lives with the driver
//     and is kept across games; the driver then has an Autoplay entry.
//
// A save state's body is the logic's fields, then the driver's: the segment states, the sound
// of the last step, the automatic player, and the random generator.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>

#include "core/random.h"
#include "games/driver_registry.h"
#include "games/game_driver.h"
#include "games/game_state.h"
#include "games/handheld_logic.h"

namespace bk {

template <class Logic>
class LogicDriver {
public:
    // The registry row of `gameId` served by this logic with `Settings`.
    template <DriverSettings Settings>
    static constexpr DriverRow Row(std::u16string_view gameId) {
        static_assert(Settings.SegmentCapacity > 0 && Settings.SegmentCapacity <= Logic::SegmentCount);
        // The runner tells a game in play from the clock side by this number alone.
        if constexpr (requires { Logic::AlarmTime; }) {
            static_assert(Logic::AlarmTime == HandheldClock::kLastClockState);
        }
        GameDriver driver;
        driver.Init = &Init<Settings>;
        driver.Done = &Done;
        driver.Step = &Step<Settings>;
        driver.SetClock = &SetClock;
        driver.ClearMisses = &ClearMisses;
        if constexpr (requires { typename Logic::AutoPlayer; }) {
            driver.Autoplay = &Autoplay;
        }
        if constexpr (Logic::kKeepsScore) {
            driver.BestScores = &BestScores;
        }
        driver.SaveState = &SaveState;
        driver.LoadState = &LoadState<Settings>;
        return DriverRow{gameId, Settings, driver, &Current, &ResetState};
    }

private:
    template <DriverSettings Settings>
    static void Init() {
        // Construction ends with Reset, so the logic starts in its power-on state.
        logic_ = std::make_unique<Logic>(SegmentStates(segments_), sound_);
        if constexpr (requires(Logic & logic) { logic.SetTiming(Settings.Timing); }) {
            logic_->SetTiming(Settings.Timing);
        }
    }

    static void Done() { logic_.reset(); }

    template <DriverSettings Settings>
    static void Step(ButtonMask buttons, std::int32_t maxCount, std::uint8_t* segments, SoundCode& sound) {
        sound_ = NoSound;
        if (logic_) {
            logic_->SetButtons(buttons & Settings.ButtonsRead);
            logic_->Step();
        }
        sound = sound_;
        std::int32_t count = std::min(maxCount, Settings.SegmentCapacity);
        if (count > 0) {
            std::copy_n(segments_.begin(), count, segments);
        }
    }

    static void SetClock(std::int32_t hours, std::int32_t minutes) {
        if (!logic_ || (Logic::kIgnoresClockInPowerOn && logic_->State == HandheldClock::kPowerOn)) {
            return;
        }
        logic_->SetHours(hours);
        logic_->SetMinutes(minutes);
    }

    static void ClearMisses() {
        if (logic_) {
            logic_->SetMisses(0);
        }
    }

    static void Autoplay(ButtonMask& buttons) {
        buttons = 0;
        if constexpr (requires { typename Logic::AutoPlayer; }) {
            if (logic_) {
                player_.Next(*logic_, buttons);
            }
        }
    }

    static void BestScores(ModeScores& scores, bool set) {
        if (!logic_) {
            return;
        }
        if (set) {
            logic_->SetBestScores(scores);
        } else {
            scores = logic_->BestScores();
        }
    }

    // What a state holds besides the logic's own fields.
    struct DriverState;

    static void SerializeState(StateArchive& archive, Logic& logic, DriverState& driverState) {
        logic.Serialize(archive);
        for (std::uint8_t& segment : driverState.Segments) {
            archive.Field(segment, 0, 1);
        }
        archive.Field(driverState.Sound, std::numeric_limits<std::int32_t>::min(),
                      std::numeric_limits<std::int32_t>::max());
        if constexpr (requires { typename Logic::AutoPlayer; }) {
            driverState.Player.Serialize(archive);
        }
        archive.Fields(driverState.Random.Words);
        auto used = static_cast<std::int32_t>(driverState.Random.Used);
        archive.Field(used, 0, static_cast<std::int32_t>(RandomState::kWordCount));
        driverState.Random.Used = static_cast<std::uint32_t>(used);
    }

    static void SaveState(std::u16string_view gameId, std::vector<std::uint8_t>& bytes) {
        bytes.clear();
        if (!logic_) {
            return;
        }
        DriverState driverState{segments_, sound_, player_, GetRandomState()};
        std::vector<std::uint8_t> body;
        StateArchive archive(body);
        SerializeState(archive, *logic_, driverState);
        bytes = WrapState({gameId, Logic::kStateVersion}, body);
    }

    template <DriverSettings Settings>
    static bool LoadState(std::u16string_view gameId, std::span<const std::uint8_t> bytes, std::int32_t maxCount,
                          std::uint8_t* segments, SoundCode& sound, std::string& error) {
        if (!logic_) {
            error = "no game is running";
            return false;
        }
        std::span<const std::uint8_t> body = UnwrapState(bytes, {gameId, Logic::kStateVersion}, error);
        if (!error.empty()) {
            return false;
        }
        // First into a logic of its own, so that a state refused anywhere in its fields leaves
        // the running game alone.
        {
            std::array<std::uint8_t, Logic::SegmentCount> scratchSegments{};
            SoundCode scratchSound = NoSound;
            Logic scratch(SegmentStates(scratchSegments), scratchSound);
            DriverState driverState;
            StateArchive archive(body);
            SerializeState(archive, scratch, driverState);
            error = archive.Finish();
            if (!error.empty()) {
                return false;
            }
        }
        // The same bytes again, now known to be good, into the logic that will run.
        auto loaded = std::make_unique<Logic>(SegmentStates(segments_), sound_);
        if constexpr (requires(Logic & logic) { logic.SetTiming(Settings.Timing); }) {
            loaded->SetTiming(Settings.Timing);
        }
        DriverState driverState;
        StateArchive archive(body);
        SerializeState(archive, *loaded, driverState);
        logic_ = std::move(loaded);
        segments_ = driverState.Segments;
        sound_ = driverState.Sound;
        player_ = driverState.Player;
        SetRandomState(driverState.Random);

        sound = sound_;
        std::int32_t count = std::min(maxCount, Settings.SegmentCapacity);
        if (count > 0) {
            std::copy_n(segments_.begin(), count, segments);
        }
        return true;
    }

    static HandheldLogic* Current() { return logic_.get(); }

    static void ResetState() {
        logic_.reset();
        sound_ = NoSound;
        segments_.fill(0);
        player_ = {};
    }

    // The automatic player's state, or nothing for a logic without one.
    struct NoPlayer {};
    template <class L>
    struct PlayerOf {
        using Type = NoPlayer;
    };
    template <class L>
    requires requires { typename L::AutoPlayer; }
    struct PlayerOf<L> {
        using Type = typename L::AutoPlayer;
    };

    struct DriverState {
        std::array<std::uint8_t, Logic::SegmentCount> Segments{};
        SoundCode Sound = NoSound;
        typename PlayerOf<Logic>::Type Player{};
        RandomState Random;
    };

    static inline std::unique_ptr<Logic> logic_;
    static inline SoundCode sound_ = NoSound;
    static inline std::array<std::uint8_t, Logic::SegmentCount> segments_{};
    static inline typename PlayerOf<Logic>::Type player_{};
};

}  // namespace bk
