// Screenshots: the frame on the screen written as a PNG file into the user's pictures.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace bk {

namespace platform {
class Surface;
}

// The file name without its extension: what is shown (a game id, a screen's name) and the local
// time, "EG26_Egg_2026-12-13_03-40-12". Characters a file name should not carry become "_".
std::string ScreenshotStem(std::string_view subject, const std::tm& local);

// The back buffer as the bytes of a PNG file; empty when there is no frame.
std::vector<std::uint8_t> EncodeScreenshot(const platform::Surface& frame);

// Writes the back buffer as `directory`/stem.png (stem-2.png ... when taken) and returns the
// path written, or empty when nothing could be written.
std::string SaveScreenshot(const platform::Surface& frame, const std::string& directory, std::string_view subject,
                           std::time_t when);

}  // namespace bk
