// The packages the build makes from content/: they must pass the package tool's check and
// load through the package manager as the program will load them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "core/stream.h"
#include "data/language.h"
#include "data/package_manager.h"
#include "data/string_table.h"
#include "data/zip/package_archive.h"
#include "data/wave.h"
#include "pack/zip_writer.h"

namespace bk {
namespace {

namespace fs = std::filesystem;

std::string RunTool(const std::string& command, int& status) {
    std::string output;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>&1").c_str(), "r"), pclose);
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe.get()) != nullptr) {
        output += buffer.data();
    }
    status = pclose(pipe.release());
    return output;
}

std::vector<fs::path> Packages(const fs::path& dir) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() == ".bkz") {
            found.push_back(entry.path());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

TEST(BundledPackagesTest, EveryPackagePassesTheCheck) {
    const fs::path bin(BK_BIN_DIR);
    auto packages = Packages(bin / "Base");
    ASSERT_GE(packages.size(), 3u) << "the base package and two languages";
    if (fs::exists(bin / "Games")) {
        auto games = Packages(bin / "Games");
        packages.insert(packages.end(), games.begin(), games.end());
    }
    for (const auto& package : packages) {
        int status = 0;
        std::string output = RunTool(std::string(BK_BIN_DIR) + "/bkz check " + package.string(), status);
        EXPECT_EQ(status, 0) << output;
        EXPECT_EQ(output, "") << "not even a warning, such as a button label that does not fit";
    }
}

TEST(BundledPackagesTest, LanguagesLoadSortedAndTranslated) {
    // A program directory of its own: the bundled Base/ and one stand-in game.
    const fs::path dir = fs::temp_directory_path() / ("bk_bundled_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "Games");
    fs::create_directory_symlink(fs::path(BK_BIN_DIR) / "Base", dir / "Base");
    {
        pack::ZipWriter zip;
        std::string error;
        ASSERT_TRUE(zip.Open((dir / "Games" / "g.bkz").string(), &error));
        // Eleven empty texts, four zero words and three empty lists.
        std::vector<std::uint8_t> description(11 + 8 + 12, 0);
        ASSERT_TRUE(zip.Add("G.cfg", description, pack::ZipWriter::Method::Store, &error));
        ASSERT_TRUE(zip.Close(&error));
    }
    auto manager = PackageManager::Create(dir.string() + "/");
    ASSERT_EQ(manager->LanguageCount(), 3u);
    EXPECT_EQ(manager->LanguageAt(0).Name, u"English");
    EXPECT_EQ(manager->LanguageAt(0).Locale, 0x0409);
    EXPECT_EQ(manager->LanguageAt(1).Locale, 0x0407);
    EXPECT_EQ(manager->LanguageAt(2).Locale, 0x0419);
    EXPECT_EQ(manager->DefaultLanguageIndex(0x0807), 1);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_FALSE(manager->LanguageAt(i).Flag1Name.empty());
    }

    std::int32_t languageIndex = -1;
    manager->AttachLanguageIndex(&languageIndex);
    StringTable english;
    manager->SelectLanguage(0, english);
    StringTable german;
    manager->SelectLanguage(1, german);
    EXPECT_NE(german.Lookup(u"SVolume"), english.Lookup(u"SVolume"));
    EXPECT_NE(german.Lookup(u"SInstructionEgg1"), english.Lookup(u"SInstructionEgg1"));
    // Instructions, credits and help are never inherited from the base language, so German
    // must have every one of them itself.
    for (std::size_t i = 0; i < english.Keys.Count(); ++i) {
        const std::u16string& id = english.Keys[i];
        EXPECT_NE(german.Lookup(id), id) << "German lacks a text of its own";
    }
    fs::remove_all(dir);
}

TEST(BundledPackagesTest, SoundsThatPlayTogetherStayBelowFullScaleTogether) {
    // Sounds a game starts at the same moment are mixed by adding their samples; where the
    // peaks add up beyond full scale the mix clips (heard as a crackle). Number Pick plays its
    // wrong-answer and game-over sounds together on the last wrong answer.
    struct Pair {
        const char* Package;
        std::u16string_view First, Second;
    };
    const Pair pairs[] = {
        {"IM50_MerryArithmetics", u"Sounds/Wrong.wav", u"Sounds/GameOver.wav"},
    };
    auto peak = [](const Wave& wave) {
        int highest = 0;
        EXPECT_EQ(wave.BitsPerSample, 16);
        for (std::size_t i = 0; i + 1 < wave.Samples.size(); i += 2) {
            auto sample = static_cast<std::int16_t>(wave.Samples[i] | (wave.Samples[i + 1] << 8));
            highest = std::max(highest, std::abs(static_cast<int>(sample)));
        }
        return highest;
    };
    for (const Pair& pair : pairs) {
        zip::PackageArchive package((fs::path(BK_BIN_DIR) / "Games" / (std::string(pair.Package) + ".bkz")).string());
        Wave first, second;
        LoadPackageSound(package, pair.First, first);
        LoadPackageSound(package, pair.Second, second);
        const int together = peak(first) + peak(second);
        EXPECT_GT(peak(first), 0) << pair.Package;
        EXPECT_GT(peak(second), 0) << pair.Package;
        EXPECT_LT(together, 32767) << pair.Package << ": the two peaks add up to full scale or beyond";
    }
}

}  // namespace
}  // namespace bk
