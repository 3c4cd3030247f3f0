/*
 * Owns the screens, tracks which one is current and builds each frame. A frame runs in a fixed
 * order: the cursor follows the display, the current screen's Update adds dirty rectangles, and
 * the merged rectangles become the clip list for Draw and the cursor. The frame-rate digits go on
 * top without a clip, and the same rectangles are presented. Menu sounds play only when unmuted,
 * enabled in the settings and given a valid index.
 */
#include "ui/screen_manager.h"

#include <string>

#include "data/settings.h"
#include "data/string_table.h"
#include "platform/display.h"
#include "platform/picture_list.h"
#include "platform/region.h"
#include "platform/sound.h"

namespace bk {
namespace {

// The frame-rate number is drawn with a tiny built-in face, 3 x 5 dots a digit, each dot
// 2 x 2 pixels: it must show even before (or without) the menu's own font.
constexpr std::uint16_t kDigitDots[10] = {
    0x7B6F, 0x2C97, 0x73E7, 0x73CF, 0x5BC9, 0x79CF, 0x79EF, 0x7249, 0x7BEF, 0x7BCF,
};
// Each digit advances 4 dots (8 px), which is 3 dot columns plus a gap; the cell is 7 dots (14 px)
// tall, which is 5 dot rows plus a dot of margin above and below.
constexpr int kDot = 2;
constexpr int kDigitAdvance = 4 * kDot;
constexpr int kDigitCellHeight = 7 * kDot;

}  // namespace

ScreenManager::ScreenManager(Settings& settings, StringTable& texts, PackageManager& packages, const BitmapFont& font,
                             std::function<void()> quit)
    : Config(settings),
      Texts(texts),
      Packages(packages),
      Pictures(canvas_.Pictures),
      PicturePlacements(canvas_.PicturePlacements),
      canvas_(*this, font),
      quit_(std::move(quit)) {}

ScreenManager::~ScreenManager() {
    // No screen is current while they go: each leaves Screens as it is freed.
    CurrentIndex = ScreenCount;
    // The game screen goes after the information and instructions screens, which may look
    // at the running game.
    constexpr std::uint8_t order[] = {0, 1, 2, 3, 4, 6, 7, 5, 8, 9, 10, 11, 12, 13};
    for (std::uint8_t i : order) {
        // The size check lets fewer than fourteen adopted screens go without an out-of-range
        // access.
        if (i < owned_.size()) {
            owned_[i].reset();
        }
    }
    owned_.clear();
}

void ScreenManager::AdoptScreen(std::unique_ptr<Screen> screen) {
    owned_.push_back(std::move(screen));
}

void ScreenManager::SetLinks(const ScreenLinks& links) {
    links_ = links;
    canvas_.SetMenuPictures(links.MenuPictures);
}

Screen* ScreenManager::CurrentScreen() const {
    // Null before the screens exist, or when the index names no screen.
    return CurrentIndex < ScreenCount && CurrentIndex < Screens.size() ? Screens[CurrentIndex] : nullptr;
}

void ScreenManager::ShowScreen(std::uint8_t index) {
    // Showing the screen that is already current does nothing, so it is not activated again.
    if (index == CurrentIndex) {
        return;
    }
    CurrentIndex = index;
    if (Screen* s = CurrentScreen()) {
        s->Activate();
    }
}

void ScreenManager::ShowGameSelection() {
    // Any other MenuIndex leaves the current screen as it is.
    if (Config.MenuIndex == 0) {
        ShowScreen(GameGridScreenIndex);
    } else if (Config.MenuIndex == 1) {
        ShowScreen(GameListScreenIndex);
    }
}

void ScreenManager::Quit() {
    if (quit_) {
        quit_();
    }
}

void ScreenManager::PlayMenuSound(std::int32_t index) {
    // Both sound indices start at -1, so nothing plays until they are set; Widget::Click raises
    // MuteDepth while a handler runs.
    if (MuteDepth > 0 || !Config.SoundInMenu || links_.MenuSounds == nullptr || index < 0) {
        return;
    }
    links_.MenuSounds->SetVolume(index, VolumeToAttenuation(Config.SoundVolume));
    links_.MenuSounds->Play(index);
}

void ScreenManager::PlayClickSound() {
    PlayMenuSound(ClickSoundIndex);
}
void ScreenManager::PlaySelectSound() {
    PlayMenuSound(SelectSoundIndex);
}

void ScreenManager::DrawCursor() {
    if (CursorShown && CurrentIndex != LoadingScreenIndex && links_.MenuPictures != nullptr) {
        canvas_.DrawListPicture(*links_.MenuPictures, Pictures.Cursor, CursorX, CursorY);
    }
}

std::u16string ScreenManager::LocalText(std::u16string_view id) const {
    return Texts.Lookup(id);
}

std::u16string ScreenManager::OnOffText(bool on) const {
    return LocalText(on ? u"SOn" : u"SOff");
}

void ScreenManager::WidenToText(std::int32_t& width, std::u16string_view id) const {
    width = std::max(width, TextWidth(LocalText(id)));
}

bool ScreenManager::DrawFrame() {
    if (Display == nullptr) {
        return false;
    }
    int x = 0, y = 0;
    // A false result means the pointer is outside the window, so the arrow is taken off instead of
    // moved.
    if (Display->CursorPosition(x, y)) {
        MoveCursor(x, y);
    } else {
        HideCursor();
    }
    std::string fps;
    if (Config.ShowFramePerSecond) {
        fps = std::to_string(FramesPerSecond);
        // Twice the width, so a number that got shorter leaves no stale digit behind.
        InvalidateRect({0, 0, 2 * kDigitAdvance * static_cast<int>(fps.size()), kDigitCellHeight});
    }
    if (Screen* s = CurrentScreen()) {
        // Update runs before DirtyRects is copied, so whatever it invalidates is drawn in this
        // frame.
        s->Update();
    }
    std::vector<Rect> merged = DirtyRects;
    // Overlapping rectangles are combined and kept within the back buffer before they become the
    // clip list.
    platform::MergeRects(merged, BufferWidth(), BufferHeight());
    Display->SetClipList(merged);
    try {
        if (!merged.empty()) {
            if (Screen* s = CurrentScreen()) {
                s->Draw();
            }
            DrawCursor();
        }
    } catch (...) {
        // The clip list comes off even when drawing throws, so later drawing is not clipped to a
        // stale list.
        Display->RemoveClipList();
        throw;
    }
    Display->RemoveClipList();
    // The frame-rate number is drawn after the clip is removed, so it lands on top of the screen
    // whatever was dirty.
    if (!fps.empty()) {
        DrawFrameRate();
    }
    Display->Present(merged);
    ClearDirtyRects();
    // Reports whether anything was presented, so the caller can tell an idle frame from a drawn
    // one.
    return !merged.empty();
}

void ScreenManager::DrawFrameRate() {
    std::string text = std::to_string(FramesPerSecond);
    int width = kDigitAdvance * static_cast<int>(text.size());
    // The black cell clears the old digits first, because only the lit dots are filled afterwards.
    Display->Fill({0, 0, width, kDigitCellHeight}, 0x000000);
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint16_t dots = kDigitDots[text[i] - '0'];
        int left = static_cast<int>(i) * kDigitAdvance + kDot;
        for (int row = 0; row < 5; ++row) {
            for (int column = 0; column < 3; ++column) {
                // Bit 14 is the top-left dot and bit 0 the bottom-right, read row by row. For
                // example, digit i = 1 starts at left = 10, so row 2, column 1 fills x 12–14, y
                // 6–8.
                if (dots & (1u << (14 - (row * 3 + column)))) {
                    int px = left + column * kDot, py = kDot + row * kDot;
                    Display->Fill({px, py, px + kDot, py + kDot}, 0xFFFFFF);
                }
            }
        }
    }
}

}  // namespace bk
