/*
 * Tests the package archive reader on an archive built in memory and on fixture files: how entry
 * names are listed, lookup that ignores case and slash direction, extraction that appends and
 * rewinds, and the fatal messages for missing, directory, corrupt, encrypted and unopenable
 * entries. Every test builds a fresh reader.
 */
#include "data/zip/package_archive.h"

#include <gtest/gtest.h>

#include "core/fatal_error.h"
#include "core/stream.h"
#include "core/text.h"
#include "zip_test_util.h"

namespace bk::zip::test {
namespace {

// Gives the message of the FatalError that Extract throws, or "(no error)" when it does not throw,
// so each failure case is one string comparison.
std::u16string FatalMessage(const PackageArchive& package, std::u16string_view name) {
    MemoryStream target;
    try {
        package.Extract(name, target);
    } catch (const FatalError& error) {
        return error.Message();
    }
    return u"(no error)";
}

Bytes PackageBytes() {
    // Five entries: a stored file, a directory, a name the listing prefixes with an underscore, a
    // deflated entry (method 8) named with a backslash, and one whose CRC is forced to 1, which
    // FatalErrors expects to fail.
    return CraftArchive({
        CraftedEntry("Captions/SelectGame.bmp", ToBytes("BM picture")),
        CraftedEntry("Captions/", {}),
        CraftedEntry("con.txt", ToBytes("device")),
        CraftedEntry("Sounds\\Click.wav", RawDeflate(ToBytes("RIFF click"))).Method(8).Content(ToBytes("RIFF click")),
        CraftedEntry("broken.txt", ToBytes("data")).Crc(1),
    });
}

TEST(PackageArchiveTest, ListsFileEntriesInUpperCaseWithSlashes) {
    PackageArchive package(PackageBytes(), "memory.bkz");
    const WideStringList& names = package.EntryNames();
    // Four names from five entries: the directory entry is left out, and the backslash turns into
    // a slash.
    ASSERT_EQ(names.Count(), 4u);
    EXPECT_EQ(names[0], u"CAPTIONS/SELECTGAME.BMP");
    EXPECT_EQ(names[1], u"_CON.TXT");
    EXPECT_EQ(names[2], u"SOUNDS/CLICK.WAV");
    EXPECT_EQ(names[3], u"BROKEN.TXT");
    EXPECT_EQ(package.Path(), u"memory.bkz");
}

TEST(PackageArchiveTest, ExtractAppendsAndRewinds) {
    PackageArchive package(PackageBytes(), "memory.bkz");
    MemoryStream target;
    ASSERT_TRUE(target.WriteExact("head:", 5));
    // Another case and a backslash find the entry stored with a slash.
    package.Extract(u"captions\\selectgame.bmp", target);
    // Extract appends after the five "head:" bytes already written, then sets the position back to
    // 0.
    EXPECT_EQ(target.Position(), 0);
    EXPECT_EQ(target.Bytes(), ToBytes("head:BM picture"));

    MemoryStream sound;
    package.Extract(u"sounds/click.wav", sound);
    EXPECT_EQ(sound.Bytes(), ToBytes("RIFF click"));
    MemoryStream device;
    package.Extract(u"_CON.TXT", device);
    EXPECT_EQ(device.Bytes(), ToBytes("device"));
}

TEST(PackageArchiveTest, FatalErrors) {
    PackageArchive package(PackageBytes(), "memory.bkz");
    EXPECT_EQ(FatalMessage(package, u"missing.txt"), u"File not found in zip-archive missing.txt");
    // Directory entries are not entries one can extract.
    EXPECT_EQ(FatalMessage(package, u"Captions/"), u"File not found in zip-archive Captions/");
    EXPECT_EQ(FatalMessage(package, u"broken.txt"), u"Cannot unpack file broken.txt");

    // This fixture's only entry is encrypted: it is listed, but extracting it fails.
    PackageArchive encrypted(std::string(BK_FIXTURES_DIR) + "/zip/infozip-encrypted.zip");
    EXPECT_EQ(encrypted.EntryNames().Count(), 1u);
    EXPECT_EQ(FatalMessage(encrypted, u"words.txt"), u"Cannot unpack file words.txt");

    // An archive that cannot be opened looks empty.
    PackageArchive missing(std::string(BK_FIXTURES_DIR) + "/zip/no-such-package.bkz");
    EXPECT_TRUE(missing.EntryNames().Empty());
    EXPECT_EQ(FatalMessage(missing, u"Font.inf"), u"File not found in zip-archive Font.inf");
}

TEST(PackageArchiveTest, ExtractsFromAFile) {
    auto package = PackageArchive::Create(std::string(BK_FIXTURES_DIR) + "/zip/infozip-dirs.zip");
    ASSERT_EQ(package->EntryNames().Count(), 1u);
    EXPECT_EQ(package->EntryNames()[0], u"D/SUB/PICTURE.BMP");
    MemoryStream picture;
    package->Extract(u"d/sub/picture.bmp", picture);
    EXPECT_EQ(picture.Bytes(), ReadFixture("expected/picture.bmp"));
}

}  // namespace
}  // namespace bk::zip::test
