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
//   - optionally a nested type AutoPlayer with void Next(const Logic&, ButtonMask&): the
//     automatic player, whose state lives with the driver and is kept across games; the
//     driver then has an Autoplay entry.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include "games/driver_registry.h"
#include "games/game_driver.h"
#include "games/handheld_logic.h"

namespace bk {

template <class Logic>
class LogicDriver {
public:
    // The registry row of `gameId` served by this logic with `Settings`.
    template <DriverSettings Settings>
    static constexpr DriverRow Row(std::u16string_view gameId) {
        static_assert(Settings.SegmentCapacity > 0 && Settings.SegmentCapacity <= Logic::SegmentCount);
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

    static inline std::unique_ptr<Logic> logic_;
    static inline SoundCode sound_ = NoSound;
    static inline std::array<std::uint8_t, Logic::SegmentCount> segments_{};
    static inline typename PlayerOf<Logic>::Type player_{};
};

}  // namespace bk
