#include "data/config_text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "core/text.h"

namespace bk {
namespace {

constexpr std::size_t kLoadChunkSize = 16384;
constexpr std::size_t kShortStringLimit = 255;
constexpr char kHexDigits[] = "0123456789ABCDEF";

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string FoldName(std::string_view name) {
    std::string folded(name);
    std::transform(folded.begin(), folded.end(), folded.begin(), AsciiLower);
    return folded;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Control bytes become "#" and two decimal digits, "#" becomes "##"; everything else, the
// double quote included, stays as it is. The reader finds the value between the first and the
// last character of the text, so quotes inside need no escape.
std::string EscapeString(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (char c : text) {
        auto byte = static_cast<std::uint8_t>(c);
        if (byte < 32) {
            out += '#';
            out += static_cast<char>('0' + byte / 10);
            out += static_cast<char>('0' + byte % 10);
        } else if (c == '#') {
            out += "##";
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

// Undoes EscapeString over the text between the quotes. A "#" followed by neither "#" nor two
// digits is dropped, except as the very last character, which is kept.
std::string UnescapeString(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '#' && i + 1 < text.size()) {
            if (text[i + 1] == '#') {
                out += '#';
                i += 2;
            } else if (i + 2 < text.size() && IsDigit(text[i + 1]) && IsDigit(text[i + 2])) {
                out += static_cast<char>(((text[i + 1] - '0') * 10 + (text[i + 2] - '0')) % 256);
                i += 3;
            } else {
                i += 1;
            }
        } else {
            out += text[i];
            i += 1;
        }
    }
    return out;
}

// The value of an integer text as 64 bits in two's complement; false when the text is not a
// number: optional leading spaces, an optional sign, an optional hexadecimal prefix ("$", "x",
// "X", "0x", "0X") and at least one digit, nothing after. A magnitude beyond 64 bits is not a
// number either.
bool ParseInteger(std::string_view text, std::uint64_t& value) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::uint64_t base = 10;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        i += 1;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i == text.size()) {
        return false;
    }
    std::uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        int digit = base == 16 ? HexValue(text[i]) : (IsDigit(text[i]) ? text[i] - '0' : -1);
        if (digit < 0) {
            return false;
        }
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() - static_cast<std::uint64_t>(digit)) / base) {
            return false;
        }
        magnitude = magnitude * base + static_cast<std::uint64_t>(digit);
    }
    value = negative ? 0 - magnitude : magnitude;
    return true;
}

// General format: the shortest of at most `precision` significant digits, in fixed notation
// when the decimal exponent lies in -5 .. precision - 1, else as mantissa, "E" and exponent
// ("1.5E-7", "1E20"). The decimal separator is always ".", so files read the same under every
// locale.
template <typename Float>
std::string FormatFloat(Float value, int precision) {
    if (std::isnan(value)) {
        return "NAN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-INF" : "INF";
    }
    char buffer[64];
#if defined(__cpp_lib_to_chars)
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, precision - 1);
    std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
#else
    // The browser build's standard library writes no floating-point numbers with to_chars;
    // printf rounds the same way, and that build never changes the C locale, so its decimal
    // separator stays ".".
    int length = std::snprintf(buffer, sizeof buffer, "%.*Le", precision - 1, static_cast<long double>(value));
    std::string_view text(buffer, static_cast<std::size_t>(std::clamp(length, 0, static_cast<int>(sizeof buffer) - 1)));
#endif
    std::string out;
    if (!text.empty() && text[0] == '-') {
        out += '-';
        text.remove_prefix(1);
    }
    std::size_t ePos = text.find('e');
    std::string digits;
    for (char c : text.substr(0, ePos)) {
        if (c != '.') {
            digits += c;
        }
    }
    int exponent = 0;
    std::string_view exponentText = text.substr(ePos + 1);
    if (!exponentText.empty() && exponentText[0] == '+') {
        exponentText.remove_prefix(1);
    }
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
    if (digits == "0") {
        return out + "0";
    }
    if (exponent < -5 || exponent >= precision) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'E';
        out += std::to_string(exponent);
    } else if (exponent < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
    } else {
        auto whole = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= whole) {
            out += digits;
            out.append(whole - digits.size(), '0');
        } else {
            out.append(digits, 0, whole);
            out += '.';
            out.append(digits, whole);
        }
    }
    return out;
}

// Reads a floating-point text: optional spaces around it, an optional sign, digits with at most
// one "." (at least one digit), an optional exponent "E" or "e" with an optional sign and digits;
// also "INF" and "NAN" as FormatFloat writes them. False when the text is not such a number or
// its value does not fit the type.
template <typename Float>
bool ParseFloat(std::string_view text, Float& value) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    auto equalsNoCase = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiUpper(x) == y; });
    };
    if (equalsNoCase(text, "INF")) {
        value = negative ? -std::numeric_limits<Float>::infinity() : std::numeric_limits<Float>::infinity();
        return true;
    }
    if (equalsNoCase(text, "NAN")) {
        value = std::numeric_limits<Float>::quiet_NaN();
        return true;
    }
    std::size_t i = 0;
    std::size_t mantissaDigits = 0;
    while (i < text.size() && IsDigit(text[i])) {
        ++i;
        ++mantissaDigits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) {
            ++i;
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0) {
        return false;
    }
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        std::size_t exponentDigits = 0;
        while (i < text.size() && IsDigit(text[i])) {
            ++i;
            ++exponentDigits;
        }
        if (exponentDigits == 0) {
            return false;
        }
    }
    if (i != text.size()) {
        return false;
    }
    Float parsed{};
#if defined(__cpp_lib_to_chars)
    auto result = std::from_chars(text.data(), text.data() + text.size(), parsed, std::chars_format::general);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return false;
    }
#else
    // As FormatFloat: strtold in the C locale where from_chars reads no floating point.
    std::string copy(text);
    errno = 0;
    char* end = nullptr;
    long double read = std::strtold(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || errno == ERANGE ||
        std::fabs(read) > static_cast<long double>(std::numeric_limits<Float>::max())) {
        return false;
    }
    parsed = static_cast<Float>(read);
#endif
    value = negative ? -parsed : parsed;
    return true;
}

std::string_view TrimSpaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

bool StartsWithUpper(std::string_view text, std::string_view upperPrefix) {
    return text.size() >= upperPrefix.size() && std::equal(upperPrefix.begin(), upperPrefix.end(), text.begin(),
                                                           [](char p, char c) { return AsciiUpper(c) == p; });
}

}  // namespace

// ---- TextConfigWriter ----

void TextConfigWriter::WriteLine(std::string_view text) {
    std::string line(static_cast<std::size_t>(std::max<std::int32_t>(Indent, 0)), ' ');
    line += text;
    line += "\r\n";
    // A short write is not reported: the caller checks the stream if it cares.
    Target().Write(line.data(), line.size());
}

void TextConfigWriter::WriteValue(std::string_view name, std::string_view valueText) {
    std::string text(name);
    text += " = ";
    text += valueText;
    WriteLine(text);
}

void TextConfigWriter::BeginGroup(std::string_view name) {
    std::string text = "group ";
    text += name;
    WriteLine(text);
    Indent += 2;
}

void TextConfigWriter::EndGroup() {
    Indent -= 2;
    WriteLine("end");
}

void TextConfigWriter::WriteBinary(std::string_view name, const void* bytes, std::size_t count) {
    const auto* in = static_cast<const std::uint8_t*>(bytes);
    std::string text;
    text.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        text += kHexDigits[in[i] >> 4];
        text += kHexDigits[in[i] & 15];
    }
    WriteValue(name.empty() ? std::string_view("Binary") : name, text);
}

void TextConfigWriter::WriteString(std::string_view name, std::string_view text) {
    WriteValue(name, EscapeString(text));
}

void TextConfigWriter::WriteWideString(std::string_view name, std::u16string_view text) {
    WriteString(name, Utf16ToCp1252(text));
}

void TextConfigWriter::WriteShortString(std::string_view name, std::string_view text) {
    WriteString(name, text.substr(0, kShortStringLimit));
}

void TextConfigWriter::WriteByte(std::string_view name, std::uint8_t value) {
    WriteValue(name, std::to_string(value));
}

void TextConfigWriter::WriteWord(std::string_view name, std::uint16_t value) {
    WriteValue(name, std::to_string(value));
}

void TextConfigWriter::WriteInteger(std::string_view name, std::int32_t value) {
    WriteValue(name, std::to_string(value));
}

void TextConfigWriter::WriteInt64(std::string_view name, std::int64_t value) {
    WriteValue(name, std::to_string(value));
}

void TextConfigWriter::WriteSingle(std::string_view name, float value) {
    WriteValue(name, FormatFloat(value, 7));
}

void TextConfigWriter::WriteDouble(std::string_view name, double value) {
    WriteValue(name, FormatFloat(value, 15));
}

void TextConfigWriter::WriteExtended(std::string_view name, long double value) {
    WriteValue(name, FormatFloat(value, 18));
}

void TextConfigWriter::WriteBoolean(std::string_view name, bool value) {
    WriteValue(name, value ? "1" : "0");
}

// ---- ConfigNode ----

ConfigNode::~ConfigNode() {
    std::vector<std::unique_ptr<ConfigNode>> pending = std::move(children_);
    while (!pending.empty()) {
        std::unique_ptr<ConfigNode> node = std::move(pending.back());
        pending.pop_back();
        for (auto& child : node->children_) {
            pending.push_back(std::move(child));
        }
        node->children_.clear();
        // `node` now has no children, so freeing it does not recurse.
    }
}

ConfigNode* ConfigNode::FindChild(std::string_view name) const {
    auto found = index_.find(FoldName(name));
    return found == index_.end() ? nullptr : found->second;
}

ConfigNode& ConfigNode::FindOrAddChild(std::string_view name) {
    std::string folded = FoldName(name);
    auto found = index_.find(folded);
    if (found != index_.end()) {
        return *found->second;
    }
    children_.push_back(std::make_unique<ConfigNode>(this, std::string(name)));
    ConfigNode* child = children_.back().get();
    index_.emplace(std::move(folded), child);
    return *child;
}

// ---- ConfigTree ----

void ConfigTree::EnterGroup(std::string_view name) {
    current_ = &current_->FindOrAddChild(name);
}

void ConfigTree::LeaveGroup() {
    if (current_->Parent() != nullptr) {
        current_ = current_->Parent();
    }
}

const std::string* ConfigTree::FindValue(std::string_view name) const {
    const ConfigNode* node = current_->FindChild(name);
    return node == nullptr ? nullptr : &node->Value;
}

void ConfigTree::NoteConversion(std::string_view name, bool converted, std::string_view outcome) {
    if (!converted) {
        ReportLine(name, "not a number, " + std::string(outcome));
    }
}

void ConfigTree::ReportLine(std::string_view name, std::string_view reason) {
    if (const ConfigNode* node = current_->FindChild(name)) {
        ReportNode(*node, reason);
    }
}

void ConfigTree::ReportNode(const ConfigNode& node, std::string_view reason) {
    if (node.Line == 0 || !reportedLines_.insert(node.Line).second) {
        return;
    }
    std::string text = node.Name();
    if (node.IsGroup) {
        text = "group " + text;
    } else {
        text += " = " + node.Value;
    }
    lineProblems_.push_back({node.Line, std::move(text), std::string(reason)});
}

void ConfigTree::ReportCurrentLine(std::string_view text, std::string_view reason) {
    if (reportedLines_.insert(lineNumber_).second) {
        lineProblems_.push_back({lineNumber_, std::string(text), std::string(reason)});
    }
}

std::uint8_t ConfigTree::ReadByte(std::string_view name, std::uint8_t defaultValue) {
    const std::string* text = FindValue(name);
    std::uint64_t value = 0;
    if (text == nullptr) {
        return defaultValue;
    }
    bool converted = ParseInteger(*text, value);
    NoteConversion(name, converted, "read as 0");
    return converted ? static_cast<std::uint8_t>(value) : 0;
}

std::uint16_t ConfigTree::ReadWord(std::string_view name, std::uint16_t defaultValue) {
    const std::string* text = FindValue(name);
    std::uint64_t value = 0;
    if (text == nullptr) {
        return defaultValue;
    }
    bool converted = ParseInteger(*text, value);
    NoteConversion(name, converted, "read as 0");
    return converted ? static_cast<std::uint16_t>(value) : 0;
}

std::int32_t ConfigTree::ReadInteger(std::string_view name, std::int32_t defaultValue) {
    const std::string* text = FindValue(name);
    std::uint64_t value = 0;
    if (text == nullptr) {
        return defaultValue;
    }
    bool converted = ParseInteger(*text, value);
    NoteConversion(name, converted, "read as 0");
    return converted ? static_cast<std::int32_t>(static_cast<std::uint32_t>(value)) : 0;
}

std::int64_t ConfigTree::ReadInt64(std::string_view name, std::int64_t defaultValue) {
    const std::string* text = FindValue(name);
    std::uint64_t value = 0;
    if (text == nullptr) {
        return defaultValue;
    }
    bool converted = ParseInteger(*text, value);
    NoteConversion(name, converted, "read as 0");
    return converted ? static_cast<std::int64_t>(value) : 0;
}

float ConfigTree::ReadSingle(std::string_view name, float defaultValue) {
    const std::string* text = FindValue(name);
    float value = defaultValue;
    if (text == nullptr) {
        return defaultValue;
    }
    bool converted = ParseFloat(*text, value);
    NoteConversion(name, converted, "the default is kept");
    return converted ? value : defaultValue;
}

double ConfigTree::ReadDouble(std::string_view name, double defaultValue) {
    const std::string* text = FindValue(name);
    double value = defaultValue;
    if (text == nullptr) {
        return defaultValue;
    }
    bool converted = ParseFloat(*text, value);
    NoteConversion(name, converted, "the default is kept");
    return converted ? value : defaultValue;
}

long double ConfigTree::ReadExtended(std::string_view name, long double defaultValue) {
    const std::string* text = FindValue(name);
    long double value = defaultValue;
    if (text == nullptr) {
        return defaultValue;
    }
    bool converted = ParseFloat(*text, value);
    NoteConversion(name, converted, "the default is kept");
    return converted ? value : defaultValue;
}

bool ConfigTree::ReadBoolean(std::string_view name, bool defaultValue) {
    if (FindValue(name) == nullptr) {
        return defaultValue;
    }
    return ReadInteger(name, 0) != 0;
}

void ConfigTree::Load() {
    current_ = &root_;
    lineNumber_ = 0;
    std::string pending;  // bytes of lines not yet finished
    std::vector<char> chunk(kLoadChunkSize);
    auto parse = [this](std::string_view line) {
        // CR LF as the writer ends lines, LF alone as an editor on this system does.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        ++lineNumber_;
        ParseLine(std::string(line));
    };
    for (;;) {
        std::size_t got = Source().Read(chunk.data(), chunk.size());
        if (got == 0) {
            break;
        }
        std::size_t scanFrom = pending.size();
        pending.append(chunk.data(), got);
        std::size_t lineStart = 0;
        for (;;) {
            std::size_t end = pending.find('\n', scanFrom);
            if (end == std::string::npos) {
                break;
            }
            parse(std::string_view(pending).substr(lineStart, end - lineStart));
            lineStart = end + 1;
            scanFrom = lineStart;
        }
        pending.erase(0, lineStart);
    }
    if (!pending.empty()) {
        parse(pending);
    }
    current_ = &root_;
}

void ConfigTree::ParseLine(const std::string&) {}

// ---- TextConfigReader ----

TextConfigReader::TextConfigReader(Stream& source, StrayEnd strayEnd) : ConfigTree(source), strayEnd_(strayEnd) {
    Load();
}

void TextConfigReader::ParseLine(const std::string& rawLine) {
    std::string_view line = TrimSpaces(rawLine);
    if (current_ == nullptr) {
        if (strayEnd_ == StrayEnd::Fails) {
            throw ConfigError("configuration file: \"end\" without an open group");
        }
        current_ = &Root();
    }
    if (StartsWithUpper(line, "GROUP ")) {
        current_ = &current_->FindOrAddChild(line.substr(6));
        current_->Line = LineNumber();
        current_->IsGroup = true;
        return;
    }
    if (line.size() == 3 && StartsWithUpper(line, "END")) {
        if (current_->Parent() == nullptr) {
            ReportCurrentLine(line, "\"end\" without an open group, ignored");
        }
        // At the top level this leaves no current group; only a following line is an error.
        current_ = current_->Parent();
        return;
    }
    std::size_t separator = line.find(" = ");
    if (separator == std::string_view::npos) {
        if (!line.empty()) {
            ReportCurrentLine(line, "neither \"name = value\" nor a group's start or end, ignored");
        }
        // Not a value line: kept under an empty name that no read asks for.
        current_->FindOrAddChild(std::string_view()).Value =
            std::string(line.substr(std::min<std::size_t>(2, line.size())));
        return;
    }
    ConfigNode& node = current_->FindOrAddChild(line.substr(0, separator));
    node.Value = std::string(line.substr(separator + 3));
    node.Line = LineNumber();
}

void TextConfigReader::ReadBinary(std::string_view name, void* buffer, std::size_t count) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    const std::string* text = FindValue(name);
    if (text == nullptr) {
        if (count > 0) {
            std::memset(out, 0, count);
        }
        return;
    }
    std::size_t filled = 0;
    for (std::size_t i = 0; i + 1 < text->size() && filled < count; i += 2) {
        int high = HexValue((*text)[i]);
        int low = HexValue((*text)[i + 1]);
        if (high < 0 || low < 0) {
            break;
        }
        out[filled++] = static_cast<std::uint8_t>(high * 16 + low);
    }
}

std::string TextConfigReader::ReadString(std::string_view name, std::string_view defaultValue) {
    const std::string* text = FindValue(name);
    if (text == nullptr) {
        return std::string(defaultValue);
    }
    if (text->size() < 2) {
        return std::string();
    }
    return UnescapeString(std::string_view(*text).substr(1, text->size() - 2));
}

std::u16string TextConfigReader::ReadWideString(std::string_view name, std::u16string_view defaultValue) {
    if (FindValue(name) == nullptr) {
        return std::u16string(defaultValue);
    }
    return Cp1252ToUtf16(ReadString(name, {}));
}

std::string TextConfigReader::ReadShortString(std::string_view name, std::string_view defaultValue) {
    std::string text = ReadString(name, defaultValue);
    if (text.size() > kShortStringLimit) {
        text.resize(kShortStringLimit);
    }
    return text;
}

}  // namespace bk
