#include "platform/sdl/sdl_timer.h"

#include <SDL.h>

#include "platform/timer.h"

namespace bk::platform {
namespace {

constexpr Uint32 kTimerSubsystems = SDL_INIT_TIMER | SDL_INIT_EVENTS;

// Runs on SDL's timer thread: posting the event is all it may do, everything else happens
// when the main loop delivers it.
Uint32 PostTick(Uint32 interval, void* ownerId) {
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    event.user.code = TickMessage;
    event.user.data1 = ownerId;
    SDL_PushEvent(&event);
    return interval;
}

}  // namespace

bool PeriodicTimer::Start(std::uint32_t intervalMs, std::uintptr_t ownerId) {
    Stop();
    if (intervalMs == 0) {
        return false;
    }
    // The subsystems are held while the timer runs; SDL counts how often they are asked for.
    if (SDL_InitSubSystem(kTimerSubsystems) != 0) {
        return false;
    }
    SDL_TimerID id = SDL_AddTimer(intervalMs, PostTick, reinterpret_cast<void*>(ownerId));
    if (id == 0) {
        SDL_QuitSubSystem(kTimerSubsystems);
        return false;
    }
    timerId_ = id;
    ownerId_ = ownerId;
    return true;
}

void PeriodicTimer::Stop() {
    if (timerId_ == 0) {
        return;
    }
    SDL_RemoveTimer(timerId_);
    SDL_QuitSubSystem(kTimerSubsystems);
    timerId_ = 0;
    ownerId_ = 0;
}

std::vector<std::uintptr_t> TakeTickMessages() {
    std::vector<std::uintptr_t> owners;
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) {
        return owners;
    }
    SDL_PumpEvents();
    // Only tick events are wanted; any other user event goes back to the end of the queue.
    std::vector<SDL_Event> others;
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_USEREVENT, SDL_USEREVENT) == 1) {
        if (event.user.code == TickMessage) {
            owners.push_back(reinterpret_cast<std::uintptr_t>(event.user.data1));
        } else {
            others.push_back(event);
        }
    }
    if (!others.empty()) {
        SDL_PeepEvents(others.data(), static_cast<int>(others.size()), SDL_ADDEVENT, 0, 0);
    }
    return owners;
}

bool SdlTickSource::StartTicks(std::uintptr_t ownerId, std::uint32_t intervalMs) {
    std::unique_ptr<PeriodicTimer>& timer = timers_[ownerId];
    if (timer == nullptr) {
        timer = std::make_unique<PeriodicTimer>();
    }
    if (!timer->Start(intervalMs, ownerId)) {
        timers_.erase(ownerId);
        return false;
    }
    return true;
}

void SdlTickSource::StopTicks(std::uintptr_t ownerId) {
    timers_.erase(ownerId);
}

std::unique_ptr<TickSource> CreateTickSource() {
    return std::make_unique<SdlTickSource>();
}

}  // namespace bk::platform
