#include "screens/hall_of_fame_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "core/rect.h"
#include "core/text.h"
#include "core/wide_string_list.h"
#include "data/string_table.h"
#include "platform/timer.h"
#include "ui/screen_manager.h"

namespace bk {
namespace {

constexpr std::u16string_view kCreditPrefix = u"SCredits";
// The roll moves 8/256 of a line a step, at most one step every 21 ms.
constexpr std::int64_t kStepMs = 20;
constexpr std::int64_t kStepSize = 8;
// The roll area in layout units: between the caption's lower band and the buttons.
constexpr Rect kRollArea{0, 80, 640, 416};

// A whole decimal number with an optional sign that fits in 32 bits.
std::optional<std::int32_t> ParseInt32(std::u16string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        value = value * 10 + (c - u'0');
        if (value > std::int64_t{INT32_MAX} + 1) {
            return std::nullopt;
        }
    }
    value = negative ? -value : value;
    if (value < INT32_MIN || value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace

std::int32_t HighestCreditNumber(const WideStringList& keys) {
    std::int32_t highest = 0;
    for (std::size_t k = 0; k < keys.Count(); ++k) {
        std::u16string_view key = keys[k];
        if (key.starts_with(kCreditPrefix)) {
            if (std::optional<std::int32_t> n = ParseInt32(key.substr(kCreditPrefix.size()))) {
                highest = std::max(highest, *n);
            }
        }
    }
    return highest;
}

HallOfFameScreen::HallOfFameScreen(ScreenManager& m)
    : Screen(m),
      BackButton(MakeBackButton(*this, [this] { Manager().ShowScreen(ExitScreenIndex); })),
      PauseButton(Make<ImageButton>(
          [this](Widget& button) {
              Paused = !Paused;
              button.Invalidate();
          },
          m.Pictures.Pause1, m.Pictures.Pause0, 496, 416)),
      TickCount([] { return static_cast<std::int64_t>(std::floor(platform::MonotonicMs())); }) {}

std::u16string HallOfFameScreen::CreditId(std::int64_t k) const {
    // Ids are made when drawn rather than kept in a list: a language may number its credits
    // as high as it likes without costing memory.
    return k >= 0 && k < CreditCount ? std::u16string(kCreditPrefix) + DecimalText(k + 1) : std::u16string();
}

void HallOfFameScreen::Activate() {
    // Every visit starts the roll anew, in the current language.
    ScreenManager& m = Manager();
    CreditCount = HighestCreditNumber(m.Texts.Keys);
    const std::int32_t h = m.LineHeight();
    WindowLines = (h + 335) / h;
    LastStepTick = TickCount();
    // The first credit starts one line above the bottom of the drawn lines, so the roll
    // begins almost empty and the credits rise from below.
    RollPosition = (std::int64_t{CreditCount} + 1) * 256 % (RollLength() * 256);
    Paused = false;
    Screen::Activate();
}

int HallOfFameScreen::IdleWaitMs() const {
    if (Paused) {
        return Screen::IdleWaitMs();
    }
    std::int64_t due = LastStepTick + kStepMs + 1 - TickCount();
    return static_cast<int>(std::clamp<std::int64_t>(due, 1, kStepMs + 1));
}

void HallOfFameScreen::Update() {
    Screen::Update();
    const std::int64_t now = TickCount();
    if (now - LastStepTick <= kStepMs) {
        return;
    }
    LastStepTick = now;
    if (Paused) {
        return;
    }
    RollPosition = (RollPosition + kStepSize) % (RollLength() * 256);
    // Only the roll moves; the caption's band and the buttons stay as they are.
    Manager().InvalidateRect(Manager().ScaleRect(kRollArea));
}

void HallOfFameScreen::Draw() {
    ScreenManager& m = Manager();
    m.Canvas().FillRect({0, 0, m.BufferWidth(), m.BufferHeight()}, 0x000000);

    // The fraction of a line the roll has moved, rounded to the nearest pixel (halves up).
    const std::int64_t lineH = m.ScaleY(m.GlyphHeight());
    const std::int64_t frac = (RollPosition % 256 * lineH * 2 + 255) / 510;
    std::int64_t y = m.ScaleY(kRollArea.Top) - frac;
    const std::int64_t first = RollPosition / 256;
    for (std::int64_t k = 0; k <= WindowLines; ++k) {
        const std::u16string id = CreditId((first + k) % RollLength());
        std::u16string text = id.empty() ? std::u16string() : m.LocalText(id);
        // Lines marked with "~" are set off in the normal font.
        const bool alternate = text.empty() || text.front() != u'~';
        if (!alternate) {
            text.erase(0, 1);
        }
        m.DrawTextCenteredOnScreen(static_cast<std::int32_t>(y), text, alternate);
        y += lineH;
    }
    // Lines are hidden where they leave the roll area, below it and in the caption's lower
    // band above it, which is not redrawn as the roll moves.
    m.Canvas().FillRect({0, m.ScaleY(kRollArea.Bottom), m.ScaleX(640), m.ScaleY(480)}, 0x000000);
    m.Canvas().FillRect({0, m.ScaleY(64), m.ScaleX(640), m.ScaleY(kRollArea.Top)}, 0x000000);

    Screen::Draw();
    if (Paused) {
        m.DrawPictureAt(PauseButton.Left(), PauseButton.Top(), m.Pictures.Paused);
    }
    m.DrawPicture(m.Pictures.CaptionHallOfFame);
}

void HallOfFameScreen::KeyDown(VirtualKey& key, ShiftState shift) {
    switch (key) {
        case VK_ESCAPE:
            BackButton.Click();
            break;
        case VK_LEFT:
            FocusNext(false);
            break;
        case VK_RIGHT:
            FocusNext(true);
            break;
        case VK_PAUSE:
            PauseButton.Click();
            break;
        default:
            Screen::KeyDown(key, shift);
            break;
    }
}

}  // namespace bk
