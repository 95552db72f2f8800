// The small disk the full-disk tests stand on: once it is gone, the test's thread is back in the mount
// namespace it came from, so the tests after it run where every other test does.
#include "tests/support/SmallDisk.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <future>
#include <sys/stat.h>
#include <thread>

namespace kovra::test {
namespace {

ino_t mountNamespace() {
    struct stat status {};
    EXPECT_EQ(::stat("/proc/thread-self/ns/mnt", &status), 0);
    return status.st_ino;
}

// A thread started while the disk is there shares the test thread's file-system attributes, which
// keeps a thread from changing its namespace.
TEST(SmallDisk, TheThreadGoesBackToItsNamespaceThoughAThreadStartedOnTheDiskStillRuns) {
    const TemporaryFolder folder{"kovra-small-disk"};
    const ino_t before = mountNamespace();
    std::promise<void> finish;
    std::thread stillRunning;
    {
        const SmallDisk disk(folder.path(), "64k");
        if (!disk.refused().empty()) {
            GTEST_SKIP() << "no file system of the test's own: " << disk.refused();
        }
        EXPECT_NE(mountNamespace(), before);
        stillRunning = std::thread([done = finish.get_future()] { done.wait(); });
    }
    EXPECT_EQ(mountNamespace(), before);
    finish.set_value();
    stillRunning.join();
}

} // namespace
} // namespace kovra::test
