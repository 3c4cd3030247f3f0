#include "pack/render.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>

namespace bk::pack {
namespace {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct GObjectDeleter {
    void operator()(void* o) const { g_object_unref(o); }
};

bool Fail(std::string* error, const std::string& why) {
    if (error != nullptr) {
        *error = why;
    }
    return false;
}

}  // namespace

bool RenderSvg(const std::string& svg, int width, int height, Pixel background, Bitmap& out, std::string* error,
               bool crisp, const std::string& elementId) {
    if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide) {
        return Fail(error, "picture size out of range");
    }
    GError* gerror = nullptr;
    std::unique_ptr<RsvgHandle, GObjectDeleter> handle(
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &gerror));
    if (!handle) {
        std::string why = gerror != nullptr ? gerror->message : "unreadable SVG";
        if (gerror != nullptr) {
            g_error_free(gerror);
        }
        return Fail(error, why);
    }
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(surface.get()));
    cairo_set_source_rgb(cr.get(), PixelRed(background) / 255.0, PixelGreen(background) / 255.0,
                         PixelBlue(background) / 255.0);
    cairo_paint(cr.get());
    RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
    // The drawing is stretched to the exact size asked for; art is drawn at the right aspect.
    double docWidth = 0;
    double docHeight = 0;
    if (rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &docWidth, &docHeight) && docWidth > 0 && docHeight > 0) {
        cairo_scale(cr.get(), width / docWidth, height / docHeight);
        viewport = {0, 0, docWidth, docHeight};
    }
    const bool rendered =
        elementId.empty()
            ? rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &gerror)
            : rsvg_handle_render_layer(handle.get(), cr.get(), ("#" + elementId).c_str(), &viewport, &gerror);
    if (!rendered) {
        std::string why = gerror != nullptr ? gerror->message : "SVG does not render";
        if (gerror != nullptr) {
            g_error_free(gerror);
        }
        return Fail(error, why);
    }
    cairo_surface_flush(surface.get());
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    Bitmap bitmap(width, height);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            Pixel p = row[x] | 0xFF000000u;  // opaque after painting the background
            if (crisp) {
                // Distance from the background decides ink or paper.
                int d = std::abs(PixelRed(p) - PixelRed(background)) + std::abs(PixelGreen(p) - PixelGreen(background)) +
                        std::abs(PixelBlue(p) - PixelBlue(background));
                if (d < 96) {
                    p = background | 0xFF000000u;
                }
            }
            bitmap.At(x, y) = p;
        }
    }
    out = std::move(bitmap);
    return true;
}

bool MeasureSvgElement(const std::string& svg, const std::string& elementId, SvgBox& box, std::string* error) {
    GError* gerror = nullptr;
    std::unique_ptr<RsvgHandle, GObjectDeleter> handle(
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &gerror));
    auto failed = [&](const char* otherwise) {
        std::string why = gerror != nullptr ? gerror->message : otherwise;
        if (gerror != nullptr) {
            g_error_free(gerror);
        }
        return Fail(error, why);
    };
    if (!handle) {
        return failed("unreadable SVG");
    }
    double docWidth = 0;
    double docHeight = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &docWidth, &docHeight) || docWidth <= 0 ||
        docHeight <= 0) {
        return Fail(error, "the SVG gives no size to measure in");
    }
    RsvgRectangle viewport{0, 0, docWidth, docHeight};
    RsvgRectangle ink{};
    RsvgRectangle logical{};
    if (!rsvg_handle_get_geometry_for_layer(handle.get(), ("#" + elementId).c_str(), &viewport, &ink, &logical,
                                            &gerror)) {
        return failed("no element to measure");
    }
    const RsvgRectangle& r = ink.width > 0 && ink.height > 0 ? ink : logical;
    box = {r.x, r.y, r.width, r.height};
    return true;
}

bool SynthesizeSound(const std::string& description, int sampleRate, std::vector<std::int16_t>& samples,
                     std::string* error) {
    samples.clear();
    std::istringstream lines(description);
    std::string line;
    double volume = 0.5;
    double phase = 0;
    int lineNumber = 0;
    // A gentle one-pole low-pass takes the harshest edge off the square wave, as the plastic
    // case of a piezo buzzer does.
    double smoothed = 0;
    double totalMs = 0;
    while (std::getline(lines, line)) {
        ++lineNumber;
        std::istringstream words(line);
        std::string command;
        if (!(words >> command) || command[0] == '#') {
            continue;
        }
        double a = 0;
        double b = 0;
        double ms = 0;
        bool ok = true;
        if (command == "tone") {
            ok = static_cast<bool>(words >> a >> ms);
            b = a;
        } else if (command == "chirp") {
            ok = static_cast<bool>(words >> a >> b >> ms);
        } else if (command == "rest") {
            ok = static_cast<bool>(words >> ms);
        } else if (command == "volume") {
            ok = static_cast<bool>(words >> volume) && volume >= 0 && volume <= 1;
            if (ok) {
                continue;
            }
        } else {
            ok = false;
        }
        if (!ok || ms < 0 || ms > 60000 || a < 0 || b < 0 || a > 20000 || b > 20000) {
            return Fail(error, "line " + std::to_string(lineNumber) + ": cannot read \"" + line + "\"");
        }
        // Counting from the start of the sound keeps rounding from adding up over many steps.
        totalMs += ms;
        const auto end = static_cast<std::size_t>(std::llround(totalMs * sampleRate / 1000.0));
        const std::size_t count = end > samples.size() ? end - samples.size() : 0;
        const std::size_t fade = std::min<std::size_t>(count / 2, static_cast<std::size_t>(sampleRate / 500));
        for (std::size_t i = 0; i < count; ++i) {
            double value = 0;
            if (command != "rest") {
                double t = count > 1 ? static_cast<double>(i) / static_cast<double>(count - 1) : 0;
                double freq = a + (b - a) * t;
                phase += freq / sampleRate;
                phase -= std::floor(phase);
                value = phase < 0.5 ? 1.0 : -1.0;
                double envelope = 1.0;
                if (i < fade) {
                    envelope = static_cast<double>(i) / static_cast<double>(fade);
                } else if (count - i <= fade) {
                    envelope = static_cast<double>(count - i) / static_cast<double>(fade);
                }
                value *= volume * envelope;
            }
            smoothed += (value - smoothed) * 0.45;
            samples.push_back(static_cast<std::int16_t>(std::lround(std::clamp(smoothed, -1.0, 1.0) * 32000)));
        }
    }
    if (samples.empty()) {
        return Fail(error, "the sound is empty");
    }
    return true;
}

}  // namespace bk::pack

namespace bk::pack {
namespace {

// A cairo image surface holding a copy of the picture.
cairo_surface_t* SurfaceOf(const Bitmap& picture) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.Width(), picture.Height());
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < picture.Height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < picture.Width(); ++x) {
            row[x] = picture.At(x, y) | 0xFF000000u;
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

void SetColor(cairo_t* cr, Pixel color) {
    cairo_set_source_rgb(cr, PixelRed(color) / 255.0, PixelGreen(color) / 255.0, PixelBlue(color) / 255.0);
}

}  // namespace

bool WritePng(const Bitmap& picture, const std::string& path, std::string* error) {
    if (picture.Empty()) {
        *error = "nothing to write";
        return false;
    }
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(SurfaceOf(picture));
    if (cairo_surface_write_to_png(surface.get(), path.c_str()) != CAIRO_STATUS_SUCCESS) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

struct Canvas::Surface {
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface;
    std::unique_ptr<cairo_t, ContextDeleter> cr;
};

Canvas::Canvas(int width, int height, Pixel background) : surface_(std::make_unique<Surface>()) {
    surface_->surface.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(1, width), std::max(1, height)));
    surface_->cr.reset(cairo_create(surface_->surface.get()));
    SetColor(surface_->cr.get(), background);
    cairo_paint(surface_->cr.get());
}

Canvas::~Canvas() = default;

void Canvas::Draw(const Bitmap& picture, double x, double y, double scale) {
    if (picture.Empty()) {
        return;
    }
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> source(SurfaceOf(picture));
    cairo_t* cr = surface_->cr.get();
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, source.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
}

void Canvas::DrawKeyed(const Bitmap& picture, int x, int y, Pixel key) {
    cairo_surface_flush(surface_->surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface_->surface.get());
    const int stride = cairo_image_surface_get_stride(surface_->surface.get());
    const int width = cairo_image_surface_get_width(surface_->surface.get());
    const int height = cairo_image_surface_get_height(surface_->surface.get());
    for (int sy = 0; sy < picture.Height(); ++sy) {
        int ty = y + sy;
        if (ty < 0 || ty >= height) {
            continue;
        }
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(ty) * stride);
        for (int sx = 0; sx < picture.Width(); ++sx) {
            int tx = x + sx;
            Pixel p = picture.At(sx, sy);
            if (tx >= 0 && tx < width && (p & 0xFFFFFF) != (key & 0xFFFFFF)) {
                row[tx] = p | 0xFF000000u;
            }
        }
    }
    cairo_surface_mark_dirty(surface_->surface.get());
}

void Canvas::Text(const std::string& utf8, double x, double y, double size, Pixel color) {
    cairo_t* cr = surface_->cr.get();
    SetColor(cr, color);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, utf8.c_str());
}

void Canvas::Frame(double x, double y, double w, double h, Pixel color) {
    cairo_t* cr = surface_->cr.get();
    SetColor(cr, color);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, x + 0.5, y + 0.5, w - 1, h - 1);
    cairo_stroke(cr);
}

Bitmap Canvas::Result() const {
    cairo_surface_flush(surface_->surface.get());
    const unsigned char* data = cairo_image_surface_get_data(surface_->surface.get());
    const int stride = cairo_image_surface_get_stride(surface_->surface.get());
    const int width = cairo_image_surface_get_width(surface_->surface.get());
    const int height = cairo_image_surface_get_height(surface_->surface.get());
    Bitmap out(width, height);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            out.At(x, y) = row[x] | 0xFF000000u;
        }
    }
    return out;
}

}  // namespace bk::pack
