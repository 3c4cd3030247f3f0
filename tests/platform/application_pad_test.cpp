// The event loop and the pad table together turn a game controller into the keys of the menus:
// buttons as keys, the d-pad and the left stick as arrow keys that repeat while held; on the
// game screen only the command keys, the rest being the game screen's to read.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "fakes/memory_display.h"
#include "platform/headless.h"
#include "platform/sdl/sdl_application.h"
#include "platform/sdl/sdl_input.h"
#include "ui/pad_bindings.h"

namespace bk::platform {
namespace {

// Records each key down and up in the order the application sends them and hands the pad hooks to
// the PadKeys under test through `pad`. The fixture sets `pad` after building PadKeys and clears
// it first in TearDown, and every pad hook dereferences it, so `pad` must be set whenever the
// application can call these hooks.
struct Recorder : EventSink {
    struct Key {
        VirtualKey key;
        bool down;
        bool operator==(const Key&) const = default;
    };
    // Each down is recorded before onKeyDown runs, so a callback that counts downs or stops the
    // loop already sees the key in `keys`.
    void KeyDown(VirtualKey key, ShiftState) override {
        keys.push_back({key, true});
        if (onKeyDown) {
            onKeyDown();
        }
    }
    void KeyUp(VirtualKey key, ShiftState) override { keys.push_back({key, false}); }
    void MouseDown(MouseButton, ShiftState, int, int) override {}
    void MouseUp(MouseButton, ShiftState, int, int) override {}
    void MouseMove(ShiftState, int, int) override {}
    void MouseWheel(int) override {}
    void Activated() override {}
    void Deactivated() override { pad->Forget(); }
    void CloseRequested() override {}
    void TickMessage(std::uintptr_t) override {}
    bool Frame() override { return false; }
    // The sleep this sink asks for on its own; WakeWithinMs below can ask for less.
    int IdleWaitMs() const override { return idleWait; }
    // Pad button changes go to PadKeys, which decides which virtual keys they give.
    void PadButtonChanged(PadButton button, bool down) override { pad->ButtonChanged(button, down); }
    // After a pump's events PadKeys reads the held directions, which is where the arrow keys and
    // their repeats come from.
    void EventsDelivered() override { pad->LookAtDirections(); }
    // Reports PadKeys' time until the next repeat, so a held direction is not left waiting out a
    // long IdleWaitMs.
    int WakeWithinMs() const override { return pad->MsUntilRepeat(); }

    PadKeys* pad = nullptr;
    std::vector<Key> keys;
    // Read by the predicate handed to PadKeys; true stands for the game screen, where the second
    // test shows that only Start and Back still give keys.
    bool playsDevice = false;
    // Small by default; only the wake test raises it.
    int idleWait = 40;
    // Empty by default and checked before each call.
    std::function<void()> onKeyDown;
};

class PadLoop : public ::testing::Test {
protected:
    // The order matters: the headless drivers are chosen before SDL starts, and the virtual
    // controller is attached before OpenJoysticks so that it is found. PadKeys is built last,
    // because it needs both the input and the application. The closing pump and clear drop
    // whatever attaching the device produced, so each test starts with no keys.
    void SetUp() override {
        test::UseHeadlessDrivers();
        input = std::make_unique<SdlInput>();
        // All controller axes and buttons and no hats, so SDL opens it as a game controller with
        // its buttons named.
        device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                           SDL_CONTROLLER_BUTTON_MAX, 0);
        ASSERT_GE(device, 0) << SDL_GetError();
        pad = SDL_JoystickOpen(device);
        ASSERT_NE(pad, nullptr) << SDL_GetError();
        input->OpenJoysticks();
        ASSERT_TRUE(input->HasJoystick());
        app = std::make_unique<SdlApplication>(display, *input);
        padKeys = std::make_unique<PadKeys>(sink, *input, *app, [this] { return sink.playsDevice; });
        sink.pad = padKeys.get();
        // PadKeys reads time from `now`, so repeats follow the times the tests set, not the wall
        // clock.
        padKeys->SetClock([this] { return now; });
        Pump();
        sink.keys.clear();
    }
    // Teardown runs in reverse of SetUp, and `pad` is cleared before PadKeys is destroyed so no
    // hook reaches a freed object.
    void TearDown() override {
        sink.pad = nullptr;
        padKeys.reset();
        app.reset();
        if (pad != nullptr) {
            SDL_JoystickClose(pad);
        }
        if (device >= 0) {
            SDL_JoystickDetachVirtual(device);
        }
        input.reset();
    }
    void Pump() { app->PumpOnce(sink, 0); }
    void Set(SDL_GameControllerButton button, bool down) {
        SDL_JoystickSetVirtualButton(pad, button, down ? SDL_PRESSED : SDL_RELEASED);
    }
    // The key downs of `key` from one pump at time `t`.
    int DownsAt(double t, VirtualKey key) {
        now = t;
        sink.keys.clear();
        Pump();
        int n = 0;
        for (const Recorder::Key& k : sink.keys) {
            // Only downs of `key` count; ups and other keys are ignored.
            n += k.key == key && k.down;
        }
        return n;
    }

    MemoryDisplay display;
    std::unique_ptr<SdlInput> input;
    std::unique_ptr<SdlApplication> app;
    std::unique_ptr<PadKeys> padKeys;
    Recorder sink;
    double now = 1000;
    int device = -1;
    SDL_Joystick* pad = nullptr;
};

TEST_F(PadLoop, AHeldDirectionRepeatsAfter400MsThenEvery120) {
    Set(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    EXPECT_EQ(DownsAt(1000, VK_DOWN), 1);
    struct Step {
        double t;
        int downs;
    };
    // The first down comes at 1000. The first repeat is 400 ms later, at 1400, so 1399 gives
    // nothing. After that a repeat comes every 120 ms: at 1520, 1640 and 1760. Pumps in between,
    // such as the one at 1450, give nothing.
    const Step steps[] = {{1200, 0}, {1399, 0}, {1400, 1}, {1450, 0}, {1519, 0},
                          {1520, 1}, {1639, 0}, {1640, 1}, {1760, 1}};
    for (const Step& s : steps) {
        EXPECT_EQ(DownsAt(s.t, VK_DOWN), s.downs) << s.t;
    }
    // After a stall the repeat goes on from now, without a burst.
    EXPECT_EQ(DownsAt(3000, VK_DOWN), 1);
    // Counted from 3000, not from the missed slots: 3000 + 120 = 3120.
    EXPECT_EQ(DownsAt(3119, VK_DOWN), 0);
    EXPECT_EQ(DownsAt(3120, VK_DOWN), 1);

    Set(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
    now = 3130;
    sink.keys.clear();
    Pump();
    // Releasing gives exactly one up and no further down.
    EXPECT_EQ(sink.keys, (std::vector<Recorder::Key>{{VK_DOWN, false}}));
    EXPECT_EQ(DownsAt(5000, VK_DOWN), 0);

    // The left stick is a direction too; a second direction takes over the repeat.
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, -30000);
    EXPECT_EQ(DownsAt(6000, VK_LEFT), 1);
    Set(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    EXPECT_EQ(DownsAt(6100, VK_UP), 1);
    // Up took over at 6100, so left's repeat, due at 6000 + 400 = 6400, never comes; up's repeat
    // comes at 6100 + 400 = 6500.
    EXPECT_EQ(DownsAt(6400, VK_LEFT), 0);
    EXPECT_EQ(DownsAt(6500, VK_UP), 1);
}

TEST_F(PadLoop, ButtonsGiveMenuKeysOrOnTheGameScreenOnlyTheCommandKeys) {
    using K = Recorder::Key;
    Set(SDL_CONTROLLER_BUTTON_A, true);
    Set(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    Pump();
    Set(SDL_CONTROLLER_BUTTON_A, false);
    Set(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false);
    Pump();
    // Downs come in the order the buttons are pressed, and so do the ups: A is Enter and the left
    // shoulder is Page Up.
    EXPECT_EQ(sink.keys, (std::vector<K>{{VK_RETURN, true}, {VK_PRIOR, true}, {VK_RETURN, false}, {VK_PRIOR, false}}));

    // A tap that is over before the loop looks still moves the menus.
    Set(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    // SDL takes over the pressed state now, so both the press and the release are already queued
    // when the pump runs.
    SDL_JoystickUpdate();
    Set(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
    sink.keys.clear();
    Pump();
    EXPECT_EQ(sink.keys, (std::vector<K>{{VK_RIGHT, true}, {VK_RIGHT, false}}));

    // On the game screen, A, B, X and the d-pad give no keys; only Start (Pause) and Back (Escape)
    // still do.
    sink.playsDevice = true;
    sink.keys.clear();
    for (auto b : {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_X,
                   SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_BUTTON_BACK}) {
        Set(b, true);
        Pump();
        Set(b, false);
        Pump();
    }
    EXPECT_EQ(sink.keys, (std::vector<K>{{VK_PAUSE, true}, {VK_PAUSE, false}, {VK_ESCAPE, true}, {VK_ESCAPE, false}}));
}

TEST_F(PadLoop, TheLoopWakesForTheRepeatEvenWhenTheScreenMaySleepLong) {
    // An empty clock function sets PadKeys back to real time.
    padKeys->SetClock({});  // the real clock
    sink.idleWait = 5000;
    int downs = 0;
    // The second down is the first repeat; stopping there ends Run.
    sink.onKeyDown = [&] {
        if (++downs == 2) {
            app->Terminate();
        }
    };
    Set(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    auto start = std::chrono::steady_clock::now();
    app->Run(sink);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(downs, 2);
    // The first repeat is due 400 ms after the press; 390 leaves room for timer slack.
    EXPECT_GE(ms, 390);
    // Well under the 5000 ms the sink would otherwise sleep.
    EXPECT_LT(ms, 2000) << "the first repeat came on time, not after the screen's long sleep";
}

}  // namespace
}  // namespace bk::platform
