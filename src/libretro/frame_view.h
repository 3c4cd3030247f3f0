// What the core shows as its frame. Each view draws a game's segments into XRGB8888 pixels
// of its own size; the core asks for one by kind and knows nothing else of it. A new view is a
// new kind, a class below and one line in MakeFrameView.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "games/game_driver.h"
#include "ui/device_view.h"

namespace bk {

struct GameConfig;

namespace libretro {

// The views the "View" option offers, in its order: the whole device, or its LCD alone (the
// package's LCD rectangle at the package's own scale, as `bkz render --view lcd` draws it).
enum class ViewKind { Device, Lcd };

class FrameView {
public:
    virtual ~FrameView() = default;

    virtual std::int32_t Width() const = 0;
    virtual std::int32_t Height() const = 0;
    // The shape of one frame pixel on the screen (width over height).
    virtual double PixelAspect() const { return 1.0; }
    // The frame's pixels, 0x00RRGGBB, `Pitch()` bytes from one row to the next.
    virtual const std::uint32_t* Pixels() const = 0;
    virtual std::size_t Pitch() const = 0;

    // Brings the frame up to date with the segments lit (non-zero) and the device buttons
    // held; unlit segments at `shadowPercent`. Only what changed since the last call is drawn
    // unless `everything`; false when nothing changed.
    virtual bool Render(std::span<const std::uint8_t> segments, ButtonMask held, int shadowPercent,
                        bool everything) = 0;
    // The device button under frame pixel (x, y), as its ButtonMask bit; 0 for none.
    virtual ButtonMask ButtonAt(std::int32_t x, std::int32_t y) const = 0;
};

// The view of `kind` for the game, its pictures taken from `source` and prepared; nullptr
// with `error` set when the game cannot be shown that way (the device picture is missing or
// damaged). `config` must outlive the view.
std::unique_ptr<FrameView> MakeFrameView(ViewKind kind, const GameConfig& config, DeviceView::PictureSource source,
                                         std::string& error);

}  // namespace libretro
}  // namespace bk
