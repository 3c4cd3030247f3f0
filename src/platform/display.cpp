/*
 * Holds the requested display mode, builds the back buffer and platform surfaces in Initialize,
 * and tears them down in Finalize. Listeners hear of each stage through optional callbacks.
 * SetDisplayMode and SetControlSize only record values, which take effect at the next Initialize.
 * The selectable modes come from the monitor's sizes plus the 4:3 sizes that fit the desktop, each
 * at 8, 16 and 32 bits; they are cached until DesktopChanged. Present counts presented rectangles
 * and passes them to the platform.
 */
#include "platform/display.h"

#include <algorithm>

namespace bk::platform {
namespace {

// The depths the mode list offers at every size.
bool IsListedDepth(int bits) {
    return bits == 8 || bits == 16 || bits == 32;
}

}  // namespace

void Display::Initialize() {
    if (initialized_) {
        // Re-initializing tears the old surfaces down first, with their callbacks.
        Finalize();
    }
    initializing_ = true;
    try {
        if (OnStarting) {
            OnStarting();
        }
        DisplayMode size = SizeToMake(mode_);
        if (size.Width <= 0 || size.Height <= 0) {
            throw DisplayError("Display mode cannot be changed (" + std::to_string(size.Width) + "x" +
                               std::to_string(size.Height) + " " + std::to_string(size.BitCount) + "bit)");
        }
        PrepareSurfaces(size.Width, size.Height);
        // mode_ is replaced only after PrepareSurfaces succeeds, so a throw leaves the earlier
        // request in place; initializing_ is cleared on both paths.
        mode_ = size;
        ++generation_;
        backBuffer_ = Surface(size.Width, size.Height, size.BitCount);
        whole_ = backBuffer_.Bounds();
        clipped_ = false;
        initialized_ = true;
        if (OnSurfacesReady) {
            OnSurfacesReady();
        }
    } catch (...) {
        initializing_ = false;
        throw;
    }
    initializing_ = false;
    // Runs after initialized_ is set, so OnSurfacesRestored fires once the new surfaces exist.
    Restore();
}

void Display::Finalize() {
    if (!initialized_) {
        return;
    }
    // The release callback runs while the surfaces still exist and initialized_ is still true.
    if (OnSurfacesReleased) {
        OnSurfacesReleased();
    }
    initialized_ = false;
    ReleaseSurfaces();
    if (OnFinalized) {
        OnFinalized();
    }
}

void Display::Restore() {
    if (initialized_ && OnSurfacesRestored) {
        OnSurfacesRestored();
    }
}

void Display::SetDisplayMode(std::int32_t width, std::int32_t height, std::int32_t bitCount) {
    if (!IsValidDepth(bitCount)) {
        throw DisplayError("It should be either of 8 or 16 or 24 or 32");
    }
    mode_ = {width, height, bitCount};
}

void Display::SetControlSize(std::int32_t width, std::int32_t height) {
    controlWidth_ = width;
    controlHeight_ = height;
}

const std::vector<DisplayMode>& Display::OfferedSizes() {
    if (!offeredRead_) {
        offered_ = MonitorSizes();
        // Depths are zeroed so that entries compare by size alone; after sort and unique, a
        // monitor listing 800x600 at 16 and 32 bits leaves one entry.
        for (DisplayMode& size : offered_) {
            size.BitCount = 0;
        }
        DisplayMode desktop = DesktopSize();
        for (const DisplayMode& size : kFourByThreeSizes) {
            if (size.Width <= desktop.Width && size.Height <= desktop.Height) {
                offered_.push_back(size);
            }
        }
        std::sort(offered_.begin(), offered_.end(), [](const DisplayMode& a, const DisplayMode& b) {
            return a.Width != b.Width ? a.Width < b.Width : a.Height < b.Height;
        });
        offered_.erase(std::unique(offered_.begin(), offered_.end()), offered_.end());
        offeredRead_ = true;
    }
    return offered_;
}

const std::vector<DisplayMode>& Display::Modes() {
    // The cache is keyed by the size in use, or -1 x -1 when not initialized, so a resized window
    // rebuilds the list.
    DisplayMode inUse = initialized_ ? DisplayMode{mode_.Width, mode_.Height, 0} : DisplayMode{-1, -1, 0};
    if (modesInUse_ == inUse && !modes_.empty()) {
        return modes_;
    }
    std::vector<DisplayMode> sizes = OfferedSizes();
    // A size in use that is not offered, such as a 1000x700 window, is inserted at its sorted
    // place so CurrentModeIndex can find it. The list is a copy, so offered_ keeps only the
    // offered sizes.
    if (inUse.Width > 0 && inUse.Height > 0 && std::find(sizes.begin(), sizes.end(), inUse) == sizes.end()) {
        sizes.insert(std::find_if(sizes.begin(), sizes.end(),
                                  [&](const DisplayMode& s) {
                                      return s.Width != inUse.Width ? s.Width > inUse.Width : s.Height > inUse.Height;
                                  }),
                     inUse);
    }
    modes_.clear();
    for (const DisplayMode& size : sizes) {
        // Each size becomes three entries in depth order, so size k at 16 bits sits at index 3k +
        // 1.
        for (int bits : {8, 16, 32}) {
            modes_.push_back({size.Width, size.Height, bits});
        }
    }
    modesInUse_ = inUse;
    return modes_;
}

int Display::IndexOfMode(int width, int height, int bitCount) {
    const auto& modes = Modes();
    auto it = std::find(modes.begin(), modes.end(), DisplayMode{width, height, bitCount});
    return it == modes.end() ? -1 : static_cast<int>(it - modes.begin());
}

int Display::CurrentModeIndex() {
    int index = IndexOfMode(mode_.Width, mode_.Height, mode_.BitCount);
    // Throws when mode_ has no entry in the list.
    if (index < 0) {
        throw DisplayError("A present display mode cannot be acquired");
    }
    return index;
}

// Drops both caches; the next OfferedSizes or Modes reads the monitor again.
void Display::DesktopChanged() {
    offeredRead_ = false;
    modes_.clear();
    modesInUse_ = {-1, -1, 0};
}

DisplayMode Display::SizeToMake(DisplayMode requested) {
    const DisplayMode forced = ForcedSize();
    // A positive forced size wins. Otherwise full screen chooses among offered modes and a window
    // uses the control size, keeping the requested depth.
    if (forced.Width > 0 && forced.Height > 0) {
        return {forced.Width, forced.Height, requested.BitCount};
    }
    return fullScreen_ ? ChooseFullScreenMode(requested) : DisplayMode{controlWidth_, controlHeight_, requested.BitCount};
}

DisplayMode Display::ChooseFullScreenMode(DisplayMode requested) {
    // Only what is offered whatever is in use: a window larger than the desktop is no size
    // to keep for full screen.
    auto offered = [this](const DisplayMode& m) {
        const auto& sizes = OfferedSizes();
        return IsListedDepth(m.BitCount) &&
               std::find(sizes.begin(), sizes.end(), DisplayMode{m.Width, m.Height, 0}) != sizes.end();
    };
    // A candidate needs one of the three listed depths and an offered size; the fallbacks are
    // tried in order.
    if (offered(requested)) {
        return requested;
    }
    for (const DisplayMode& m : kFallbackModes) {
        if (offered(m)) {
            return m;
        }
    }
    // A monitor that offers none of these (a virtual display, a panel with one odd mode):
    // its own size, rather than no picture at all.
    DisplayMode desktop = DesktopSize();
    return {desktop.Width, desktop.Height, requested.BitCount};
}

void Display::SetClipList(std::vector<Rect> rects) {
    clip_ = std::move(rects);
    clipped_ = true;
}

std::span<const Rect> Display::ClipList() const {
    if (clipped_) {
        return clip_;
    }
    // Without SetClipList, the clip is the single whole-buffer rectangle set in Initialize.
    return {&whole_, 1};
}

void Display::Present(std::span<const Rect> rects) {
    // Nothing is counted or presented before Initialize or for an empty list.
    if (!initialized_ || rects.empty()) {
        return;
    }
    ++presentCount_;
    presentedRects_ += rects.size();
    PresentRects(rects);
}

}  // namespace bk::platform
