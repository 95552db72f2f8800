// The worker thread: jobs in order, timed jobs by their time, dropped timed jobs never run.
#include "app/native/desktop/JobThread.h"

#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <vector>

namespace kovra {
namespace {

using namespace std::chrono_literals;

class JobThreadTest : public ::testing::Test {
protected:
    JobThread::Job record(std::string name) {
        // The name is captured by value because jobs run on the worker thread, possibly after the
        // caller's argument is gone. The mutex guards the trace against the test thread reading
        // it.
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
        // Polls the trace until at least count names are recorded or waitUntil gives up.
        return test::waitUntil([this, count] { return seen().size() >= count; });
    }

    std::mutex mutex;
    std::vector<std::string> trace;
};

TEST_F(JobThreadTest, StartAndEndFrameTheJobsWhichRunInOrderTimedOnesByTheirTime) {
    {
        // The start job runs first on the worker, and the end job runs as the thread is destroyed
        // at the end of this scope.
        JobThread thread(record("start"), record("end"));
        thread.post(record("first"));
        thread.post(record("second"));
        const auto now = JobThread::Clock::now();
        thread.postAt(now + 60ms, record("later"));
        thread.postAt(now + 30ms, record("sooner"));
        // A timed job already past due runs after the plain jobs queued before it, and the other
        // timed jobs follow in order of their time, not the order they were posted.
        thread.postAt(now - 1h, record("past"));
        // Six is start plus the five posted jobs. The end job appears only after the scope closes.
        ASSERT_TRUE(waitFor(6));
        EXPECT_EQ(thread.timedCount(), 0u);
    }
    EXPECT_EQ(seen(),
              (std::vector<std::string>{"start", "first", "second", "past", "sooner", "later", "end"}));
}

TEST_F(JobThreadTest, DroppedTimedJobsNeverRunAndOthersStillDo) {
    JobThread thread;
    // The thread is held in a job until the timed ones are dropped: however slowly the test runs, the
    // first cannot fall due and run before.
    std::promise<void> release;
    thread.post([held = release.get_future().share()] { held.wait(); });
    thread.postAt(JobThread::Clock::now() + 50ms, record("dropped"));
    thread.postAt(JobThread::Clock::now() + 1h, record("dropped too"));
    // timedCount counts only timed jobs still waiting, not plain ones.
    EXPECT_EQ(thread.timedCount(), 2u);
    thread.dropTimed();
    EXPECT_EQ(thread.timedCount(), 0u);
    release.set_value();
    thread.post(record("kept"));
    ASSERT_TRUE(waitFor(1));
    // Sleeping 80ms carries the clock past the first dropped job's 50ms, so a dropped job that ran
    // anyway would show up in the trace.
    std::this_thread::sleep_for(80ms);
    EXPECT_EQ(seen(), std::vector<std::string>{"kept"});
}

TEST_F(JobThreadTest, DestroyingTheThreadDoesNotWaitForTimedJobs) {
    const auto start = std::chrono::steady_clock::now();
    {
        JobThread thread;
        thread.postAt(JobThread::Clock::now() + 1h, record("never"));
    }
    // The timed job is an hour away, so returning within kPatience shows the destructor did not
    // wait for it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, test::kPatience) << "it waited for the timed job";
    EXPECT_TRUE(seen().empty());
}

} // namespace
} // namespace kovra
