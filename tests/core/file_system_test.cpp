// The file-system helpers: what a directory scan reports and in which order, path joining,
// directory creation and the replace that never leaves half a file.
#include "core/file_system.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace bk {
namespace {

namespace fs = std::filesystem;

// Gives each test its own empty directory under the system temporary directory and deletes it
// again in TearDown, so tests start from nothing and leave nothing behind.
class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name together keep two test processes, or two tests of this
        // fixture, from sharing one directory.
        dir_ = fs::temp_directory_path() / ("bk-file-system-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clearing first removes whatever an earlier run with the same process id and test name
        // left behind.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Makes the parent directories first, so one call can write a nested file such as
    // Games/deep.bkz.
    void Write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The trailing slash is needed: reported paths are compared with Root() plus the name, and
    // substr(Root().size()) cuts exactly this prefix off.
    std::string Root() const { return dir_.string() + "/"; }

    fs::path dir_;
};

TEST_F(FileSystemTest, ScanReportsMatchingFilesThenDirectories) {
    Write(dir_ / "egg.BKZ", "12345");
    Write(dir_ / "fire.bkz", "");
    Write(dir_ / "notes.txt", "");
    Write(dir_ / "Games" / "deep.bkz", "");
    // The file inside makes more.bkz a directory, and it is still reported as "dir more.bkz", so
    // the mask chooses among files only.
    Write(dir_ / "more.bkz" / "inner.txt", "");  // a directory whose name matches the mask
    fs::create_directory_symlink(dir_ / "Games", dir_ / "linked");
    // A dangling link whose name matches the mask; the expected lists show it is neither reported
    // nor a cause of failure.
    fs::create_symlink(dir_ / "gone.bkz", dir_ / "dangling.bkz");

    std::vector<std::string> events;
    FileFinder finder;
    // The expected "file egg.BKZ 5" shows that the mask matches whatever the case.
    finder.Mask = u"*.bkz";
    finder.OnFile = [&](const std::string& path, const FindRecord& record) {
        EXPECT_EQ(path, Root() + record.Name);
        events.push_back("file " + record.Name + " " + std::to_string(record.Size));
        return true;
    };
    finder.OnDirectory = [&](const std::string& path) {
        events.push_back("dir " + path.substr(Root().size()));
        return true;
    };
    EXPECT_TRUE(finder.Scan(Root(), false));
    EXPECT_FALSE(finder.Failed);
    // The file system's own order within each pass; every file before every directory.
    auto firstDirectory =
        std::find_if(events.begin(), events.end(), [](const std::string& e) { return e.starts_with("dir"); });
    // Sorting each half on its own takes away the file system's order within a pass but still
    // checks that every file came before every directory.
    std::sort(events.begin(), firstDirectory);
    std::sort(firstDirectory, events.end());
    EXPECT_EQ(events, (std::vector<std::string>{"file egg.BKZ 5", "file fire.bkz 0", "dir Games", "dir linked",
                                                "dir more.bkz"}));

    // Recursively, and stopped by the first answer false.
    std::vector<std::string> files;
    // With no directory callback the recursive scan must still work and still descend, here also
    // through the link to Games.
    finder.OnDirectory = nullptr;
    finder.OnFile = [&](const std::string& path, const FindRecord&) {
        files.push_back(path.substr(Root().size()));
        return true;
    };
    EXPECT_TRUE(finder.Scan(Root(), true));
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"Games/deep.bkz", "egg.BKZ", "fire.bkz", "linked/deep.bkz"}));
    int calls = 0;
    // The first call makes calls 1 and answers true; the second makes it 2 and answers false, so
    // the scan must stop there and return false.
    finder.OnFile = [&](const std::string&, const FindRecord&) { return ++calls < 2; };
    EXPECT_FALSE(finder.Scan(Root(), true));
    EXPECT_EQ(calls, 2);
}

TEST_F(FileSystemTest, ScanOfAMissingDirectoryFindsNothingWithoutFailing) {
    Write(dir_ / "file", "");
    // Neither a missing directory nor a path through a plain file finds anything, and neither
    // counts as a failure.
    for (const std::string& missing : {Root() + "absent/", Root() + "file/"}) {
        FileFinder finder;
        finder.OnFile = [](const std::string&, const FindRecord&) {
            ADD_FAILURE();
            return true;
        };
        EXPECT_TRUE(finder.Scan(missing, true));
        EXPECT_FALSE(finder.Failed) << missing;
    }
}

TEST_F(FileSystemTest, PathsJoinAndSplit) {
    EXPECT_EQ(JoinPath("", "a.cfg"), "a.cfg");
    EXPECT_EQ(JoinPath("/x", "a.cfg"), "/x/a.cfg");
    EXPECT_EQ(JoinPath("/x/", "a.cfg"), "/x/a.cfg");
    // A bare name gives "." and a file at the root keeps "/", never an empty string.
    EXPECT_EQ(DirectoryOf("a.cfg"), ".");
    EXPECT_EQ(DirectoryOf("/a.cfg"), "/");
    EXPECT_EQ(DirectoryOf("/x/y/a.cfg"), "/x/y");
}

TEST_F(FileSystemTest, DirectoriesAreMadeWithTheirParents) {
    const std::string nested = (dir_ / "a" / "b" / "c").string();
    EXPECT_TRUE(MakeDirectories(nested));
    EXPECT_TRUE(fs::is_directory(nested));
    EXPECT_TRUE(MakeDirectories(nested));  // already there
    EXPECT_TRUE(IsWritableDirectory(nested));
    Write(dir_ / "plain", "");
    // An existing plain file is not a directory, and nothing can be made below it either.
    EXPECT_FALSE(MakeDirectories((dir_ / "plain").string()));
    EXPECT_FALSE(MakeDirectories((dir_ / "plain" / "below").string()));
    EXPECT_FALSE(IsWritableDirectory((dir_ / "plain").string()));
}

TEST_F(FileSystemTest, ReplaceLeavesTheNewFileOrTheOldOneAndNothingElse) {
    const fs::path path = dir_ / "BKConfig.cfg";
    Write(path, "old");
    const std::string text = "new contents";
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    EXPECT_TRUE(ReplaceFile(path.string(), bytes));
    EXPECT_EQ(Read(path), text);
    // Exactly one entry remains after the replace, so no temporary file was left beside the new
    // one.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

    // A directory in the file's place cannot be replaced: it stays, and no temporary is left.
    fs::create_directory(dir_ / "taken");
    Write(dir_ / "taken" / "inside", "");
    EXPECT_FALSE(ReplaceFile((dir_ / "taken").string(), bytes));
    EXPECT_TRUE(fs::is_directory(dir_ / "taken"));
    // Two entries, BKConfig.cfg and taken, so the failed replace left nothing of its own.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
    // A parent directory that is missing makes the replace fail.
    EXPECT_FALSE(ReplaceFile((dir_ / "absent" / "x.cfg").string(), bytes));
}

TEST_F(FileSystemTest, ReplacedFileKeepsItsPermissionBits) {
    const fs::path path = dir_ / "Scores.cfg";
    const std::vector<std::uint8_t> bytes = {'x'};
    // Two different modes, so the result cannot match by chance through some default mode.
    for (fs::perms perms : {fs::perms::owner_read | fs::perms::owner_write,
                            fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read}) {
        Write(path, "old");
        fs::permissions(path, perms);
        ASSERT_TRUE(ReplaceFile(path.string(), bytes));
        EXPECT_EQ(fs::status(path).permissions(), perms);
        EXPECT_EQ(Read(path), "x");
    }
}

TEST_F(FileSystemTest, ReplaceProblemSaysWhyAFileShouldNotBeReplaced) {
    Write(dir_ / "writable.cfg", "");
    Write(dir_ / "locked.cfg", "");
    // Read-only for everyone, which ReplaceProblem reports as "is read-only".
    fs::permissions(dir_ / "locked.cfg", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Write(dir_ / "file", "");
    fs::create_directory(dir_ / "folder.cfg");
    const struct {
        fs::path path;
        std::string problem;
    } cases[] = {
        {dir_ / "writable.cfg", ""},
        {dir_ / "new.cfg", ""},
        {dir_ / "to" / "be" / "made.cfg", ""},  // its directories can be made
        {dir_ / "locked.cfg", "is read-only"},
        {dir_ / "folder.cfg", "is not a file"},
        {dir_ / "file" / "sub" / "x.cfg", "cannot be created: " + (dir_ / "file").string() + " is not a directory"},
    };
    // An empty problem means the path may be replaced, including a new file whose directories can
    // still be made.
    for (const auto& c : cases) {
        EXPECT_EQ(ReplaceProblem(c.path.string()), c.problem) << c.path;
    }
}

}  // namespace
}  // namespace bk
