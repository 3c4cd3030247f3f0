// The bkz tool's read commands, run as a user runs them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "data/zip/zip_test_util.h"

namespace bk::zip::test {
namespace {

namespace fs = std::filesystem;

// status stays -1 when bkz did not exit normally, which no exit code can equal.
struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Wraps the text in single quotes for the shell and turns each quote inside it into '\'' (close,
// escaped quote, reopen), so it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// Reads the whole file byte for byte; a file that cannot be opened reads as an empty string.
std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteArchive(const fs::path& path, const Bytes& archive) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(archive.data()),
                                                static_cast<std::streamsize>(archive.size()));
}

// Each test works in a folder of its own, named by process id and test name, so concurrent runs
// and different tests never share files. SetUp clears any folder left by an earlier run before
// recreating it.
class BkzTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("bkz_test_" + std::to_string(getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs bkz through the shell with every argument quoted and its output sent to two files in
    // the test folder, then reads both back. Each run overwrites the files of the previous one.
    RunResult Run(const std::vector<std::string>& arguments) {
        std::string command = Quote(std::string(BK_BIN_DIR) + "/bkz");
        for (const std::string& a : arguments) {
            command += " " + Quote(a);
        }
        fs::path out = dir_ / "stdout";
        fs::path err = dir_ / "stderr";
        command += " >" + Quote(out.string()) + " 2>" + Quote(err.string());
        RunResult result;
        int raw = std::system(command.c_str());
        // The exit code is used only when the process exited by itself; one stopped by a signal
        // reports -1.
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        result.out = ReadText(out);
        result.err = ReadText(err);
        return result;
    }

    // Path of a checked-in archive under the fixtures folder's zip subfolder.
    static std::string Fixture(const std::string& name) { return std::string(BK_FIXTURES_DIR) + "/zip/" + name; }

    fs::path dir_;
};

// A missing archive gives status 1 and nothing on stdout, and the error must name the file.
TEST_F(BkzTest, ListShowsTheEntryNames) {
    RunResult r = Run({"list", Fixture("infozip-dirs.zip")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "D/SUB/PICTURE.BMP\n");

    r = Run({"list", Fixture("no-such.zip")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("no-such.zip"), std::string::npos);
}

// A wrong entry name and an encrypted entry each give status 1 with the message on stderr; leaving
// out the entry name gives 2, a different code from a failed read.
TEST_F(BkzTest, CatWritesTheEntryOrTheProgramsMessage) {
    RunResult r = Run({"cat", Fixture("7z-Deflate.zip"), "WORDS.TXT"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, ReadText(Fixture("expected/words.txt")));

    r = Run({"cat", Fixture("7z-Deflate.zip"), "nope.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "File not found in zip-archive nope.txt\n");

    r = Run({"cat", Fixture("infozip-encrypted.zip"), "words.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Cannot unpack file words.txt\n");

    r = Run({"cat", Fixture("7z-Deflate.zip")});
    EXPECT_EQ(r.status, 2);
}

// test prints one line per entry: a result code, then the name.
TEST_F(BkzTest, TestReportsEveryEntrysResult) {
    RunResult r = Run({"test", Fixture("7z-Copy.zip")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "0 empty.txt\n0 long.txt\n0 picture.bmp\n0 random.bin\n0 words.txt\n");

    r = Run({"test", Fixture("infozip-encrypted.zip")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "7 words.txt\n");

    r = Run({"test", Fixture("moby.zip")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "4 README\n");

    // A failure found in the data says why after the name.
    const Bytes text = ToBytes("some words");
    const fs::path damaged = dir_ / "damaged.zip";
    // short.txt claims 4 bytes but holds the 10 of "some words", so its sizes disagree while
    // good.txt still passes.
    WriteArchive(damaged, CraftArchive({CraftedEntry("good.txt", text), CraftedEntry("short.txt", text).UncompressedSize(4)}));
    r = Run({"test", damaged.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "0 good.txt\n1 short.txt: stored sizes differ\n");
}

// The hostile names must all land inside the target: leading ../ parts and the leading slash are
// dropped, so "../../escape.txt" and "a/../../../b.txt" end up as target/escape.txt and
// target/b.txt, and con.txt gets a leading underscore.
TEST_F(BkzTest, ExtractStaysInsideItsFolder) {
    fs::path outside = dir_ / "outside";
    fs::path target = dir_ / "target";
    fs::create_directories(outside);
    fs::create_directories(target);
    // A link planted in the target folder must not lead the extraction out of it.
    fs::create_directory_symlink(outside, target / "link");
    Bytes hostile = CraftArchive({
        CraftedEntry("../../escape.txt", ToBytes("1")),
        CraftedEntry("/abs.txt", ToBytes("2")),
        CraftedEntry("a/../../../b.txt", ToBytes("3")),
        CraftedEntry("con.txt", ToBytes("4")),
        CraftedEntry("dir/", {}),
        CraftedEntry("dir/x.txt", ToBytes("5")),
        CraftedEntry("link/inside.txt", ToBytes("6")),
        CraftedEntry("link", ToBytes("7")),
    });
    fs::path archive = dir_ / "hostile.zip";
    std::ofstream(archive, std::ios::binary)
        .write(reinterpret_cast<const char*>(hostile.data()), static_cast<std::streamsize>(hostile.size()));

    RunResult r = Run({"extract", archive.string(), target.string()});
    EXPECT_EQ(r.status, 1);  // the two entries in the link's place are refused
    EXPECT_EQ(ReadText(target / "escape.txt"), "1");
    EXPECT_EQ(ReadText(target / "abs.txt"), "2");
    EXPECT_EQ(ReadText(target / "b.txt"), "3");
    EXPECT_EQ(ReadText(target / "_con.txt"), "4");
    EXPECT_EQ(ReadText(target / "dir" / "x.txt"), "5");
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_TRUE(fs::is_symlink(target / "link"));
    EXPECT_FALSE(fs::exists(dir_ / "escape.txt"));
    EXPECT_FALSE(fs::exists(dir_ / "b.txt"));

    // The fixtures extract whole.
    fs::path fixtures = dir_ / "fixtures";
    r = Run({"extract", Fixture("infozip-dirs.zip"), fixtures.string()});
    EXPECT_EQ(r.status, 0);
    // The archive lists D/SUB/PICTURE.BMP, and the expected file is checked under lowercase folder
    // and file names.
    EXPECT_EQ(ReadText(fixtures / "d" / "sub" / "picture.bmp"), ReadText(Fixture("expected/picture.bmp")));
}

}  // namespace
}  // namespace bk::zip::test

// A game package made here: a description naming a device picture, a sound and one segment,
// with only some of them present, and a language package with its header.
namespace bk::zip::test {
namespace {

// `view` is the LCD view's rectangle after the buttons (left, top, width, height), which
// packages from before the LCD view lack.
std::vector<std::uint8_t> GameDescription(const std::string& gameId, std::uint16_t buttonCode,
                                          std::vector<int> view = {}) {
    // Strings are stored as a length byte and then the characters, so each must be shorter than
    // 256. Words are 16-bit and counts 32-bit, both little-endian. Reading the info output below,
    // the segment's five words are id 0, position 1,1 and size 2x2, and the button's are code,
    // position 0,0 and size 2x2.
    std::vector<std::uint8_t> b;
    auto text = [&](const std::string& t) {
        b.push_back(static_cast<std::uint8_t>(t.size()));
        b.insert(b.end(), t.begin(), t.end());
    };
    auto word = [&](std::uint16_t v) {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto count = [&](std::uint32_t v) {
        for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    };
    text(gameId);
    for (const char* t : {"SNameEgg", "SModelEG26", "", "", "1984", "", "", ""}) text(t);
    text("Device.bmp");
    text("Device.bmp");
    for (int v : {0, 0, 4, 4}) word(static_cast<std::uint16_t>(v));
    count(1);
    word(1);
    text("Beep.wav");
    count(1);
    for (int v : {0, 1, 1, 2, 2}) word(static_cast<std::uint16_t>(v));
    text("S00.bmp");
    count(1);
    for (int v : {static_cast<int>(buttonCode), 0, 0, 2, 2}) word(static_cast<std::uint16_t>(v));
    // Packages from before the LCD view end here; a non-empty view adds its four words.
    for (int v : view) word(static_cast<std::uint16_t>(v));
    return b;
}

// Every entry is crafted with its defaults, so the archive is consistent, unlike the damaged ones
// built with UncompressedSize.
void WriteZip(const fs::path& path, const std::vector<std::pair<std::string, Bytes>>& entries) {
    std::vector<CraftedEntry> crafted;
    for (const auto& [name, data] : entries) {
        crafted.emplace_back(name, data);
    }
    Bytes archive = CraftArchive(crafted);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(archive.data()),
                                                static_cast<std::streamsize>(archive.size()));
}

TEST_F(BkzTest, InfoAndCheckReadPackagesAsTheProgramDoes) {
    // A 4x4 and a 2x2 24-bit picture, and a short sound.
    auto bmp = [](int w, int h) {
        // A 54-byte header with the data offset 54, a 40-byte info header, width and height as
        // single bytes (so under 256), one plane and 24 bits per pixel; the file size field is
        // left 0.
        std::vector<std::uint8_t> b = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                                       static_cast<std::uint8_t>(w), 0, 0, 0, static_cast<std::uint8_t>(h), 0, 0, 0,
                                       1, 0, 24, 0};
        b.resize(54, 0);
        // Rows are padded to four bytes: width 2 gives 6 bytes padded to 8, so the 2x2 picture
        // carries 16 bytes of grey.
        b.resize(54 + static_cast<std::size_t>(((w * 3 + 3) & ~3) * h), 0x80);
        return b;
    };
    // A PCM header followed by a data chunk of 4 bytes.
    std::vector<std::uint8_t> wave = {'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                      16, 0, 0, 0, 1, 0, 1, 0, 0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 16, 0,
                                      'd', 'a', 't', 'a', 4, 0, 0, 0, 0, 1, 0, 1};
    const fs::path good = dir_ / "good.bkz";
    WriteZip(good, {{"Game.CFG", GameDescription("CE01_Rhythm", 4)},
                    {"Device.bmp", bmp(4, 4)},
                    {"S00.bmp", bmp(2, 2)},
                    {"Beep.wav", wave},
                    {"Preview1.bmp", bmp(2, 2)},
                    {"Preview2.bmp", bmp(2, 2)}});
    RunResult info = Run({"info", good.string()});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("GameId: CE01_Rhythm\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("  segment 0: id 0, at 1,1, size 2x2, S00.bmp\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("  button 0: code 4, at 0,0, size 2x2\n"), std::string::npos) << info.out;
    // Without a rectangle of its own, the view is the segment's box (2 x 2: too small for a margin).
    EXPECT_NE(info.out.find("LcdView: at 1,1, size 2x2 (around the segments"), std::string::npos) << info.out;
    RunResult check = Run({"check", good.string()});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_EQ(check.out.find("warning"), std::string::npos) << check.out;

    // A rectangle of the package's own; one reaching past the picture's edge is a warning only.
    for (const auto& [view, shown, warned] :
         {std::tuple{std::vector<int>{0, 1, 4, 3}, "LcdView: at 0,1, size 4x3\n", false},
          std::tuple{std::vector<int>{2, 2, 4, 4}, "LcdView: at 2,2, size 2x2\n", true}}) {
        const fs::path framed = dir_ / "framed.bkz";
        WriteZip(framed, {{"Game.CFG", GameDescription("CE01_Rhythm", 4, view)},
                          {"Device.bmp", bmp(4, 4)},
                          {"S00.bmp", bmp(2, 2)},
                          {"Beep.wav", wave},
                          {"Preview1.bmp", bmp(2, 2)},
                          {"Preview2.bmp", bmp(2, 2)}});
        info = Run({"info", framed.string()});
        EXPECT_NE(info.out.find(shown), std::string::npos) << info.out;
        check = Run({"check", framed.string()});
        EXPECT_EQ(check.status, 0) << check.out;
        EXPECT_EQ(check.out.find("warning: the LCD view's rectangle (at 2,2, size 4x4) reaches outside") !=
                      std::string::npos,
                  warned)
            << check.out;
    }

    // An unknown game id, a button code that stands for no button, a missing segment picture
    // and no previews: every problem is listed.
    const fs::path bad = dir_ / "bad.bkz";
    // The description is stored as lowercase game.cfg, and the problems found are about its
    // contents, so it is still found. The list checks that check reports every problem rather than
    // stopping at the first.
    WriteZip(bad, {{"game.cfg", GameDescription("XX99_Nothing", 9)}, {"Device.bmp", bmp(4, 4)}, {"Beep.wav", wave}});
    check = Run({"check", bad.string()});
    EXPECT_EQ(check.status, 1);
    for (const char* problem : {"Cannot find module XX99_Nothing", "button 0 has code 9",
                                "File not found in zip-archive S00.bmp", "File not found in zip-archive Preview1.bmp"}) {
        EXPECT_NE(check.out.find(problem), std::string::npos) << problem << "\n" << check.out;
    }

    const fs::path language = dir_ / "lang.bkz";
    // The header lines come before [STRINGS]; with one text after it, info reports Texts: 1, and a
    // lone Flag1.bmp makes check fail.
    WriteZip(language, {{"Strings.txt", ToBytes("NAME = \"Deutsch\"\r\nLOCALE = 0407\r\nINDEX = 20\r\n[STRINGS]\r\nSA = \"a\"\r\n")},
                        {"Flag1.bmp", bmp(2, 2)}});
    info = Run({"info", language.string()});
    EXPECT_NE(info.out.find("Language: Deutsch\nLocale: 0407\nIndex: 20\nTexts: 1\n"), std::string::npos) << info.out;
    check = Run({"check", language.string()});
    EXPECT_EQ(check.status, 1);
    EXPECT_NE(check.out.find("both Flag1.bmp and Flag2.bmp"), std::string::npos) << check.out;

    // An entry that does not decode: the program's message, then the result code and the reason.
    const Bytes strings = ToBytes("NAME = \"Deutsch\"\r\nLOCALE = 0407\r\n[STRINGS]\r\nSA = \"a\"\r\n");
    const Bytes flag = bmp(2, 2);
    const fs::path damaged = dir_ / "damaged.bkz";
    WriteArchive(damaged, CraftArchive({CraftedEntry("Strings.txt", strings), CraftedEntry("Flag1.bmp", flag),
                                        CraftedEntry("Flag2.bmp", flag).UncompressedSize(3)}));
    check = Run({"check", damaged.string()});
    EXPECT_EQ(check.status, 1);
    EXPECT_NE(check.out.find("Cannot unpack file FLAG2.BMP (result 1: stored sizes differ)"), std::string::npos)
        << check.out;
}

TEST_F(BkzTest, CheckWarnsAboutAButtonLabelThatDoesNotFitOrIsOffItsMiddle) {
    // 256 x 128 button pictures: a dark face with a light bar standing for the label's ink.
    auto button = [](int inkLeft, int inkRight) {
        // The header's width bytes 0,1 give 256 and the height byte gives 128. Each row is 768
        // bytes, already a multiple of four, so no padding is added.
        const int w = 256, h = 128;
        std::vector<std::uint8_t> b = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                                       0,   1,   0, 0, 128, 0, 0, 0, 1, 0, 24, 0};
        b.resize(54, 0);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // The ink bar covers rows 50 to 77 and columns inkLeft up to but not including
                // inkRight; an empty range, as in button(0, 0), leaves a plain face.
                bool ink = y >= 50 && y < 78 && x >= inkLeft && x < inkRight;
                b.push_back(ink ? 0x93 : 0x1C);  // blue, green, red
                b.push_back(ink ? 0xC2 : 0x22);
                b.push_back(ink ? 0xA8 : 0x18);
            }
        }
        return b;
    };
    const Bytes strings = ToBytes("NAME = \"Deutsch\"\r\nLOCALE = 0407\r\n[STRINGS]\r\nSA = \"a\"\r\n");
    const fs::path package = dir_ / "lang.bkz";
    WriteZip(package, {{"Strings.txt", strings},
                       {"Buttons/Fits_0.bmp", button(80, 176)},
                       {"Buttons/Plain_0.bmp", button(0, 0)},
                       {"Buttons/Wide_1.bmp", button(40, 216)},
                       {"Buttons/Aside_0.bmp", button(48, 150)},
                       {"Buttons/Paused.bmp", button(90, 200)}});
    RunResult check = Run({"check", package.string()});
    // Warnings alone leave the status at 0.
    EXPECT_EQ(check.status, 0) << "a label that does not fit is a warning, the package still loads\n" << check.out;
    // The ink of Wide_1 runs from 40 to 216, past both edges of the room from 46 to 210. Aside_0
    // fits, but its middle at 99 is far from the picture's middle at 128.
    EXPECT_NE(check.out.find("warning: BUTTONS/WIDE_1.BMP: the label (pixels 40..216) does not fit between pixels 46 "
                             "and 210"),
              std::string::npos)
        << check.out;
    EXPECT_NE(check.out.find("warning: BUTTONS/ASIDE_0.BMP: the label (pixels 48..150) is not centred"),
              std::string::npos)
        << check.out;
    // The other three pictures must not be mentioned at all, not even in a passing line.
    for (const char* fine : {"FITS_0", "PLAIN_0", "PAUSED"}) {
        EXPECT_EQ(check.out.find(fine), std::string::npos) << fine << "\n" << check.out;
    }
}

}  // namespace
}  // namespace bk::zip::test
