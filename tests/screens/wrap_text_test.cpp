// Word wrapping of the instructions and of the exit screen's help text, with a font in which
// every character is one pixel wide except a few wide ones, so each case can be checked by
// counting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "screens/information_screens.h"

namespace bk {
namespace {

// Widths chosen so a line's width can be counted by hand: W is 3, # is 12 and so wider than any
// line width used below, CR and LF are 0, and every other character is 1.
std::int32_t TestWidth(char16_t c) {
    switch (c) {
        case u'W':
            return 3;
        case u'#':
            return 12;
        case 13:
        case 10:
            return 0;
        default:
            return 1;
    }
}

// Wraps into a fresh list and keeps only each item's text, so the cases can compare plain strings.
std::vector<std::u16string> Wrap(std::u16string_view text, std::int32_t maxWidth) {
    WideStringList lines;
    WrapText(text, maxWidth, TestWidth, lines);
    std::vector<std::u16string> out;
    for (const auto& item : lines.Items()) {
        out.push_back(item.text);
    }
    return out;
}

// Brackets each line so that empty lines and trailing spaces show up in a failure message, and
// joins them so one EXPECT_EQ compares the whole result.
std::string Show(const std::vector<std::u16string>& lines) {
    std::string s;
    for (const auto& line : lines) {
        s += "[" + Utf16ToUtf8(line) + "]";
    }
    return s;
}

// In the expected lines, a leading ~ marks a line with text that ends its paragraph; an empty
// paragraph is an empty string. Example: "Hello world" at width 8 has "Hello " at 6, and "world"
// would reach 11, so the break falls after the space and "world" ends the paragraph.
TEST(WrapText, BreaksAtSpacesLineBreaksAndInsideOverlongWordsOnly) {
    struct Case {
        const char* What;
        std::u16string Text;
        std::int32_t MaxWidth;
        std::vector<std::u16string> Lines;
    };
    const Case cases[] = {
        {"after the last space that fits", u"Hello world", 8, {u"Hello", u"~world"}},
        {"a line that fits exactly", u"abc def", 7, {u"~abc def"}},
        {"the space that overflows is the break", u"aa bb cc dd", 5, {u"aa bb", u"~cc dd"}},
        {"a run of spaces at the break is dropped", u"abc   de", 3, {u"abc", u"~de"}},
        {"a word wider than the line is cut; only the last piece ends the paragraph",
         u"abcdefgh",
         3,
         {u"abc", u"def", u"~gh"}},
        {"a long word after a short one", u"ab cdefgh", 3, {u"ab", u"cde", u"~fgh"}},
        // "abcdW" is 7 wide: carried to its own line, it must be broken again.
        {"the part carried past a break is itself too wide", u"i abcdWe", 6, {u"i", u"abcd", u"~We"}},
        {"CR LF", u"a\r\nb", 10, {u"~a", u"~b"}},
        {"LF CR", u"a\n\rb", 10, {u"~a", u"~b"}},
        {"lone CR", u"a\rb", 10, {u"~a", u"~b"}},
        {"lone LF", u"a\nb", 10, {u"~a", u"~b"}},
        {"an empty paragraph between CR LF pairs", u"a\r\n\r\nb", 10, {u"~a", u"", u"~b"}},
        {"two lone CRs make an empty paragraph", u"a\r\rb", 10, {u"~a", u"", u"~b"}},
        {"CR LF then LF", u"a\r\n\nb", 10, {u"~a", u"", u"~b"}},
        {"only line breaks", u"\r\n\r\n", 10, {u"", u""}},
        {"empty text", u"", 10, {}},
        {"a paragraph of one space stays as a blank line", u"x\r\n \r\ny", 10, {u"~x", u"~ ", u"~y"}},
        {"a paragraph end inside wrapped text", u"ab cd ef\r\ngh", 5, {u"ab cd", u"~ef", u"~gh"}},
        {"spaces overflowing before a line break add no line", u"abc  \r\nd", 3, {u"~abc", u"~d"}},
        {"spaces overflowing at the end keep the paragraph mark", u"abc  ", 3, {u"~abc"}},
        {"a single character wider than the line", u"#", 5, {u"~#"}},
        {"a wide character widens the line for the rest", u"a#b", 5, {u"a", u"#", u"~b"}},
        {"zero width", u"ab", 0, {u"a", u"~b"}},
    };
    for (const Case& c : cases) {
        std::vector<std::u16string> lines = Wrap(c.Text, c.MaxWidth);
        EXPECT_EQ(Show(lines), Show(c.Lines)) << c.What;
        // No line is wider than the line width or the widest character.
        std::int32_t limit = c.MaxWidth;
        for (char16_t ch : c.Text) {
            limit = std::max(limit, TestWidth(ch));
        }
        for (const std::u16string& line : lines) {
            std::int32_t w = 0;
            // Measures LineText of each line rather than the stored string.
            for (char16_t ch : LineText(line)) {
                w += TestWidth(ch);
            }
            EXPECT_LE(w, limit) << c.What << ": " << Utf16ToUtf8(line);
        }
    }
}

// The text has only three distinct characters, so three calls show the width of each distinct
// character is asked for once. The list already holds a line, which must survive.
TEST(WrapText, MeasuresEachCharacterOnceAndAppends) {
    int calls = 0;
    WideStringList lines;
    lines.Add(u"kept");
    WrapText(
        u"abab abab abab abab", 6,
        [&calls](char16_t c) {
            ++calls;
            return TestWidth(c);
        },
        lines);
    EXPECT_EQ(calls, 3);  // a, b and the space
    // "abab abab" is 9 wide at width 6, so each of the four words takes a line of its own; with
    // "kept" that makes 5.
    ASSERT_EQ(lines.Count(), 5u);
    EXPECT_EQ(lines[0], u"kept");
    EXPECT_EQ(lines[4], u"~abab");
}

}  // namespace
}  // namespace bk
