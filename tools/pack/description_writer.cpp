#include "pack/description_writer.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "core/text.h"
#include "data/config_text.h"
#include "pack/render.h"
#include "pack/zip_writer.h"

namespace bk::pack {
namespace {

void PutText(Bytes& b, const std::string& utf8, const std::string& field, std::vector<std::string>& problems) {
    std::string text = Utf16ToCp1252(Utf8ToUtf16(utf8));
    if (text.size() > 255) {
        problems.push_back("Description: " + field + " is longer than 255 characters");
        text.resize(255);
    }
    b.push_back(static_cast<std::uint8_t>(text.size()));
    b.insert(b.end(), text.begin(), text.end());
}
void PutWord(Bytes& b, int v, const std::string& field, std::vector<std::string>& problems) {
    if (v < 0 || v > 65535) {
        problems.push_back("Description: " + field + " " + std::to_string(v) + " is not a 16-bit value");
    }
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void PutCount(Bytes& b, std::size_t n) {
    auto v = static_cast<std::uint32_t>(n);
    for (int k = 0; k < 4; ++k) {
        b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    }
}

// The numbered child groups "0", "1", ... of the current group, in file order.
std::vector<std::string> ListNames(ConfigTree& manifest, const std::string& group) {
    std::vector<std::string> names;
    ConfigNode* current = manifest.Current();
    ConfigNode* node = current != nullptr ? current->FindChild(group) : nullptr;
    if (node != nullptr) {
        for (const auto& child : node->Children()) {
            names.push_back(child->Name());
        }
    }
    return names;
}

}  // namespace

bool CutSegments(ConfigTree& manifest, const std::filesystem::path& dir, SegmentCut& cut,
                 std::vector<std::string>& problems) {
    const std::size_t before = problems.size();
    auto& placements = cut.Placements;
    auto* pictures = &cut.Pictures;
    placements.clear();
    pictures->clear();
    manifest.EnterGroup("Segments");
    const std::string svgName = manifest.ReadString("Svg", "");
    const int width = manifest.ReadInteger("Width", 0);
    const int height = manifest.ReadInteger("Height", 0);
    const int count = manifest.ReadInteger("Count", 0);
    const std::string prefix = manifest.ReadString("Prefix", "Segments/S");
    manifest.LeaveGroup();
    if (svgName.empty() || width <= 0 || height <= 0 || count <= 0 || count > 1000) {
        problems.push_back("Segments: needs Svg, Width, Height and Count");
        return false;
    }
    std::ifstream in(dir / svgName, std::ios::binary);
    if (!in) {
        problems.push_back("Segments: cannot read " + svgName);
        return false;
    }
    std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Pixel white = MakePixel(255, 255, 255);
    for (int k = 0; k < count; ++k) {
        char name[64];
        std::snprintf(name, sizeof name, "%s%02d.bmp", prefix.c_str(), k);
        SegmentPlacement place;
        place.FileName = name;
        Bitmap whole;
        std::string error;
        const std::string id = "s" + std::to_string(k);
        if (svg.find("id=\"" + id + "\"") == std::string::npos && svg.find("id='" + id + "'") == std::string::npos) {
            problems.push_back("Segments: the drawing has no element " + id);
            placements.push_back(place);
            pictures->emplace_back();
            continue;
        }
        if (!RenderSvg(svg, width, height, white, whole, &error, true, id)) {
            problems.push_back("Segments: " + id + ": " + error);
            placements.push_back(place);
            pictures->emplace_back();
            continue;
        }
        int left = width, top = height, right = -1, bottom = -1;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if ((whole.At(x, y) & 0xFFFFFF) != 0xFFFFFF) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        if (right < 0) {
            problems.push_back("Segments: " + id + " draws nothing");
            placements.push_back(place);
            pictures->emplace_back();
            continue;
        }
        place.Left = left;
        place.Top = top;
        place.Width = right - left + 1;
        place.Height = bottom - top + 1;
        Bitmap crop(place.Width, place.Height);
        for (int y = 0; y < place.Height; ++y) {
            for (int x = 0; x < place.Width; ++x) {
                crop.At(x, y) = whole.At(left + x, top + y);
            }
        }
        pictures->push_back(EncodeBmp24(crop));
        placements.push_back(place);
    }
    return problems.size() == before;
}

bool WriteDescription(ConfigTree& manifest, const std::vector<SegmentPlacement>& segments, Bytes& out,
                      std::vector<std::string>& problems) {
    const std::size_t before = problems.size();

    manifest.EnterGroup("Description");
    for (const char* field : {"GameId", "Name", "Model", "Series", "Manufacturer", "Year", "SimilarTo", "Photographer",
                              "Programmer", "DevicePicture", "PressedPicture"}) {
        PutText(out, manifest.ReadString(field, ""), field, problems);
    }
    for (const char* field : {"LcdLeft", "LcdTop", "DeviceWidth", "DeviceHeight"}) {
        PutWord(out, manifest.ReadInteger(field, 0), field, problems);
    }
    const int lcdLeft = manifest.ReadInteger("LcdLeft", 0);
    const int lcdTop = manifest.ReadInteger("LcdTop", 0);
    const int deviceWidth = manifest.ReadInteger("DeviceWidth", 0);
    const int deviceHeight = manifest.ReadInteger("DeviceHeight", 0);
    // The LCD view's rectangle: given by hand, or the LCD drawing's glass with a margin.
    int view[4] = {manifest.ReadInteger("LcdViewLeft", -1), manifest.ReadInteger("LcdViewTop", -1),
                   manifest.ReadInteger("LcdViewWidth", 0), manifest.ReadInteger("LcdViewHeight", 0)};
    auto sounds = ListNames(manifest, "Sounds");
    PutCount(out, sounds.size());
    manifest.EnterGroup("Sounds");
    for (const auto& group : sounds) {
        manifest.EnterGroup(group);
        PutWord(out, manifest.ReadInteger("Code", 0), "sound code", problems);
        PutText(out, manifest.ReadString("File", ""), "sound file", problems);
        manifest.LeaveGroup();
    }
    manifest.LeaveGroup();
    PutCount(out, segments.size());
    for (std::size_t k = 0; k < segments.size(); ++k) {
        const auto& s = segments[k];
        PutWord(out, static_cast<int>(k), "segment id", problems);
        PutWord(out, s.Left, "segment left", problems);
        PutWord(out, s.Top, "segment top", problems);
        PutWord(out, s.Width, "segment width", problems);
        PutWord(out, s.Height, "segment height", problems);
        PutText(out, s.FileName, "segment file", problems);
    }
    auto buttons = ListNames(manifest, "Buttons");
    PutCount(out, buttons.size());
    manifest.EnterGroup("Buttons");
    for (const auto& group : buttons) {
        manifest.EnterGroup(group);
        int code = manifest.ReadInteger("Code", 0);
        if (code < 1 || code > 13 || code == 8 || code == 9) {
            problems.push_back("Description: button " + group + " has code " + std::to_string(code) +
                               ", which stands for no button");
        }
        PutWord(out, code, "button code", problems);
        for (const char* field : {"Left", "Top", "Width", "Height"}) {
            PutWord(out, manifest.ReadInteger(field, 0), std::string("button ") + field, problems);
        }
        manifest.LeaveGroup();
    }
    manifest.LeaveGroup();
    manifest.LeaveGroup();
    if (view[0] < 0 || view[1] < 0 || view[2] <= 0 || view[3] <= 0) {
        manifest.EnterGroup("Segments");
        const int glassWidth = manifest.ReadInteger("Width", 0);
        const int glassHeight = manifest.ReadInteger("Height", 0);
        manifest.LeaveGroup();
        // A margin of 1.5 % of the glass's width shows a sliver of the case around it, so the
        // view reads as the handheld's screen rather than a cut-out.
        const int margin = (glassWidth * 15 + 500) / 1000;
        const int left = std::max(0, lcdLeft - margin);
        const int top = std::max(0, lcdTop - margin);
        const int right = std::min(deviceWidth, lcdLeft + glassWidth + margin);
        const int bottom = std::min(deviceHeight, lcdTop + glassHeight + margin);
        view[0] = left;
        view[1] = top;
        view[2] = std::max(0, right - left);
        view[3] = std::max(0, bottom - top);
    }
    for (int k = 0; k < 4; ++k) {
        static const char* const kNames[] = {"LcdViewLeft", "LcdViewTop", "LcdViewWidth", "LcdViewHeight"};
        PutWord(out, view[k], kNames[k], problems);
    }
    return problems.size() == before;
}

bool AddSegments(SegmentCut& cut, ZipWriter& zip, std::vector<std::string>& problems) {
    std::string error;
    for (std::size_t k = 0; k < cut.Placements.size(); ++k) {
        if (!zip.Add(cut.Placements[k].FileName, std::move(cut.Pictures[k]), ZipWriter::Method::Deflate, &error)) {
            problems.push_back(error);
            return false;
        }
    }
    return true;
}

}  // namespace bk::pack
