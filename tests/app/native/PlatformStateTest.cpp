// The platform layer's state file: what it reads, what it keeps for the next launch, and a write that
// fails.
#include "app/native/PlatformState.h"

#include "tests/support/LogCapture.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kovra::test {
namespace {

class PlatformStateTest : public ::testing::Test {
protected:
    void write(const std::string& text) const { std::ofstream(path) << text; }
    std::string read() const {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    TemporaryFolder folder{"kovra-platform-state"};
    std::string path = (folder.path() / std::string(PlatformState::kFileName)).string();
};

struct FileRow {
    const char* text;
    bool permitted;
};

TEST_F(PlatformStateTest, ReadsTheLastPermissionAndAnythingElseAsRefused) {
    const FileRow rows[] = {
        {"alerts_permitted=1\n", true},    {"alerts_permitted=0\n", false},
        {"alerts_permitted=1", true},      {"", false},
        {"alerts_permitted=yes\n", false}, {"\x01\xff garbage", false},
    };
    for (const FileRow& row : rows) {
        SCOPED_TRACE(row.text);
        write(row.text);
        EXPECT_EQ(PlatformState(path).alertsPermitted(), row.permitted);
    }
    EXPECT_FALSE(PlatformState(path + ".missing").alertsPermitted());
}

TEST_F(PlatformStateTest, AChangedPermissionIsThereAtTheNextLaunch) {
    for (const bool permitted : {true, false, true}) {
        EXPECT_TRUE(PlatformState(path).setAlertsPermitted(permitted));
        EXPECT_EQ(PlatformState(path).alertsPermitted(), permitted);
    }
    EXPECT_EQ(read(), "alerts_permitted=1\n");
}

TEST_F(PlatformStateTest, AnAnswerThatCannotBeWrittenIsReportedInOneLineNamingTheFile) {
    PlatformState state(path);
    // A folder put in the file's place since it was read: the write fails, even for root.
    std::filesystem::create_directory(path);
    LogCapture logs;
    EXPECT_FALSE(state.setAlertsPermitted(true));
    EXPECT_EQ(logs.count(path), 1);
    EXPECT_EQ(logs.lines().size(), 1u);
}

// An answer counts as kept only once it is in the file: the same answer again writes it.
TEST_F(PlatformStateTest, AnAnswerNotWrittenIsWrittenByTheNextCall) {
    for (const bool permitted : {true, false}) {
        SCOPED_TRACE(permitted);
        std::filesystem::remove_all(path);
        write(permitted ? "alerts_permitted=0\n" : "alerts_permitted=1\n");
        PlatformState state(path);
        std::filesystem::remove(path);
        std::filesystem::create_directory(path);
        EXPECT_FALSE(state.setAlertsPermitted(permitted));
        std::filesystem::remove(path);
        EXPECT_TRUE(state.setAlertsPermitted(permitted));
        EXPECT_EQ(PlatformState(path).alertsPermitted(), permitted);
    }
}

// On a read-only disk a refusal cannot replace the grant in the file; the grant seen again is kept
// already, with nothing to write.
TEST_F(PlatformStateTest, TheAnswerTheFileHoldsIsKeptThoughTheAnswerBeforeCouldNotBeWritten) {
    SmallDisk disk(folder.path(), "64k");
    if (!disk.refused().empty()) {
        GTEST_SKIP() << "no file system of the test's own: " << disk.refused();
    }
    write("alerts_permitted=1\n");
    PlatformState state(path);
    ASSERT_TRUE(disk.setReadOnly(true));
    EXPECT_FALSE(state.setAlertsPermitted(false));
    EXPECT_TRUE(state.setAlertsPermitted(true));
    ASSERT_TRUE(disk.setReadOnly(false));
    EXPECT_EQ(read(), "alerts_permitted=1\n");
}

} // namespace
} // namespace kovra::test
