// KANotificationCenter: the audio classes' small notification bus, observers by name, delivered on
// the main thread.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace kovra {

// Posted when the shared audio manager has been made.
inline constexpr const char* kKAN_AudioManagerInitialised = "kKAN_AudioManagerInitialised";
// Posted by the sound engine when a play fails and no OpenAL context is current.
inline constexpr const char* kKAN_BadAlContext = "kKAN_BadAlContext";
// Posted by the sound engine when an asynchronous load has ended.
inline constexpr const char* kKAN_AsynchLoadComplete = "kKAN_AsynchLoadComplete";
// The application's life, posted by the host; the audio manager answers them when asked to.
inline constexpr const char* UIApplicationWillResignActiveNotification =
    "UIApplicationWillResignActiveNotification";
inline constexpr const char* UIApplicationDidBecomeActiveNotification =
    "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* UIApplicationWillTerminateNotification =
    "UIApplicationWillTerminateNotification";

// Observers register a callback under a name and an owner pointer, by which they are removed.
// Observers always run on the main thread (the thread that started the process): a post made there
// is delivered at once, a post or function from any other thread waits in a queue until the main
// thread delivers it, through the installed runner (the director's scheduler) or through
// dispatchPending(). Callbacks run without the bus's lock, so they may observe, remove and post.
class KANotificationCenter {
public:
    using Observer = std::function<void()>;
    // Hands a function to the main thread, for instance Scheduler::performFunctionInEngineThread.
    using MainThreadRunner = std::function<void(std::function<void()>)>;

    // The one bus; never destroyed, so late posts at exit find it.
    static KANotificationCenter* getInstance();
    static bool isMainThread();

    // An owner may observe several names, and one name several times.
    void addObserver(const void* owner, const std::string& name, Observer observer);
    // Every observation of the owner; one that is being delivered is not called again.
    void removeObserver(const void* owner);
    void removeObserver(const void* owner, const std::string& name);

    // Any thread.
    void post(const std::string& name);
    // Any thread: on the main thread the function runs at once, else it is queued.
    void runOnMainThread(std::function<void()> function);
    // Installs the runner for queued work and returns the previous one; an empty runner keeps the
    // work in the bus's own queue. Work queued before is handed to the new runner.
    MainThreadRunner setMainThreadRunner(MainThreadRunner runner);
    // Main thread: runs the queued work, including what the work itself queues meanwhile.
    void dispatchPending();

private:
    struct Observation {
        uint64_t id;
        const void* owner;
        std::string name;
        Observer observer;
    };

    KANotificationCenter() = default;

    void deliver(const std::string& name);
    bool stillObserved(uint64_t id, Observer* observer) const;

    mutable std::mutex _mutex; // guards everything below
    std::vector<Observation> _observations;
    uint64_t _nextId = 1;
    std::deque<std::function<void()>> _pending; // work for the main thread when no runner is set
    MainThreadRunner _runner;
};

} // namespace kovra
