// Saves survive the program being killed at any moment while it writes them: a child process adds
// coins in a loop, each addition written out with its signature in one atomic write, and is killed at
// a random moment; the save is then loaded as the next start would load it, and must be the old one
// or the new one, never a broken one. KOVRA_SAVE_KILLS sets the number of kills (200 by default).
#include "engine/platform/FileUtils.h"
#include "engine/platform/PropertyList.h"
#include "engine/platform/UserDefault.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/SaveFile.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kovra {
namespace {

namespace fs = std::filesystem;

constexpr int kDefaultKills = 200;
// Once a child has loaded the save, its kill lands anywhere in its first few writes.
constexpr int kLongestDelayMicroseconds = 8000;

int killCount() {
    const char* text = std::getenv("KOVRA_SAVE_KILLS");
    const int kills = text != nullptr ? std::atoi(text) : 0;
    return kills > 0 ? kills : kDefaultKills;
}

// The store is read again from the disk, as a new process would.
// Whether a store file was ever rejected and kept aside ("<store>.corrupt-<seconds>").
bool anySetAside(const std::string& storePath) {
    const std::string prefix = fs::path(storePath).filename().string() + ".corrupt";
    for (const auto& entry : fs::directory_iterator(fs::path(storePath).parent_path())) {
        if (entry.path().filename().string().rfind(prefix, 0) == 0) {
            return true;
        }
    }
    return false;
}

void forgetStore() {
    UserDefault::destroyInstance();
}

// The child: the game's start-up loading of the save, then coins added until the kill; it tells the
// parent through the pipe once the save is loaded.
[[noreturn]] void addCoinsUntilKilled(int ready) {
    forgetStore();
    AppDelegate app;
    app.checkSaveOnRead = true;
    app.initialiseSaveFile();
    const char byte = 1;
    if (::write(ready, &byte, 1) != 1) {
        std::_Exit(4);
    }
    for (;;) {
        if (!app.addToCoins(1, true)) {
            std::_Exit(3); // the save failed its check: it was broken
        }
    }
}

// What the next start finds: the coins of a save that reads and passes its check, or -1 for none.
int coinsOfTheSave(const std::string& storePath) {
    forgetStore();
    if (!fs::exists(storePath)) {
        return -1;
    }
    ValueMap values;
    EXPECT_TRUE(readPropertyList(FileUtils::getInstance()->getStringFromFile(storePath), values))
        << "the store file does not read";
    SaveFile save(*UserDefault::getInstance());
    EXPECT_EQ(save.getInteger("v1"), 100);
    EXPECT_TRUE(save.isSigned()) << "the save fails its check";
    return save.getInteger("c1");
}

// The child, killed and reaped when the test is done with it on whatever path: none outlives the test.
class Child {
public:
    explicit Child(pid_t pid) : _pid(pid) {}
    ~Child() {
        if (_pid > 0) {
            kill();
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The wait status of its end by SIGKILL, or of its own end before it.
    int kill() {
        ::kill(_pid, SIGKILL);
        int status = 0;
        EXPECT_EQ(::waitpid(_pid, &status, 0), _pid);
        _pid = -1;
        return status;
    }

private:
    pid_t _pid;
};

// Whether a byte comes through the pipe within the patience.
bool byteArrives(int pipe) {
    pollfd ready{pipe, POLLIN, 0};
    char byte = 0;
    return ::poll(&ready, 1, static_cast<int>(std::chrono::milliseconds(test::kPatience).count())) == 1 &&
           ::read(pipe, &byte, 1) == 1;
}

class SaveCrashTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("KOVRA_HOME", _home.path().c_str(), 1);
        forgetStore();
        FileUtils::destroyInstance();
        storePath = FileUtils::getInstance()->getWritablePath() + "UserDefault.plist";
    }
    void TearDown() override {
        forgetStore();
        FileUtils::destroyInstance();
        ::unsetenv("KOVRA_HOME");
    }

    std::string storePath;

private:
    test::TemporaryFolder _home{"kovra-crash"};
};

TEST_F(SaveCrashTest, AKillWhileTheSaveIsWrittenLeavesTheOldSaveOrTheNewOne) {
    std::mt19937 random(20240613);
    std::uniform_int_distribution<int> delay(0, kLongestDelayMicroseconds);
    int lastCoins = -1;
    int killsBeforeAWrite = 0;
    int killsAfterWrites = 0;
    const int kills = killCount();
    for (int kill = 0; kill < kills; ++kill) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(ready[0]);
            addCoinsUntilKilled(ready[1]);
        }
        Child child(pid);
        ::close(ready[1]);
        const bool loaded = byteArrives(ready[0]);
        ::close(ready[0]);
        ASSERT_TRUE(loaded) << "the child did not load the save";
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        const int status = child.kill();
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself with " << WEXITSTATUS(status);
        const int coins = coinsOfTheSave(storePath);
        ASSERT_GE(coins, lastCoins) << "coins were lost at kill " << kill;
        ASSERT_FALSE(anySetAside(storePath)) << "kill " << kill;
        (coins == lastCoins ? killsBeforeAWrite : killsAfterWrites)++;
        lastCoins = coins;
    }
    // The kills fell on both sides of the writes: some children were killed before their first write
    // was on the disk, others after.
    EXPECT_GT(killsBeforeAWrite, 0);
    EXPECT_GT(killsAfterWrites, 0);
}

} // namespace
} // namespace kovra
