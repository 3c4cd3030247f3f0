// The timer that paces a game in 10 ms ticks. The front end's tick source fires periodically
// with the timer's id; the main loop hands it to DeliverTickMessage, which calls the handler on
// the main thread once for every tick that fell due, so the game clock keeps real time even
// when events arrive late.
#pragma once

#include <cstdint>
#include <functional>

#include "games/tick_source.h"

namespace bk {

class TickTimer {
public:
    TickTimer();
    ~TickTimer();
    TickTimer(const TickTimer&) = delete;
    TickTimer& operator=(const TickTimer&) = delete;

    bool Enabled = true;
    std::uint32_t Interval = 100;    // period in milliseconds
    std::uint32_t Resolution = 100;  // requested resolution in milliseconds
    std::uint32_t ActivePeriod = 0;  // the resolution granted while the timer runs, or 0
    std::uintptr_t TimerId = 0;      // the id the tick events carry while the timer runs, or 0
    bool Busy = false;               // the handler is running (ticks met meanwhile are skipped)
    std::function<void()> OnTimer;

    // Each stores the value and restarts, when the value changes.
    void SetEnabled(bool enabled);
    void SetInterval(std::uint32_t intervalMs);
    // Stores min(Interval, value) forced into the periods the platform grants, [1, 1000] ms.
    void SetResolution(std::uint32_t resolutionMs);
    // Stores the handler and restarts.
    void SetOnTimer(std::function<void()> handler);
    // Stops the timer, and starts it again when an interval, the enabled flag and a handler are
    // all set. Raises std::runtime_error("Not enough timers available") when the tick source
    // refuses the timer or none is installed.
    void Restart();

    // The main loop's delivery of one TickMessage event (its owner id) on the main thread.
    // Ids of timers that were destroyed or stopped are ignored. While the application is
    // inactive the due ticks are dropped, so the game stands still and goes on from there.
    static void DeliverTickMessage(std::uintptr_t timerId, bool applicationActive);

    // The clock ticks are counted against, in milliseconds; nullptr restores the monotonic
    // clock. For tests that need to set the time.
    static void SetTimeSource(double (*nowMs)());

    // The front end's periodic timers, which every tick timer starts from then on; nullptr
    // when there are none (every start is then refused). The installed source must outlive
    // the running timers.
    static void SetTickSource(TickSource* source);
    static TickSource* InstalledTickSource();

    // At most this many ticks (one second) are delivered for one event, so that a game keeps
    // real time through the short stalls of a busy machine. After a longer one (a window being
    // dragged, a debugger, a suspended laptop) the rest is dropped rather than run as a burst
    // in which the game would race ahead for seconds.
    static constexpr std::int64_t kMaxTicksPerMessage = 100;

private:
    // The ticks that fell due and were not yet delivered or dropped, now counted as taken.
    std::int64_t TakeDueTicks(bool applicationActive);
    void DeliverTick();

    void StopTicks();

    std::uintptr_t id_;  // unique for the life of this timer
    TickSource* source_ = nullptr;  // the source this timer's ticks run on while it runs
    double startMs_ = 0;           // when the running timer started
    std::int64_t ticksTaken_ = 0;  // ticks since then delivered or dropped
    std::uint64_t starts_ = 0;     // counts starts, so a delivery notices a restart by its handler
};

}  // namespace bk
