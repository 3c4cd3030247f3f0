// Where a game's ticks come from. A front end starts a periodic timer for a tick timer and,
// each time it fires, hands the timer's id back on the main thread
// (TickTimer::DeliverTickMessage); how it gets there (a timer thread and the event queue, a
// host's frame callback) is the front end's business.
#pragma once

#include <cstdint>

namespace bk {

class TickSource {
public:
    virtual ~TickSource() = default;

    // Starts firing every `intervalMs` for the timer `ownerId`, replacing any earlier start
    // for that id. False when the front end has no timer to give.
    virtual bool StartTicks(std::uintptr_t ownerId, std::uint32_t intervalMs) = 0;
    // Stops the timer `ownerId`; nothing for one that is not running.
    virtual void StopTicks(std::uintptr_t ownerId) = 0;
};

}  // namespace bk
