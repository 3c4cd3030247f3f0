// A game's handheld as a picture: the device picture, its pressed-buttons twin and one picture
// per LCD segment, each prepared for one output size, with the place of every segment; and the
// drawing of the device with its lit segments (and, faintly, the unlit ones) into a surface.
// It knows nothing of screens or windows, so every front end shows a game the same way.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "core/bitmap.h"
#include "core/rect.h"
#include "platform/picture_list.h"

namespace bk {

struct GameConfig;
struct SegmentEntry;

namespace platform {
class Surface;
}

// What a view shows: the whole device filling the output's width and standing on its bottom,
// or the LCD alone, as large as the output allows, centred.
enum class ViewKind : std::uint8_t { Device = 0, Lcd = 1 };

class DeviceView {
public:
    // An entry of the game's package as a picture; throws when it cannot be had.
    using PictureSource = std::function<Bitmap(std::u16string_view name)>;

    DeviceView() = default;
    DeviceView(const DeviceView&) = delete;
    DeviceView& operator=(const DeviceView&) = delete;

    // The height in output pixels of the device picture when its width fills an output whose
    // 640 x 480 layout is `outputHeight` pixels high; 0 for a description without a width.
    static std::int32_t DeviceHeightFor(const GameConfig& config, std::int32_t outputHeight);

    // The preparation, in steps so that a loading bar can follow it: the device and pressed
    // pictures for an output of width x height (the device fills its width and stands on its
    // bottom), then each segment, then the end. A picture that cannot be had is left out; the
    // steps never throw for it. `config` must outlive the view's pictures.
    // The LCD kind prepares the LCD's part of the device picture instead (LcdViewRect), scaled
    // alike in both directions to fill `lcdArea` of the output (the whole output when empty) and
    // centred there, and no pressed picture: every picture is made from the package's own at the
    // output's size, never from the device view's.
    void BeginPictures(const GameConfig& config, PictureSource source, std::int32_t outputWidth,
                       std::int32_t outputHeight, bool highQuality, ViewKind kind = ViewKind::Device,
                       const Rect& lcdArea = {});
    void LoadSegmentPicture(std::size_t index);
    void FinishPictures();
    // Forgets every picture.
    void Clear();

    // While detached nothing is drawn (the pictures are being made anew).
    void SetAttached(bool attached);
    // The device picture exists and may be drawn.
    bool Ready() const;
    // Made to the end for an output of that size and quality (whether or not the package let
    // it make every picture).
    bool PreparedFor(std::int32_t outputWidth, std::int32_t outputHeight, bool highQuality) const;
    ViewKind Kind() const { return kind_; }
    // Where the device picture (or the LCD's part of it) lies in the output; what lies outside
    // is the caller's to fill.
    Rect PictureRect() const { return pictureRect_; }

    // Where the device picture starts in the output (it fills the bottom; the LCD view's top).
    std::int32_t DeviceTop() const { return pictureRect_.Top; }
    // Each loaded segment's rectangle in output pixels, in the description's order.
    const std::vector<Rect>& SegmentPlacements() const { return placements_; }
    // The prepared pictures, for tests and for those who look at them (none: an empty bitmap).
    const Bitmap& DevicePicture() const;
    const Bitmap& PressedPicture() const;
    const Bitmap& SegmentPicture(std::size_t index) const;

    // The device with the segments whose byte is non-zero lit; the unlit ones at
    // `shadowPercent` opacity first (0 draws none). Clipped to `clip`.
    void Draw(platform::Surface& target, std::span<const Rect> clip, std::span<const std::uint8_t> segments,
              int shadowPercent);
    // The part of the pressed-buttons picture under `area` (output pixels), drawn there.
    void DrawPressed(platform::Surface& target, std::span<const Rect> clip, const Rect& area);

private:
    void BeginLcdPictures();
    // Where a segment lies on the prepared device (or LCD) picture.
    Rect SegmentPlace(const SegmentEntry& segment) const;

    const GameConfig* config_ = nullptr;
    PictureSource source_;
    bool highQuality_ = false;
    bool finished_ = false;
    ViewKind kind_ = ViewKind::Device;
    // The LCD view's part of the device picture, in description pixels, and output pixels per
    // description pixel.
    Rect lcd_{};
    double lcdScale_ = 0;
    // Where in the output the LCD kind fits its picture.
    Rect lcdArea_{};
    Rect pictureRect_{};
    std::int32_t outputWidth_ = 0;
    std::int32_t outputHeight_ = 0;
    std::int32_t deviceHeight_ = 0;
    platform::PictureList device_;    // the device picture, then the pressed one
    platform::PictureList segments_;  // one per loaded segment
    std::int32_t deviceImage_ = -1;
    std::int32_t pressedImage_ = -1;
    std::vector<std::int32_t> segmentImages_;  // by segment index; -1 when not loaded
    std::vector<Rect> placements_;             // by loaded segment
    // The device picture at output size, kept while the segments are composited over it.
    std::unique_ptr<Bitmap> background_;
};

}  // namespace bk
