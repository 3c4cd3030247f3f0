// The package builder from manifest to package: every kind of entry finds its own keys, wherever
// the entries before it had to read, and a bad manifest is reported entry by entry.
#include "pack/package_builder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/stream.h"
#include "core/text.h"
#include "data/zip/package_archive.h"

namespace bk::pack {
namespace {

namespace fs = std::filesystem;

class PackageBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("bk-package-builder-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        Write("a.txt", "alpha");
        Write("b.txt", "bravo");
        Write("empty.txt", "");
    }
    void TearDown() override { fs::remove_all(dir_); }

    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }

    // Builds the package of `manifest` and returns the problems.
    std::vector<std::string> Build(const std::string& manifest) {
        Write("package.cfg", manifest);
        std::vector<std::string> problems;
        bool ok = BuildPackage(dir_.string(), Package(), BuildOptions{}, problems);
        EXPECT_EQ(ok, problems.empty());
        return problems;
    }
    std::string Package() const { return (dir_ / "out.bkz").string(); }

    fs::path dir_;
};

TEST_F(PackageBuilderTest, EntriesAfterTheFontReadTheirOwnKeys) {
    // The font entry reads the top-level Font group and the description entry the Description
    // group; the entries after them must still find their own names and files.
    ASSERT_EQ(Build("group Font\n"
                    "  GlyphHeight = 12\n"
                    "  PixelsPerUnit = 1\n"
                    "  PictureWidth = 256\n"
                    "end\n"
                    "group Entries\n"
                    "  group 0\n"
                    "    Name = \"first.txt\"\n"
                    "    File = \"a.txt\"\n"
                    "  end\n"
                    "  group 1\n"
                    "    Name = \"Font.inf\"\n"
                    "    Font = 1\n"
                    "    Storage = \"store\"\n"
                    "  end\n"
                    "  group 2\n"
                    "    Name = \"last.txt\"\n"
                    "    File = \"b.txt\"\n"
                    "  end\n"
                    "end\n"),
              std::vector<std::string>{});
    auto package = zip::PackageArchive::Create(Package());
    std::vector<std::string> names;
    for (std::size_t i = 0; i < package->EntryNames().Count(); ++i) {
        names.push_back(Utf16ToUtf8(package->EntryNames()[i]));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"FIRST.TXT", "FONT_0.BMP", "FONT_1.BMP", "FONT.INF", "LAST.TXT"}));
    MemoryStream last;
    package->Extract(u"last.txt", last);
    const std::vector<std::uint8_t> bytes = last.Bytes();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "bravo");
}

TEST_F(PackageBuilderTest, EveryProblemNamesItsEntry) {
    struct Case {
        const char* Name;
        std::string Entries;  // the body of the Entries group
        std::vector<std::string> Problems;
    };
    auto entry = [](const std::string& group, const std::string& keys) {
        return "  group " + group + "\n" + keys + "  end\n";
    };
    const std::vector<Case> cases = {
        {"no name", entry("e", "    File = \"a.txt\"\n"), {"entry e: no Name"}},
        {"no kind",
         entry("e", "    Name = \"a.txt\"\n"),
         {"entry e (a.txt): says neither Svg, Sound, File, Font, Description nor Segments"}},
        {"an empty text names no kind", entry("e", "    Name = \"a.txt\"\n    Svg = \"\"\n    File = \"a.txt\"\n"), {}},
        {"missing file",
         entry("e", "    Name = \"a.txt\"\n    File = \"gone.txt\"\n"),
         {"entry e (a.txt): cannot read gone.txt"}},
        {"empty file",
         entry("e", "    Name = \"e.txt\"\n    File = \"empty.txt\"\n"),
         {"entry e (e.txt): encodes to nothing"}},
        {"packed text",
         entry("e", "    Name = \"a.txt\"\n    File = \"a.txt\"\n    Storage = \"packed\"\n"),
         {"entry e (a.txt): only pictures and sounds can be packed"}},
        {"unknown storage",
         entry("e", "    Name = \"a.txt\"\n    File = \"a.txt\"\n    Storage = \"zip\"\n"),
         {"entry e (a.txt): unknown Storage zip"}},
        // The segments entry needs no name; with no Segments group it has nothing to cut, and
        // the entry after it is still read in its own group.
        {"segments without a drawing",
         entry("s", "    Segments = 1\n") + entry("t", "    Name = \"t.txt\"\n    File = \"gone.txt\"\n"),
         {"entry s: the manifest has no Segments group to cut", "entry t (t.txt): cannot read gone.txt"}},
        {"missing drawing",
         entry("p", "    Name = \"p.bmp\"\n    Svg = \"gone.svg\"\n"),
         {"entry p (p.bmp): cannot read gone.svg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Build("group Entries\n" + c.Entries + "end\n"), c.Problems);
    }
    EXPECT_EQ(Build("group Package\nend\n"), std::vector<std::string>{"package.cfg: no Entries group"});
}

}  // namespace
}  // namespace bk::pack
