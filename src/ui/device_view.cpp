/*
 * Prepares a handheld's pictures for one output size and draws them. BeginPictures resets the view
 * and stores the config and the picture source. For the device kind it sizes the device and
 * pressed pictures to the output's width, standing on its bottom; for the LCD kind it cuts the LCD
 * out of the device picture and centres it in lcdArea_. Each LoadSegmentPicture call then places
 * one segment with SegmentPlace and composites it over background_, which FinishPictures frees.
 * Draw paints the device, then the unlit segments faintly, then the lit ones, passing over
 * segments outside the clip's bounds.
 */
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

// The colour value handed to segments_.Add, together with true, for every segment picture.
constexpr Pixel kWhite = 0xFFFFFF;

// An invalid index, such as the -1 of a picture never added, yields a function-local static empty
// bitmap, so every caller gets a reference it can use.
const Bitmap& PictureOf(const platform::PictureList& list, std::int32_t index) {
    static const Bitmap kNone;
    return list.Valid(index) ? list.At(index).Picture : kNone;
}

}  // namespace

// Being static, it needs no prepared view; it only forwards to DeviceHeightOnDisplay.
std::int32_t DeviceView::DeviceHeightFor(const GameConfig& config, std::int32_t outputHeight) {
    return DeviceHeightOnDisplay(config, outputHeight);
}

// Resets every field except highQuality_ and kind_, which BeginPictures sets right after calling
// this.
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
    finished_ = false;
    outputWidth_ = outputHeight_ = deviceHeight_ = 0;
    lcd_ = {};
    lcdScale_ = 0;
    lcdArea_ = {};
    pictureRect_ = {};
}

void DeviceView::BeginPictures(const GameConfig& config, PictureSource source, std::int32_t outputWidth,
                               std::int32_t outputHeight, bool highQuality, ViewKind kind, const Rect& lcdArea) {
    Clear();
    // The lists stay detached or attached as they were: the loading screen detaches them for
    // the whole preparation.
    config_ = &config;
    source_ = std::move(source);
    highQuality_ = highQuality;
    kind_ = kind;
    outputWidth_ = outputWidth;
    outputHeight_ = outputHeight;
    lcdArea_ = lcdArea.IsEmpty() ? Rect{0, 0, outputWidth, outputHeight} : lcdArea;
    if (kind == ViewKind::Lcd) {
        BeginLcdPictures();
        return;
    }
    deviceHeight_ = DeviceHeightFor(config, outputHeight);
    // The device kind spans the full width with its bottom on the output's bottom: an 800 x 600
    // output with deviceHeight_ 400 gives {0, 200, 800, 600}.
    pictureRect_ = {0, outputHeight - deviceHeight_, outputWidth, outputHeight};
    const std::int32_t w = outputWidth, h = deviceHeight_;
    SkippingOrdinaryErrors([&] {
        Bitmap prepared;
        // Both pictures are prepared before either is added, so a failure while preparing the
        // pressed one adds neither and leaves background_ null.
        PreparePicture(source_(config.DevicePicture), w, h, prepared, {.HighQuality = highQuality});
        Bitmap pressed;
        PreparePicture(source_(config.PressedPicture), w, h, pressed, {.HighQuality = highQuality});
        // prepared is passed as an lvalue here and is only moved from on the next lines, so
        // background_ receives the whole prepared picture.
        deviceImage_ = device_.Add(prepared);
        pressedImage_ = device_.Add(std::move(pressed));
        background_ = std::make_unique<Bitmap>(std::move(prepared));
    });
    // Segments are composited over the device; without its picture, over black.
    if (!background_ && w > 0 && h > 0 && static_cast<std::int64_t>(w) * h <= kMaxPicturePixels) {
        // The product is taken in 64 bits so w * h cannot overflow; a zero or over-limit size
        // leaves background_ null, and LoadSegmentPicture then composites over an empty bitmap.
        background_ = std::make_unique<Bitmap>(w, h);
    }
}

// Called only from BeginPictures, after config_ and lcdArea_ are set.
void DeviceView::BeginLcdPictures() {
    const GameConfig& config = *config_;
    lcd_ = LcdViewRect(config);
    const Rect area = lcdArea_;
    if (lcd_.IsEmpty() || area.IsEmpty()) {
        return;  // nothing to show: the caller's black
    }
    // The smaller ratio makes the whole LCD fit: an LCD of 200 x 100 in a 640 x 480 area gives
    // min(3.2, 4.8) = 3.2, so a 640 x 320 picture whose top is (480 - 320) / 2 = 80 below the
    // area's.
    lcdScale_ =
        std::min(static_cast<double>(area.Width()) / lcd_.Width(), static_cast<double>(area.Height()) / lcd_.Height());
    // The max keeps the picture at least one pixel wide and high when the scale rounds a side to
    // zero.
    const auto w = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(lcd_.Width() * lcdScale_)));
    const auto h = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(lcd_.Height() * lcdScale_)));
    const std::int32_t left = area.Left + (area.Width() - w) / 2;
    const std::int32_t top = area.Top + (area.Height() - h) / 2;
    pictureRect_ = {left, top, left + w, top + h};
    SkippingOrdinaryErrors([&] {
        const Bitmap device = source_(config.DevicePicture);
        // The rectangle is in the description's pixels; a picture of another size is read
        // with the description's scale, as the device view stretches it to the same shape.
        const double fx = config.DeviceWidth > 0 ? static_cast<double>(device.Width()) / config.DeviceWidth : 1.0;
        const double fy = config.DeviceHeight > 0 ? static_cast<double>(device.Height()) / config.DeviceHeight : 1.0;
        // The scaled rectangle is clipped to the picture; an empty result means none of the LCD
        // lies on it.
        const Rect part = Intersect({static_cast<std::int32_t>(std::lround(lcd_.Left * fx)),
                                     static_cast<std::int32_t>(std::lround(lcd_.Top * fy)),
                                     static_cast<std::int32_t>(std::lround(lcd_.Right * fx)),
                                     static_cast<std::int32_t>(std::lround(lcd_.Bottom * fy))},
                                    {0, 0, device.Width(), device.Height()});
        if (part.IsEmpty()) {
            throw std::runtime_error("the LCD lies outside the device picture");
        }
        Bitmap glass(part.Width(), part.Height());
        for (std::int32_t y = 0; y < part.Height(); ++y) {
            // The row offset is computed in size_t so that large pictures cannot overflow int.
            const Pixel* from = device.Data() + static_cast<std::size_t>(part.Top + y) * device.Width() + part.Left;
            std::copy(from, from + part.Width(), glass.Data() + static_cast<std::size_t>(y) * part.Width());
        }
        Bitmap prepared;
        PreparePicture(glass, w, h, prepared, {.HighQuality = highQuality_});
        deviceImage_ = device_.Add(prepared);
        background_ = std::make_unique<Bitmap>(std::move(prepared));
    });
    // Here w and h are at least 1, so only the pixel limit needs checking.
    if (!background_ && static_cast<std::int64_t>(w) * h <= kMaxPicturePixels) {
        background_ = std::make_unique<Bitmap>(w, h);
    }
}

// The result is relative to the prepared picture, not the output; LoadSegmentPicture shifts it by
// pictureRect_'s corner.
Rect DeviceView::SegmentPlace(const SegmentEntry& segment) const {
    const GameConfig& config = *config_;
    if (kind_ == ViewKind::Lcd) {
        // Both edges are placed and the size taken between them, so that neighbouring segments
        // meet as they do on the device picture.
        auto at = [this](std::int32_t from, std::int32_t origin) {
            // floor rounds negative offsets down as well. With lcdScale_ 3.2, edges 10 and 15 land
            // on 32 and 48, so a neighbour starting at 15 also starts at 48.
            return static_cast<std::int32_t>(std::floor((from - origin) * lcdScale_));
        };
        const std::int32_t left = config.LcdLeft + segment.Left;
        const std::int32_t top = config.LcdTop + segment.Top;
        return {at(left, lcd_.Left), at(top, lcd_.Top), at(left + segment.Width, lcd_.Left),
                at(top + segment.Height, lcd_.Top)};
    }
    // x scales by W / DW and y by H * 640 / (DW * 480), the same factor on a 4:3 output: W 640, H
    // 480, DW 320 gives 2 for both, so Left + LcdLeft = 50 lands at x 100. Each size is truncated
    // on its own, so neighbours may be a pixel apart.
    const double W = outputWidth_;
    const double H = outputHeight_;
    const double DW = config.DeviceWidth;
    // The segment's place on the device picture, which fills the output's width and is
    // scaled in height as the 640 x 480 layout is.
    int x = static_cast<int>(std::trunc(W * ((segment.Left + config.LcdLeft) / DW)));
    int y = static_cast<int>(std::trunc(H * ((segment.Top + config.LcdTop) * 640.0) / (DW * 480.0)));
    int w = static_cast<int>(std::trunc(W * (segment.Width / DW)));
    int h = static_cast<int>(std::trunc(H * (segment.Height * 640.0) / (DW * 480.0)));
    return {x, y, x + w, y + h};
}

// Does nothing without a config or for an index past the description's segments. It grows both
// vectors to index + 1, so segments loaded out of order leave gaps of -1 images and empty
// rectangles.
void DeviceView::LoadSegmentPicture(std::size_t index) {
    if (config_ == nullptr || index >= config_->Segments.size()) {
        return;
    }
    if (segmentImages_.size() <= index) {
        segmentImages_.resize(index + 1, -1);
        placements_.resize(index + 1);
    }
    SkippingOrdinaryErrors([&] {
        const SegmentEntry& segment = config_->Segments[index];
        // Checked first because the device branch of SegmentPlace divides by DeviceWidth.
        if (config_->DeviceWidth <= 0) {
            throw std::runtime_error("the device picture has no width");
        }
        if (kind_ == ViewKind::Lcd && lcd_.IsEmpty()) {
            throw std::runtime_error("the package shows no LCD");
        }
        // On the picture of the device (or of the LCD), which the segment is composited over.
        const Rect place = SegmentPlace(segment);
        // BackgroundRect is the segment's own place on the background, so each segment is prepared
        // against the device pixels under it.
        const std::int32_t x = place.Left, y = place.Top, w = place.Width(), h = place.Height();
        static const Bitmap kEmpty;
        Bitmap prepared;
        PreparePicture(source_(segment.FileName), w, h, prepared,
                       {.Transparent = true,
                        .HighQuality = highQuality_,
                        .Background = background_ ? background_.get() : &kEmpty,
                        .BackgroundRect = {x, y, x + w, y + h}});
        segmentImages_[index] = segments_.Add(std::move(prepared), true, kWhite);
        // Stored in output pixels: with pictureRect_.Top 200, a place whose y is 30 is stored at
        // 230.
        placements_[index] = {x + pictureRect_.Left, y + pictureRect_.Top, x + pictureRect_.Left + w,
                              y + pictureRect_.Top + h};
    });
}

// finished_ becomes true only after a BeginPictures, since only that sets config_; PreparedFor
// depends on it.
void DeviceView::FinishPictures() {
    background_.reset();
    finished_ = config_ != nullptr;
}

void DeviceView::SetAttached(bool attached) {
    device_.SetAttached(attached);
    segments_.SetAttached(attached);
}

// A device picture that failed to load leaves deviceImage_ at -1, so the view is never ready.
bool DeviceView::Ready() const {
    return device_.Attached() && device_.Valid(deviceImage_);
}

bool DeviceView::PreparedFor(std::int32_t outputWidth, std::int32_t outputHeight, bool highQuality) const {
    return finished_ && outputWidth == outputWidth_ && outputHeight == outputHeight_ &&
           highQuality == highQuality_;
}

const Bitmap& DeviceView::DevicePicture() const {
    return PictureOf(device_, deviceImage_);
}

const Bitmap& DeviceView::PressedPicture() const {
    return PictureOf(device_, pressedImage_);
}

const Bitmap& DeviceView::SegmentPicture(std::size_t index) const {
    // An index past the loaded segments maps to -1, which PictureOf turns into the empty bitmap.
    return PictureOf(segments_, index < segmentImages_.size() ? segmentImages_[index] : -1);
}

void DeviceView::Draw(platform::Surface& target, std::span<const Rect> clip, std::span<const std::uint8_t> segments,
                      int shadowPercent) {
    device_.Draw(target, clip, deviceImage_, pictureRect_.Left, pictureRect_.Top);
    // The smaller count means extra state bytes and segments never loaded are both ignored.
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
        // The test uses the picture's own size at its placed corner.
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
    // The pressed picture starts at DeviceTop in the output, so the area is shifted up by it:
    // DeviceTop 200 and area {10, 250, 50, 290} read the picture's {10, 50, 50, 90}.
    device_.DrawPart(target, clip, pressedImage_, {area.Left, area.Top - top, area.Right, area.Bottom - top}, area.Left,
                     area.Top);
}

}  // namespace bk
