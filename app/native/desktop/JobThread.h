// A worker thread that runs jobs one after another: at once, or at a wall-clock time.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace kovra {

// Jobs due at the same moment run in the order they were posted. Timed jobs wait for a wall-clock time,
// as a reminder set for "an hour from now" is a moment of the day; a time already past runs at once.
// Destroying the thread drops the jobs not yet begun and waits for the one under way.
class JobThread {
public:
    using Clock = std::chrono::system_clock;
    using Job = std::function<void()>;

    // atStart runs on the thread before any job, atEnd after the last one (to open and close what the
    // jobs share, such as a bus connection).
    explicit JobThread(Job atStart = {}, Job atEnd = {});
    ~JobThread();
    JobThread(const JobThread&) = delete;
    JobThread& operator=(const JobThread&) = delete;

    void post(Job job);
    void postAt(Clock::time_point when, Job job);
    // Forgets the timed jobs not yet due.
    void dropTimed();
    std::size_t timedCount() const;

private:
    void run(const Job& atStart, const Job& atEnd);

    mutable std::mutex _mutex;
    std::condition_variable _wake;
    // By due time, then by order of posting; immediate jobs are due at the epoch.
    std::multimap<std::pair<Clock::time_point, bool>, Job> _jobs; // the flag marks timed jobs
    bool _stopping = false;
    std::thread _thread;
};

} // namespace kovra
