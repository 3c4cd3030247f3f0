#include "screens/exit_screen.h"

#include <algorithm>
#include <string>

#include "core/text.h"
#include "screens/information_screens.h"
#include "ui/screen_manager.h"

namespace bk {
namespace {

// The help texts are numbered from 1; the count stops at the first missing number.
constexpr int kMaxHelpTexts = 40;

}  // namespace

ExitScreen::ExitScreen(ScreenManager& m)
    : Screen(m),
      YesButton(Make<ImageButton>([this](Widget&) { Manager().Quit(); }, m.Pictures.Yes1, m.Pictures.Yes0, 96, 416)),
      CreditsButton(Make<ImageButton>([this](Widget&) { Manager().ShowScreen(HallOfFameScreenIndex); },
                                      m.Pictures.Credits1, m.Pictures.Credits0, 256, 416)),
      NoButton(Make<ImageButton>([this](Widget&) { Manager().ShowGameSelection(); }, m.Pictures.No1, m.Pictures.No0,
                                 416, 416)),
      ScrollUpButton(MakeScrollArrow(*this, -1, [this](std::int64_t lines) { Scroll(lines); })),
      ScrollDownButton(MakeScrollArrow(*this, 1, [this](std::int64_t lines) { Scroll(lines); })) {}

void ExitScreen::Activate() {
    Screen::Activate();
    ScreenManager& m = Manager();
    TopLine = 0;
    // One help text a line, no blank lines between them; a language without help shows none.
    text_.clear();
    for (int n = 1; n <= kMaxHelpTexts; ++n) {
        std::u16string t = TextOrEmpty(m, u"SNeedForHelp" + DecimalText(n));
        if (t.empty()) {
            break;
        }
        text_ += t;
        text_ += u"\r\n";
    }
    WrapLines();
    ShowArrows();
}

void ExitScreen::WrapLines() {
    ScreenManager& m = Manager();
    Lines.Clear();
    WrapText(m, text_, m.ScaleX(500), Lines);
    const std::int32_t h = m.LineHeight();
    const auto count = static_cast<std::int64_t>(Lines.Count());
    VisibleLines = std::max(352 / h, 1);
    FitsAll = VisibleLines >= count;
    if (!FitsAll) {
        // Room for the scroll arrows below the text.
        VisibleLines = std::max((336 - h) / h, 1);
    }
    TopLine = FitsAll ? 0 : ScrolledTopLine(TopLine, 0, static_cast<std::int32_t>(count), VisibleLines);
}

void ExitScreen::SurfaceRestored() {
    Screen::SurfaceRestored();
    // The lines were broken for the old display width.
    WrapLines();
}

void ExitScreen::ShowArrows() {
    ScrollUpButton.SetVisible(!FitsAll && TopLine > 0);
    ScrollDownButton.SetVisible(!FitsAll && TopLine < static_cast<std::int64_t>(Lines.Count()) - VisibleLines);
}

void ExitScreen::Update() {
    ShowArrows();
    Screen::Update();
}

void ExitScreen::Scroll(std::int64_t delta) {
    TopLine = ScrolledTopLine(TopLine, delta, static_cast<std::int32_t>(Lines.Count()), VisibleLines);
    Manager().InvalidateAll();
    ShowArrows();
}

void ExitScreen::Draw() {
    ScreenManager& m = Manager();
    ShowArrows();
    m.Canvas().FillRect({0, 0, m.BufferWidth(), m.BufferHeight()}, 0x000000);
    Screen::Draw();
    m.DrawPicture(m.Pictures.CaptionExitGame);

    // The shown lines, centred each on its own and as a block in the text area, which ends
    // above the buttons, or above the scroll arrows when they are needed.
    const std::int32_t h = m.GlyphHeight();
    const std::int32_t bottom = FitsAll ? 416 : 400;
    const auto count = static_cast<std::int32_t>(Lines.Count());
    const std::int32_t shown = std::min(VisibleLines, count);
    std::int32_t y = 64 + ((bottom - 64) - shown * h) / 2;
    const std::int32_t left = m.ScaleX(70);
    const std::int32_t right = m.ScaleX(640) - m.ScaleX(70);
    for (std::int32_t k = 0; k < shown && TopLine + k < count; ++k) {
        m.DrawTextCentered(left, right, m.ScaleY(y), LineText(Lines[static_cast<std::size_t>(TopLine + k)]), true);
        y += h;
    }
}

void ExitScreen::KeyDown(VirtualKey& key, ShiftState shift) {
    if (ScrollByKey(key, shift, VisibleLines, static_cast<std::int64_t>(Lines.Count()),
                    [this](std::int64_t lines) { Scroll(lines); })) {
        return;
    }
    switch (key) {
        case VK_ESCAPE:
            NoButton.Click();
            return;
        case VK_LEFT:
            FocusNext(false);
            return;
        case VK_RIGHT:
            FocusNext(true);
            return;
        case VK_SPACE:
        case VK_RETURN:
            // Straight after arriving, with the mouse away from the buttons, Enter means Yes.
            if (ActiveWidget() == nullptr) {
                YesButton.Click();
                return;
            }
            break;
        default:
            break;
    }
    Screen::KeyDown(key, shift);
}

void ExitScreen::MouseWheel(int delta) {
    if (delta != 0) {
        Scroll(delta > 0 ? -1 : 1);
    }
}

}  // namespace bk
