#include "data/config_text.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/stream.h"
#include "core/text.h"

namespace bk {
namespace {

std::string Written(const std::function<void(TextConfigWriter&)>& write) {
    MemoryStream stream;
    TextConfigWriter writer(stream);
    write(writer);
    auto bytes = stream.Bytes();
    return std::string(bytes.begin(), bytes.end());
}

// A text reader over the given file contents.
struct Parsed {
    explicit Parsed(const std::string& text, StrayEnd strayEnd = StrayEnd::Fails)
        : stream(std::vector<std::uint8_t>(text.begin(), text.end())), reader(stream, strayEnd) {}
    MemoryStream stream;
    TextConfigReader reader;
};

TEST(TextConfigTest, WriterProducesTheDocumentedLines) {
    const std::uint8_t bytes[] = {0x00, 0x1F, 0xAB, 0xFF};
    std::string text = Written([&](TextConfigWriter& w) {
        w.WriteInteger("Top", -42);
        w.BeginGroup("Sound");
        w.WriteBoolean("On", true);
        w.WriteBoolean("Off", false);
        w.BeginGroup("Inner");
        w.WriteBinary("", bytes, sizeof bytes);
        w.EndGroup();
        w.WriteString("Text", "A\tB#");
        w.WriteString("Quote", "say \"hi\"");
        w.EndGroup();
        w.WriteByte("Byte", 255);
        w.WriteWord("Word", 65535);
        w.WriteInt64("Int64", std::numeric_limits<std::int64_t>::min());
        w.WriteWideString("Wide", u"\u20AC\u00FC\u0416");
    });
    EXPECT_EQ(text,
              "Top = -42\r\n"
              "group Sound\r\n"
              "  On = 1\r\n"
              "  Off = 0\r\n"
              "  group Inner\r\n"
              "    Binary = 001FABFF\r\n"
              "  end\r\n"
              "  Text = \"A#09B##\"\r\n"
              "  Quote = \"say \"hi\"\"\r\n"
              "end\r\n"
              "Byte = 255\r\n"
              "Word = 65535\r\n"
              "Int64 = -9223372036854775808\r\n"
              "Wide = \"\x80\xFC?\"\r\n");
}

TEST(TextConfigTest, FloatsUseTheGeneralFormat) {
    struct Case {
        std::function<void(TextConfigWriter&)> write;
        const char* line;
    };
    const Case cases[] = {
        {[](TextConfigWriter& w) { w.WriteDouble("D", 0.0); }, "D = 0\r\n"},
        {[](TextConfigWriter& w) { w.WriteDouble("D", 2.5); }, "D = 2.5\r\n"},
        {[](TextConfigWriter& w) { w.WriteDouble("D", -1234.5); }, "D = -1234.5\r\n"},
        {[](TextConfigWriter& w) { w.WriteDouble("D", 1e20); }, "D = 1E20\r\n"},
        {[](TextConfigWriter& w) { w.WriteDouble("D", 1.5e-7); }, "D = 1.5E-7\r\n"},
        {[](TextConfigWriter& w) { w.WriteDouble("D", 0.00001); }, "D = 0.00001\r\n"},
        {[](TextConfigWriter& w) { w.WriteDouble("D", 123456789012345.0); }, "D = 123456789012345\r\n"},
        {[](TextConfigWriter& w) { w.WriteDouble("D", 1234567890123456.0); }, "D = 1.23456789012346E15\r\n"},
        {[](TextConfigWriter& w) { w.WriteDouble("D", 0.1); }, "D = 0.1\r\n"},
        {[](TextConfigWriter& w) { w.WriteSingle("S", 16777216.0f); }, "S = 1.677722E7\r\n"},
        {[](TextConfigWriter& w) { w.WriteSingle("S", 0.1f); }, "S = 0.1\r\n"},
        {[](TextConfigWriter& w) { w.WriteExtended("E", 1.0L / 3.0L); }, "E = 0.333333333333333333\r\n"},
        {[](TextConfigWriter& w) { w.WriteDouble("D", -std::numeric_limits<double>::infinity()); }, "D = -INF\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Written(c.write), c.line);
    }
}

TEST(TextConfigTest, EveryValueKindRoundTrips) {
    std::string allBytes;
    for (int b = 1; b < 256; ++b) {
        allBytes += static_cast<char>(b);
    }
    allBytes += '\0';
    const std::uint8_t binary[] = {0x00, 0x7F, 0x80, 0xFF, 0x12};
    std::string longText(300, 'x');

    Parsed parsed(Written([&](TextConfigWriter& w) {
        w.BeginGroup("Values");
        w.WriteBinary("Bin", binary, sizeof binary);
        w.WriteString("Str", allBytes);
        w.WriteString("Empty", "");
        w.WriteWideString("Wide", u"Gr\u00FC\u00DFe \u20AC");
        w.WriteShortString("Short", longText);
        w.WriteByte("Byte", 200);
        w.WriteWord("Word", 54321);
        w.WriteInteger("IntMin", std::numeric_limits<std::int32_t>::min());
        w.WriteInteger("IntMax", std::numeric_limits<std::int32_t>::max());
        w.WriteInt64("I64Min", std::numeric_limits<std::int64_t>::min());
        w.WriteInt64("I64Max", std::numeric_limits<std::int64_t>::max());
        w.WriteSingle("Single", -3.5e-7f);
        w.WriteSingle("SingleBig", 3.402823e38f);
        w.WriteDouble("Double", 6.02214076e23);
        w.WriteDouble("DoubleSmall", -2.5e-300);
        w.WriteExtended("Extended", 1.5e4000L);
        w.WriteExtended("ExtendedThird", 0.333333333333333333L);
        w.WriteDouble("Inf", std::numeric_limits<double>::infinity());
        w.WriteDouble("NaN", std::numeric_limits<double>::quiet_NaN());
        w.WriteBoolean("True", true);
        w.WriteBoolean("False", false);
        w.BeginGroup("Nested");
        w.WriteInteger("Deep", 7);
        w.EndGroup();
        w.EndGroup();
    }));
    TextConfigReader& r = parsed.reader;
    r.EnterGroup("Values");
    std::uint8_t buffer[5] = {};
    r.ReadBinary("Bin", buffer, sizeof buffer);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + 5), std::vector<std::uint8_t>(binary, binary + 5));
    EXPECT_EQ(r.ReadString("Str", "?"), allBytes);
    EXPECT_EQ(r.ReadString("Empty", "?"), "");
    EXPECT_EQ(r.ReadWideString("Wide", u"?"), u"Gr\u00FC\u00DFe \u20AC");
    EXPECT_EQ(r.ReadShortString("Short", "?"), std::string(255, 'x'));
    EXPECT_EQ(r.ReadByte("Byte", 0), 200);
    EXPECT_EQ(r.ReadWord("Word", 0), 54321);
    EXPECT_EQ(r.ReadInteger("IntMin", 0), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(r.ReadInteger("IntMax", 0), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(r.ReadInt64("I64Min", 0), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(r.ReadInt64("I64Max", 0), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(r.ReadSingle("Single", 0), -3.5e-7f);
    EXPECT_EQ(r.ReadSingle("SingleBig", 0), 3.402823e38f);
    EXPECT_EQ(r.ReadDouble("Double", 0), 6.02214076e23);
    EXPECT_EQ(r.ReadDouble("DoubleSmall", 0), -2.5e-300);
    EXPECT_EQ(r.ReadExtended("Extended", 0), 1.5e4000L);
    EXPECT_EQ(r.ReadExtended("ExtendedThird", 0), 0.333333333333333333L);
    EXPECT_EQ(r.ReadDouble("Inf", 0), std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(r.ReadDouble("NaN", 0)));
    EXPECT_TRUE(r.ReadBoolean("True", false));
    EXPECT_FALSE(r.ReadBoolean("False", true));
    r.EnterGroup("nested");
    EXPECT_EQ(r.ReadInteger("DEEP", 0), 7);
    r.LeaveGroup();
    r.LeaveGroup();
    // Back at the top level, the values of the group are out of reach.
    EXPECT_EQ(r.ReadByte("Byte", 9), 9);
}

TEST(TextConfigTest, NamesMatchWithoutRegardToAsciiCaseOnly) {
    Parsed parsed(Written([](TextConfigWriter& w) {
        w.BeginGroup("Sound");
        w.WriteInteger("Volume", 80);
        w.WriteInteger("\xC4rger", 3);  // A with diaeresis in Windows-1252
        w.EndGroup();
    }));
    TextConfigReader& r = parsed.reader;
    r.EnterGroup("SOUND");
    EXPECT_EQ(r.ReadInteger("vOLUME", 0), 80);
    EXPECT_EQ(r.ReadInteger("\xC4RGER", 0), 3);
    EXPECT_EQ(r.ReadInteger("\xE4rger", -1), -1);  // a with diaeresis is another byte
    r.LeaveGroup();
}

TEST(TextConfigTest, IntegerConversions) {
    struct Case {
        const char* value;
        std::int32_t integer;
        std::uint8_t byte;
        std::uint16_t word;
        std::int64_t int64;
        bool boolean;
    };
    // The reads ask with defaults 5, 5, 5, 5 and true: a present value never gives the default.
    const Case cases[] = {
        {"31", 31, 31, 31, 31, true},
        {"$1F", 31, 31, 31, 31, true},
        {"x1f", 31, 31, 31, 31, true},
        {"X1F", 31, 31, 31, 31, true},
        {"0x1F", 31, 31, 31, 31, true},
        {"0X1f", 31, 31, 31, 31, true},
        {"-$10", -16, 240, 65520, -16, true},
        {"   +7", 7, 7, 7, 7, true},
        {"-1", -1, 255, 65535, -1, true},
        {"300", 300, 44, 300, 300, true},
        {"0", 0, 0, 0, 0, false},
        {"2", 2, 2, 2, 2, true},
        {"4294967295", -1, 255, 65535, 4294967295LL, true},
        {"$FFFFFFFF", -1, 255, 65535, 4294967295LL, true},
        {"4294967296", 0, 0, 0, 4294967296LL, false},
        {"$FFFFFFFFFFFFFFFF", -1, 255, 65535, -1, true},
        {"-9223372036854775808", 0, 0, 0, std::numeric_limits<std::int64_t>::min(), false},
        // Not numbers: 0 and false, whatever the default.
        {"12ab", 0, 0, 0, 0, false},
        {"99999999999999999999", 0, 0, 0, 0, false},
        {"-", 0, 0, 0, 0, false},
        {"$", 0, 0, 0, 0, false},
        {"0x", 0, 0, 0, 0, false},
        {"1.5", 0, 0, 0, 0, false},
        {"\t1", 0, 0, 0, 0, false},
        {"- 1", 0, 0, 0, 0, false},
        {"\"1\"", 0, 0, 0, 0, false},
        {"true", 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Parsed parsed(std::string("v = ") + c.value + "\r\n");
        TextConfigReader& r = parsed.reader;
        EXPECT_EQ(r.ReadInteger("v", 5), c.integer);
        EXPECT_EQ(r.ReadByte("v", 5), c.byte);
        EXPECT_EQ(r.ReadWord("v", 5), c.word);
        EXPECT_EQ(r.ReadInt64("v", 5), c.int64);
        EXPECT_EQ(r.ReadBoolean("v", true), c.boolean);
    }
}

TEST(TextConfigTest, FloatConversionsFallBackToTheDefault) {
    struct Case {
        const char* value;
        long double expected;  // the default is 42
    };
    const Case cases[] = {
        {"2.5", 2.5L},   {" -2.5 ", -2.5L}, {"+1E3", 1000},  {"1e-3", 0.001L},
        {".5", 0.5L},    {"5.", 5},         {"7", 7},        {"inf", std::numeric_limits<long double>::infinity()},
        {"abc", 42},     {"", 42},          {"1,5", 42},     {"1.5x", 42},
        {"1E", 42},      {"E5", 42},        {"1E99999", 42}, {"0x10", 42},
        {"\"2.5\"", 42}, {".", 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Parsed parsed(std::string("v = ") + c.value);
        EXPECT_EQ(parsed.reader.ReadExtended("v", 42), c.expected);
        EXPECT_EQ(parsed.reader.ReadDouble("v", 42), static_cast<double>(c.expected));
        EXPECT_EQ(parsed.reader.ReadSingle("v", 42), static_cast<float>(c.expected));
    }
    // A value beyond the range of a single is out of range for it alone.
    Parsed big("v = 1E300");
    EXPECT_EQ(big.reader.ReadSingle("v", 42), 42.0f);
    EXPECT_EQ(big.reader.ReadDouble("v", 42), 1e300);
}

TEST(TextConfigTest, LinesAreParsedAsTheWriterNeverWouldWriteThem) {
    // The last of two values with one name wins, and a group opened twice is one group.
    Parsed twice(
        "v = 1\r\n"
        "group G\r\n"
        "a = 1\r\n"
        "end\r\n"
        "V = 2\r\n"
        "GROUP g\r\n"
        "b = 2\r\n"
        "END\r\n");
    EXPECT_EQ(twice.reader.ReadInteger("v", 0), 2);
    EXPECT_EQ(twice.reader.Root().Children().size(), 2u);
    EXPECT_EQ(twice.reader.Root().Children()[0]->Name(), "v");  // case of the first appearance
    twice.reader.EnterGroup("G");
    EXPECT_EQ(twice.reader.ReadInteger("a", 0), 1);
    EXPECT_EQ(twice.reader.ReadInteger("b", 0), 2);
    twice.reader.LeaveGroup();

    // Only the first " = " separates; spaces around the line go, inner ones and tabs stay.
    Parsed equals("   name = a = b   \r\n\tTab = 1\r\nx =1\r\n");
    EXPECT_EQ(equals.reader.ReadString("name", "?"), " = ");
    EXPECT_EQ(equals.reader.ReadInteger("\tTab", 0), 1);
    EXPECT_EQ(equals.reader.ReadInteger("Tab", 0), 0);
    EXPECT_EQ(equals.reader.ReadInteger("x", 9), 9);

    // An empty value loses its separator's space to the trimming: the line is no value line.
    Parsed emptyValue("v = \r\n");
    EXPECT_EQ(emptyValue.reader.ReadInteger("v", 5), 5);

    // "GROUP" without its space is no group header; its line is kept under the empty name with
    // its first two characters dropped.
    Parsed noSpace("GROUP\r\nv = 3\r\n");
    EXPECT_EQ(noSpace.reader.ReadInteger("v", 0), 3);
    ASSERT_NE(noSpace.reader.Root().FindChild(""), nullptr);
    EXPECT_EQ(noSpace.reader.Root().FindChild("")->Value, "OUP");

    // Group names keep their inner spaces; the names are never unquoted.
    Parsed spaces("group   Two Words\r\n\"q\" = 1\r\nend\r\n");
    spaces.reader.EnterGroup("  two words");
    EXPECT_EQ(spaces.reader.ReadInteger("\"q\"", 0), 1);
    EXPECT_EQ(spaces.reader.ReadInteger("q", 0), 0);
}

TEST(TextConfigTest, GroupWithEmptyNameDoesNotReadBack) {
    // "group " loses its space to the trimming: its values land in the enclosing group and its
    // "end" closes the enclosing group.
    Parsed parsed(Written([](TextConfigWriter& w) {
        w.BeginGroup("Outer");
        w.BeginGroup("");
        w.WriteInteger("a", 1);
        w.EndGroup();
        w.WriteInteger("b", 2);
        w.EndGroup();
    }));
    TextConfigReader& r = parsed.reader;
    EXPECT_EQ(r.ReadInteger("b", 0), 2);
    r.EnterGroup("Outer");
    EXPECT_EQ(r.ReadInteger("a", 0), 1);
    EXPECT_EQ(r.ReadInteger("b", -1), -1);
    r.LeaveGroup();
}

TEST(TextConfigTest, LinesEndAtCrLfOrAtLfAlone) {
    // The writer's CR LF, an editor's LF, and a file edited with both read the same.
    for (const char* text : {"a = 1\r\nb = 2\r\n", "a = 1\nb = 2\n", "a = 1\nb = 2\r\n", "a = 1\r\nb = 2"}) {
        SCOPED_TRACE(text);
        Parsed parsed(text);
        EXPECT_EQ(parsed.reader.ReadInteger("a", 9), 1);
        EXPECT_EQ(parsed.reader.ReadInteger("b", 9), 2);
        EXPECT_EQ(parsed.reader.Root().Children().size(), 2u);
        EXPECT_TRUE(parsed.reader.LineProblems().empty());
    }

    // A lone CR stays in its line, and only the one CR before an LF goes with it.
    Parsed cr("a = 1\rb = 2\r\n");
    EXPECT_EQ(cr.reader.ReadString("a", "?"), "\rb = ");
    Parsed twoCr("s = \"x\"\r\r\n");
    EXPECT_EQ(twoCr.reader.Root().FindChild("s")->Value, "\"x\"\r");

    Parsed empty("");
    EXPECT_TRUE(empty.reader.Root().Children().empty());

    // A line end is found wherever the reading chunks happen to split it.
    for (const char* end : {"\r\n", "\n"}) {
        for (std::size_t length : {16382u, 16383u, 16384u, 40000u}) {
            std::string longLine = "a = " + std::string(length - 4, 'x');
            Parsed split(longLine + end + "b = 2" + end);
            EXPECT_EQ(split.reader.ReadInteger("b", 0), 2) << length;
            EXPECT_EQ(split.reader.Root().FindChild("a")->Value.size(), length - 4) << length;
            EXPECT_EQ(split.reader.Root().FindChild("b")->Line, 2u) << length;
        }
    }
}

TEST(TextConfigTest, LinesThatCannotBeReadAreNamedOnceByNumber) {
    Parsed parsed(
        "a = 1\n"
        "\n"                 // an empty line is no problem
        "  just words\r\n"  // 3
        "n = 1x\n"           // 4: read twice below, named once
        "group G\n"
        "  f = 1.5.5\n"      // 6
        "end\n"
        "end\n"              // 8: closes no group, skipped
        "b = 2\n"
        "w = 70000\n",       // 10: cut to the width of a word, not a problem
        StrayEnd::Skipped);
    TextConfigReader& r = parsed.reader;
    EXPECT_EQ(r.ReadInteger("n", 5), 0);
    EXPECT_FALSE(r.ReadBoolean("n", true));
    EXPECT_EQ(r.ReadInteger("b", 0), 2);
    EXPECT_EQ(r.ReadWord("w", 0), 70000 % 65536);
    r.EnterGroup("G");
    EXPECT_EQ(r.ReadDouble("f", 0.5), 0.5);
    r.LeaveGroup();

    struct Expected {
        std::size_t line;
        std::string text;
    };
    const Expected expected[] = {{3, "just words"}, {8, "end"}, {4, "n = 1x"}, {6, "f = 1.5.5"}};
    ASSERT_EQ(r.LineProblems().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(r.LineProblems()[i].Line, expected[i].line) << i;
        EXPECT_EQ(r.LineProblems()[i].Text, expected[i].text) << i;
        EXPECT_FALSE(r.LineProblems()[i].Reason.empty()) << i;
    }
}

TEST(TextConfigTest, MissingNamesAndGroupsGiveDefaults) {
    Parsed parsed("group Present\r\nx = 1\r\nend\r\n");
    TextConfigReader& r = parsed.reader;
    r.EnterGroup("Absent");
    EXPECT_EQ(r.ReadInteger("x", 5), 5);
    EXPECT_EQ(r.ReadString("s", "dflt"), "dflt");
    EXPECT_EQ(r.ReadWideString("w", u"wide"), u"wide");
    EXPECT_EQ(r.ReadDouble("d", 1.25), 1.25);
    EXPECT_TRUE(r.ReadBoolean("b", true));
    std::uint8_t buffer[4] = {1, 2, 3, 4};
    r.ReadBinary("bin", buffer, sizeof buffer);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + 4), std::vector<std::uint8_t>(4, 0));
    r.LeaveGroup();
    r.EnterGroup("Present");
    EXPECT_EQ(r.ReadInteger("x", 5), 1);
    r.LeaveGroup();
    // At the top level LeaveGroup has nowhere to go and stays.
    r.LeaveGroup();
    r.EnterGroup("Present");
    EXPECT_EQ(r.ReadInteger("x", 5), 1);
}

TEST(TextConfigTest, BinaryValuesFillWhatTheyHold) {
    Parsed parsed("short = ABcd\r\nlong = 0102030405\r\nbad = 01G203\r\nodd = 010\r\n");
    TextConfigReader& r = parsed.reader;
    auto read = [&r](const char* name) {
        std::vector<std::uint8_t> buffer = {0xEE, 0xEE, 0xEE, 0xEE};
        r.ReadBinary(name, buffer.data(), buffer.size());
        return buffer;
    };
    EXPECT_EQ(read("short"), (std::vector<std::uint8_t>{0xAB, 0xCD, 0xEE, 0xEE}));
    EXPECT_EQ(read("long"), (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(read("bad"), (std::vector<std::uint8_t>{1, 0xEE, 0xEE, 0xEE}));
    EXPECT_EQ(read("odd"), (std::vector<std::uint8_t>{1, 0xEE, 0xEE, 0xEE}));
    EXPECT_EQ(read("absent"), (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST(TextConfigTest, StringsUnescape) {
    struct Case {
        const char* value;  // the raw value text in the file
        std::string text;   // what ReadString gives
    };
    const Case cases[] = {
        {"\"A#09B##\"", "A\tB#"},
        {"\"say \"hi\"\"", "say \"hi\""},
        {"\"#00#31#32\"", std::string("\0\x1F ", 3)},
        {"\"#99\"", "c"},
        {"\"a#\"", "a#"},  // a "#" that ends the text stays
        {"\"#x\"", "x"},   // a lone "#" goes
        {"\"#5\"", "5"},   // one digit is not an escape
        {"\"#123\"", "\f3"},  // two digits at most (12 is form feed)
        {"\"###\"", "##"},  // "##", then a "#" that ends the text
        {"bare", "ar"},     // no quotes: the first and last characters go anyway
        {"x", ""},
        {"\"\"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Parsed parsed(std::string("s = ") + c.value + "\r\n");
        EXPECT_EQ(parsed.reader.ReadString("s", "?"), c.text);
    }
}

TEST(TextConfigTest, EndWithoutGroupFailsOnlyWhenLinesFollow) {
    Parsed lastLine("a = 1\r\nend\r\n");
    EXPECT_EQ(lastLine.reader.ReadInteger("a", 0), 1);
    EXPECT_EQ(lastLine.reader.Current(), &lastLine.reader.Root());

    for (const char* text : {"end\r\na = 1\r\n", "END\r\n\r\n", "group G\r\nend\r\nend\r\nx"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(Parsed parsed(text), ConfigError);
    }
    // A reader told to skip such an "end" reads on at the top level.
    Parsed skipped("group G\r\nend\r\nend\r\nx = 3\r\n", StrayEnd::Skipped);
    EXPECT_EQ(skipped.reader.ReadInteger("x", 0), 3);
    ASSERT_EQ(skipped.reader.LineProblems().size(), 1u);
    EXPECT_EQ(skipped.reader.LineProblems()[0].Line, 3u);
}

TEST(TextConfigTest, DeepNestingLoadsAndFrees) {
    // Far deeper than any stack would take recursively.
    std::string text;
    for (int i = 0; i < 200000; ++i) {
        text += "group g\r\n";
    }
    text += "v = 1\r\n";
    Parsed parsed(text);
    EXPECT_EQ(parsed.reader.Current(), &parsed.reader.Root());
}

}  // namespace
}  // namespace bk
