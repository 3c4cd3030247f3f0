// The LCD view's geometry: which part of the device picture it shows, how it fills and centres
// in the output, and where the segments land on it.
#include "ui/device_view.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "data/game_config.h"

namespace bk {
namespace {

constexpr Pixel kCase = 0x204080;
constexpr Pixel kGlass = 0xC0D0C0;
constexpr Pixel kInk = 0x101010;

SegmentEntry Segment(std::uint16_t left, std::uint16_t top, std::uint16_t width, std::uint16_t height) {
    SegmentEntry s;
    s.Left = left;
    s.Top = top;
    s.Width = width;
    s.Height = height;
    s.FileName = u"S00.bmp";
    return s;
}

TEST(LcdViewRectTest, ThePackagesRectangleInsideThePictureElseTheSegmentsWithAMargin) {
    GameConfig config;
    config.DeviceWidth = 1000;
    config.DeviceHeight = 600;
    config.LcdLeft = 300;
    config.LcdTop = 100;
    // No rectangle and no segments: nothing to show.
    EXPECT_TRUE(LcdViewRect(config).IsEmpty());

    // Two segments spanning 400 x 200 from (300, 100): 4 % is 16 and 8 pixels more each side.
    config.Segments = {Segment(0, 0, 100, 50), Segment(300, 150, 100, 50)};
    EXPECT_EQ(LcdViewRect(config), (Rect{284, 92, 716, 308}));
    // Up against the edge the margin stops at the picture.
    config.LcdLeft = 0;
    config.LcdTop = 0;
    EXPECT_EQ(LcdViewRect(config), (Rect{0, 0, 416, 208}));

    // The package's own rectangle wins, and is cut to the picture.
    const struct {
        std::uint16_t Left, Top, Width, Height;
        Rect Shown;
    } given[] = {{290, 90, 420, 220, {290, 90, 710, 310}}, {900, 500, 200, 200, {900, 500, 1000, 600}}};
    for (const auto& g : given) {
        config.LcdViewLeft = g.Left;
        config.LcdViewTop = g.Top;
        config.LcdViewWidth = g.Width;
        config.LcdViewHeight = g.Height;
        EXPECT_EQ(LcdViewRect(config), g.Shown) << g.Left;
    }
}

// A device of 100 x 80 description pixels whose LCD glass is (20, 10)-(60, 40); the picture
// itself may be larger (packages may carry a larger picture than their description's size).
class LcdViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        config.DeviceWidth = 100;
        config.DeviceHeight = 80;
        config.LcdLeft = 20;
        config.LcdTop = 10;
        config.LcdViewLeft = 20;
        config.LcdViewTop = 10;
        config.LcdViewWidth = 40;
        config.LcdViewHeight = 30;
        config.DevicePicture = u"Device.bmp";
        config.PressedPicture = u"Pressed.bmp";
        // A 5 x 5 figure at (5, 5) of the LCD.
        config.Segments = {Segment(5, 5, 5, 5)};
    }
    // The device picture at `factor` times the description's size: case colour, glass inside.
    DeviceView::PictureSource Source(int factor) {
        return [this, factor](std::u16string_view name) {
            if (name == u"S00.bmp") {
                return Bitmap(5, 5, kInk);
            }
            if (name != u"Device.bmp") {
                throw std::runtime_error("no such picture");
            }
            Bitmap device(config.DeviceWidth * factor, config.DeviceHeight * factor, kCase);
            for (int y = 10 * factor; y < 40 * factor; ++y) {
                for (int x = 20 * factor; x < 60 * factor; ++x) {
                    device.At(x, y) = kGlass;
                }
            }
            return device;
        };
    }

    GameConfig config;
};

TEST_F(LcdViewTest, TheGlassFillsTheOutputCentredAndTheSegmentsScaleWithIt) {
    const struct {
        int Factor;
        std::int32_t Width, Height;
        Rect Picture;
        Rect Segment;
        Rect Area = {};  // where in the output the glass goes; empty: the whole output
    } cases[] = {
        // 4 times: 160 x 120, bars above and below.
        {1, 160, 160, {0, 20, 160, 140}, {20, 40, 40, 60}},
        // Limited by the height: 3 times, bars left and right.
        {1, 300, 90, {90, 0, 210, 90}, {105, 15, 120, 30}},
        // A picture twice the description's size shows the same part.
        {2, 160, 160, {0, 20, 160, 140}, {20, 40, 40, 60}},
        // In a part of the output (an upright display's top): 5 times, centred in that part.
        {1, 200, 400, {0, 175, 200, 325}, {25, 200, 50, 225}, {0, 100, 200, 400}},
    };
    for (const auto& c : cases) {
        DeviceView view;
        view.BeginPictures(config, Source(c.Factor), c.Width, c.Height, true, ViewKind::Lcd, c.Area);
        view.LoadSegmentPicture(0);
        view.FinishPictures();
        SCOPED_TRACE(std::to_string(c.Factor) + ": " + std::to_string(c.Width) + "x" + std::to_string(c.Height));
        EXPECT_TRUE(view.Ready());
        EXPECT_TRUE(view.PreparedFor(c.Width, c.Height, true));
        EXPECT_FALSE(view.PreparedFor(c.Width, c.Height, false));
        EXPECT_EQ(view.PictureRect(), c.Picture);
        const Bitmap& glass = view.DevicePicture();
        ASSERT_EQ(glass.Width(), c.Picture.Width());
        ASSERT_EQ(glass.Height(), c.Picture.Height());
        // Only glass, no case around it.
        for (auto [x, y] : {std::pair{0, 0}, {glass.Width() - 1, glass.Height() - 1}, {glass.Width() / 2, 1}}) {
            EXPECT_EQ(glass.At(x, y) & 0xFFFFFF, kGlass) << x << "," << y;
        }
        // No pressed-buttons picture: the LCD view has no buttons.
        EXPECT_TRUE(view.PressedPicture().Empty());
        ASSERT_EQ(view.SegmentPlacements().size(), 1u);
        EXPECT_EQ(view.SegmentPlacements()[0], c.Segment);
        EXPECT_EQ(view.SegmentPicture(0).Width(), c.Segment.Width());
    }
}

TEST_F(LcdViewTest, WithoutAnLcdNothingIsReadyButThePreparationEnds) {
    config.LcdViewWidth = 0;
    config.Segments.clear();
    DeviceView view;
    view.BeginPictures(config, Source(1), 160, 160, true, ViewKind::Lcd);
    view.LoadSegmentPicture(0);
    view.FinishPictures();
    EXPECT_FALSE(view.Ready());
    EXPECT_TRUE(view.PreparedFor(160, 160, true));
    EXPECT_TRUE(view.PictureRect().IsEmpty());
}

}  // namespace
}  // namespace bk
