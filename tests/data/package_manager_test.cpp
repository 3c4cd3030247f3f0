// A program directory built in a temporary folder: packages written with libzip (not by our
// reader's code), game descriptions in their binary layout, languages with their own texts.
#include "data/package_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "core/captured_notices.h"
#include "core/fatal_error.h"
#include "core/file_system.h"
#include "core/text.h"
#include "core/stream.h"
#include "data/string_table.h"
#include "data/wave.h"
#include "data/game_config.h"
#include "data/game_load_error.h"
#include "data/language.h"
#include "data/zip/package_archive.h"
#include "pack/encoders.h"
#include "pack/zip_writer.h"

namespace bk {
namespace {

namespace fs = std::filesystem;
using pack::Bytes;

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

void WritePackage(const fs::path& path, const std::map<std::string, Bytes>& entries) {
    pack::ZipWriter zip;
    std::string error;
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(zip.Open(path.string(), &error)) << error;
    for (const auto& [name, data] : entries) {
        ASSERT_TRUE(zip.Add(name, data, pack::ZipWriter::Method::Deflate, &error)) << error;
    }
    ASSERT_TRUE(zip.Close(&error)) << error;
}

// A description with the given id and model and empty lists.
Bytes Description(const std::string& gameId, const std::string& model) {
    Bytes b;
    auto text = [&](const std::string& t) {
        b.push_back(static_cast<std::uint8_t>(t.size()));
        b.insert(b.end(), t.begin(), t.end());
    };
    text(gameId);
    text("SName" + gameId);
    text(model);
    for (int i = 0; i < 6; ++i) {
        text("");
    }
    text("Device.bmp");
    text("Pressed.bmp");
    for (int i = 0; i < 4; ++i) {
        b.push_back(10);
        b.push_back(0);
    }
    // One sound, no segments, one button with code 13.
    for (std::uint8_t v : {1, 0, 0, 0, 5, 0}) b.push_back(v);
    text("Sounds/Beep.wav");
    for (int i = 0; i < 4; ++i) b.push_back(0);
    for (std::uint8_t v : {1, 0, 0, 0, 13, 0, 1, 0, 2, 0, 3, 0, 4, 0}) b.push_back(v);
    return b;
}

std::string Strings(const std::string& header, const std::string& body) { return header + "[STRINGS]\r\n" + body; }

class PackageManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("bk_packages_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "Games");
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Dir() const { return dir_.string() + "/"; }

    void WriteBase(std::map<std::string, Bytes> extra = {}) {
        extra.emplace("Strings.txt",
                      B(Strings("NAME = \"English\"\r\nLOCALE = 0409\r\n",
                                "SHello = \"Hello\"\r\nSOnlyBase = \"base\"\r\nSInstructionEgg1 = \"Catch\"\r\n"
                                "SInstructionNotFound = \"none\"\r\nSCredits1 = \"Us\"\r\nSNeedForHelp1 = \"Help\"\r\n")));
        WritePackage(dir_ / "Base" / "Base.bkz", extra);
    }
    void WriteGame(const std::string& file, const std::string& id, const std::string& model,
                   std::map<std::string, Bytes> extra = {}) {
        extra.emplace("Game.cfg", Description(id, model));
        WritePackage(dir_ / "Games" / file, extra);
    }
    void WriteFile(const fs::path& path, const Bytes& bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    std::u16string FatalMessage(const std::function<void()>& body) {
        try {
            body();
        } catch (const FatalError& e) {
            return e.Message();
        }
        return u"(no fatal error)";
    }

    fs::path dir_;
};

TEST_F(PackageManagerTest, GamesSortByModelWithTheImSeriesFirst) {
    WriteBase();
    WriteGame("a.bkz", "EG26_Egg", "SModelEG01");
    WriteGame("b.BKZ", "IM02_JustYouWait", "SModelIM10");
    WriteGame("c.Bkz", "IM04_MerryCook", "SModelIM02");
    WriteGame("d.bkz", "FR27_Fire", "");
    WritePackage(dir_ / "Games" / "Base.bkz", {{"Strings.txt", B("[STRINGS]\r\n")}});  // never a game
    WritePackage(dir_ / "Games" / "notes.zip", {{"x.cfg", Description("X", "SModelIM01")}});
    auto manager = PackageManager::Create(Dir());
    ASSERT_EQ(manager->GameCount(), 4u);
    EXPECT_EQ(manager->GameAt(0).Model, u"SModelIM02");
    EXPECT_EQ(manager->GameAt(1).Model, u"SModelIM10");
    // The other two have keys 1 and 0 (an empty model), in the second group.
    EXPECT_EQ(manager->GameAt(2).Model, u"");
    EXPECT_EQ(manager->GameAt(3).Model, u"SModelEG01");
    EXPECT_EQ(manager->GameAt(0).Name, u"SNameIM04_MerryCook");
    StringTable texts;
    WideStringList lines;
    lines.LoadFromBytes("[STRINGS]\nSModelIM02 = \"IM-02\"\n");
    texts.LoadFromLines(lines);
    EXPECT_EQ(manager->GameAt(2).ModelText(&texts), u"IM-..");
    EXPECT_EQ(manager->GameAt(2).ModelText(nullptr), u"");
    EXPECT_EQ(manager->GameAt(2).YearText(&texts), u"19..");
    EXPECT_EQ(manager->GameAt(0).ModelText(&texts), u"SModelIM02");

    GameConfig config = ReadGameConfig(manager->GameAt(0).Package());
    EXPECT_EQ(config.GameId, u"IM04_MerryCook");
    ASSERT_EQ(config.Sounds.size(), 1u);
    EXPECT_EQ(config.Sounds[0].Code, 5);
    EXPECT_EQ(config.Sounds[0].FileName, u"Sounds/Beep.wav");
    ASSERT_EQ(config.Buttons.size(), 1u);
    EXPECT_EQ(config.Buttons[0].Code, 13);
    EXPECT_EQ(config.Buttons[0].Height, 4);
}

TEST_F(PackageManagerTest, LanguagesSortByIndexAndOverrideTheBase) {
    WriteBase({{"Font.inf", B("base font")}, {"Flag1.bmp", B("x")}});
    WriteGame("g.bkz", "EG26_Egg", "SModelEG26");
    WritePackage(dir_ / "Base" / "German.bkz",
                 {{"Strings.txt", B(Strings("NAME = \"Deutsch\"\r\nLOCALE = 0407\r\nINDEX = 20\r\n",
                                            "SHello = \"Hallo\"\r\nSNeedForHelp1 = \"Hilfe\"\r\n"))},
                  {"Font.inf", B("german font")}});
    WritePackage(dir_ / "Base" / "later.BKZ", {{"strings.TXT", B(Strings("NAME = \"Later\"\r\n", ""))}});
    WritePackage(dir_ / "Base" / "first.bkz",
                 {{"Strings.txt", B(Strings("NAME = \"First\"\r\nINDEX = 10\r\nLOCALE = 040C\r\n", ""))}});
    auto manager = PackageManager::Create(Dir());
    ASSERT_EQ(manager->LanguageCount(), 4u);
    // Base has no INDEX line (1000) and neither has "later": they keep their scan order.
    EXPECT_EQ(manager->LanguageAt(0).Name, u"First");
    EXPECT_EQ(manager->LanguageAt(1).Name, u"Deutsch");
    EXPECT_EQ(manager->LanguageAt(2).Index, 1000);
    EXPECT_EQ(manager->LanguageAt(3).Index, 1000);
    std::size_t english = manager->LanguageAt(2).Name == u"English" ? 2 : 3;
    EXPECT_TRUE(manager->LanguageAt(english).SharesBasePackage);
    EXPECT_EQ(manager->LanguageAt(english).Flag1Name, u"Flag1.bmp");
    EXPECT_EQ(manager->LanguageAt(1).Flag1Name, u"");

    EXPECT_EQ(manager->DefaultLanguageIndex(0x0807), 1);  // Swiss German: same low byte as 0407
    EXPECT_EQ(manager->DefaultLanguageIndex(0x0411), static_cast<std::int32_t>(english));
    EXPECT_EQ(manager->DefaultLanguageIndex(0x080C), 0);

    std::int32_t languageIndex = -1;
    manager->AttachLanguageIndex(&languageIndex);
    StringTable texts;
    manager->SelectLanguage(1, texts);
    EXPECT_EQ(texts.Lookup(u"SHello"), u"Hallo");
    EXPECT_EQ(texts.Lookup(u"SOnlyBase"), u"base");
    EXPECT_EQ(texts.Lookup(u"SInstructionEgg1"), u"SInstructionEgg1");  // never inherited
    EXPECT_EQ(texts.Lookup(u"SInstructionNotFound"), u"none");
    EXPECT_EQ(texts.Lookup(u"SCredits1"), u"SCredits1");
    EXPECT_EQ(texts.Lookup(u"SNeedForHelp1"), u"Hilfe");
    MemoryStream font;
    manager->LoadEntry(u"Font.inf", font);
    EXPECT_EQ(font.Bytes(), B("german font"));
    EXPECT_FALSE(manager->LanguageHasEntry(u"Sub\\Font.inf"));

    manager->SelectLanguage(7, texts);
    EXPECT_EQ(languageIndex, 3);
    manager->SelectLanguage(static_cast<std::int32_t>(english), texts);
    EXPECT_EQ(texts.Lookup(u"SInstructionEgg1"), u"Catch");
    EXPECT_EQ(texts.Lookup(u"SNeedForHelp1"), u"Help");
    font.Clear();
    manager->LoadEntry(u"font.INF", font);
    EXPECT_EQ(font.Bytes(), B("base font"));
}

TEST_F(PackageManagerTest, PicturesAndSoundsPlainAndPacked) {
    Bitmap red(3, 2, MakePixel(255, 0, 0));
    Bytes bmp = pack::EncodeBmp24(red);
    std::vector<std::int16_t> samples(100, 1000);
    Bytes wave = pack::EncodeWave16(samples, 22050);
    WriteBase({{"Plain.bmp", bmp},
               {"Packed.bmp", pack::EncodePackedForm(bmp)},
               {"Photo.jpg", pack::EncodeJpeg(red, 90)},
               {"Packed.JPG", pack::EncodePackedForm(pack::EncodeJpeg(red, 90))},
               {"Beep.wav", wave},
               {"Packed.wav", pack::EncodePackedForm(wave)}});
    WriteGame("g.bkz", "EG26_Egg", "SModelEG26");
    auto manager = PackageManager::Create(Dir());
    for (const char16_t* name : {u"Plain.bmp", u"Packed.bmp", u"photo.jpg", u"Packed.JPG"}) {
        Bitmap picture = manager->LoadPicture(name);
        EXPECT_EQ(picture.Width(), 3);
        EXPECT_NEAR(PixelRed(picture.At(1, 1)), 255, 3);
    }
    for (const char16_t* name : {u"Beep.wav", u"Packed.wav"}) {
        Wave w;
        manager->LoadSound(name, w);
        EXPECT_EQ(w.Samples.size(), 200u);
    }
}

TEST_F(PackageManagerTest, ABrokenGamePackageIsLeftOutAndNamedOnce) {
    CapturedNotices notices;
    WriteBase();
    WriteGame("good.bkz", "EG26_Egg", "SModelEG26");
    WriteGame("half.bkz", "FR27_Fire", "SModelFR27", {{"Device.bmp", Bytes(4000, 7)}});
    fs::resize_file(dir_ / "Games" / "half.bkz", fs::file_size(dir_ / "Games" / "half.bkz") / 2);
    WriteFile(dir_ / "Games" / "random.bkz", B("these bytes were never a ZIP archive, not even a short one"));
    WriteFile(dir_ / "Games" / "empty.BKZ", {});
    WritePackage(dir_ / "Games" / "nocfg.bkz", {{"readme.txt", B("x")}});
    Bytes cut = Description("OC22_Octopus", "SModelOC22");
    cut.resize(30);
    WritePackage(dir_ / "Games" / "short.bkz", {{"G.CFG", cut}});

    auto manager = PackageManager::Create(Dir());
    ASSERT_EQ(manager->GameCount(), 1u);
    EXPECT_EQ(manager->GameAt(0).Model, u"SModelEG26");

    const std::map<std::u16string, std::u16string> expected = {
        {u"Games/half.bkz", u"cut short or damaged: the ZIP directory at its end is missing"},
        {u"Games/random.bkz", u"not a ZIP archive"},
        {u"Games/empty.BKZ", u"empty file"},
        {u"Games/nocfg.bkz", u"Cannot find config file in zip-file"},
        {u"Games/short.bkz",
         u"Cannot read the game's description: configuration data ends before the value is complete"},
    };
    std::map<std::u16string, std::u16string> leftOut;
    for (const LeftOutPackage& left : manager->LeftOutPackages()) {
        EXPECT_FALSE(left.IsLanguage);
        leftOut[left.File] = left.Reason;
    }
    EXPECT_EQ(leftOut, expected);
    // Each named once on standard error, and all of them in the one message for the program.
    ASSERT_EQ(notices.Texts().size(), expected.size());
    for (const auto& [file, reason] : expected) {
        std::string line = Utf16ToUtf8(file + u": " + reason) + "; the game is left out";
        EXPECT_EQ(std::count(notices.Texts().begin(), notices.Texts().end(), line), 1) << line;
        EXPECT_NE(manager->LeftOutMessage().find(file + u": " + reason), std::u16string::npos);
    }
}

TEST_F(PackageManagerTest, OnlyWhenNoGameIsLeftDoesTheProgramEnd) {
    CapturedNotices notices;
    WriteBase();
    WriteFile(dir_ / "Games" / "EG26_Egg.bkz", {});
    EXPECT_EQ(FatalMessage([&] { PackageManager::Create(Dir()); }), u"Cannot find games-files");
    EXPECT_EQ(notices.Texts(), std::vector<std::string>{"Games/EG26_Egg.bkz: empty file; the game is left out"});
}

TEST_F(PackageManagerTest, AMissingOrBrokenBasePackageIsNamed) {
    WriteGame("g.bkz", "EG26_Egg", "SModelEG26");
    const fs::path base = dir_ / "Base" / "Base.bkz";
    struct Case {
        const char* what;
        std::function<void()> make;
        std::u16string message;
    };
    const Case cases[] = {
        {"no Base folder", [&] { fs::remove_all(dir_ / "Base"); }, u"Base/Base.bkz: not found"},
        {"no Base.bkz", [&] { fs::create_directories(dir_ / "Base"); }, u"Base/Base.bkz: not found"},
        {"empty", [&] { WriteFile(base, {}); }, u"Base/Base.bkz: empty file"},
        {"not a ZIP archive", [&] { WriteFile(base, B("Font.inf and Strings.txt were here")); },
         u"Base/Base.bkz: not a ZIP archive"},
        {"a folder", [&] { fs::create_directories(base); }, u"Base/Base.bkz: a directory, not a file"},
        {"no Strings.txt", [&] { WritePackage(base, {{"Font.inf", B("x")}}); },
         u"Base/Base.bkz: Cannot find strings file in zip-file"},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir_ / "Base");
        c.make();
        EXPECT_EQ(FatalMessage([&] { PackageManager::Create(Dir()); }), c.message) << c.what;
    }
}

TEST_F(PackageManagerTest, ABrokenLanguageIsLeftOutAndEnglishTakesItsPlace) {
    CapturedNotices notices;
    WriteBase();
    WriteGame("g.bkz", "EG26_Egg", "SModelEG26");
    WriteFile(dir_ / "Base" / "de.bkz", B("Deutsch"));
    WritePackage(dir_ / "Base" / "fr.bkz", {{"Font.inf", B("x")}});
    auto manager = PackageManager::Create(Dir());
    ASSERT_EQ(manager->LanguageCount(), 1u);
    EXPECT_EQ(manager->LanguageAt(0).Name, u"English");
    EXPECT_EQ(manager->DefaultLanguageIndex(0x0407), 0);

    std::map<std::u16string, std::u16string> leftOut;
    for (const LeftOutPackage& left : manager->LeftOutPackages()) {
        EXPECT_TRUE(left.IsLanguage);
        leftOut[left.File] = left.Reason;
    }
    const std::map<std::u16string, std::u16string> expected = {
        {u"Base/de.bkz", u"not a ZIP archive"},
        {u"Base/fr.bkz", u"Cannot find strings file in zip-file"},
    };
    EXPECT_EQ(leftOut, expected);
    std::vector<std::string> said = notices.Texts();
    std::sort(said.begin(), said.end());
    EXPECT_EQ(said, (std::vector<std::string>{
                        "Base/de.bkz: not a ZIP archive; the language is left out, its players get English instead",
                        "Base/fr.bkz: Cannot find strings file in zip-file; the language is left out, its players "
                        "get English instead"}));
}

TEST_F(PackageManagerTest, AGamesPiecesFailAsAGameLoadErrorNamingItsPackage) {
    WriteBase({{"Intro.bmp", B("BMnonsense")}});
    WriteGame("g.bkz", "EG26_Egg", "SModelEG26",
              {{"Device.bmp", B("BMnonsense")}, {"Sounds/Beep.wav", B("RIFFnonsense")}});
    auto manager = PackageManager::Create(Dir());
    const zip::PackageArchive& game = manager->GameAt(0).Package();
    EXPECT_TRUE(manager->IsGamePackage(game));
    EXPECT_FALSE(manager->IsGamePackage(manager->BasePackage()));
    struct Case {
        std::function<void()> body;
        std::u16string reason;
    };
    Wave wave;
    MemoryStream stream;
    const Case cases[] = {
        {[&] { manager->LoadPictureFrom(game, u"Pressed.bmp"); }, u"File not found in zip-archive Pressed.bmp"},
        {[&] { manager->LoadPictureFrom(game, u"Device.bmp"); }, u"Cannot load graphic-file Device.bmp"},
        {[&] { manager->LoadSoundFrom(game, u"Sounds/Beep.wav", wave); }, u"Cannot load wave-file Sounds/Beep.wav"},
        {[&] { manager->ExtractEntry(game, u"Sounds/Roll1.wav", stream); },
         u"File not found in zip-archive Sounds/Roll1.wav"},
    };
    for (const Case& c : cases) {
        try {
            c.body();
            ADD_FAILURE() << Utf16ToUtf8(c.reason);
        } catch (const GameLoadError& e) {
            EXPECT_EQ(e.PackageFile(), u"Games/g.bkz");
            EXPECT_EQ(e.Reason(), c.reason);
        }
    }
    // The base package's pieces stay the program's plain fatal error.
    try {
        manager->LoadPicture(u"Intro.bmp");
        ADD_FAILURE() << "Intro.bmp loaded";
    } catch (const GameLoadError&) {
        ADD_FAILURE() << "a base picture failed as a game";
    } catch (const FatalError& e) {
        EXPECT_EQ(e.Message(), u"Cannot load graphic-file Intro.bmp");
    }
}

TEST_F(PackageManagerTest, EveryFatalMessageNamesWhatFailed) {
    WriteBase({{"Bad.bmp", B("BMnonsense")}, {"Bad.wav", B("RIFFnonsense")}, {"Odd.jpeg", B("x")},
               {"Junk.bmp", B("not packed at all")}});
    WriteGame("g.bkz", "EG26_Egg", "SModelEG26");
    auto manager = PackageManager::Create(Dir());
    struct Case {
        std::function<void()> body;
        std::u16string message;
    };
    Wave wave;
    const Case cases[] = {
        {[&] { manager->LoadPicture(u"Odd.jpeg"); }, u"Graphic file format undefined in file Odd.jpeg"},
        {[&] { manager->LoadPicture(u"Bad.bmp"); }, u"Cannot load graphic-file Bad.bmp"},
        {[&] { manager->LoadPicture(u"Junk.bmp"); }, u"Cannot load graphic-file Junk.bmp"},
        {[&] { manager->LoadSound(u"Bad.wav", wave); }, u"Cannot load wave-file Bad.wav"},
        {[&] { manager->LoadPicture(u"Missing.bmp"); }, u"File not found in zip-archive Missing.bmp"},
        {[&] { manager->LoadSound(u"Missing.wav", wave); }, u"File not found in zip-archive Missing.wav"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FatalMessage(c.body), c.message);
    }
}

TEST(PackageNamesTest, SortKeysAndMasks) {
    EXPECT_EQ(GameSortsBefore(u"SModelIM2", u"SModelIM10"), true);
    EXPECT_EQ(GameSortsBefore(u"SModelIM10", u"SModelXX1"), true);
    EXPECT_EQ(GameSortsBefore(u"SModelXX1", u"SModelIM10"), false);
    EXPECT_TRUE(FileFinder::MatchMask(u"*.BKZ", u"egg.bkz"));
    EXPECT_FALSE(FileFinder::MatchMask(u"*.BKZ", u"egg.bkz.old"));
    EXPECT_TRUE(FileFinder::MatchMask(u"a?c*", u"ABCdef"));
}

}  // namespace
}  // namespace bk
