// Drawing package art: SVG documents rendered at an exact pixel size, and piezo-like sounds
// synthesised from a short text description.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/bitmap.h"

namespace bk::pack {

// Renders the SVG document scaled to exactly width x height pixels over an opaque background
// colour (the picture's transparent colour, for pictures that have one). With `crisp`, every
// pixel is snapped to either the background or full ink, so that LCD segments keep a clean
// colour key and no fringe of near-white pixels.
// With `elementId`, only that element of the document is drawn (in its place in the whole).
bool RenderSvg(const std::string& svg, int width, int height, Pixel background, Bitmap& out, std::string* error,
               bool crisp = false, const std::string& elementId = {});

// The box of the ink of the element `elementId` of an SVG document (for an element without
// ink, such as an unfilled rectangle, its outline), in the document's own units, as the
// renderer lays it out.
struct SvgBox {
    double X = 0, Y = 0, Width = 0, Height = 0;
};
bool MeasureSvgElement(const std::string& svg, const std::string& elementId, SvgBox& box, std::string* error);

// A sound description is a list of lines, each one step:
//   tone HZ MS            a square wave
//   chirp FROM TO MS      a square wave sweeping linearly from one pitch to another
//   rest MS               silence
//   volume V              loudness of the following steps, 0..1 (default 0.5)
// Blank lines and lines starting with '#' are ignored.
bool SynthesizeSound(const std::string& description, int sampleRate, std::vector<std::int16_t>& samples,
                     std::string* error);

}  // namespace bk::pack

namespace bk::pack {
// Writes the picture as a PNG file.
bool WritePng(const Bitmap& picture, const std::string& path, std::string* error);
// A canvas for contact sheets and previews: pictures and labels drawn onto a bitmap.
class Canvas {
public:
    Canvas(int width, int height, Pixel background);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    // Draws the picture with its top left corner at (x, y), scaled by `scale`.
    void Draw(const Bitmap& picture, double x, double y, double scale);
    // Draws the picture with every pixel of colour `key` left out.
    void DrawKeyed(const Bitmap& picture, int x, int y, Pixel key);
    void Text(const std::string& utf8, double x, double y, double size, Pixel color);
    void Frame(double x, double y, double w, double h, Pixel color);
    Bitmap Result() const;

private:
    struct Surface;
    std::unique_ptr<Surface> surface_;
};
}  // namespace bk::pack
