// A tick source that never fires by itself: it only remembers which timers run and at what
// interval, so a test delivers the ticks when it likes.
#pragma once

#include <cstdint>
#include <map>

#include "games/tick_source.h"

namespace bk::test {

class FakeTickSource : public TickSource {
public:
    bool StartTicks(std::uintptr_t ownerId, std::uint32_t intervalMs) override {
        if (Refuse) {
            return false;
        }
        Running[ownerId] = intervalMs;
        return true;
    }
    void StopTicks(std::uintptr_t ownerId) override { Running.erase(ownerId); }

    // The running timers and their intervals.
    std::map<std::uintptr_t, std::uint32_t> Running;
    // Refuses every start, as a front end without a free timer would.
    bool Refuse = false;
};

}  // namespace bk::test
