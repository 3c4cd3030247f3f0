#include "pack/package_builder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>

#include "core/stream.h"
#include "core/text.h"
#include "core/wide_string_list.h"
#include "data/config_text.h"
#include "data/string_table.h"
#include "pack/description_writer.h"
#include "pack/encoders.h"
#include "pack/font.h"
#include "pack/render.h"
#include "pack/zip_writer.h"

namespace bk::pack {
namespace {

namespace fs = std::filesystem;

bool ReadFile(const fs::path& path, Bytes& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

std::string XmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    }
    return out;
}

bool ParseColor(const std::string& text, Pixel& color) {
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return false;
    }
    color = 0xFF000000u | static_cast<Pixel>(std::stoul(text, nullptr, 16));
    return true;
}

std::map<std::string, std::string> ParseVars(const std::string& text) {
    std::map<std::string, std::string> vars;
    std::istringstream in(text);
    std::string pair;
    while (std::getline(in, pair, ';')) {
        auto eq = pair.find('=');
        if (eq != std::string::npos) {
            vars[pair.substr(0, eq)] = pair.substr(eq + 1);
        }
    }
    return vars;
}

// The texts of a package: its own strings first, then the fallback's.
class Texts {
public:
    bool Load(const fs::path& path, StringTable& table) {
        Bytes bytes;
        if (!ReadFile(path, bytes)) {
            return false;
        }
        MemoryStream s(std::move(bytes));
        table.LoadFromStream(s);
        return true;
    }
    bool Find(const std::string& id, std::string& text) const {
        std::u16string wide = Utf8ToUtf16(id);
        for (const StringTable* t : {&own, &fallback}) {
            std::u16string value = t->Lookup(wide);
            if (value != wide || HasKey(*t, wide)) {
                text = Utf16ToUtf8(value);
                return true;
            }
        }
        return false;
    }
    static bool HasKey(const StringTable& t, const std::u16string& id) {
        for (std::size_t i = 0; i < t.Keys.Count(); ++i) {
            if (t.Keys[i] == id) {
                return true;
            }
        }
        return false;
    }

    StringTable own;
    StringTable fallback;
};

// Replaces {{SId}} with the XML-escaped text of SId, {{NAME}} with the variable NAME and
// {{@NAME}} with the XML-escaped text of the string id held in NAME. Unknown ids and
// variables are reported and left empty.
std::string Substitute(const std::string& svg, const Texts& texts, const std::map<std::string, std::string>& vars,
                       const std::string& entry, std::vector<std::string>& problems) {
    std::string out;
    std::size_t pos = 0;
    while (true) {
        std::size_t open = svg.find("{{", pos);
        if (open == std::string::npos) {
            out.append(svg, pos, std::string::npos);
            break;
        }
        std::size_t close = svg.find("}}", open + 2);
        if (close == std::string::npos) {
            out.append(svg, pos, std::string::npos);
            break;
        }
        out.append(svg, pos, open - pos);
        std::string key = svg.substr(open + 2, close - open - 2);
        std::string value;
        bool indirect = !key.empty() && key[0] == '@';
        std::string name = indirect ? key.substr(1) : key;
        auto var = vars.find(name);
        if (var != vars.end()) {
            if (indirect) {
                if (!texts.Find(var->second, value)) {
                    problems.push_back(entry + ": no text for id " + var->second);
                }
                value = XmlEscape(value);
            } else {
                value = var->second;
            }
        } else if (!indirect && !name.empty() && name[0] == 'S' && texts.Find(name, value)) {
            value = XmlEscape(value);
        } else {
            problems.push_back(entry + ": nothing to put in for {{" + key + "}}");
        }
        out += value;
        pos = close + 2;
    }
    return out;
}

// Every Strings.txt below `dir`, each with the ids of its texts by character.
std::vector<fs::path> FindStringFiles(const fs::path& dir) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator(); ++it) {
        if (it->is_regular_file() && UpperCase(Utf8ToUtf16(it->path().filename().string())) == u"STRINGS.TXT") {
            files.push_back(it->path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Enters a path of groups of the manifest and leaves every one of them when it goes out of
// scope, so that no way out of a builder leaves the manifest in the wrong group.
class GroupScope {
public:
    GroupScope(ConfigTree& manifest, std::initializer_list<std::string_view> path) : manifest_(manifest) {
        for (std::string_view group : path) {
            manifest_.EnterGroup(group);
            ++depth_;
        }
    }
    ~GroupScope() {
        for (; depth_ > 0; --depth_) {
            manifest_.LeaveGroup();
        }
    }
    GroupScope(const GroupScope&) = delete;
    GroupScope& operator=(const GroupScope&) = delete;

private:
    ConfigTree& manifest_;
    int depth_ = 0;
};

// What every entry builder works with: the package being built and the entry at hand.
struct EntryJob {
    ConfigTree& manifest;
    const fs::path& dir;
    ZipWriter& zip;
    const Texts& texts;
    // The game's segments, cut at the first use; called at the manifest's top level.
    const std::function<SegmentCut&()>& segments;
    std::vector<std::string>& problems;

    std::string group;      // the entry's group below "Entries"
    std::string name{};     // the entry's name in the package
    std::string where{};    // how problems name the entry
    std::string storage{};  // "deflate", "store" or "packed"
    bool jpeg = false;      // the name ends with ".jpg", in any case

    // The entry's own group, for the builders that read their keys from it.
    GroupScope EntryGroup() { return GroupScope(manifest, {"Entries", group}); }
};

enum class Built {
    Data,     // the entry's bytes are ready to be stored under its name
    Failed,   // nothing to store; the problems say why
    Written,  // the builder has put its own entries into the package
};

// Every builder is called with the manifest at its top level.
using EntryBuilder = Built (*)(EntryJob& job, Bytes& data);

// A drawing with a label to fit holds a text element id="label", set with text-anchor="start"
// at x="{{LX}}" inside a group scaled by "{{SX}} 1" whose origin is the middle of the element
// id="label-box", the room the label has. The label is measured at its font size (the
// manifest's FS) and narrowed (SX) only as far as it must to fit, and LX moves it so that the
// middle of its ink is the middle of the room: every label, of every language, is centred.
// (The start anchor is used because the renderer places a middle-anchored text wrongly under
// a scale that is not the same in x and y.) Other drawings are substituted as they are.
bool FitLabel(const std::string& source, EntryJob& job, std::map<std::string, std::string>& vars, std::string& svg) {
    const bool fits = source.find("id=\"label\"") != std::string::npos &&
                      source.find("id=\"label-box\"") != std::string::npos;
    if (!fits) {
        svg = Substitute(source, job.texts, vars, job.where, job.problems);
        return true;
    }
    vars["SX"] = "1";
    vars["LX"] = "0";
    const std::string plain = Substitute(source, job.texts, vars, job.where, job.problems);
    SvgBox label, room;
    std::string error;
    if (!MeasureSvgElement(plain, "label", label, &error) || !MeasureSvgElement(plain, "label-box", room, &error)) {
        job.problems.push_back(job.where + ": cannot measure the label: " + error);
        return false;
    }
    // The ink is fitted with a pixel to spare for its anti-aliased edges, and its middle is put
    // on the middle of the room (the group's origin).
    const double roomWidth = std::max(room.Width - 2, 1.0);
    const double scale = label.Width > roomWidth ? roomWidth / label.Width : 1.0;
    const double origin = room.X + room.Width / 2;
    char number[32];
    std::snprintf(number, sizeof number, "%.4f", scale);
    vars["SX"] = number;
    std::snprintf(number, sizeof number, "%.3f", -(label.X - origin + label.Width / 2));
    vars["LX"] = number;
    svg = Substitute(source, job.texts, vars, job.where, job.problems);
    return true;
}

Built BuildPicture(EntryJob& job, Bytes& data) {
    GroupScope entry = job.EntryGroup();
    ConfigTree& manifest = job.manifest;
    const std::string svgName = manifest.ReadString("Svg", "");
    Bytes svgBytes;
    if (!ReadFile(job.dir / svgName, svgBytes)) {
        job.problems.push_back(job.where + ": cannot read " + svgName);
        return Built::Failed;
    }
    const std::string source(svgBytes.begin(), svgBytes.end());
    std::map<std::string, std::string> vars = ParseVars(manifest.ReadString("Vars", ""));
    std::string svg;
    if (!FitLabel(source, job, vars, svg)) {
        return Built::Failed;
    }
    const int width = manifest.ReadInteger("Width", 0);
    const int height = manifest.ReadInteger("Height", 0);
    Pixel background = MakePixel(255, 255, 255);
    const std::string bg = manifest.ReadString("Background", "FFFFFF");
    if (!ParseColor(bg, background)) {
        job.problems.push_back(job.where + ": bad Background " + bg);
    }
    Bitmap picture;
    std::string error;
    if (!RenderSvg(svg, width, height, background, picture, &error, manifest.ReadBoolean("Crisp", false))) {
        job.problems.push_back(job.where + ": " + svgName + ": " + error);
        return Built::Failed;
    }
    data = job.jpeg ? EncodeJpeg(picture, manifest.ReadInteger("Quality", 90)) : EncodeBmp24(picture);
    return Built::Data;
}

Built BuildSound(EntryJob& job, Bytes& data) {
    GroupScope entry = job.EntryGroup();
    const std::string soundName = job.manifest.ReadString("Sound", "");
    Bytes description;
    std::vector<std::int16_t> samples;
    std::string error;
    if (!ReadFile(job.dir / soundName, description)) {
        job.problems.push_back(job.where + ": cannot read " + soundName);
        return Built::Failed;
    }
    if (!SynthesizeSound(std::string(description.begin(), description.end()), 22050, samples, &error)) {
        job.problems.push_back(job.where + ": " + soundName + ": " + error);
        return Built::Failed;
    }
    data = EncodeWave16(samples, 22050);
    return Built::Data;
}

Built CopyFile(EntryJob& job, Bytes& data) {
    GroupScope entry = job.EntryGroup();
    const std::string fileName = job.manifest.ReadString("File", "");
    if (!ReadFile(job.dir / fileName, data)) {
        job.problems.push_back(job.where + ": cannot read " + fileName);
        return Built::Failed;
    }
    return Built::Data;
}

// "Font.inf" as the entry's data, and the two font pictures beside it, from the manifest's
// "Font" group.
Built BuildFont(EntryJob& job, Bytes& data) {
    std::string fontFile;
    FontOptions fontOptions;
    std::string cover;
    {
        GroupScope font(job.manifest, {"Font"});
        ConfigTree& manifest = job.manifest;
        fontFile = manifest.ReadString("File", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        fontOptions.GlyphHeight = manifest.ReadInteger("GlyphHeight", fontOptions.GlyphHeight);
        fontOptions.PixelsPerUnit = manifest.ReadInteger("PixelsPerUnit", fontOptions.PixelsPerUnit);
        fontOptions.PictureWidth = manifest.ReadInteger("PictureWidth", fontOptions.PictureWidth);
        cover = manifest.ReadString("Cover", "");
        for (auto [key, ink] :
             {std::pair{"Color0", &fontOptions.NormalInk}, std::pair{"Color1", &fontOptions.HighlightInk}}) {
            const std::string color = manifest.ReadString(key, "");
            if (!color.empty() && !ParseColor(color, *ink)) {
                job.problems.push_back(std::string("Font: bad ") + key + " " + color);
            }
        }
    }
    // Printable ASCII always: numbers, scores and key names are made up at run time.
    std::u16string characters;
    for (char16_t c = 32; c < 127; ++c) {
        characters.push_back(c);
    }
    std::vector<std::pair<std::u16string, std::string>> used;  // text, where it is
    if (!cover.empty()) {
        for (const auto& file : FindStringFiles(job.dir / cover)) {
            Bytes bytes;
            ReadFile(file, bytes);
            MemoryStream s(std::move(bytes));
            StringTable table;
            table.LoadFromStream(s);
            for (std::size_t k = 0; k < table.Keys.Count(); ++k) {
                characters += table.Values[k];
                used.emplace_back(table.Values[k],
                                  file.lexically_relative(job.dir).string() + ": " + Utf16ToUtf8(table.Keys[k]));
            }
        }
    }
    FontResult font;
    std::string error;
    if (!RasterizeFont(fontFile, characters, fontOptions, font, &error)) {
        job.problems.push_back(job.where + ": " + error);
        return Built::Failed;
    }
    for (const auto& [text, id] : used) {
        for (char16_t c : text) {
            if (font.Missing.find(c) != std::u16string::npos) {
                char hex[16];
                std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c));
                job.problems.push_back(id + ": the font has no glyph for " + hex);
            }
        }
    }
    const bool packed = job.storage == "packed";
    const auto method = job.storage == "store" ? ZipWriter::Method::Store : ZipWriter::Method::Deflate;
    for (auto& [entryName, bytes] : std::vector<std::pair<std::string, Bytes>>{
             {"Font_0.bmp", EncodeBmp24(font.Normal)}, {"Font_1.bmp", EncodeBmp24(font.Highlighted)}}) {
        if (!job.zip.Add(entryName, packed ? EncodePackedForm(bytes) : std::move(bytes), method, &error)) {
            job.problems.push_back(error);
        }
    }
    data = std::move(font.FontInf);
    return Built::Data;
}

// The game's binary description, from the manifest's "Description" group and its segments.
Built BuildDescription(EntryJob& job, Bytes& data) {
    return WriteDescription(job.manifest, job.segments().Placements, data, job.problems) ? Built::Data : Built::Failed;
}

// One picture per segment of the game, each stored under its own name.
Built BuildSegments(EntryJob& job, Bytes&) {
    SegmentCut& cut = job.segments();
    if (cut.Placements.empty()) {
        job.problems.push_back(job.where + ": the manifest has no Segments group to cut");
    }
    AddSegments(cut, job.zip, job.problems);
    return Built::Written;
}

// The kinds of entry, keyed by the manifest key that names each; an entry is of the first
// kind whose key it sets (a text key to a non-empty text, a switch to 1).
struct EntryKind {
    const char* Key;
    bool IsSwitch;
    EntryBuilder Build;
};
constexpr EntryKind kEntryKinds[] = {
    {"Svg", false, BuildPicture},             // a picture rendered from an SVG drawing
    {"Sound", false, BuildSound},             // a sound synthesized from its description
    {"File", false, CopyFile},                // a file stored as it is
    {"Font", true, BuildFont},                // the bitmap font rasterized from a TrueType font
    {"Description", true, BuildDescription},  // a game's binary description
    {"Segments", true, BuildSegments},        // a game's segment pictures
};

// Reads the manifest in the program's text configuration format. The format ends lines with
// CR LF only; manifests kept in version control often have bare LF, which would read as one
// long line. Manifests are ours, so any line end is taken. `file` holds the text that the
// reader was made from and must outlive it.
std::unique_ptr<TextConfigReader> ReadManifest(const fs::path& path, MemoryStream& file,
                                               std::vector<std::string>& problems) {
    Bytes bytes;
    if (!ReadFile(path, bytes)) {
        problems.push_back(path.string() + ": cannot open");
        return nullptr;
    }
    Bytes normalized;
    for (std::uint8_t c : bytes) {
        if (c == '\r') {
            continue;
        }
        if (c == '\n') {
            normalized.push_back('\r');
        }
        normalized.push_back(c);
    }
    file = MemoryStream(std::move(normalized));
    try {
        return std::make_unique<TextConfigReader>(file);
    } catch (const std::exception& e) {
        problems.push_back(path.string() + ": " + e.what());
        return nullptr;
    }
}

// The package's texts: its own "Strings" file (also stored as "Strings.txt") and the
// "Fallback" file whose texts fill the ids the own file lacks.
void LoadTexts(ConfigTree& manifest, const fs::path& dir, ZipWriter& zip, Texts& texts,
               std::vector<std::string>& problems) {
    std::string stringsName;
    std::string fallbackName;
    {
        GroupScope package(manifest, {"Package"});
        stringsName = manifest.ReadString("Strings", "");
        fallbackName = manifest.ReadString("Fallback", "");
    }
    if (!stringsName.empty()) {
        Bytes bytes;
        std::string error;
        if (!ReadFile(dir / stringsName, bytes)) {
            problems.push_back(stringsName + ": cannot read");
        } else {
            texts.Load(dir / stringsName, texts.own);
            if (!zip.Add("Strings.txt", std::move(bytes), ZipWriter::Method::Deflate, &error)) {
                problems.push_back(error);
            }
        }
    }
    if (!fallbackName.empty() && !texts.Load(dir / fallbackName, texts.fallback)) {
        problems.push_back(fallbackName + ": cannot read");
    }
}

// Builds one entry of the "Entries" group and stores what it makes.
void BuildEntry(EntryJob& job, const BuildOptions& options) {
    const EntryKind* kind = nullptr;
    {
        GroupScope entry = job.EntryGroup();
        ConfigTree& manifest = job.manifest;
        job.name = manifest.ReadString("Name", "");
        job.where = "entry " + job.group + (job.name.empty() ? "" : " (" + job.name + ")");
        job.storage = manifest.ReadString("Storage", "deflate");
        job.jpeg = UpperCase(Utf8ToUtf16(fs::path(job.name).extension().string())) == u".JPG";
        if (job.name.empty() && !manifest.ReadBoolean("Segments", false)) {
            job.problems.push_back(job.where + ": no Name");
            return;
        }
        for (const EntryKind& k : kEntryKinds) {
            if (k.IsSwitch ? manifest.ReadBoolean(k.Key, false) : !manifest.ReadString(k.Key, "").empty()) {
                kind = &k;
                break;
            }
        }
    }
    if (kind == nullptr) {
        job.problems.push_back(job.where + ": says neither Svg, Sound, File, Font, Description nor Segments");
        return;
    }
    Bytes data;
    Built built = kind->Build(job, data);
    if (built == Built::Written || built == Built::Failed) {
        return;
    }
    if (data.empty()) {
        job.problems.push_back(job.where + ": encodes to nothing");
        return;
    }
    const std::string& name = job.name;
    if (job.storage == "packed") {
        if (job.jpeg || name.ends_with(".bmp") || name.ends_with(".BMP") || name.ends_with(".wav") ||
            name.ends_with(".WAV")) {
            data = EncodePackedForm(data);
        } else {
            job.problems.push_back(job.where + ": only pictures and sounds can be packed");
        }
    } else if (job.storage != "deflate" && job.storage != "store") {
        job.problems.push_back(job.where + ": unknown Storage " + job.storage);
    }
    if (options.Verbose) {
        std::printf("  %s (%zu bytes)\n", name.c_str(), data.size());
    }
    std::string error;
    const auto method = job.storage == "store" ? ZipWriter::Method::Store : ZipWriter::Method::Deflate;
    if (!job.zip.Add(name, std::move(data), method, &error)) {
        job.problems.push_back(error);
    }
}

}  // namespace

bool BuildPackage(const std::string& sourceDir, const std::string& packagePath, const BuildOptions& options,
                  std::vector<std::string>& problems) {
    const fs::path dir(sourceDir);
    MemoryStream manifestFile;
    std::unique_ptr<TextConfigReader> manifest = ReadManifest(dir / "package.cfg", manifestFile, problems);
    if (!manifest) {
        return false;
    }
    const std::size_t problemsBefore = problems.size();
    ZipWriter zip;
    std::string error;
    if (!zip.Open(packagePath, &error)) {
        problems.push_back(error);
        return false;
    }

    Texts texts;
    LoadTexts(*manifest, dir, zip, texts, problems);

    // A game's segments are cut once and serve both its description and its pictures.
    std::optional<SegmentCut> cut;
    const std::function<SegmentCut&()> segments = [&]() -> SegmentCut& {
        if (!cut) {
            cut.emplace();
            if (manifest->Root().FindChild("Segments") != nullptr) {
                CutSegments(*manifest, dir, *cut, problems);
            }
        }
        return *cut;
    };

    const ConfigNode* entries = manifest->Root().FindChild("Entries");
    if (entries == nullptr) {
        problems.push_back("package.cfg: no Entries group");
    }
    for (std::size_t i = 0; entries != nullptr && i < entries->Children().size(); ++i) {
        EntryJob job{*manifest, dir, zip, texts, segments, problems, entries->Children()[i]->Name()};
        BuildEntry(job, options);
    }

    if (problems.size() != problemsBefore) {
        return false;  // the writer's destructor discards the half-built archive
    }
    if (!zip.Close(&error)) {
        problems.push_back(error);
        return false;
    }
    return true;
}

}  // namespace bk::pack
