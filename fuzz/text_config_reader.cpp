// Feeds arbitrary bytes to the text configuration reader as a settings file would reach it,
// reads every value of every group in every way, and checks that what was read survives a
// write and a second read unchanged. Read as the settings read a hand-edited file, the bytes
// never throw, and every line named as unreadable is named once, by a number the file has.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/stream.h"
#include "data/config_text.h"
#include "data/settings.h"

namespace {

using namespace bk;

constexpr int kMaxDepth = 32;

// What one value read as, in the kinds whose text the writer can produce again.
struct ReadValue {
    std::string text;
    std::int32_t integer;
    std::int64_t int64;
    double dbl;
};

// Writes the values, reads them back and traps when anything changed.
void CheckRoundTrip(const std::vector<ReadValue>& values) {
    MemoryStream stream;
    {
        TextConfigWriter writer(stream);
        for (std::size_t i = 0; i < values.size(); ++i) {
            std::string name = std::to_string(i);
            writer.WriteString("s" + name, values[i].text);
            writer.WriteInteger("i" + name, values[i].integer);
            writer.WriteInt64("l" + name, values[i].int64);
            writer.WriteDouble("d" + name, values[i].dbl);
        }
    }
    stream.SetPosition(0);
    TextConfigReader reader(stream);
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::string name = std::to_string(i);
        double dbl = values[i].dbl;
        double again = reader.ReadDouble("d" + name, 0);
        // 15 digits do not always carry a double exactly.
        bool sameDouble =
            again == dbl || (std::isnan(dbl) && std::isnan(again)) || std::fabs(again - dbl) <= 1e-14 * std::fabs(dbl);
        if (reader.ReadString("s" + name, "") != values[i].text ||
            reader.ReadInteger("i" + name, 0) != values[i].integer ||
            reader.ReadInt64("l" + name, 0) != values[i].int64 || !sameDouble) {
            __builtin_trap();
        }
    }
}

void ReadEverything(TextConfigReader& reader, ConfigNode& node, int depth) {
    std::vector<std::string> names;
    for (const auto& child : node.Children()) {
        names.push_back(child->Name());
    }
    std::vector<ReadValue> values;
    for (const std::string& name : names) {
        std::uint8_t buffer[16] = {};
        reader.ReadBinary(name, buffer, sizeof buffer);
        ReadValue value;
        value.text = reader.ReadString(name, "");
        reader.ReadShortString(name, "");
        reader.ReadWideString(name, u"");
        reader.ReadByte(name, 1);
        reader.ReadWord(name, 1);
        value.integer = reader.ReadInteger(name, 1);
        value.int64 = reader.ReadInt64(name, 1);
        reader.ReadSingle(name, 1);
        value.dbl = reader.ReadDouble(name, 1);
        reader.ReadExtended(name, 1);
        reader.ReadBoolean(name, false);
        values.push_back(std::move(value));

        if (depth < kMaxDepth) {
            ConfigNode* child = node.FindChild(name);
            if (child != nullptr && !child->Children().empty()) {
                reader.EnterGroup(name);
                ReadEverything(reader, *child, depth + 1);
                reader.LeaveGroup();
            }
        }
    }
    CheckRoundTrip(values);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MemoryStream stream(std::vector<std::uint8_t>(data, data + size));
    try {
        TextConfigReader reader(stream);
        ReadEverything(reader, reader.Root(), 0);

        // As a settings file: whatever was read must be written so that it reads back the same.
        Settings settings;
        settings.ReadFrom(reader);
        MemoryStream first;
        {
            TextConfigWriter writer(first);
            settings.WriteTo(writer);
        }
        first.SetPosition(0);
        Settings again;
        TextConfigReader rereader(first);
        again.ReadFrom(rereader);
        MemoryStream second;
        {
            TextConfigWriter writer(second);
            again.WriteTo(writer);
        }
        if (first.Bytes() != second.Bytes()) {
            __builtin_trap();
        }
    } catch (const ConfigError&) {
        // A malformed file is reported, which is all a reader may do with it.
    }

    MemoryStream handEdited(std::vector<std::uint8_t>(data, data + size));
    TextConfigReader tolerant(handEdited, StrayEnd::Skipped);
    Settings settings;
    settings.ReadFrom(tolerant);
    std::size_t lines = static_cast<std::size_t>(std::count(data, data + size, '\n'));
    if (size > 0 && data[size - 1] != '\n') {
        ++lines;
    }
    std::unordered_set<std::size_t> named;
    for (const ConfigLineProblem& problem : tolerant.LineProblems()) {
        if (problem.Line == 0 || problem.Line > lines || !named.insert(problem.Line).second) {
            __builtin_trap();
        }
    }
    return 0;
}
