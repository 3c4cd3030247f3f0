// SDL's periodic timers behind the game's 10 ms tick. A timer's callback runs on SDL's timer
// thread and does nothing but post a TickMessage event to the main loop, which delivers it on
// the main thread (see TickTimer).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "games/tick_source.h"

namespace bk::platform {

// The event code of a tick: the first user message plus 16, as the tick timer always used.
inline constexpr std::int32_t TickMessage = 1040;

class PeriodicTimer {
public:
    PeriodicTimer() = default;
    ~PeriodicTimer() { Stop(); }
    PeriodicTimer(const PeriodicTimer&) = delete;
    PeriodicTimer& operator=(const PeriodicTimer&) = delete;

    // Starts posting TickMessage events carrying `ownerId` every `intervalMs`. False when the
    // timer service refused (SDL's timer subsystem could not start or no timer was free).
    bool Start(std::uint32_t intervalMs, std::uintptr_t ownerId);
    void Stop();
    bool Running() const { return timerId_ != 0; }

private:
    int timerId_ = 0;
    std::uintptr_t ownerId_ = 0;
};

// The tick source of the SDL front end: one periodic timer for each running tick timer.
class SdlTickSource : public TickSource {
public:
    bool StartTicks(std::uintptr_t ownerId, std::uint32_t intervalMs) override;
    void StopTicks(std::uintptr_t ownerId) override;

private:
    std::map<std::uintptr_t, std::unique_ptr<PeriodicTimer>> timers_;
};

// Takes the TickMessage events waiting in the event queue, oldest first, and returns the
// owner id each carries. For loops that deliver ticks without the window's event loop (the
// tests, a headless run); the window's loop reads the events itself.
std::vector<std::uintptr_t> TakeTickMessages();

}  // namespace bk::platform
