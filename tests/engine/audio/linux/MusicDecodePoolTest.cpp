// Tests for the music decoding threads: steps handed over together run together, and a thread waits
// a moment for the next step before it ends.
#include "engine/audio/linux/MusicDecodePool.h"

#include "tests/engine/audio/linux/AudioTestSupport.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace kovra {
namespace {

using Lane = MusicDecodePool::Lane;

// What the steps of a test saw, shared with them.
struct Seen {
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t started = 0;
    std::size_t finished = 0;
    std::size_t together = 0; // steps that saw every step of their batch start
    pid_t thread = 0;         // of the last step

    bool waitUntilFinished(std::size_t steps) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 2 * test::kPatience, [&] { return finished >= steps; });
    }
};

// The state the kernel gives the thread ('S' while it waits), or 0 once it is gone.
char threadState(pid_t thread) {
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string line;
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) {
        return 0;
    }
    return line[line.rfind(')') + 2];
}

// Two long steps handed to a lane at once each wait for the other to start.
TEST(MusicDecodePoolTest, StepsHandedOverTogetherStartTogether) {
    for (const Lane lane : {Lane::Feeding, Lane::Sliced, Lane::Uncut}) {
        SCOPED_TRACE(static_cast<int>(lane));
        auto seen = std::make_shared<Seen>();
        for (std::size_t step = 0; step < MusicDecodePool::kThreadsPerLane; ++step) {
            MusicDecodePool::shared().submit(lane, [seen] {
                std::unique_lock lock(seen->mutex);
                ++seen->started;
                seen->changed.notify_all();
                if (seen->changed.wait_for(lock, test::kPatience, [&] {
                        return seen->started == MusicDecodePool::kThreadsPerLane;
                    })) {
                    ++seen->together;
                }
                ++seen->finished;
                seen->changed.notify_all();
            });
        }
        ASSERT_TRUE(seen->waitUntilFinished(MusicDecodePool::kThreadsPerLane));
        EXPECT_EQ(seen->together, MusicDecodePool::kThreadsPerLane);
    }
}

// A step handed over once the thread that ran the last one waits is taken by that thread, which
// ends once no step has come for a while.
TEST(MusicDecodePoolTest, AThreadWaitsForTheNextStepThenEnds) {
    auto seen = std::make_shared<Seen>();
    const auto recordThread = [seen] {
        const std::lock_guard lock(seen->mutex);
        seen->thread = ::gettid();
        ++seen->finished;
        seen->changed.notify_all();
    };
    MusicDecodePool::shared().submit(Lane::Feeding, recordThread);
    ASSERT_TRUE(seen->waitUntilFinished(1));
    const pid_t first = seen->thread;
    ASSERT_TRUE(test::waitUntil([first] { return threadState(first) == 'S' || threadState(first) == 0; }));
    const std::set<pid_t> before = test::processThreads();
    MusicDecodePool::shared().submit(Lane::Feeding, recordThread);
    ASSERT_TRUE(seen->waitUntilFinished(2));
    const pid_t thread = seen->thread;
    EXPECT_TRUE(before.contains(thread)) << "a thread was started for the second step";
    EXPECT_TRUE(test::waitUntil([thread] { return threadState(thread) == 0; }))
        << "the thread is left after its last step";
}

} // namespace
} // namespace kovra
