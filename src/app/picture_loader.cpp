/*
 * Fills the screens' picture list in one pass, stepping a loading bar as it goes. The pass loads
 * the menu pictures from a fixed table, then two previews per game, then two flags per language,
 * then the running game's device pictures. Starting must run first: it raises the loading flag and
 * paints an empty bar, and ProgressStep paints only while that flag is up. When the loading screen
 * is busy, the menu pictures and previews are kept, and only the flags and the device pictures are
 * loaded again. count_, progress_ and previewProblems_ are shared between the loading steps.
 */
#include "app/picture_loader.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "core/fatal_error.h"
#include "core/notice.h"
#include "core/picture_scaling.h"
#include "core/text.h"
#include "data/game_config.h"
#include "data/game_load_error.h"
#include "data/language.h"
#include "data/package_manager.h"
#include "data/settings.h"
#include "games/game_runner.h"
#include "platform/display.h"
#include "screens/game_screen.h"
#include "screens/loading_screen.h"
#include "screens/screen_set.h"
#include "ui/bitmap_font.h"
#include "ui/screen_manager.h"

namespace bk {
namespace {

// One menu picture: where it comes from, where it sits on the 640 x 480 layout, and which
// MenuPictureIds field receives its index in the screens' list.
struct MenuPictureEntry {
    std::u16string_view Name;             // entry name in the packages (the cursor's is made at load time)
    std::int16_t X, Y, W, H;              // placement in 640 x 480 units (the cursor and fonts: see below)
    std::int32_t MenuPictureIds::*Index;  // the index variable that receives the item
};

// Loaded in this order, one progress step per entry. The cursor has an empty name, and the font
// entries have zero sizes, because LoadAllPictures works these out at load time instead of reading
// them from the table.
constexpr MenuPictureEntry kMenuPictures[] = {
    {u"", 0, 0, 0, 0, &MenuPictureIds::Cursor},
    {u"Font_0.bmp", 0, 0, 0, 0, &MenuPictureIds::Font0},
    {u"Font_1.bmp", 0, 0, 0, 0, &MenuPictureIds::Font1},
    {u"Slider.bmp", 0, 0, 232, 24, &MenuPictureIds::Slider},
    {u"SliderThumb_0.bmp", 0, 0, 16, 32, &MenuPictureIds::SliderThumb0},
    {u"SliderThumb_1.bmp", 0, 0, 16, 32, &MenuPictureIds::SliderThumb1},
    {u"Captions/SelectGame.bmp", 0, 0, 640, 64, &MenuPictureIds::CaptionSelectGame},
    {u"Captions/ExitGame.bmp", 0, 0, 640, 64, &MenuPictureIds::CaptionExitGame},
    {u"Captions/Settings.bmp", 0, 0, 640, 64, &MenuPictureIds::CaptionSettings},
    {u"Captions/SelectLanguage.bmp", 0, 0, 640, 64, &MenuPictureIds::CaptionSelectLanguage},
    {u"Captions/GameLoading.bmp", 0, 100, 640, 64, &MenuPictureIds::CaptionGameLoading},
    {u"Captions/Information.bmp", 0, 0, 640, 64, &MenuPictureIds::CaptionInformation},
    {u"Captions/Instructions.bmp", 0, 0, 640, 64, &MenuPictureIds::CaptionInstructions},
    {u"Captions/HallOfFame.bmp", 0, 0, 640, 64, &MenuPictureIds::CaptionHallOfFame},
    {u"Captions/PleaseWait.bmp", 0, 252, 640, 32, &MenuPictureIds::CaptionPleaseWait},
    {u"Progress.bmp", 0, 448, 640, 32, &MenuPictureIds::Progress},
    {u"Buttons/Yes_0.bmp", 96, 300, 128, 64, &MenuPictureIds::Yes0},
    {u"Buttons/Yes_1.bmp", 96, 300, 128, 64, &MenuPictureIds::Yes1},
    {u"Buttons/No_0.bmp", 416, 300, 128, 64, &MenuPictureIds::No0},
    {u"Buttons/No_1.bmp", 416, 300, 128, 64, &MenuPictureIds::No1},
    {u"Buttons/Credits_0.bmp", 256, 300, 128, 64, &MenuPictureIds::Credits0},
    {u"Buttons/Credits_1.bmp", 256, 300, 128, 64, &MenuPictureIds::Credits1},
    {u"Buttons/Exit_0.bmp", 16, 416, 128, 64, &MenuPictureIds::Exit0},
    {u"Buttons/Exit_1.bmp", 16, 416, 128, 64, &MenuPictureIds::Exit1},
    {u"Buttons/Settings_0.bmp", 176, 416, 128, 64, &MenuPictureIds::Settings0},
    {u"Buttons/Settings_1.bmp", 176, 416, 128, 64, &MenuPictureIds::Settings1},
    {u"Buttons/Random_0.bmp", 336, 416, 128, 64, &MenuPictureIds::Random0},
    {u"Buttons/Random_1.bmp", 336, 416, 128, 64, &MenuPictureIds::Random1},
    {u"Buttons/Play_0.bmp", 496, 416, 128, 64, &MenuPictureIds::Play0},
    {u"Buttons/Play_1.bmp", 496, 416, 128, 64, &MenuPictureIds::Play1},
    {u"Buttons/Information_0.bmp", 16, 0, 128, 64, &MenuPictureIds::Information0},
    {u"Buttons/Information_1.bmp", 16, 0, 128, 64, &MenuPictureIds::Information1},
    {u"Buttons/Instructions_0.bmp", 176, 0, 128, 64, &MenuPictureIds::Instructions0},
    {u"Buttons/Instructions_1.bmp", 176, 0, 128, 64, &MenuPictureIds::Instructions1},
    {u"Buttons/View_0.bmp", 496, 0, 128, 64, &MenuPictureIds::View0},
    {u"Buttons/View_1.bmp", 496, 0, 128, 64, &MenuPictureIds::View1},
    {u"Buttons/Back_0.bmp", 16, 0, 128, 64, &MenuPictureIds::Back0},
    {u"Buttons/Back_1.bmp", 16, 0, 128, 64, &MenuPictureIds::Back1},
    {u"Buttons/GameA_0.bmp", 176, 0, 128, 64, &MenuPictureIds::GameA0},
    {u"Buttons/GameA_1.bmp", 176, 0, 128, 64, &MenuPictureIds::GameA1},
    {u"Buttons/GameB_0.bmp", 336, 0, 128, 64, &MenuPictureIds::GameB0},
    {u"Buttons/GameB_1.bmp", 336, 0, 128, 64, &MenuPictureIds::GameB1},
    {u"Buttons/Pause_0.bmp", 496, 0, 128, 64, &MenuPictureIds::Pause0},
    {u"Buttons/Pause_1.bmp", 496, 0, 128, 64, &MenuPictureIds::Pause1},
    {u"Buttons/Paused.bmp", 496, 0, 128, 64, &MenuPictureIds::Paused},
    {u"Buttons/Accept_0.bmp", 496, 416, 128, 64, &MenuPictureIds::Accept0},
    {u"Buttons/Accept_1.bmp", 496, 416, 128, 64, &MenuPictureIds::Accept1},
    {u"Buttons/Graphics_0.bmp", 16, 64, 128, 64, &MenuPictureIds::Graphics0},
    {u"Buttons/Graphics_1.bmp", 16, 64, 128, 64, &MenuPictureIds::Graphics1},
    {u"Buttons/Sound_0.bmp", 16, 128, 128, 64, &MenuPictureIds::Sound0},
    {u"Buttons/Sound_1.bmp", 16, 128, 128, 64, &MenuPictureIds::Sound1},
    {u"Buttons/Controls_0.bmp", 16, 192, 128, 64, &MenuPictureIds::Controls0},
    {u"Buttons/Controls_1.bmp", 16, 192, 128, 64, &MenuPictureIds::Controls1},
    {u"Buttons/Advanced_0.bmp", 16, 256, 128, 64, &MenuPictureIds::Advanced0},
    {u"Buttons/Advanced_1.bmp", 16, 256, 128, 64, &MenuPictureIds::Advanced1},
    {u"Buttons/Languages_0.bmp", 16, 320, 128, 64, &MenuPictureIds::Languages0},
    {u"Buttons/Languages_1.bmp", 16, 320, 128, 64, &MenuPictureIds::Languages1},
    {u"Intro.bmp", 0, 0, 640, 480, &MenuPictureIds::Intro},
    {u"Left_0.bmp", 16, 176, 16, 128, &MenuPictureIds::Left0},
    {u"Left_1.bmp", 16, 176, 16, 128, &MenuPictureIds::Left1},
    {u"Right_0.bmp", 608, 176, 16, 128, &MenuPictureIds::Right0},
    {u"Right_1.bmp", 608, 176, 16, 128, &MenuPictureIds::Right1},
    {u"Up_0.bmp", 16, 176, 128, 16, &MenuPictureIds::Up0},
    {u"Up_1.bmp", 16, 176, 128, 16, &MenuPictureIds::Up1},
    {u"Down_0.bmp", 608, 176, 128, 16, &MenuPictureIds::Down0},
    {u"Down_1.bmp", 608, 176, 128, 16, &MenuPictureIds::Down1},
};
// Each entry is one progress step, so the table's size also feeds the bar's count.
static_assert(std::size(kMenuPictures) == 66, "the menu has 66 pictures");

// Transparent key colours: the cursor is keyed on magenta and the two font pictures on black.
constexpr Pixel kMagenta = 0xFF00FF;
constexpr Pixel kBlack = 0x000000;

}  // namespace

// The cursor's size follows the display size, in the steps the cursor pictures come in.
std::int32_t CursorSizeFor(std::int32_t scaledX32, std::int32_t scaledY32) {
    // Averages the scaled 32-unit size in x and y and picks the next step down. For example, 40
    // and 30 give 35, so the cursor is 32; 64 and 64 give 64, so the cursor is 64.
    std::int32_t s = (scaledX32 + scaledY32) / 2;
    if (s < 32) {
        return 24;
    }
    if (s < 48) {
        return 32;
    }
    if (s < 64) {
        return 48;
    }
    if (s < 96) {
        return 64;
    }
    return 96;
}

bool PictureLoader::HighQuality() const {
    // Until the settings exist, pictures are scaled without the high-quality option.
    return settings_ != nullptr && settings_->HighQualityScaling;
}

void PictureLoader::Starting() {
    loading_ = true;
    progress_ = 0;
    // The true argument paints the bar from empty; later steps pass false.
    display_.PaintLoadingProgress(true, progress_);
}

std::int32_t PictureLoader::LoadTotal() const {
    bool busy = LoadingScreenOf(*screens_).Busy();
    GameRunner* runner = GameScreenOf(*screens_).Runner();
    // Counts one step fewer than the languages. When the loading screen is not busy, it adds 65
    // for the menu table plus one per game. With a running game, it adds the segments less two.
    // For example, a busy pass with 3 languages and 10 segments expects 2 + 8 = 10.
    std::int32_t total = static_cast<std::int32_t>(packages_.LanguageCount()) - 1;
    if (!busy) {
        total += 65 + static_cast<std::int32_t>(packages_.GameCount());
    }
    if (runner != nullptr) {
        total += static_cast<std::int32_t>(runner->Config.Segments.size()) - 2;
    }
    return total;
}

void PictureLoader::ProgressStep(std::int32_t expected) {
    // A pass with fewer steps than the count expects (a game with under two segments and a
    // single language) shows a full bar instead of dividing by nothing.
    progress_ = expected > 0 ? std::min(count_ * 100 / expected, 100) : 100;
    ++count_;
    if (loading_) {
        display_.PaintLoadingProgress(false, progress_);
    }
}

std::int32_t PictureLoader::LoadMenuPicture(const zip::PackageArchive* package, std::u16string_view name,
                                            std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                            bool scaleTransparent, bool transparent, Pixel colour) {
    // Without a package, the name is looked up across the packages; with one, only in that
    // archive.
    Bitmap picture = package != nullptr ? packages_.LoadPictureFrom(*package, name) : packages_.LoadPicture(name);
    Bitmap prepared;
    // The picture is scaled to the display size, but AddPicture is given the unscaled 640 x 480
    // placement.
    PreparePicture(picture, screens_->ScaleX(w), screens_->ScaleY(h), prepared,
                   {.Transparent = transparent, .ScaleTransparent = scaleTransparent, .HighQuality = HighQuality()});
    return screens_->AddPicture(x, y, w, h, std::move(prepared), transparent, colour);
}

std::int32_t PictureLoader::LoadFontPicture(std::u16string_view name, std::int32_t x, std::int32_t y, std::int32_t w,
                                            std::int32_t h, bool scaleTransparent, bool transparent, Pixel colour) {
    // Fonts come already scaled by the caller, so their size is used as given and the picture is
    // added unscaled.
    Bitmap picture = packages_.LoadPicture(name);
    Bitmap prepared;
    PreparePicture(picture, w, h, prepared,
                   {.Transparent = transparent, .ScaleTransparent = scaleTransparent, .HighQuality = HighQuality()});
    return screens_->AddPictureUnscaled(x, y, w, h, std::move(prepared), transparent, colour);
}

void PictureLoader::LoadPreview(const GameDescription& game, std::u16string_view name, std::int32_t& index) {
    // Ordinary errors other than GameLoadError are skipped, and index then keeps whatever value it
    // had before.
    SkippingOrdinaryErrors([&] {
        try {
            index = LoadMenuPicture(&game.Package(), name, 0, 0, 144, 96, true, false, 0);
        } catch (const GameLoadError& error) {
            // A damaged preview costs the game its picture in the selection, not the program:
            // the game itself may still load.
            index = -1;
            // The same message is recorded and reported only once, however many previews fail with
            // it.
            if (std::find(previewProblems_.begin(), previewProblems_.end(), error.Message()) ==
                previewProblems_.end()) {
                previewProblems_.push_back(error.Message());
                Notice(Utf16ToUtf8(error.Message()) + "; the game's preview is left out");
            }
        }
    });
}

void PictureLoader::LoadAllPictures() {
    // Before the screens exist there is nothing to load into.
    if (screens_ == nullptr) {
        return;
    }
    ScreenManager& screens = *screens_;
    // The count restarts for each pass, and the expected total is taken once at the start, before
    // any step.
    count_ = 0;
    std::int32_t expected = LoadTotal();
    if (!LoadingScreenOf(screens).Busy()) {
        // The list is emptied before it is refilled, so the menu indices are handed out anew on
        // each full pass.
        screens.ClearPictures();
        std::int32_t cursor = CursorSizeFor(screens.ScaleX(32), screens.ScaleY(32));
        screens.CursorWidth = cursor;
        screens.CursorHeight = cursor;
        // For example, a cursor size of 48 gives "Mouses/MouseCursor48.bmp".
        std::u16string cursorName = u"Mouses/MouseCursor";
        for (char c : std::to_string(cursor)) {
            cursorName += static_cast<char16_t>(c);
        }
        cursorName += u".bmp";
        // The font size is scaled once here and used for both font pictures.
        std::int32_t fontWidth = screens.ScaleX(font_->PictureWidth());
        std::int32_t fontHeight = screens.ScaleY(font_->PictureHeight());
        for (const MenuPictureEntry& e : kMenuPictures) {
            SkippingOrdinaryErrors([&] {
                // The entry's member pointer selects which field of screens.Pictures takes the new
                // index.
                std::int32_t& index = screens.Pictures.*e.Index;
                if (e.Index == &MenuPictureIds::Cursor) {
                    index = LoadMenuPicture(nullptr, cursorName, 0, 0, cursor, cursor, false, true, kMagenta);
                } else if (e.Index == &MenuPictureIds::Font0 || e.Index == &MenuPictureIds::Font1) {
                    index = LoadFontPicture(e.Name, 0, 0, fontWidth, fontHeight, true, true, kBlack);
                } else {
                    index = LoadMenuPicture(nullptr, e.Name, e.X, e.Y, e.W, e.H, true, false, 0);
                }
            });
            // The bar steps even when the entry failed, so each table entry always counts.
            ProgressStep(expected);
        }
        for (std::size_t i = 0; i < packages_.GameCount(); ++i) {
            GameDescription& game = packages_.GameAt(i);
            // A failed preview leaves -1 or its old index in place, and the game stays in the
            // list.
            LoadPreview(game, game.Preview1Name, game.PreviewImage1);
            LoadPreview(game, game.Preview2Name, game.PreviewImage2);
            ProgressStep(expected);
        }
    }
    for (std::size_t i = 0; i < packages_.LanguageCount(); ++i) {
        Language& language = packages_.LanguageAt(i);
        // Flags load only when both names are given; each is guarded on its own, so one that fails
        // does not cost the other.
        if (!language.Flag1Name.empty() && !language.Flag2Name.empty()) {
            SkippingOrdinaryErrors([&] {
                language.FlagImage1 =
                    LoadMenuPicture(&language.Package(), language.Flag1Name, 0, 0, 144, 96, true, false, 0);
            });
            SkippingOrdinaryErrors([&] {
                language.FlagImage2 =
                    LoadMenuPicture(&language.Package(), language.Flag2Name, 0, 0, 144, 96, true, false, 0);
            });
        }
        // A language without flags still counts a step.
        ProgressStep(expected);
    }
    GameScreen& game = GameScreenOf(screens);
    if (GameRunner* runner = game.Runner()) {
        // A step whose game fails drops the game (and its runner) and puts the player back on
        // the selection; the pass ends there.
        if (!game.BeginDevicePictures()) {
            return;
        }
        // Each segment is one step, and a failing segment ends the pass at once.
        for (std::size_t i = 0; i < runner->Config.Segments.size(); ++i) {
            if (!game.LoadDevicePicture(i)) {
                return;
            }
            ProgressStep(expected);
        }
        // Reached only once every segment has loaded.
        game.FinishDevicePictures();
    }
}

}  // namespace bk
