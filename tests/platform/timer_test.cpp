// The periodic timer's events are what the main loop looks for: type SDL_USEREVENT, code
// TickMessage, the owner id in data1.
#include "platform/timer.h"
#include "platform/sdl/sdl_timer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/headless.h"

namespace bk::platform {
namespace {

class PeriodicTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::UseHeadlessDrivers();
        // The test's own hold on the event queue, so that it outlives the timer's.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

    // Tick events for `owner` that arrive within `ms`.
    static int CountTicks(std::uintptr_t owner, double ms) {
        int count = 0;
        double end = MonotonicMs() + ms;
        while (MonotonicMs() < end) {
            SDL_Event event;
            while (SDL_PollEvent(&event) != 0) {
                if (event.type == SDL_USEREVENT && event.user.code == TickMessage &&
                    reinterpret_cast<std::uintptr_t>(event.user.data1) == owner) {
                    ++count;
                }
            }
            SDL_Delay(1);
        }
        return count;
    }
};

TEST_F(PeriodicTimerTest, PostsTickEventsWithItsOwnerUntilStopped) {
    PeriodicTimer timer;
    ASSERT_TRUE(timer.Start(10, 0x5A17));
    EXPECT_TRUE(timer.Running());
    int ticks = CountTicks(0x5A17, 200);
    // About 20; a busy machine (the test suite runs two at a time, one under the sanitizers)
    // delays SDL's timer thread a lot, but never makes it tick faster.
    EXPECT_GE(ticks, 5);
    EXPECT_LE(ticks, 21);
    timer.Stop();
    EXPECT_FALSE(timer.Running());
    CountTicks(0x5A17, 15);  // one may have been on its way
    EXPECT_EQ(CountTicks(0x5A17, 60), 0);
}

TEST_F(PeriodicTimerTest, TakeTickMessagesLeavesOtherEventsQueued) {
    SDL_Event other{};
    other.type = SDL_USEREVENT;
    other.user.code = 7;
    SDL_PushEvent(&other);
    SDL_Event tick{};
    tick.type = SDL_USEREVENT;
    tick.user.code = TickMessage;
    tick.user.data1 = reinterpret_cast<void*>(std::uintptr_t{99});
    SDL_PushEvent(&tick);
    SDL_PushEvent(&tick);
    EXPECT_EQ(TakeTickMessages(), (std::vector<std::uintptr_t>{99, 99}));
    SDL_Event left;
    ASSERT_EQ(SDL_PollEvent(&left), 1);
    EXPECT_EQ(left.user.code, 7);
    EXPECT_EQ(SDL_PollEvent(&left), 0);
}

TEST(MonotonicClock, KeepsPaceWithTheSystemClockInMilliseconds) {
    double before = MonotonicMs();
    SDL_Delay(30);
    double elapsed = MonotonicMs() - before;
    EXPECT_GE(elapsed, 29.0);
    EXPECT_LT(elapsed, 500.0);
}

}  // namespace
}  // namespace bk::platform
