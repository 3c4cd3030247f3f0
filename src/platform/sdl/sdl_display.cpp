// The display in an SDL window. The back buffer is ours (see surface.h); presenting copies the
// changed rectangles into the window's surface. Full screen covers the desktop in its own mode
// and shows the back buffer scaled to fit, with black bars, so the monitor never switches.
#include <SDL.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/display.h"
#include "platform/sdl/sdl_handles.h"
#include "platform/sdl/sdl_pointer.h"
#include "platform/timer.h"

namespace bk::platform {
namespace {

#ifdef __EMSCRIPTEN__
constexpr bool kInPage = true;

// The page's window in pixels: its CSS size times the screen's density, at most two pixels a
// point (a phone's three would triple the drawing for little to see).
DisplayMode PageSize() {
    const int width = EM_ASM_INT({ return Math.round(window.innerWidth * Math.min(window.devicePixelRatio || 1, 2)); });
    const int height = EM_ASM_INT({ return Math.round(window.innerHeight * Math.min(window.devicePixelRatio || 1, 2)); });
    return {std::max(width, 1), std::max(height, 1), 0};
}
#else
constexpr bool kInPage = false;

DisplayMode PageSize() {
    return {0, 0, 0};
}
#endif

class SdlDisplay : public Display {
public:
    explicit SdlDisplay(const std::string& title) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            throw DisplayError(std::string("no display available (") + SDL_GetError() + ")");
        }
        // Without X11 or Wayland SDL falls back to drawing into memory, which nobody would
        // see; that is only wanted when asked for (headless tests ask by name).
        const char* driver = SDL_GetCurrentVideoDriver();
        const char* requested = SDL_getenv("SDL_VIDEODRIVER");
        bool invisible = driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
        if (invisible && (requested == nullptr || std::strcmp(requested, driver) != 0)) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            throw DisplayError("no X11 or Wayland display answered");
        }
        // In a page the canvas is sized in pixels by us (see PageSize) and scaled by the page,
        // so SDL's own density handling, which rounds the canvas to whole points, stays off.
        window_.reset(SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480,
                                       SDL_WINDOW_HIDDEN | (kInPage ? 0 : SDL_WINDOW_ALLOW_HIGHDPI)));
        if (!window_) {
            std::string reason = SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            throw DisplayError("the window cannot be made (" + reason + ")");
        }
    }

    ~SdlDisplay() override {
        window_.reset();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    void ShapeWindow(bool fullScreen) override {
        if (kInPage) {
            // In a page the canvas is the back buffer in both modes: the page scales it to
            // its window with black bars, and full screen is the browser's.
            SetClientPixels(ControlWidth(), ControlHeight());
            shapedAt_ = MonotonicMs();
            return;
        }
        int display = std::max(SDL_GetWindowDisplayIndex(window_.get()), 0);
        if (fullScreen) {
            // A borderless window over the whole monitor, on top, and marked full screen for
            // the window manager; without a window manager (a kiosk, a virtual display) the
            // size and place alone make it cover the screen.
            SDL_Rect bounds{0, 0, 0, 0};
            SDL_GetDisplayBounds(display, &bounds);
            SDL_SetWindowBordered(window_.get(), SDL_FALSE);
            SDL_SetWindowPosition(window_.get(), bounds.x, bounds.y);
            SDL_SetWindowSize(window_.get(), bounds.w, bounds.h);
            SDL_SetWindowAlwaysOnTop(window_.get(), SDL_TRUE);
            SDL_SetWindowFullscreen(window_.get(), SDL_WINDOW_FULLSCREEN_DESKTOP);
            shapedAt_ = MonotonicMs();
            return;
        }
        if (keepWindow_ && (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN) == 0) {
            // The user chose its size and place; even setting the window's border again makes
            // some window systems put it back where the program last placed it.
            shapedAt_ = MonotonicMs();
            return;
        }
        SDL_SetWindowFullscreen(window_.get(), 0);
        SDL_SetWindowAlwaysOnTop(window_.get(), SDL_FALSE);
        SDL_SetWindowBordered(window_.get(), SDL_TRUE);
        // The player may resize or maximise the window; the display follows once the size
        // stays (the main window's WindowResized).
        SDL_SetWindowResizable(window_.get(), SDL_TRUE);
        SDL_SetWindowMinimumSize(window_.get(), kMinimumWidth, kMinimumHeight);
        PlaceWindow(ControlWidth(), ControlHeight());
    }

    void PaintLoadingProgress(bool erase, int percent) override {
        SDL_Surface* surface = SDL_GetWindowSurface(window_.get());
        if (surface == nullptr) {
            return;
        }
        int barWidth = surface->w / 2;
        int barHeight = surface->h / 32;
        SDL_Rect bar{(surface->w - barWidth) / 2, (surface->h - barHeight) / 2, barWidth, barHeight};
        if (erase) {
            SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        }
        if (percent > 0) {
            percent = std::min(percent, 100);
            int done = barWidth * percent / 100;
            SDL_Rect white{bar.x, bar.y, done, barHeight};
            SDL_Rect grey{bar.x + done, bar.y, barWidth - done, barHeight};
            SDL_FillRect(surface, &white, SDL_MapRGB(surface->format, 255, 255, 255));
            SDL_FillRect(surface, &grey, SDL_MapRGB(surface->format, 128, 128, 128));
        }
        // Only the bar changes between two pictures: sending the whole window each time would
        // cost more than loading the pictures.
        if (erase) {
            SDL_UpdateWindowSurface(window_.get());
        } else if (percent > 0 && bar.w > 0 && bar.h > 0) {
            SDL_UpdateWindowSurfaceRects(window_.get(), &bar, 1);
        }
        // Loading runs on the event thread; let the window system see that we are alive.
        SDL_PumpEvents();
    }

    bool CursorPosition(int& x, int& y) const override {
        // SDL tracks the pointer over our window from its motion and crossing events,
        // without asking the window system. Outside the window there is no place to draw the
        // arrow at.
        if (SDL_GetMouseFocus() != window_.get() || PointerMovedByFinger()) {
            return false;
        }
        SDL_GetMouseState(&x, &y);
        WindowToBuffer(x, y);
        return true;
    }

    void WindowToBuffer(int& x, int& y) const override {
        // Mouse positions come in the window's units; on a high-density display those are
        // larger than the pixels the window's surface (and our back buffer) is made of.
        int points = 0, pointsHeight = 0, pixels = 0, pixelsHeight = 0;
        SDL_GetWindowSize(window_.get(), &points, &pointsHeight);
        SDL_GetWindowSizeInPixels(window_.get(), &pixels, &pixelsHeight);
        if (points > 0 && pointsHeight > 0 && (points != pixels || pointsHeight != pixelsHeight)) {
            x = static_cast<int>(static_cast<std::int64_t>(x) * pixels / points);
            y = static_cast<int>(static_cast<std::int64_t>(y) * pixelsHeight / pointsHeight);
        }
        if (!scaled_) {
            return;
        }
        x = static_cast<int>(std::floor((x - offsetX_) * static_cast<double>(SurfaceWidth()) / shownWidth_));
        y = static_cast<int>(std::floor((y - offsetY_) * static_cast<double>(SurfaceHeight()) / shownHeight_));
    }

    bool UserWindowSize(int& width, int& height) const override {
        if (kInPage || FullScreen() || (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN) != 0 ||
            MonotonicMs() - shapedAt_ < kOwnShapingMs) {
            return false;
        }
        SDL_GetWindowSizeInPixels(window_.get(), &width, &height);
        // The size the program fitted the window to is no choice of the user's: the back
        // buffer keeps its own size, shown scaled down.
        if (width == shapedWidth_ && height == shapedHeight_) {
            return false;
        }
        return width > 0 && height > 0;
    }

    void KeepWindowAsItIs() override { keepWindow_ = true; }

    DisplayMode ForcedSize() const override {
        if (kInPage) {
            const DisplayMode page = PageSize();
            if (page.Height > page.Width) {
                return page;
            }
        }
        return {0, 0, 0};
    }

    void SetSystemCursorVisible(bool visible) override { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

    void SetIcon(const Bitmap& icon) override {
        if (icon.Empty()) {
            return;
        }
        SurfacePtr surface(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<Pixel*>(icon.Data()), icon.Width(),
                                                              icon.Height(), 32, icon.Width() * 4,
                                                              SDL_PIXELFORMAT_ARGB8888));
        if (surface) {
            SDL_SetWindowIcon(window_.get(), surface.get());
        }
    }

protected:
    void PrepareSurfaces(int width, int height) override {
        SDL_ShowWindow(window_.get());
        if (kInPage && !keepWindow_) {
            // The canvas is the back buffer in both modes (see ShapeWindow).
            int w = 0, h = 0;
            SDL_GetWindowSizeInPixels(window_.get(), &w, &h);
            if (w != width || h != height) {
                SetClientPixels(width, height);
            }
            shapedAt_ = MonotonicMs();
        } else if (!FullScreen() && !keepWindow_) {
            // Once more now that the window is shown: a hidden window is placed at the size it
            // was made with, and its frame is known only once it is on the screen.
            PlaceWindow(width, height);
        }
        keepWindow_ = false;
        SDL_Surface* surface = SDL_GetWindowSurface(window_.get());
        if (surface == nullptr) {
            throw DisplayError(std::string("the window has no surface (") + SDL_GetError() + ")");
        }
        needsClear_ = true;
        UpdateScale(surface, width, height);
    }

    void ReleaseSurfaces() override {}

    void PresentRects(std::span<const Rect> rects) override {
        SDL_Surface* surface = SDL_GetWindowSurface(window_.get());
        if (surface == nullptr) {
            return;
        }
        UpdateScale(surface, SurfaceWidth(), SurfaceHeight());
        if (SDL_MUSTLOCK(surface)) {
            SDL_LockSurface(surface);
        }
        std::vector<SDL_Rect> updated;
        if (needsClear_ && scaled_) {
            // The bars around the picture; the picture itself is drawn over as the screens
            // present it.
            const SDL_Rect bars[] = {
                {0, 0, surface->w, offsetY_},
                {0, offsetY_ + shownHeight_, surface->w, surface->h - offsetY_ - shownHeight_},
                {0, offsetY_, offsetX_, shownHeight_},
                {offsetX_ + shownWidth_, offsetY_, surface->w - offsetX_ - shownWidth_, shownHeight_},
            };
            for (const SDL_Rect& bar : bars) {
                if (bar.w > 0 && bar.h > 0) {
                    SDL_FillRect(surface, &bar, SDL_MapRGB(surface->format, 0, 0, 0));
                }
            }
        }
        for (const Rect& r : rects) {
            Rect c = Intersect(r, BackBuffer().Bounds());
            if (c.IsEmpty()) {
                continue;
            }
            Rect w = scaled_ ? ToWindow(c) : c;
            w = Intersect(w, {0, 0, surface->w, surface->h});
            if (w.IsEmpty()) {
                continue;
            }
            CopyToWindow(surface, c, w);
            updated.push_back({w.Left, w.Top, w.Width(), w.Height()});
        }
        if (SDL_MUSTLOCK(surface)) {
            SDL_UnlockSurface(surface);
        }
        if (needsClear_ && scaled_) {
            SDL_UpdateWindowSurface(window_.get());
        } else if (!updated.empty()) {
            SDL_UpdateWindowSurfaceRects(window_.get(), updated.data(), static_cast<int>(updated.size()));
        }
        needsClear_ = false;
    }

    std::vector<DisplayMode> MonitorSizes() const override {
        std::vector<DisplayMode> sizes;
        if (kInPage) {
            // The page scales the canvas to its window, so a wide page keeps any 4:3 size the
            // settings name; an upright one takes its own shape (ForcedSize).
            const DisplayMode page = PageSize();
            sizes.push_back(page);
            if (page.Width >= page.Height) {
                sizes.insert(sizes.end(), std::begin(kFourByThreeSizes), std::end(kFourByThreeSizes));
            }
            return sizes;
        }
        int display = std::max(SDL_GetWindowDisplayIndex(window_.get()), 0);
        int count = SDL_GetNumDisplayModes(display);
        for (int i = 0; i < count; ++i) {
            SDL_DisplayMode m;
            if (SDL_GetDisplayMode(display, i, &m) == 0) {
                DisplayMode size{m.w, m.h, 0};
                if (std::find(sizes.begin(), sizes.end(), size) == sizes.end()) {
                    sizes.push_back(size);
                }
            }
        }
        return sizes;
    }

    DisplayMode DesktopSize() const override {
        if (kInPage) {
            return PageSize();
        }
        SDL_DisplayMode m;
        int display = std::max(SDL_GetWindowDisplayIndex(window_.get()), 0);
        if (SDL_GetDesktopDisplayMode(display, &m) != 0) {
            return {1024, 768, 0};
        }
        return {m.w, m.h, 0};
    }

private:
    // Below this the menus' text no longer fits.
    static constexpr int kMinimumWidth = 320;
    static constexpr int kMinimumHeight = 240;
    // Size changes this soon after the program shaped the window are the window system's
    // answer to that, not the user's doing.
    static constexpr double kOwnShapingMs = 1000;

    // Sizes the window so that its client area has this many pixels. On a high-density
    // display the window's size is counted in larger units than pixels; the back buffer is
    // made in pixels, so that nothing is scaled up and blurred.
    void SetClientPixels(int width, int height) {
        double scale = PixelsPerPoint();
        SDL_SetWindowSize(window_.get(), std::max(1, static_cast<int>(std::lround(width / scale))),
                          std::max(1, static_cast<int>(std::lround(height / scale))));
    }

    // Sizes the window for a back buffer of width x height and centres it, frame and all, in
    // the desktop's usable area. A window that would not fit is made smaller, keeping the
    // back buffer's shape; the back buffer keeps its size and is shown scaled down.
    void PlaceWindow(int width, int height) {
        int display = std::max(SDL_GetWindowDisplayIndex(window_.get()), 0);
        SDL_Rect work{0, 0, 0, 0};
        bool knowWork = SDL_GetDisplayUsableBounds(display, &work) == 0 && work.w > 0 && work.h > 0;
        int top = 0, left = 0, bottom = 0, right = 0;
        SDL_GetWindowBordersSize(window_.get(), &top, &left, &bottom, &right);  // zeros when unknown
        int clientWidth = width, clientHeight = height;
        if (knowWork) {
            double scale = PixelsPerPoint();
            double roomWidth = std::max(work.w - left - right, 1) * scale;
            double roomHeight = std::max(work.h - top - bottom, 1) * scale;
            double fit = std::min({1.0, roomWidth / width, roomHeight / height});
            if (fit < 1.0) {
                clientWidth = std::max(kMinimumWidth, static_cast<int>(std::floor(width * fit)));
                clientHeight = std::max(kMinimumHeight, static_cast<int>(std::floor(height * fit)));
            }
        }
        int w = 0, h = 0;
        SDL_GetWindowSizeInPixels(window_.get(), &w, &h);
        if (w != clientWidth || h != clientHeight) {
            SetClientPixels(clientWidth, clientHeight);
        }
        shapedAt_ = MonotonicMs();
        shapedWidth_ = clientWidth;
        shapedHeight_ = clientHeight;
        if (!knowWork) {
            return;
        }
        int pointsWidth = 0, pointsHeight = 0;
        SDL_GetWindowSize(window_.get(), &pointsWidth, &pointsHeight);
        int outerWidth = pointsWidth + left + right;
        int outerHeight = pointsHeight + top + bottom;
        // Centred in the work area; a window larger than the work area (the minimum size on a
        // tiny screen) starts at its corner, never above or left of the screen, so the title
        // bar stays reachable.
        int x = std::max(work.x + (work.w - outerWidth) / 2, 0);
        int y = std::max(work.y + (work.h - outerHeight) / 2, 0);
        SDL_SetWindowPosition(window_.get(), x + left, y + top);
    }

    double PixelsPerPoint() const {
        int points = 0, pointsHeight = 0, pixels = 0, pixelsHeight = 0;
        SDL_GetWindowSize(window_.get(), &points, &pointsHeight);
        SDL_GetWindowSizeInPixels(window_.get(), &pixels, &pixelsHeight);
        return points > 0 && pixels > 0 ? static_cast<double>(pixels) / points : 1.0;
    }

    void UpdateScale(SDL_Surface* surface, int width, int height) {
        if (surface->w != surfaceWidth_ || surface->h != surfaceHeight_) {
            // A new window surface (the window manager resized the window): its bars are
            // not painted yet.
            surfaceWidth_ = surface->w;
            surfaceHeight_ = surface->h;
            needsClear_ = true;
        }
        scaled_ = surface->w != width || surface->h != height;
        if (!scaled_ || width <= 0 || height <= 0) {
            scaled_ = false;
            return;
        }
        double s = std::min(static_cast<double>(surface->w) / width, static_cast<double>(surface->h) / height);
        shownWidth_ = std::max(1, static_cast<int>(std::lround(width * s)));
        shownHeight_ = std::max(1, static_cast<int>(std::lround(height * s)));
        offsetX_ = (surface->w - shownWidth_) / 2;
        offsetY_ = (surface->h - shownHeight_) / 2;
    }

    // The window pixels that show back-buffer rectangle r.
    Rect ToWindow(const Rect& r) const {
        auto lo = [](int v, int shown, int size) {
            return static_cast<int>(std::floor(static_cast<double>(v) * shown / size));
        };
        auto hi = [](int v, int shown, int size) {
            return static_cast<int>(std::ceil(static_cast<double>(v) * shown / size));
        };
        return {offsetX_ + lo(r.Left, shownWidth_, SurfaceWidth()), offsetY_ + lo(r.Top, shownHeight_, SurfaceHeight()),
                offsetX_ + hi(r.Right, shownWidth_, SurfaceWidth()),
                offsetY_ + hi(r.Bottom, shownHeight_, SurfaceHeight())};
    }

    // Copies the back buffer into window rectangle w (which shows back-buffer rectangle c).
    void CopyToWindow(SDL_Surface* surface, const Rect& c, const Rect& w) {
        const Surface& back = BackBuffer();
        bool direct = surface->format->BytesPerPixel == 4 && (surface->format->format == SDL_PIXELFORMAT_RGB888 ||
                                                              surface->format->format == SDL_PIXELFORMAT_ARGB8888);
        auto* pixels = static_cast<std::uint8_t*>(surface->pixels);
        if (direct && !scaled_ && surface->pitch % 4 == 0) {
            // Unscaled, window row y shows back-buffer row y.
            back.DecodeRect(
                {c.Left, w.Top, c.Right, w.Bottom},
                reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::size_t>(w.Top) * surface->pitch) + w.Left,
                surface->pitch / 4);
            return;
        }
        row_.resize(static_cast<std::size_t>(std::max(back.Width(), surface->w)));
        for (int y = w.Top; y < w.Bottom; ++y) {
            std::uint32_t* out =
                direct
                    ? reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::size_t>(y) * surface->pitch) + w.Left
                    : row_.data();
            if (!scaled_) {
                back.DecodeRow(y, c.Left, c.Right, out);
            } else {
                int sy =
                    std::clamp(static_cast<int>(static_cast<std::int64_t>(y - offsetY_) * back.Height() / shownHeight_),
                               0, back.Height() - 1);
                int sx0 = std::clamp(
                    static_cast<int>(static_cast<std::int64_t>(w.Left - offsetX_) * back.Width() / shownWidth_), 0,
                    back.Width() - 1);
                int sx1 = std::clamp(static_cast<int>(static_cast<std::int64_t>(w.Right - 1 - offsetX_) * back.Width() /
                                                      shownWidth_),
                                     0, back.Width() - 1) +
                          1;
                source_.resize(static_cast<std::size_t>(back.Width()));
                back.DecodeRow(sy, sx0, sx1, source_.data());
                for (int x = w.Left; x < w.Right; ++x) {
                    int sx = std::clamp(
                        static_cast<int>(static_cast<std::int64_t>(x - offsetX_) * back.Width() / shownWidth_), sx0,
                        sx1 - 1);
                    out[x - w.Left] = source_[static_cast<std::size_t>(sx - sx0)];
                }
            }
            if (!direct) {
                SDL_ConvertPixels(w.Width(), 1, SDL_PIXELFORMAT_ARGB8888, out, w.Width() * 4, surface->format->format,
                                  pixels + static_cast<std::size_t>(y) * surface->pitch +
                                      static_cast<std::size_t>(w.Left) * surface->format->BytesPerPixel,
                                  surface->pitch);
            }
        }
    }

    WindowPtr window_;
    double shapedAt_ = 0;
    // The client size in pixels the program last gave the window.
    int shapedWidth_ = 0;
    int shapedHeight_ = 0;
    bool keepWindow_ = false;
    bool needsClear_ = true;
    int surfaceWidth_ = 0;
    int surfaceHeight_ = 0;
    bool scaled_ = false;
    int shownWidth_ = 1;
    int shownHeight_ = 1;
    int offsetX_ = 0;
    int offsetY_ = 0;
    std::vector<std::uint32_t> row_;
    std::vector<std::uint32_t> source_;
};

}  // namespace

std::unique_ptr<Display> CreateDisplay(const std::string& title) {
    return std::make_unique<SdlDisplay>(title);
}

}  // namespace bk::platform
