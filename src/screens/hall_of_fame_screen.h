// The hall of fame: the credits ("SCredits1", "SCredits2", ...) rolling slowly upwards in an
// endless loop with a blank gap after the last line. Pause stops and resumes the roll; Back
// returns to the exit confirmation.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ui/screen.h"
#include "ui/widget.h"

namespace bk {

class HallOfFameScreen : public Screen {
public:
    explicit HallOfFameScreen(ScreenManager& manager);

    ImageButton& BackButton;
    ImageButton& PauseButton;

    bool Paused = false;
    // Milliseconds of TickCount when the roll last stepped.
    std::int64_t LastStepTick = 0;
    // The highest credit number in the string table; numbers below it that are missing show
    // their ids.
    std::int32_t CreditCount = 0;
    // The number of lines that cover the roll area.
    std::int32_t WindowLines = 1;
    // The roll's position in 1/256 of a line, always below RollLength() * 256.
    std::int64_t RollPosition = 0;

    // Whole milliseconds of a clock that never jumps; tests put their own clock here.
    std::function<std::int64_t()> TickCount;

    // The credits and the blank gap after them, in lines.
    std::int64_t RollLength() const { return std::int64_t{CreditCount} + WindowLines; }
    // The text id of roll line k: a credit, or the empty text in the gap.
    std::u16string CreditId(std::int64_t k) const;

    void Activate() override;
    void Update() override;
    // The roll's next step is due on the clock, not on an event.
    int IdleWaitMs() const override;
    void Draw() override;
    void KeyDown(VirtualKey& key, ShiftState shift) override;
};

// The highest n of the ids "SCredits" + n among `keys` (n a decimal number), 0 when none is.
std::int32_t HighestCreditNumber(const class WideStringList& keys);

}  // namespace bk
