// Where the packages are found: beside the program (build tree, portable copy) or in
// ../share/blinkett (an installed copy), and which of the two it was.
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace bk::platform {
namespace {

namespace fs = std::filesystem;

TEST(FindDataLocationTest, PrefersTheProgramDirectoryThenTheSharedOne) {
    // mkdtemp rewrites the XXXXXX in `pattern` in place, so afterwards `pattern` names the
    // directory it made. A null return means no directory exists, and the test stops there.
    char pattern[] = "/tmp/bk-paths-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    // The trailing slash is kept because FindDataLocation's directory is compared as a string. The
    // expected directories carry the same slash.
    const std::string bin = (root / "usr" / "bin").string() + "/";
    fs::create_directories(bin);

    struct Case {
        const char* name;
        bool baseBeside;
        bool baseShared;
        std::string directory;
        bool installed;
    };
    const Case cases[] = {
        {"nothing anywhere: the program directory, where the error is reported", false, false, bin, false},
        {"an installed copy", false, true, (root / "usr" / "share" / "blinkett").string() + "/", true},
        {"a portable copy wins over an installed one", true, true, bin, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one tree, so both Base folders are removed first. Each case then sees
        // only what it creates itself.
        fs::remove_all(root / "usr" / "share");
        fs::remove_all(fs::path(bin) / "Base");
        if (c.baseBeside) {
            fs::create_directories(fs::path(bin) / "Base");
        }
        if (c.baseShared) {
            fs::create_directories(root / "usr" / "share" / "blinkett" / "Base");
        }
        // Only where Base exists changes between cases. For example, with only
        // usr/share/blinkett/Base present, the result is root/usr/share/blinkett/ and installed is
        // true.
        const DataLocation location = FindDataLocation(bin);
        EXPECT_EQ(location.directory, c.directory);
        EXPECT_EQ(location.installed, c.installed);
    }
    fs::remove_all(root);
}

}  // namespace
}  // namespace bk::platform
