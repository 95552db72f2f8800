// The Linux URL opener: an argument array, never a shell, and refused URLs.
#include "engine/platform/linux/UrlOpener.h"

#include "tests/support/LogCapture.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace kovra {
namespace {

namespace fs = std::filesystem;

class UrlOpenerTest : public ::testing::Test {
protected:
    test::LogCapture capture;
};

// Waits for a file that a detached child creates; the child reports nothing else back.
bool appears(const fs::path& path) {
    return test::waitUntil([&path] { return fs::exists(path); });
}

TEST_F(UrlOpenerTest, TheArgumentReachesTheProgramUntouchedByAShell) {
    std::string folder = (fs::temp_directory_path() / "kovra-url-XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const fs::path target = fs::path(folder) / "a b;touch c $(x) 'q'";
    EXPECT_TRUE(spawnDetached("touch", target.string()));
    EXPECT_TRUE(appears(target));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    fs::remove_all(folder);
}

TEST_F(UrlOpenerTest, AProgramThatCannotStartReportsFailure) {
    EXPECT_FALSE(spawnDetached("kovra-no-such-program", "x"));
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_NE(capture.lines()[0].find("kovra-no-such-program"), std::string::npos);
}

TEST_F(UrlOpenerTest, UrlsThatXdgOpenWouldMisreadAreRefused) {
    for (const char* url : {"", "--help", "-x"}) {
        SCOPED_TRACE(url);
        capture.clear();
        EXPECT_FALSE(openUrlWithXdgOpen(url));
        EXPECT_EQ(capture.lines().size(), 1u);
    }
}

} // namespace
} // namespace kovra
