// MainThreadQueue: order, work posted while draining, re-entered drains, clearing, and posts from
// other threads. (The scheduler's hand-over runs on it too; its tests cover the frame side.)
#include "engine/core/MainThreadQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace kovra {
namespace {

using Trace = std::vector<std::string>;

TEST(MainThreadQueueTest, DrainRunsWhatWaitedInOrderAndLeavesLaterWorkForTheNext) {
    MainThreadQueue queue;
    Trace trace;
    queue.post([&] { trace.push_back("a"); });
    // Empty work is accepted but not counted: three posts, and this drain returns 2.
    queue.post({});
    queue.post([&] {
        trace.push_back("b");
        queue.post([&] { trace.push_back("posted while draining"); });
    });
    // Work posted during a drain waits for the next drain.
    EXPECT_EQ(queue.drain(), 2u);
    EXPECT_EQ(trace, (Trace{"a", "b"}));
    EXPECT_TRUE(queue.hasWaiting());
    EXPECT_EQ(queue.drain(), 1u);
    EXPECT_EQ(trace.back(), "posted while draining");
    EXPECT_EQ(queue.drain(), 0u);
}

TEST(MainThreadQueueTest, ADrainInsideWorkTakesOnlyWhatWasPostedSinceTheOuterOneBegan) {
    MainThreadQueue queue;
    Trace trace;
    queue.post([&] {
        trace.push_back("outer");
        queue.post([&] { trace.push_back("inner"); });
        // The inner drain runs only "inner". "second", waiting since before the outer drain began,
        // runs after the outer work returns.
        queue.drain();
        trace.push_back("outer again");
    });
    queue.post([&] { trace.push_back("second"); });
    queue.drain();
    EXPECT_EQ(trace, (Trace{"outer", "inner", "outer again", "second"}));
}

TEST(MainThreadQueueTest, ClearDropsWaitingWorkUnrun) {
    MainThreadQueue queue;
    bool ran = false;
    queue.post([&] { ran = true; });
    // Clear discards waiting work without running it.
    queue.clear();
    EXPECT_FALSE(queue.hasWaiting());
    EXPECT_EQ(queue.drain(), 0u);
    EXPECT_FALSE(ran);
}

TEST(MainThreadQueueTest, PostsFromSeveralThreadsAllArriveEachInItsThreadsOrder) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 500;
    MainThreadQueue queue;
    std::vector<std::vector<int>> seen(kThreads);
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                // Each thread posts its values in increasing order of i.
                queue.post([&seen, t, i] { seen[static_cast<std::size_t>(t)].push_back(i); });
            }
        });
    }
    // Only this thread drains, so seen is written only here, and the loop ends once every thread's
    // 500 items have run.
    while (std::any_of(seen.begin(), seen.end(), [](const auto& s) { return s.size() < kPerThread; })) {
        queue.drain();
        std::this_thread::yield();
    }
    for (std::thread& poster : posters) {
        poster.join();
    }
    for (const std::vector<int>& fromOne : seen) {
        ASSERT_EQ(fromOne.size(), static_cast<std::size_t>(kPerThread));
        // A sorted list per thread shows that posts from one thread keep their order, however
        // threads interleave.
        EXPECT_TRUE(std::is_sorted(fromOne.begin(), fromOne.end()));
    }
}

TEST(MainThreadQueueTest, TheSharedQueueIsOneObject) {
    // Every call to shared returns the same object.
    EXPECT_EQ(&MainThreadQueue::shared(), &MainThreadQueue::shared());
}

} // namespace
} // namespace kovra
