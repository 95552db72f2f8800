// writeFileAtomically: the target is either the old file or the new one, never a mix, and no
// temporary is left behind.
#include "engine/platform/AtomicFile.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

namespace kovra {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kovra-atomic-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        _folder = pattern;
        _target = (_folder / "store.plist").string();
    }
    void TearDown() override { fs::remove_all(_folder); }

    static std::string contents(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
    static void put(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // Everything in the folder except the target itself.
    int strayFiles() const {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(_folder)) {
            count += entry.path() != _target ? 1 : 0;
        }
        return count;
    }

    fs::path _folder;
    std::string _target;
};

TEST_F(AtomicFileTest, WritesNewAndReplacesOld) {
    ASSERT_TRUE(writeFileAtomically(_target, "first", 5));
    EXPECT_EQ(contents(_target), "first");
    EXPECT_EQ(fs::status(_target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);

    fs::permissions(_target, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(writeFileAtomically(_target, "second, longer", 14));
    EXPECT_EQ(contents(_target), "second, longer");
    EXPECT_EQ(fs::status(_target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write)
        << "a replaced file keeps its mode";

    ASSERT_TRUE(writeFileAtomically(_target, nullptr, 0));
    EXPECT_EQ(contents(_target), "");
    EXPECT_EQ(strayFiles(), 0);
}

// A link in the target's place is replaced by a file of the new-file mode: the mode of what the link
// leads to (a device open to all, another file) is never taken, and that is left as it was.
TEST_F(AtomicFileTest, ALinkAtTheTargetBecomesANewFileOfItsOwnMode) {
    const std::string other = (_folder / "other").string();
    put(other, "other");
    fs::permissions(other, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
    for (const std::string& leadsTo : {std::string("/dev/zero"), other}) {
        SCOPED_TRACE(leadsTo);
        fs::remove(_target);
        fs::create_symlink(leadsTo, _target);
        ASSERT_TRUE(writeFileAtomically(_target, "new", 3, 0600));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(_target)));
        EXPECT_EQ(contents(_target), "new");
        EXPECT_EQ(fs::symlink_status(_target).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
    }
    EXPECT_EQ(contents(other), "other");
}

// The rename cannot happen when a folder stands at the target: the write fails after the temporary
// was filled, which is where a crash would strike.
TEST_F(AtomicFileTest, FailedRenameRemovesTheTemporary) {
    fs::create_directory(_target);
    put(_target + "/inside", "old");
    test::LogCapture capture;
    EXPECT_FALSE(writeFileAtomically(_target, "new", 3));
    EXPECT_EQ(contents(_target + "/inside"), "old");
    EXPECT_EQ(strayFiles(), 0);
    EXPECT_EQ(capture.count(_target), 1);
}

// A full disk while the temporary is written: the old file stays whole.
TEST_F(AtomicFileTest, FullDiskLeavesTheOldFileWhole) {
    put(_target, "old contents");
    const std::string large(64 * 1024, 'x');
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);

    test::LogCapture capture;
    const bool written = writeFileAtomically(_target, large.data(), large.size());

    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(contents(_target), "old contents");
    EXPECT_EQ(strayFiles(), 0);
    EXPECT_EQ(capture.count(_target), 1);
}

// A temporary left by a crash before its rename does not disturb the target or the next write.
TEST_F(AtomicFileTest, StaleTemporaryFromACrash) {
    put(_target, "old contents");
    put(_target + ".tmp-abc123", "half writ");
    EXPECT_EQ(contents(_target), "old contents");
    ASSERT_TRUE(writeFileAtomically(_target, "new", 3));
    EXPECT_EQ(contents(_target), "new");
    EXPECT_EQ(contents(_target + ".tmp-abc123"), "half writ");
}

TEST_F(AtomicFileTest, MissingFolder) {
    test::LogCapture capture;
    const std::string path = (_folder / "absent" / "file").string();
    EXPECT_FALSE(writeFileAtomically(path, "x", 1));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(capture.count(path), 1);
}

} // namespace
} // namespace kovra
