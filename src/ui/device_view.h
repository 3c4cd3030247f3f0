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

namespace platform {
class Surface;
}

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
    void BeginPictures(const GameConfig& config, PictureSource source, std::int32_t outputWidth,
                       std::int32_t outputHeight, bool highQuality);
    void LoadSegmentPicture(std::size_t index);
    void FinishPictures();
    // Forgets every picture.
    void Clear();

    // While detached nothing is drawn (the pictures are being made anew).
    void SetAttached(bool attached);
    // The device picture exists and may be drawn.
    bool Ready() const;

    // Where the device picture starts in the output (it fills the bottom).
    std::int32_t DeviceTop() const { return outputHeight_ - deviceHeight_; }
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
    const GameConfig* config_ = nullptr;
    PictureSource source_;
    bool highQuality_ = false;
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
