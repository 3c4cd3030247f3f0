// bkz render PACKAGE [--view lcd] (--all | --segs BITS) OUT.png: the device (or its LCD alone)
// with the given segments lit.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "pack_commands.h"
#include "core/fatal_error.h"
#include "core/text.h"
#include "data/package_manager.h"
#include "data/zip/package_archive.h"
#include "data/game_config.h"
#include "pack/render.h"

namespace bkz {
namespace {

int RunRender(const std::vector<std::string>& arguments);

const Command kRenderCommand = WithRun(kRenderCommandText, RunRender);
const BkzCommand kRegistration(kRenderCommand);

int RunRender(const std::vector<std::string>& given) {
    std::vector<std::string> arguments = given;
    bool lcdView = false;
    if (arguments.size() >= 3 && arguments[1] == "--view") {
        if (arguments[2] != "lcd" && arguments[2] != "device") {
            return Fail("--view takes lcd or device");
        }
        lcdView = arguments[2] == "lcd";
        arguments.erase(arguments.begin() + 1, arguments.begin() + 3);
    }
    bool all = arguments.size() == 3 && arguments[1] == "--all";
    bool bits = arguments.size() == 4 && arguments[1] == "--segs";
    if (!all && !bits) {
        return UsageError(kRenderCommand);
    }
    const std::string& output = arguments.back();
    if (bits && arguments[2].find_first_not_of("01") != std::string::npos) {
        return Fail("BITS must be a string of 0 and 1, segment 0 first");
    }
    if (!ArchiveIsReadable(arguments[0])) {
        return Fail(UnreadableMessage(arguments[0]));
    }
    bk::zip::PackageArchive package(arguments[0]);
    try {
        bk::GameConfig config = bk::ReadGameConfig(package);
        bk::Bitmap device = bk::LoadPackagePicture(package, config.DevicePicture);
        bk::pack::Canvas canvas(device.Width(), device.Height(), bk::MakePixel(0, 0, 0));
        canvas.Draw(device, 0, 0, 1.0);
        for (std::size_t i = 0; i < config.Segments.size(); ++i) {
            bool lit = all || (i < arguments[2].size() && arguments[2][i] == '1');
            if (!lit) {
                continue;
            }
            const auto& s = config.Segments[i];
            bk::Bitmap picture = bk::LoadPackagePicture(package, s.FileName);
            // White is a segment picture's transparent colour.
            canvas.DrawKeyed(picture, config.LcdLeft + s.Left, config.LcdTop + s.Top, bk::MakePixel(255, 255, 255));
        }
        bk::Bitmap result = canvas.Result();
        if (lcdView) {
            // The LCD view's part of the device, at the package's own scale.
            const bk::Rect lcd = bk::Intersect(bk::LcdViewRect(config), {0, 0, result.Width(), result.Height()});
            if (lcd.IsEmpty()) {
                return Fail(arguments[0] + ": the package has no LCD to show");
            }
            bk::Bitmap part(lcd.Width(), lcd.Height());
            for (int y = 0; y < lcd.Height(); ++y) {
                for (int x = 0; x < lcd.Width(); ++x) {
                    part.At(x, y) = result.At(lcd.Left + x, lcd.Top + y);
                }
            }
            result = std::move(part);
        }
        std::string error;
        if (!bk::pack::WritePng(result, output, &error)) {
            return Fail(error);
        }
    } catch (const bk::FatalError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    } catch (const std::exception& error) {
        return Fail(arguments[0] + ": the description is damaged: " + error.what());
    }
    return 0;
}

}  // namespace
}  // namespace bkz
