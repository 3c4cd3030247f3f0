#include "app/screenshot.h"

#include <cstdio>

#include "core/bitmap.h"
#include "data/png_file.h"
#include "platform/surface.h"

namespace bk {

std::string ScreenshotStem(std::string_view subject, const std::tm& local) {
    std::string stem;
    for (char c : subject) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        stem += plain ? c : '_';
    }
    char time[80];
    std::snprintf(time, sizeof time, "_%04d-%02d-%02d_%02d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return stem + time;
}

std::vector<std::uint8_t> EncodeScreenshot(const platform::Surface& frame) {
    if (frame.Empty()) {
        return {};
    }
    Bitmap picture(frame.Width(), frame.Height());
    for (int y = 0; y < frame.Height(); ++y) {
        frame.DecodeRow(y, 0, frame.Width(), &picture.At(0, y));
    }
    return EncodePng(picture.View());
}

std::string SaveScreenshot(const platform::Surface& frame, const std::string& directory, std::string_view subject,
                           std::time_t when) {
    if (frame.Empty()) {
        return {};
    }
    std::tm local{};
    localtime_r(&when, &local);
    return WriteNewFile(directory, ScreenshotStem(subject, local), ".png", EncodeScreenshot(frame));
}

}  // namespace bk
