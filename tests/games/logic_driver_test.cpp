// The plug-in points of a logic driver that no game of the registry uses yet: the automatic
// player, whose state outlives the logic object and travels in a save state, and the folding
// of buttons.

#include "games/logic_driver.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace bk {
namespace {

// A logic that counts its steps and shows whether its one button is held.
class TallyLogic : public HandheldLogic {
public:
    static constexpr int SegmentCount = 2;

    TallyLogic(SegmentStates segments, SoundCode& sound) : HandheldLogic(segments, sound) { Reset(); }

    // Left and DownLeft act as one button.
    void SetButtons(ButtonMask mask) { Held = (mask & (ButtonLeft | ButtonDownLeft)) != 0; }
    void Step() {
        Score += 1;
        SetSegment(1, Held);
        EmitSound(Score);
    }

    static constexpr std::uint16_t kStateVersion = 1;
    void Serialize(StateArchive& archive) {
        SerializeHandheld(archive, 0);
        archive.Field(Held);
    }

    // Presses the button every third call, counting across games.
    struct AutoPlayer {
        std::int32_t Calls = 0;
        void Next(const TallyLogic&, ButtonMask& buttons) { buttons = ++Calls % 3 == 0 ? ButtonDownLeft : 0; }
        void Serialize(StateArchive& archive) { archive.Field(Calls, 0, 1000); }
    };

    bool Held = false;
};

TEST(LogicDriverTest, AutoplayKeepsItsStateAcrossGamesAndButtonsFold) {
    constexpr DriverRow row = LogicDriver<TallyLogic>::Row<DriverSettings{ButtonLeft | ButtonDownLeft, 2, {}}>(u"XX01");
    ASSERT_NE(row.Driver.Autoplay, nullptr);
    std::array<std::uint8_t, 2> segments{};
    SoundCode sound = NoSound;
    std::vector<int> pressed;
    for (int game = 0; game < 2; ++game) {
        row.Driver.Init();
        for (int i = 0; i < 3; ++i) {
            ButtonMask buttons = 0;
            row.Driver.Autoplay(buttons);
            row.Driver.Step(buttons, 2, segments.data(), sound);
            pressed.push_back(segments[1]);
        }
        EXPECT_EQ(sound, 3);
        row.Driver.Done();
    }
    EXPECT_EQ(pressed, (std::vector<int>{0, 0, 1, 0, 0, 1}));

    // Left alone folds into the same button; Right is not read.
    row.Driver.Init();
    row.Driver.Step(ButtonLeft, 2, segments.data(), sound);
    EXPECT_EQ(segments[1], 1);
    row.Driver.Step(ButtonRight, 2, segments.data(), sound);
    EXPECT_EQ(segments[1], 0);
    row.Driver.Done();
}

TEST(LogicDriverTest, AStateCarriesTheAutomaticPlayer) {
    constexpr DriverRow row = LogicDriver<TallyLogic>::Row<DriverSettings{ButtonLeft | ButtonDownLeft, 2, {}}>(u"XX01");
    row.Driver.Init();
    auto nextPress = [&] {
        ButtonMask buttons = 0;
        row.Driver.Autoplay(buttons);
        return buttons != 0;
    };
    nextPress();
    std::vector<std::uint8_t> state;
    row.Driver.SaveState(u"XX01", state);
    std::vector<bool> first = {nextPress(), nextPress(), nextPress()};
    std::array<std::uint8_t, 2> segments{};
    SoundCode sound = NoSound;
    std::string error;
    ASSERT_TRUE(row.Driver.LoadState(u"XX01", state, 2, segments.data(), sound, error)) << error;
    EXPECT_EQ((std::vector<bool>{nextPress(), nextPress(), nextPress()}), first);
    EXPECT_EQ(first, (std::vector<bool>{false, true, false}));
    row.Driver.Done();
}

}  // namespace
}  // namespace bk
