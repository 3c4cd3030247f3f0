// The periodic tick behind the game's 10 ms steps, and the clock durations are measured on.
#pragma once

#include <memory>

#include "core/clock.h"
#include "games/tick_source.h"

namespace bk::platform {

using bk::MonotonicMs;

// The front end's periodic timers. Its ticks reach the tick timers through the event loop
// (EventSink::TickMessage).
std::unique_ptr<TickSource> CreateTickSource();

}  // namespace bk::platform
