// The save-state format: fields in a fixed little-endian layout, the envelope around them,
// and every way a state is refused, each with its message and the running game untouched.

#include "games/game_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/random.h"
#include "games/driver_registry.h"
#include "games/handheld_logic.h"
#include "games/logics/egg_logic.h"
#include "games/sim_session.h"

namespace bk {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(StateArchiveTest, WritesFieldsLittleEndianAndReadsThemBack) {
    bool flag = true;
    std::uint8_t small = 0xAB;
    std::uint16_t half = 0x1234;
    std::int32_t negative = -2;
    std::uint32_t word = 0x89ABCDEF;
    std::uint64_t wide = 0x0102030405060708;
    AlarmState alarm = AlarmState::Quiet;
    Bytes bytes;
    StateArchive out(bytes);
    auto visit = [&](StateArchive& a) {
        a.Field(flag);
        a.Field(small);
        a.Field(half);
        a.Field(negative, -5, 5);
        a.Field(word);
        a.Field(wide);
        a.Field(alarm, AlarmState::Off, AlarmState::Silenced);
    };
    visit(out);
    EXPECT_EQ(bytes, (Bytes{0x01, 0xAB, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0xEF, 0xCD, 0xAB, 0x89,
                            0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x03, 0x00, 0x00, 0x00}));

    flag = false, small = 0, half = 0, negative = 0, word = 0, wide = 0, alarm = AlarmState::Off;
    StateArchive in{std::span<const std::uint8_t>(bytes)};
    visit(in);
    EXPECT_EQ(in.Finish(), "");
    EXPECT_TRUE(flag);
    EXPECT_EQ(small, 0xAB);
    EXPECT_EQ(half, 0x1234);
    EXPECT_EQ(negative, -2);
    EXPECT_EQ(word, 0x89ABCDEFu);
    EXPECT_EQ(wide, 0x0102030405060708u);
    EXPECT_EQ(alarm, AlarmState::Quiet);
}

TEST(StateArchiveTest, AReaderStopsAtTheFirstBadValue) {
    struct Case {
        Bytes Input;
        std::string Error;
        std::int32_t First, Second;  // the fields after the read, from 7 and 7
    };
    for (const Case& c : {
             Case{{1, 0, 0, 0, 2, 0, 0, 0}, "", 1, 2},
             Case{{9, 0, 0, 0, 2, 0, 0, 0},
                  "the state is damaged (a value 9 outside 0..3 at byte 0 of the fields)",
                  7,
                  7},
             Case{{1, 0, 0, 0, 2, 0}, "the state is damaged (it ends inside its fields)", 1, 7},
             Case{{1, 0, 0, 0, 2, 0, 0, 0, 0}, "the state is damaged (bytes left over after its fields)", 1, 2},
         }) {
        std::int32_t first = 7, second = 7;
        StateArchive in{std::span<const std::uint8_t>(c.Input)};
        in.Field(first, 0, 3);
        in.Field(second, 0, 3);
        EXPECT_EQ(in.Finish(), c.Error);
        EXPECT_EQ(first, c.First);
        EXPECT_EQ(second, c.Second);
    }
}

TEST(StateEnvelopeTest, HeaderThenBodyThenChecksum) {
    Bytes body = {0xAA, 0xBB};
    Bytes state = WrapState({u"XY", 3}, body);
    EXPECT_EQ(Bytes(state.begin(), state.end() - 4),
              (Bytes{'B', 'K', 'S', 'T', 1, 0, 2, 'X', 'Y', 3, 0, 2, 0, 0, 0, 0xAA, 0xBB}));
    std::string error;
    std::span<const std::uint8_t> unwrapped = UnwrapState(state, {u"XY", 3}, error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(Bytes(unwrapped.begin(), unwrapped.end()), body);
}

// A state of the egg game in play, saved from a session of its own.
class RefusedStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        DriverRegistry::ResetForTesting();
        {
            SimSession fire(*DriverRegistry::FindRow(u"FR27_Fire"));
            fireState_ = fire.SaveState();
        }
        SeedRandom(3);
        session_.emplace(*DriverRegistry::FindRow(u"EG26_Egg"));
        session_->Step(ButtonGameB);
        for (int i = 0; i < 1500; ++i) {
            session_->Step(i % 300 < 10 ? ButtonUpRight : 0);
        }
        state_ = session_->SaveState();
    }

    // The egg state's body, with the envelope made anew around a changed one.
    Bytes Body() const {
        std::string error;
        std::span<const std::uint8_t> body = UnwrapState(state_, {u"EG26_Egg", EggLogic::kStateVersion}, error);
        return Bytes(body.begin(), body.end());
    }
    static Bytes Wrap(const Bytes& body, std::u16string_view id = u"EG26_Egg",
                      std::uint16_t version = EggLogic::kStateVersion) {
        return WrapState({id, version}, body);
    }

    std::optional<SimSession> session_;
    Bytes state_;
    Bytes fireState_;  // a state of another game
};

TEST_F(RefusedStateTest, EachRefusalSaysWhyAndLeavesTheGameAsItWas) {
    const std::size_t size = state_.size();
    auto changed = [&](const std::function<void(Bytes&)>& change) {
        Bytes bytes = state_;
        change(bytes);
        return bytes;
    };
    Bytes outOfRange = Body();
    outOfRange[0] = 99;  // State, the first field
    Bytes shortBody = Body();
    shortBody.pop_back();
    Bytes longBody = Body();
    longBody.push_back(0);
    const std::string total = std::to_string(size);

    struct Case {
        const char* What;
        Bytes Input;
        std::string Error;
    };
    for (const Case& c : {
             Case{"nothing", {}, "the state is truncated (0 of 7 bytes)"},
             Case{"the magic cut short", {'B', 'K'}, "the state is truncated (2 of 7 bytes)"},
             Case{"the header cut short", Bytes(state_.begin(), state_.begin() + 12),
                  "the state is truncated (12 of 21 bytes)"},
             Case{"the last byte missing", Bytes(state_.begin(), state_.end() - 1),
                  "the state is truncated (" + std::to_string(size - 1) + " of " + total + " bytes)"},
             Case{"a byte too many", changed([](Bytes& b) { b.push_back(0); }),
                  "the state is damaged (bytes after its end)"},
             Case{"a body byte changed", changed([](Bytes& b) { b[40] ^= 0x10; }),
                  "the state is damaged (its checksum does not match)"},
             Case{"the checksum changed", changed([](Bytes& b) { b.back() ^= 1; }),
                  "the state is damaged (its checksum does not match)"},
             Case{"another file", {'P', 'K', 3, 4, 0, 0, 0, 0}, "not a game state"},
             Case{"a newer format", changed([](Bytes& b) { b[4] = 2; }),
                  "the state is of a newer format (2) than this program reads (1)"},
             Case{"format 0", changed([](Bytes& b) { b[4] = 0; }), "the state is damaged (format 0)"},
             Case{"another game", fireState_, "the state is of another game (FR27_Fire)"},
             Case{"a newer logic version", Wrap(Body(), u"EG26_Egg", EggLogic::kStateVersion + 1),
                  "the state is of a newer version of this game (2) than this program reads (1)"},
             Case{"an older logic version", Wrap(Body(), u"EG26_Egg", EggLogic::kStateVersion - 1),
                  "the state is of an older version of this game (0) that this program no longer reads"},
             Case{"a field out of range", Wrap(outOfRange),
                  "the state is damaged (a value 99 outside 0..20 at byte 0 of the fields)"},
             Case{"fields cut short", Wrap(shortBody), "the state is damaged (it ends inside its fields)"},
             Case{"fields with more after them", Wrap(longBody),
                  "the state is damaged (bytes left over after its fields)"},
         }) {
        SCOPED_TRACE(c.What);
        std::string before = session_->StatusLine();
        std::string error;
        EXPECT_FALSE(session_->LoadState(c.Input, error));
        EXPECT_EQ(error, c.Error);
        EXPECT_EQ(session_->StatusLine(), before);
        EXPECT_EQ(session_->SaveState(), state_);
    }
}

TEST_F(RefusedStateTest, ALoadReplacesEveryPartOfTheRunningGame) {
    // The game goes on, the generator draws, and then the state brings all of it back.
    std::string saved = session_->StatusLine();
    for (int i = 0; i < 700; ++i) {
        session_->Step(i % 50 < 5 ? ButtonDownLeft : 0);
    }
    SeedRandom(77);
    ASSERT_NE(session_->SaveState(), state_);
    std::string error;
    ASSERT_TRUE(session_->LoadState(state_, error)) << error;
    EXPECT_EQ(session_->StatusLine().substr(session_->StatusLine().find(' ')), saved.substr(saved.find(' ')));
    EXPECT_EQ(session_->SaveState(), state_);
}

}  // namespace
}  // namespace bk
