#include "games/tick_timer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

#include "core/clock.h"

namespace bk {
namespace {

// The periods our platform's timer grants, in milliseconds.
constexpr std::uint32_t kMinPeriod = 1;
constexpr std::uint32_t kMaxPeriod = 1000;

// The live timers by id. Tick events may still be queued for a timer that is gone; they find
// nothing here. Only the main thread touches it.
std::unordered_map<std::uintptr_t, TickTimer*>& Timers() {
    static std::unordered_map<std::uintptr_t, TickTimer*> timers;
    return timers;
}

std::uintptr_t NextId() {
    static std::uintptr_t last = 0;
    return ++last;
}

double (*timeSource)() = MonotonicMs;
TickSource* tickSource = nullptr;

TickTimer* Find(std::uintptr_t id) {
    auto it = Timers().find(id);
    return it == Timers().end() ? nullptr : it->second;
}

}  // namespace

TickTimer::TickTimer() : id_(NextId()) {
    Timers().emplace(id_, this);
}

TickTimer::~TickTimer() {
    StopTicks();
    TimerId = 0;
    ActivePeriod = 0;
    Timers().erase(id_);
}

void TickTimer::SetEnabled(bool enabled) {
    if (enabled != Enabled) {
        Enabled = enabled;
        Restart();
    }
}

void TickTimer::SetInterval(std::uint32_t intervalMs) {
    if (intervalMs != Interval) {
        Interval = intervalMs;
        Restart();
    }
}

void TickTimer::SetResolution(std::uint32_t resolutionMs) {
    if (resolutionMs != Resolution) {
        Resolution = std::clamp(std::min(Interval, resolutionMs), kMinPeriod, kMaxPeriod);
        Restart();
    }
}

void TickTimer::SetOnTimer(std::function<void()> handler) {
    OnTimer = std::move(handler);
    Restart();
}

void TickTimer::Restart() {
    StopTicks();
    TimerId = 0;
    ActivePeriod = 0;
    if (Interval == 0 || !Enabled || !OnTimer) {
        return;
    }
    // Our platform's timers always run at their finest period, so beginning a period only
    // records the resolution that is in effect while the timer runs.
    ActivePeriod = Resolution;
    startMs_ = timeSource();
    ticksTaken_ = 0;
    ++starts_;
    if (tickSource == nullptr || !tickSource->StartTicks(id_, Interval)) {
        ActivePeriod = 0;
        throw std::runtime_error("Not enough timers available");
    }
    source_ = tickSource;
    TimerId = id_;
}

void TickTimer::DeliverTickMessage(std::uintptr_t timerId, bool applicationActive) {
    TickTimer* timer = Find(timerId);
    if (timer == nullptr || timer->TimerId == 0) {
        return;
    }
    std::int64_t count = timer->TakeDueTicks(applicationActive);
    std::uint64_t starts = timer->starts_;
    for (std::int64_t i = 0; i < count; ++i) {
        // The handler may have destroyed, stopped or restarted its timer.
        timer = Find(timerId);
        if (timer == nullptr || timer->TimerId == 0 || timer->starts_ != starts) {
            return;
        }
        timer->DeliverTick();
    }
}

void TickTimer::SetTimeSource(double (*nowMs)()) {
    timeSource = nowMs != nullptr ? nowMs : MonotonicMs;
}

void TickTimer::SetTickSource(TickSource* source) {
    tickSource = source;
}

TickSource* TickTimer::InstalledTickSource() {
    return tickSource;
}

void TickTimer::StopTicks() {
    if (source_ != nullptr) {
        source_->StopTicks(id_);
        source_ = nullptr;
    }
}

std::int64_t TickTimer::TakeDueTicks(bool applicationActive) {
    // Ticks fall due by the clock, not by the events: a late or lost event delays ticks but
    // never loses them, so the device clock keeps pace with real time.
    double elapsed = timeSource() - startMs_;
    std::int64_t due = elapsed > 0 ? static_cast<std::int64_t>(std::floor(elapsed / Interval)) : 0;
    std::int64_t pending = due - ticksTaken_;
    if (pending <= 0) {
        return 0;
    }
    // Whatever is not delivered now is dropped for good: while inactive all of it (the game
    // stands still meanwhile), after a stall all beyond the cap.
    ticksTaken_ = due;
    return applicationActive ? std::min(pending, kMaxTicksPerMessage) : 0;
}

void TickTimer::DeliverTick() {
    if (Busy) {
        return;
    }
    Busy = true;
    // A copy, because the handler may replace itself; and the flag is cleared through the id,
    // because the handler may destroy this timer.
    std::uintptr_t id = id_;
    struct ClearBusy {
        std::uintptr_t id;
        ~ClearBusy() {
            if (TickTimer* timer = Find(id)) {
                timer->Busy = false;
            }
        }
    } clearBusy{id};
    if (std::function<void()> handler = OnTimer) {
        handler();
    }
}

}  // namespace bk
