// The game's tick timer. Most cases set the clock the ticks are counted against, so that "the
// events came late" and "the window was inactive" are exact; one runs on the real timer.
#include "games/tick_timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>
#include <thread>

#include "core/clock.h"
#include "fakes/fake_tick_source.h"
#include "platform/headless.h"
#include "platform/sdl/sdl_timer.h"

namespace bk {
namespace {

double fakeNow = 0;
double FakeNow() {
    return fakeNow;
}

class TickTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::UseHeadlessDrivers();
        fakeNow = 1000;
        TickTimer::SetTimeSource(FakeNow);
        TickTimer::SetTickSource(&source_);
    }
    void TearDown() override {
        TickTimer::SetTimeSource(nullptr);
        TickTimer::SetTickSource(nullptr);
    }

    // A running 10 ms timer whose handler counts its ticks.
    std::unique_ptr<TickTimer> Running() {
        auto timer = std::make_unique<TickTimer>();
        timer->SetInterval(10);
        timer->SetResolution(0);
        timer->SetOnTimer([this] { ++ticks_; });
        return timer;
    }
    // Advances the clock and delivers one event; the ticks the handler saw.
    int At(TickTimer& timer, double ms, bool active = true) {
        int before = ticks_;
        fakeNow = ms;
        TickTimer::DeliverTickMessage(timer.TimerId, active);
        return ticks_ - before;
    }

    int ticks_ = 0;
    test::FakeTickSource source_;
};

TEST_F(TickTimerTest, ResolutionIsCutToTheIntervalAndToThePlatformsPeriods) {
    struct Case {
        std::uint32_t interval, requested, expected;
    };
    const Case cases[] = {
        {10, 0, 1}, {10, 5, 5}, {10, 50, 10}, {10, 10, 10}, {2000, 5000, 1000}, {0, 7, 1},
    };
    for (const Case& c : cases) {
        TickTimer timer;
        timer.SetInterval(c.interval);
        timer.SetResolution(c.requested);
        EXPECT_EQ(timer.Resolution, c.expected) << c.interval << " ms asked for " << c.requested;
    }
}

TEST_F(TickTimerTest, RunsOnlyWithAnIntervalWhileEnabledWithAHandler) {
    TickTimer timer;
    timer.SetInterval(10);
    timer.SetResolution(0);
    EXPECT_EQ(timer.TimerId, 0u) << "no handler yet";
    EXPECT_EQ(timer.ActivePeriod, 0u);
    timer.SetOnTimer([this] { ++ticks_; });
    ASSERT_NE(timer.TimerId, 0u);
    EXPECT_EQ(timer.ActivePeriod, 1u);
    std::uintptr_t id = timer.TimerId;

    timer.SetEnabled(false);
    EXPECT_EQ(timer.TimerId, 0u);
    EXPECT_EQ(timer.ActivePeriod, 0u);
    fakeNow += 50;
    TickTimer::DeliverTickMessage(id, true);  // an event still queued from before
    EXPECT_EQ(ticks_, 0);

    timer.SetEnabled(true);
    EXPECT_EQ(timer.TimerId, id) << "one id for the life of the timer";
    timer.SetInterval(0);
    EXPECT_EQ(timer.TimerId, 0u);
    timer.SetInterval(10);
    timer.SetOnTimer(nullptr);
    EXPECT_EQ(timer.TimerId, 0u);
}

TEST_F(TickTimerTest, RestartsOnlyWhenAValueChanges) {
    auto timer = Running();
    fakeNow = 1035;
    // The same values again: the timer keeps its start, so the three due ticks stay due.
    timer->SetInterval(10);
    timer->SetEnabled(true);
    timer->SetResolution(timer->Resolution);
    EXPECT_EQ(At(*timer, 1035), 3);
    // A new interval starts over from now.
    timer->SetInterval(20);
    EXPECT_EQ(At(*timer, 1074), 1);
    EXPECT_EQ(At(*timer, 1075), 1);
}

TEST_F(TickTimerTest, TicksKeepRealTimeWhenEventsComeLate) {
    auto timer = Running();
    EXPECT_EQ(At(*timer, 1009.9), 0);
    EXPECT_EQ(At(*timer, 1030), 3) << "two events were late";
    EXPECT_EQ(At(*timer, 1031), 0) << "an early event";
    EXPECT_EQ(At(*timer, 1040), 1);
    // A stall of a busy machine is caught up at once; the clock keeps real time.
    EXPECT_EQ(At(*timer, 1200), 16);
    // A stall of seconds: one second's ticks, not a burst; the rest is dropped and the count
    // goes on.
    EXPECT_EQ(At(*timer, 4200), TickTimer::kMaxTicksPerMessage);
    EXPECT_EQ(At(*timer, 4205), 0);
    EXPECT_EQ(At(*timer, 4210), 1);
}

TEST_F(TickTimerTest, InactiveTicksAreDroppedAndNoBurstFollows) {
    auto timer = Running();
    EXPECT_EQ(At(*timer, 1020), 2);
    EXPECT_EQ(At(*timer, 1030, false), 0);
    EXPECT_EQ(At(*timer, 1500, false), 0);
    EXPECT_EQ(At(*timer, 1505), 0) << "the game goes on from where it stood";
    EXPECT_EQ(At(*timer, 1510), 1);
    EXPECT_EQ(At(*timer, 1530), 2);
}

TEST_F(TickTimerTest, EventsOfOtherOrDestroyedTimersAreIgnored) {
    auto first = Running();
    int secondTicks = 0;
    auto second = std::make_unique<TickTimer>();
    second->SetInterval(10);
    second->SetOnTimer([&] { ++secondTicks; });
    EXPECT_NE(first->TimerId, second->TimerId);

    EXPECT_EQ(At(*first, 1020), 2);
    EXPECT_EQ(secondTicks, 0);
    std::uintptr_t gone = first->TimerId;
    first.reset();
    fakeNow = 4000;
    TickTimer::DeliverTickMessage(gone, true);
    TickTimer::DeliverTickMessage(0, true);
    EXPECT_EQ(secondTicks, 0);
    TickTimer::DeliverTickMessage(second->TimerId, true);
    EXPECT_EQ(secondTicks, TickTimer::kMaxTicksPerMessage);
}

TEST_F(TickTimerTest, AHandlerThatPumpsEventsIsNotEnteredTwice) {
    TickTimer timer;
    timer.SetInterval(10);
    int depth = 0;
    int deepest = 0;
    int calls = 0;
    timer.SetOnTimer([&] {
        ++calls;
        ++depth;
        deepest = std::max(deepest, depth);
        EXPECT_TRUE(timer.Busy);
        // The handler runs a nested event loop that meets further tick events.
        fakeNow += 10;
        TickTimer::DeliverTickMessage(timer.TimerId, true);
        --depth;
    });
    fakeNow += 10;
    TickTimer::DeliverTickMessage(timer.TimerId, true);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(deepest, 1);
    EXPECT_FALSE(timer.Busy);

    // A handler that fails leaves the timer usable.
    timer.SetOnTimer([] { throw std::runtime_error("game over"); });
    fakeNow += 10;
    EXPECT_THROW(TickTimer::DeliverTickMessage(timer.TimerId, true), std::runtime_error);
    EXPECT_FALSE(timer.Busy);
}

TEST_F(TickTimerTest, AHandlerMayDestroyItsTimer) {
    auto timer = std::make_unique<TickTimer>();
    timer->SetInterval(10);
    int calls = 0;
    timer->SetOnTimer([&] {
        ++calls;
        timer.reset();
    });
    std::uintptr_t id = timer->TimerId;
    fakeNow += 40;  // four ticks due: the first ends the timer
    TickTimer::DeliverTickMessage(id, true);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(timer, nullptr);
}

TEST_F(TickTimerTest, RunsOnTheInstalledTickSourceAndFailsLoudlyWithoutOne) {
    auto timer = Running();
    EXPECT_EQ(source_.Running, (std::map<std::uintptr_t, std::uint32_t>{{timer->TimerId, 10}}));
    timer.reset();
    EXPECT_TRUE(source_.Running.empty()) << "a destroyed timer stops its ticks";

    source_.Refuse = true;
    EXPECT_THROW(Running(), std::runtime_error);
    TickTimer::SetTickSource(nullptr);
    source_.Refuse = false;
    EXPECT_THROW(Running(), std::runtime_error) << "no front end, no ticks";
    EXPECT_TRUE(source_.Running.empty());
}

TEST_F(TickTimerTest, TheRealTimerDeliversAboutATickEveryTenMilliseconds) {
    TickTimer::SetTimeSource(nullptr);
    platform::SdlTickSource sdlTicks;
    TickTimer::SetTickSource(&sdlTicks);
    double start = MonotonicMs();  // no later than the timer's own start
    auto timer = Running();
    double lastEvent = start;
    // Events until one comes 200 ms after the start (a timer that stopped posting ends the
    // wait after a second and fails below).
    while (lastEvent - start < 200 && MonotonicMs() - start < 1000) {
        for (std::uintptr_t id : platform::TakeTickMessages()) {
            TickTimer::DeliverTickMessage(id, true);
            lastEvent = MonotonicMs();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    timer.reset();
    // Never more ticks than time has passed; late events only delay them.
    EXPECT_LE(ticks_, static_cast<int>(std::floor((lastEvent - start) / 10.0)));
    EXPECT_GE(ticks_, 18);
}

}  // namespace
}  // namespace bk
