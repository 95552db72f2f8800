// The worker thread: jobs in order, timed jobs by their time, dropped timed jobs never run.
#include "app/native/desktop/JobThread.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace kovra {
namespace {

using namespace std::chrono_literals;

class JobThreadTest : public ::testing::Test {
protected:
    JobThread::Job record(std::string name) {
        return [this, name] {
            const std::lock_guard<std::mutex> lock(mutex);
            trace.push_back(name);
        };
    }
    std::vector<std::string> seen() {
        const std::lock_guard<std::mutex> lock(mutex);
        return trace;
    }
    bool waitFor(std::size_t count) {
        for (int i = 0; i < 500 && seen().size() < count; ++i) {
            std::this_thread::sleep_for(2ms);
        }
        return seen().size() >= count;
    }

    std::mutex mutex;
    std::vector<std::string> trace;
};

TEST_F(JobThreadTest, StartAndEndFrameTheJobsWhichRunInOrderTimedOnesByTheirTime) {
    {
        JobThread thread(record("start"), record("end"));
        thread.post(record("first"));
        thread.post(record("second"));
        const auto now = JobThread::Clock::now();
        thread.postAt(now + 60ms, record("later"));
        thread.postAt(now + 30ms, record("sooner"));
        thread.postAt(now - 1h, record("past"));
        ASSERT_TRUE(waitFor(6));
        EXPECT_EQ(thread.timedCount(), 0u);
    }
    EXPECT_EQ(seen(),
              (std::vector<std::string>{"start", "first", "second", "past", "sooner", "later", "end"}));
}

TEST_F(JobThreadTest, DroppedTimedJobsNeverRunAndOthersStillDo) {
    JobThread thread;
    thread.postAt(JobThread::Clock::now() + 50ms, record("dropped"));
    thread.postAt(JobThread::Clock::now() + 1h, record("dropped too"));
    EXPECT_EQ(thread.timedCount(), 2u);
    thread.dropTimed();
    EXPECT_EQ(thread.timedCount(), 0u);
    thread.post(record("kept"));
    ASSERT_TRUE(waitFor(1));
    std::this_thread::sleep_for(80ms);
    EXPECT_EQ(seen(), std::vector<std::string>{"kept"});
}

TEST_F(JobThreadTest, DestroyingTheThreadDoesNotWaitForTimedJobs) {
    const auto start = std::chrono::steady_clock::now();
    {
        JobThread thread;
        thread.postAt(JobThread::Clock::now() + 1h, record("never"));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_TRUE(seen().empty());
}

} // namespace
} // namespace kovra
