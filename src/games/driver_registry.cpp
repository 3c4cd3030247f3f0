/*
 * Binds each game id to its driver through a fixed table. Each row comes from
 * LogicDriver<Logic>::Row with a settings constant. One logic class serves several ids, and ids
 * may share a settings constant, as both Octopus rows do. Lookups scan the rows in order and
 * compare ids exactly, and every lookup returns data from this table, which never changes.
 */
#include "games/driver_registry.h"

#include <algorithm>

#include "games/logic_driver.h"
#include "games/logics/arithmetics_logic.h"
#include "games/logics/autoslalom_logic.h"
#include "games/logics/cook_logic.h"
#include "games/logics/egg_logic.h"
#include "games/logics/fire_logic.h"
#include "games/logics/octopus_logic.h"
#include "games/logics/rhythm_logic.h"

namespace bk {
namespace {

// The buttons each logic reads.
constexpr ButtonMask kDiagonalGameButtons = ButtonGameA | ButtonGameB | ButtonTime | ButtonAlarm | ButtonReset |
                                            ButtonUpLeft | ButtonUpRight | ButtonDownLeft | ButtonDownRight;
// The clock logic reads Left and Right in place of the corner buttons, and neither game button.
constexpr ButtonMask kClockButtons = ButtonTime | ButtonAlarm | ButtonReset | ButtonLeft | ButtonRight;
constexpr ButtonMask kSideGameButtons =
    ButtonGameA | ButtonGameB | ButtonTime | ButtonAlarm | ButtonReset | ButtonLeft | ButtonRight;
// Left and Right are read as well: the logic folds them with DownLeft and DownRight.
constexpr ButtonMask kSlalomButtons = kDiagonalGameButtons | ButtonLeft | ButtonRight;

// Per id: buttons read, segment capacity, timing constants (EggLogic only: T1, T2, T3..T6, T7).
constexpr DriverSettings kEggSettings{kDiagonalGameButtons, 74, {500, 1000, 250, 250, 250, 250, 500}};
// The same EggLogic as the egg rows, with longer timing constants.
constexpr DriverSettings kSpaceFlightSettings{kDiagonalGameButtons, 71, {400, 2700, 560, 560, 560, 560, 950}};
constexpr DriverSettings kRhythmSettings{kClockButtons, 26, {}};
constexpr DriverSettings kFireSettings{kSideGameButtons, 67, {}};
constexpr DriverSettings kOctopusSettings{kSideGameButtons, 69, {}};
constexpr DriverSettings kArithmeticsSettings{kDiagonalGameButtons, 149, {}};
constexpr DriverSettings kAutoslalomSettings{kSlalomButtons, 70, {}};
constexpr DriverSettings kCookSettings{kSideGameButtons, 73, {}};

// The game ids in the order in which they are tried.
constexpr std::array kRows = {
    LogicDriver<EggLogic>::Row<kEggSettings>(u"EG26_Egg"),
    LogicDriver<FireLogic>::Row<kFireSettings>(u"FR27_Fire"),
    LogicDriver<OctopusLogic>::Row<kOctopusSettings>(u"OC22_Octopus"),
    LogicDriver<EggLogic>::Row<kSpaceFlightSettings>(u"IM50_SpaceFlight"),
    LogicDriver<ArithmeticsLogic>::Row<kArithmeticsSettings>(u"IM50_MerryArithmetics"),
    LogicDriver<AutoslalomLogic>::Row<kAutoslalomSettings>(u"IM23_Autoslalom"),
    LogicDriver<CookLogic>::Row<kCookSettings>(u"IM04_MerryCook"),
    LogicDriver<OctopusLogic>::Row<kOctopusSettings>(u"IM03_MysteriesOfTheOcean"),
    LogicDriver<EggLogic>::Row<kEggSettings>(u"IM02_JustYouWait"),
    LogicDriver<RhythmLogic>::Row<kRhythmSettings>(u"CE01_Rhythm"),
};

}  // namespace

bool DriverRegistry::FindDriver(const std::u16string& gameId, GameDriver& driver) {
    // Cleared first so that a failed lookup leaves an empty driver.
    driver = GameDriver{};
    const DriverRow* row = FindRow(gameId);
    if (row == nullptr) {
        return false;
    }
    driver = row->Driver;
    return true;
}

const DriverRow* DriverRegistry::FindRow(std::u16string_view gameId) {
    // A linear search in which the first row with an equal id wins, so a repeated id would reach
    // only its first row.
    auto found = std::find_if(kRows.begin(), kRows.end(), [&](const DriverRow& row) { return row.GameId == gameId; });
    return found == kRows.end() ? nullptr : &*found;
}

std::span<const DriverRow> DriverRegistry::Rows() {
    return kRows;
}

void DriverRegistry::ResetForTesting() {
    // Resets once per row, so a logic class with several rows is reset several times.
    for (const DriverRow& row : kRows) {
        row.ResetState();
    }
}

}  // namespace bk
