#include "ui/device_view.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/fatal_error.h"
#include "core/picture_scaling.h"
#include "data/game_config.h"
#include "platform/surface.h"

namespace bk {
namespace {

constexpr Pixel kWhite = 0xFFFFFF;

const Bitmap& PictureOf(const platform::PictureList& list, std::int32_t index) {
    static const Bitmap kNone;
    return list.Valid(index) ? list.At(index).Picture : kNone;
}

}  // namespace

std::int32_t DeviceView::DeviceHeightFor(const GameConfig& config, std::int32_t outputHeight) {
    return DeviceHeightOnDisplay(config, outputHeight);
}

void DeviceView::Clear() {
    config_ = nullptr;
    source_ = nullptr;
    device_.Clear();
    segments_.Clear();
    deviceImage_ = -1;
    pressedImage_ = -1;
    segmentImages_.clear();
    placements_.clear();
    background_.reset();
}

void DeviceView::BeginPictures(const GameConfig& config, PictureSource source, std::int32_t outputWidth,
                               std::int32_t outputHeight, bool highQuality) {
    Clear();
    // The lists stay detached or attached as they were: the loading screen detaches them for
    // the whole preparation.
    config_ = &config;
    source_ = std::move(source);
    highQuality_ = highQuality;
    outputWidth_ = outputWidth;
    outputHeight_ = outputHeight;
    deviceHeight_ = DeviceHeightFor(config, outputHeight);
    const std::int32_t w = outputWidth, h = deviceHeight_;
    SkippingOrdinaryErrors([&] {
        Bitmap prepared;
        PreparePicture(source_(config.DevicePicture), w, h, prepared, {.HighQuality = highQuality});
        Bitmap pressed;
        PreparePicture(source_(config.PressedPicture), w, h, pressed, {.HighQuality = highQuality});
        deviceImage_ = device_.Add(prepared);
        pressedImage_ = device_.Add(std::move(pressed));
        background_ = std::make_unique<Bitmap>(std::move(prepared));
    });
    // Segments are composited over the device; without its picture, over black.
    if (!background_ && w > 0 && h > 0 && static_cast<std::int64_t>(w) * h <= kMaxPicturePixels) {
        background_ = std::make_unique<Bitmap>(w, h);
    }
}

void DeviceView::LoadSegmentPicture(std::size_t index) {
    if (config_ == nullptr || index >= config_->Segments.size()) {
        return;
    }
    if (segmentImages_.size() <= index) {
        segmentImages_.resize(index + 1, -1);
        placements_.resize(index + 1);
    }
    SkippingOrdinaryErrors([&] {
        const GameConfig& config = *config_;
        const SegmentEntry& segment = config.Segments[index];
        const double W = outputWidth_;
        const double H = outputHeight_;
        const double DW = config.DeviceWidth;
        if (DW <= 0) {
            throw std::runtime_error("the device picture has no width");
        }
        // The segment's place on the device picture, which fills the output's width and is
        // scaled in height as the 640 x 480 layout is.
        int x = static_cast<int>(std::trunc(W * ((segment.Left + config.LcdLeft) / DW)));
        int y = static_cast<int>(std::trunc(H * ((segment.Top + config.LcdTop) * 640.0) / (DW * 480.0)));
        int w = static_cast<int>(std::trunc(W * (segment.Width / DW)));
        int h = static_cast<int>(std::trunc(H * (segment.Height * 640.0) / (DW * 480.0)));
        static const Bitmap kEmpty;
        Bitmap prepared;
        PreparePicture(source_(segment.FileName), w, h, prepared,
                       {.Transparent = true,
                        .HighQuality = highQuality_,
                        .Background = background_ ? background_.get() : &kEmpty,
                        .BackgroundRect = {x, y, x + w, y + h}});
        segmentImages_[index] = segments_.Add(std::move(prepared), true, kWhite);
        const std::int32_t top = DeviceTop();
        placements_[index] = {x, y + top, x + w, y + top + h};
    });
}

void DeviceView::FinishPictures() {
    background_.reset();
}

void DeviceView::SetAttached(bool attached) {
    device_.SetAttached(attached);
    segments_.SetAttached(attached);
}

bool DeviceView::Ready() const {
    return device_.Attached() && device_.Valid(deviceImage_);
}

const Bitmap& DeviceView::DevicePicture() const {
    return PictureOf(device_, deviceImage_);
}

const Bitmap& DeviceView::PressedPicture() const {
    return PictureOf(device_, pressedImage_);
}

const Bitmap& DeviceView::SegmentPicture(std::size_t index) const {
    return PictureOf(segments_, index < segmentImages_.size() ? segmentImages_[index] : -1);
}

void DeviceView::Draw(platform::Surface& target, std::span<const Rect> clip, std::span<const std::uint8_t> segments,
                      int shadowPercent) {
    device_.Draw(target, clip, deviceImage_, 0, DeviceTop());
    const std::size_t count = std::min(segments.size(), segmentImages_.size());
    // A running game's frame redraws a few small rectangles: a segment outside all of them
    // (most segments, most frames) is passed over on one test against their bounds.
    Rect bounds;
    for (const Rect& c : clip) {
        bounds = Union(bounds, c);
    }
    auto outside = [&](std::size_t i) {
        const Bitmap& picture = PictureOf(segments_, segmentImages_[i]);
        const Rect& at = placements_[i];
        return Intersect(bounds, {at.Left, at.Top, at.Left + picture.Width(), at.Top + picture.Height()}).IsEmpty();
    };
    // A real LCD shows its unlit segments faintly; at 0 they are not drawn at all.
    for (std::size_t i = 0; shadowPercent > 0 && i < count; ++i) {
        if (segments[i] == 0 && !outside(i)) {
            segments_.DrawBlended(target, clip, segmentImages_[i], placements_[i].Left, placements_[i].Top,
                                  shadowPercent);
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (segments[i] != 0 && !outside(i)) {
            segments_.Draw(target, clip, segmentImages_[i], placements_[i].Left, placements_[i].Top);
        }
    }
}

void DeviceView::DrawPressed(platform::Surface& target, std::span<const Rect> clip, const Rect& area) {
    const std::int32_t top = DeviceTop();
    device_.DrawPart(target, clip, pressedImage_, {area.Left, area.Top - top, area.Right, area.Bottom - top}, area.Left,
                     area.Top);
}

}  // namespace bk
