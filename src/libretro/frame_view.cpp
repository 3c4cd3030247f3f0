#include "libretro/frame_view.h"

#include <algorithm>
#include <vector>

#include "core/bitmap.h"
#include "core/text.h"
#include "data/game_config.h"
#include "platform/surface.h"

namespace bk::libretro {
namespace {

// The device picture at the package's own size with its segments, as `bkz render --segs`
// draws it: the device view made for an output as wide as the device picture, whose 640 x 480
// layout then maps one device pixel to one output pixel, and the frame is the part of that
// output the device covers. Or the LCD alone: the LCD view made for an output of the LCD
// rectangle's own size, which it fills at scale 1, without buttons.
class DeviceFrameView : public FrameView {
public:
    bool Prepare(ViewKind kind, const GameConfig& config, DeviceView::PictureSource source, std::string& error) {
        config_ = &config;
        lcd_ = kind == ViewKind::Lcd;
        std::int32_t width = config.DeviceWidth;
        std::int32_t layoutHeight = static_cast<std::int32_t>((std::int64_t{width} * 480 + 320) / 640);
        std::int32_t height = DeviceView::DeviceHeightFor(config, layoutHeight);
        if (lcd_) {
            const Rect glass = LcdViewRect(config);
            width = glass.Width();
            layoutHeight = height = glass.Height();
        }
        if (width <= 0 || height <= 0 || std::int64_t{width} * layoutHeight > kMaxPicturePixels) {
            error = lcd_ ? "the package shows no LCD" : "the description gives the device picture no usable size";
            return false;
        }
        view_.BeginPictures(config, std::move(source), width, layoutHeight, true,
                            lcd_ ? bk::ViewKind::Lcd : bk::ViewKind::Device);
        if (view_.DevicePicture().Empty()) {
            view_.Clear();
            error = "the device picture " + Utf16ToUtf8(config.DevicePicture) + " cannot be read";
            return false;
        }
        for (std::size_t i = 0; i < config.Segments.size(); ++i) {
            view_.LoadSegmentPicture(i);
        }
        view_.FinishPictures();
        surface_ = platform::Surface(width, layoutHeight, 32);
        top_ = view_.DeviceTop();
        height_ = height;
        return true;
    }

    std::int32_t Width() const override { return surface_.Width(); }
    std::int32_t Height() const override { return height_; }
    const std::uint32_t* Pixels() const override {
        return reinterpret_cast<const std::uint32_t*>(surface_.Row(top_));
    }
    std::size_t Pitch() const override { return surface_.Pitch(); }

    bool Render(std::span<const std::uint8_t> segments, ButtonMask held, int shadowPercent, bool everything) override {
        if (shadowPercent != shadow_ || segments.size() != shown_.size()) {
            everything = true;
        }
        clip_.clear();
        if (everything) {
            clip_.push_back(surface_.Bounds());
        } else {
            const auto& places = view_.SegmentPlacements();
            for (std::size_t i = 0; i < segments.size() && i < places.size(); ++i) {
                if ((segments[i] != 0) != (shown_[i] != 0)) {
                    clip_.push_back(places[i]);
                }
            }
            ForButtons(held ^ held_, [&](const Rect& area) { clip_.push_back(area); });
        }
        if (clip_.empty()) {
            return false;
        }
        view_.Draw(surface_, clip_, segments, shadowPercent);
        ForButtons(held, [&](const Rect& area) { view_.DrawPressed(surface_, clip_, area); });
        shown_.assign(segments.begin(), segments.end());
        shadow_ = shadowPercent;
        held_ = held;
        return true;
    }

    ButtonMask ButtonAt(std::int32_t x, std::int32_t y) const override {
        if (lcd_) {
            return 0;  // the LCD alone has no buttons to press
        }
        for (const ButtonEntry& b : config_->Buttons) {
            if (b.Code >= 1 && b.Code <= 32 && x >= b.Left && x < b.Left + b.Width && y >= b.Top &&
                y < b.Top + b.Height) {
                return ButtonMask{1} << (b.Code - 1);
            }
        }
        return 0;
    }

private:
    // Calls `f` with the output rectangle of every device button in `mask`.
    template <typename F>
    void ForButtons(ButtonMask mask, F&& f) const {
        if (lcd_) {
            return;
        }
        for (const ButtonEntry& b : config_->Buttons) {
            if (b.Code >= 1 && b.Code <= 32 && (mask & (ButtonMask{1} << (b.Code - 1))) != 0) {
                f(Rect{b.Left, b.Top + top_, b.Left + b.Width, b.Top + top_ + b.Height});
            }
        }
    }

    const GameConfig* config_ = nullptr;
    bool lcd_ = false;
    DeviceView view_;
    platform::Surface surface_;
    std::int32_t top_ = 0;
    std::int32_t height_ = 0;
    std::vector<std::uint8_t> shown_;
    ButtonMask held_ = 0;
    int shadow_ = -1;
    std::vector<Rect> clip_;
};

}  // namespace

std::unique_ptr<FrameView> MakeFrameView(ViewKind kind, const GameConfig& config, DeviceView::PictureSource source,
                                         std::string& error) {
    switch (kind) {
        case ViewKind::Device:
        case ViewKind::Lcd: {
            auto view = std::make_unique<DeviceFrameView>();
            if (!view->Prepare(kind, config, std::move(source), error)) {
                return nullptr;
            }
            return view;
        }
    }
    error = "no such view";
    return nullptr;
}

}  // namespace bk::libretro
