// The platform layer's state file: what it reads, and what it keeps for the next launch.
#include "app/native/PlatformState.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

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
        PlatformState(path).setAlertsPermitted(permitted);
        EXPECT_EQ(PlatformState(path).alertsPermitted(), permitted);
    }
    EXPECT_EQ(read(), "alerts_permitted=1\n");
}

} // namespace
} // namespace kovra::test
