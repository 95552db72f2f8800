// Tests for the audio notification bus: observers by name, removal during delivery, and posts from
// other threads delivered on the main thread, by the bus itself or through the scheduler.
#include "engine/audio/linux/KANotificationCenter.h"

#include "engine/core/Scheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace kovra {
namespace {

// These tests check the notification center that the audio code uses, through one shared instance.
// Observers are keyed by an owner pointer (_a or _b) and a name. recorder() builds observers that
// log a label and keep track of whether every call ran on the main thread. postFromAnotherThread
// posts from a joined thread, so the post is queued instead of delivered. TearDown removes both
// owners, clears the runner and drains the queue, so later tests start with an empty center.
class KANotificationCenterTest : public ::testing::Test {
protected:
    void TearDown() override {
        _center->removeObserver(&_a);
        _center->removeObserver(&_b);
        _center->setMainThreadRunner(nullptr);
        _center->dispatchPending();
    }

    // Records "owner:name" and whether it ran on the main thread.
    KANotificationCenter::Observer recorder(const std::string& label) {
        return [this, label] {
            _heard.push_back(label);
            // The flag is only ever cleared, so a single call off the main thread makes it false.
            _onMainThread = _onMainThread && KANotificationCenter::isMainThread();
        };
    }

    void postFromAnotherThread(const std::string& name) {
        // Joining ensures the post has been made before the test checks anything.
        std::thread([this, name] { _center->post(name); }).join();
    }

    KANotificationCenter* _center = KANotificationCenter::getInstance();
    int _a = 0;
    int _b = 0;
    std::vector<std::string> _heard;
    bool _onMainThread = true;
};

TEST_F(KANotificationCenterTest, ObserversHearTheirNamesOnly) {
    _center->addObserver(&_a, "test.one", recorder("a:one"));
    _center->addObserver(&_a, "test.two", recorder("a:two"));
    _center->addObserver(&_b, "test.one", recorder("b:one"));
    _center->post("test.one");
    // Observers are called in the order they were added.
    EXPECT_EQ(_heard, (std::vector<std::string>{"a:one", "b:one"}));

    _heard.clear();
    // Only a's "test.one" entry goes; a still hears "test.two".
    _center->removeObserver(&_a, "test.one");
    _center->post("test.one");
    _center->post("test.two");
    EXPECT_EQ(_heard, (std::vector<std::string>{"b:one", "a:two"}));

    _heard.clear();
    _center->removeObserver(&_a);
    _center->post("test.two");
    EXPECT_TRUE(_heard.empty());
}

TEST_F(KANotificationCenterTest, AnObserverRemovedDuringDeliveryIsNotCalled) {
    // During the delivery, a removes b and adds a new b; neither the old b nor the new one is
    // called for this post.
    _center->addObserver(&_a, "test.one", [this] {
        _heard.push_back("a");
        _center->removeObserver(&_b);
        _center->addObserver(&_b, "test.one", recorder("late b"));
    });
    _center->addObserver(&_b, "test.one", recorder("b"));
    _center->post("test.one");
    EXPECT_EQ(_heard, (std::vector<std::string>{"a"}));
}

TEST_F(KANotificationCenterTest, PostsFromOtherThreadsWaitForTheMainThread) {
    _center->addObserver(&_a, "test.one", recorder("a"));
    postFromAnotherThread("test.one");
    // A post from another thread is queued, and dispatchPending delivers it on the calling thread.
    EXPECT_TRUE(_heard.empty());
    _center->dispatchPending();
    EXPECT_EQ(_heard, (std::vector<std::string>{"a"}));
    EXPECT_TRUE(_onMainThread);
    // The queue is empty after one dispatch, so the second dispatch delivers nothing.
    _center->dispatchPending();
    EXPECT_EQ(_heard.size(), 1u);
}

// Work queued before the runner was installed is handed over to it.
TEST_F(KANotificationCenterTest, TheSchedulerCanDeliver) {
    Scheduler scheduler;
    _center->addObserver(&_a, "test.one", recorder("a"));
    postFromAnotherThread("test.one");
    // Both posts go to the scheduler: the one queued before the runner was set and the one made
    // after.
    _center->setMainThreadRunner([&scheduler](std::function<void()> work) {
        scheduler.performFunctionInEngineThread(std::move(work));
    });
    postFromAnotherThread("test.one");
    _center->dispatchPending();
    EXPECT_TRUE(_heard.empty());
    // scheduler.update runs both queued deliveries on this thread.
    scheduler.update(0.0f);
    EXPECT_EQ(_heard, (std::vector<std::string>{"a", "a"}));
    EXPECT_TRUE(_onMainThread);
}

} // namespace
} // namespace kovra
