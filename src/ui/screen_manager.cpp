#include "ui/screen_manager.h"

#include <string>

#include "data/settings.h"
#include "data/string_table.h"
#include "platform/display.h"
#include "platform/picture_list.h"
#include "platform/region.h"
#include "platform/sound.h"
#include "screens/exit_screen.h"
#include "screens/game_screen.h"
#include "screens/game_select_screen.h"
#include "screens/graphics_settings_page.h"
#include "screens/hall_of_fame_screen.h"
#include "screens/information_screens.h"
#include "screens/intro_screen.h"
#include "screens/language_select_screen.h"
#include "screens/loading_screen.h"
#include "screens/settings_pages.h"
#include "ui/bitmap_font.h"

namespace bk {
namespace {

// The frame-rate number is drawn with a tiny built-in face, 3 x 5 dots a digit, each dot
// 2 x 2 pixels: it must show even before (or without) the menu's own font.
constexpr std::uint16_t kDigitDots[10] = {
    0x7B6F, 0x2C97, 0x73E7, 0x73CF, 0x5BC9, 0x79CF, 0x79EF, 0x7249, 0x7BEF, 0x7BCF,
};
constexpr int kDot = 2;
constexpr int kDigitAdvance = 4 * kDot;
constexpr int kDigitCellHeight = 7 * kDot;

}  // namespace

ScreenManager::ScreenManager(Settings& settings, StringTable& texts, PackageManager& packages, const BitmapFont& font,
                             std::function<void()> quit)
    : Config(settings), Texts(texts), Packages(packages), Font(font), quit_(std::move(quit)) {
    // The fourteen screens in index order; each adds itself to Screens.
    screens_[IntroScreenIndex] = std::make_unique<IntroScreen>(*this);
    screens_[LanguageSelectScreenIndex] = std::make_unique<LanguageSelectScreen>(*this);
    screens_[GameGridScreenIndex] = std::make_unique<GameGridScreen>(*this);
    screens_[GameListScreenIndex] = std::make_unique<GameListScreen>(*this);
    screens_[LoadingScreenIndex] = std::make_unique<LoadingScreen>(*this);
    screens_[GameScreenIndex] = std::make_unique<GameScreen>(*this);
    screens_[InformationScreenIndex] = std::make_unique<InformationScreen>(*this);
    screens_[InstructionsScreenIndex] = std::make_unique<InstructionsScreen>(*this);
    screens_[ExitScreenIndex] = std::make_unique<ExitScreen>(*this);
    screens_[HallOfFameScreenIndex] = std::make_unique<HallOfFameScreen>(*this);
    screens_[GraphicsSettingsPageIndex] = std::make_unique<GraphicsSettingsPage>(*this);
    screens_[SoundSettingsPageIndex] = std::make_unique<SoundSettingsPage>(*this);
    screens_[ControlsSettingsPageIndex] = std::make_unique<ControlsSettingsPage>(*this);
    screens_[AdvancedSettingsPageIndex] = std::make_unique<AdvancedSettingsPage>(*this);
}

ScreenManager::~ScreenManager() {
    // The game screen goes after the information and instructions screens, which may look
    // at the running game.
    constexpr std::uint8_t order[] = {0, 1, 2, 3, 4, 6, 7, 5, 8, 9, 10, 11, 12, 13};
    for (std::uint8_t i : order) {
        screens_[i].reset();
    }
}

void ScreenManager::SetLinks(const ScreenLinks& links) {
    links_ = links;
    Display = links.Display;
}

Screen* ScreenManager::CurrentScreen() const {
    return CurrentIndex < ScreenCount ? screens_[CurrentIndex].get() : nullptr;
}

IntroScreen& ScreenManager::Intro() const {
    return static_cast<IntroScreen&>(*screens_[IntroScreenIndex]);
}
LoadingScreen& ScreenManager::Loading() const {
    return static_cast<LoadingScreen&>(*screens_[LoadingScreenIndex]);
}
GameScreen& ScreenManager::Game() const {
    return static_cast<GameScreen&>(*screens_[GameScreenIndex]);
}
GameGridScreen& ScreenManager::Grid() const { return static_cast<GameGridScreen&>(*screens_[GameGridScreenIndex]); }
GameListScreen& ScreenManager::List() const { return static_cast<GameListScreen&>(*screens_[GameListScreenIndex]); }

void ScreenManager::ShowScreen(std::uint8_t index) {
    if (index == CurrentIndex) {
        return;
    }
    CurrentIndex = index;
    if (Screen* s = CurrentScreen()) {
        s->Activate();
    }
}

void ScreenManager::ShowGameSelection() {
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

std::int32_t ScreenManager::AddPicture(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, Bitmap picture,
                                       bool transparent, Pixel transparentColour) {
    PicturePlacements.push_back(ScaleRect({x, y, x + w, y + h}));
    return links_.MenuPictures->Add(std::move(picture), transparent, transparentColour);
}

std::int32_t ScreenManager::AddPictureUnscaled(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                               Bitmap picture, bool transparent, Pixel transparentColour) {
    PicturePlacements.push_back({x, y, x + w, y + h});
    return links_.MenuPictures->Add(std::move(picture), transparent, transparentColour);
}

void ScreenManager::ClearPictures() {
    PicturePlacements.clear();
    if (links_.MenuPictures != nullptr) {
        links_.MenuPictures->Clear();
    }
}

void ScreenManager::DrawPicture(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= PicturePlacements.size()) {
        return;
    }
    const Rect& at = PicturePlacements[static_cast<std::size_t>(index)];
    DrawListPicture(*links_.MenuPictures, index, at.Left, at.Top);
}

void ScreenManager::DrawPictureAt(std::int32_t x, std::int32_t y, std::int32_t index) {
    DrawListPicture(*links_.MenuPictures, index, ScaleX(x), ScaleY(y));
}

void ScreenManager::DrawPicturePart(std::int32_t index, const Rect& source, int x, int y) {
    if (Display != nullptr && links_.MenuPictures != nullptr) {
        links_.MenuPictures->DrawPart(Display->BackBuffer(), Display->ClipList(), index, source, x, y);
    }
}

void ScreenManager::DrawListPicturePart(platform::PictureList& list, std::int32_t index, const Rect& source, int x,
                                        int y) {
    if (Display != nullptr) {
        list.DrawPart(Display->BackBuffer(), Display->ClipList(), index, source, x, y);
    }
}

void ScreenManager::DrawListPicture(platform::PictureList& list, std::int32_t index, int x, int y) {
    if (Display == nullptr) {
        return;
    }
    list.Draw(Display->BackBuffer(), Display->ClipList(), index, x, y);
}

void ScreenManager::DrawListPictureBlended(platform::PictureList& list, std::int32_t index, int x, int y, int percent) {
    if (Display != nullptr) {
        list.DrawBlended(Display->BackBuffer(), Display->ClipList(), index, x, y, percent);
    }
}

void ScreenManager::DrawCursor() {
    if (CurrentIndex != LoadingScreenIndex) {
        DrawListPicture(*links_.MenuPictures, Pictures.Cursor, CursorX, CursorY);
    }
}

void ScreenManager::FillRect(const Rect& r, Pixel rgb) {
    if (Display != nullptr) {
        Display->Fill(r, rgb);
    }
}

std::int32_t ScreenManager::TextWidth(std::u16string_view text) const {
    return TextLayout(Font, {BufferWidth(), BufferHeight()}).TextWidth(text);
}

std::u16string ScreenManager::FitText(std::u16string_view text, std::int32_t maxWidth) const {
    return TextLayout(Font, {BufferWidth(), BufferHeight()}).FitText(text, maxWidth);
}

void ScreenManager::DrawGlyphs(bool alternate, const std::vector<GlyphCopy>& glyphs) {
    if (Display == nullptr) {
        return;
    }
    std::int32_t font = alternate ? Pictures.Font1 : Pictures.Font0;
    for (const GlyphCopy& g : glyphs) {
        links_.MenuPictures->DrawPart(Display->BackBuffer(), Display->ClipList(), font, g.Source, g.X, g.Y);
    }
}

void ScreenManager::DrawText(std::int32_t x, std::int32_t y, std::u16string_view text, bool alternate) {
    std::vector<GlyphCopy> glyphs;
    TextLayout(Font, {BufferWidth(), BufferHeight()}).Place(x, y, text, glyphs);
    DrawGlyphs(alternate, glyphs);
}

void ScreenManager::DrawTextRight(std::int32_t x, std::int32_t y, std::u16string_view text, bool alternate) {
    std::vector<GlyphCopy> glyphs;
    TextLayout(Font, {BufferWidth(), BufferHeight()}).PlaceRight(x, y, text, glyphs);
    DrawGlyphs(alternate, glyphs);
}

void ScreenManager::DrawTextCentered(std::int32_t left, std::int32_t right, std::int32_t y, std::u16string_view text,
                                     bool alternate) {
    std::vector<GlyphCopy> glyphs;
    TextLayout(Font, {BufferWidth(), BufferHeight()}).PlaceCentered(left, right, y, text, glyphs);
    DrawGlyphs(alternate, glyphs);
}

void ScreenManager::DrawTextCenteredOnScreen(std::int32_t y, std::u16string_view text, bool alternate) {
    std::vector<GlyphCopy> glyphs;
    TextLayout(Font, {BufferWidth(), BufferHeight()}).PlaceCenteredOnScreen(y, text, glyphs);
    DrawGlyphs(alternate, glyphs);
}

void ScreenManager::DrawTextJustified(std::int32_t left, std::int32_t right, std::int32_t y, std::u16string_view text,
                                      bool alternate) {
    std::vector<GlyphCopy> glyphs;
    TextLayout(Font, {BufferWidth(), BufferHeight()}).PlaceJustified(left, right, y, text, glyphs);
    DrawGlyphs(alternate, glyphs);
}

std::int32_t ScreenManager::GlyphHeight() const {
    return Font.GlyphHeight();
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
    if (Display->CursorPosition(x, y)) {
        MoveCursor(x, y);
    }
    std::string fps;
    if (Config.ShowFramePerSecond) {
        fps = std::to_string(FramesPerSecond);
        // Twice the width, so a number that got shorter leaves no stale digit behind.
        InvalidateRect({0, 0, 2 * kDigitAdvance * static_cast<int>(fps.size()), kDigitCellHeight});
    }
    if (Screen* s = CurrentScreen()) {
        s->Update();
    }
    std::vector<Rect> merged = DirtyRects;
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
        Display->RemoveClipList();
        throw;
    }
    Display->RemoveClipList();
    if (!fps.empty()) {
        DrawFrameRate();
    }
    Display->Present(merged);
    ClearDirtyRects();
    return !merged.empty();
}

void ScreenManager::DrawFrameRate() {
    std::string text = std::to_string(FramesPerSecond);
    int width = kDigitAdvance * static_cast<int>(text.size());
    Display->Fill({0, 0, width, kDigitCellHeight}, 0x000000);
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint16_t dots = kDigitDots[text[i] - '0'];
        int left = static_cast<int>(i) * kDigitAdvance + kDot;
        for (int row = 0; row < 5; ++row) {
            for (int column = 0; column < 3; ++column) {
                if (dots & (1u << (14 - (row * 3 + column)))) {
                    int px = left + column * kDot, py = kDot + row * kDot;
                    Display->Fill({px, py, px + kDot, py + kDot}, 0xFFFFFF);
                }
            }
        }
    }
}

}  // namespace bk
