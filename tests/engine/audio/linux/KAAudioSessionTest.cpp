// Tests for the audio session: what it keeps, and the order in which an interruption reaches the
// players and the delegate.
#include "engine/audio/linux/KAAudioSession.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra {
namespace {

using Events = std::vector<std::string>;

// These tests check the shared session on its own. Delegate and Player record each call into one
// shared event list, so a test can compare the exact order of calls across players and delegate.
// The fixture saves the session's delegate and resets the session in SetUp, and removes both
// players, restores the delegate and resets again in TearDown. A player's onBegin hook lets a test
// change the session while an interruption is being delivered.
struct Delegate : KAAudioSessionDelegate {
    explicit Delegate(Events* events) : events(events) {}
    void beginInterruption() override { events->push_back("delegate began"); }
    void endInterruption() override { events->push_back("delegate ended"); }
    Events* events;
};

struct Player : KAAudioSessionInterruptible {
    Player(std::string name, Events* events) : name(std::move(name)), events(events) {}
    void sessionInterruptionBegan() override {
        events->push_back(name + " began");
        // onBegin runs after the event is recorded, so a test can act partway through the delivery
        // of the interruption.
        if (onBegin) {
            onBegin();
        }
    }
    void sessionInterruptionEnded() override { events->push_back(name + " ended"); }
    std::string name;
    Events* events;
    std::function<void()> onBegin;
};

class KAAudioSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The session is shared, so its earlier delegate is saved and restored in TearDown.
        _previousDelegate = _session->delegate();
        _session->reset();
        _session->setDelegate(&_delegate);
    }
    void TearDown() override {
        // The players are fixture members and are destroyed after the test, so the session must
        // not keep them.
        _session->removeInterruptible(&_first);
        _session->removeInterruptible(&_second);
        _session->setDelegate(_previousDelegate);
        _session->reset();
    }

    KAAudioSession* _session = KAAudioSession::sharedInstance();
    KAAudioSessionDelegate* _previousDelegate = nullptr;
    Events _events;
    Delegate _delegate{&_events};
    Player _first{"first", &_events};
    Player _second{"second", &_events};
};

TEST_F(KAAudioSessionTest, KeepsWhatItIsTold) {
    // These are the values reset leaves: SoloAmbient, no other audio and the "Speaker" route.
    EXPECT_EQ(_session->category(), AVAudioSessionCategorySoloAmbient);
    EXPECT_FALSE(_session->isOtherAudioPlaying());
    EXPECT_EQ(_session->currentRoute(), "Speaker");

    EXPECT_TRUE(_session->setCategory(AVAudioSessionCategoryPlayback));
    EXPECT_EQ(_session->category(), AVAudioSessionCategoryPlayback);
    _session->setOtherAudioPlaying(true);
    EXPECT_TRUE(_session->isOtherAudioPlaying());
    // An empty route is stored and returned as given.
    _session->setCurrentRoute("");
    EXPECT_EQ(_session->currentRoute(), "");
}

TEST_F(KAAudioSessionTest, ActivationsFailAsManyTimesAsAsked) {
    // The first two setActive(true) calls fail and later ones succeed, giving false, false, true,
    // true.
    _session->failNextActivations(2);
    const bool expected[] = {false, false, true, true};
    for (bool result : expected) {
        EXPECT_EQ(_session->setActive(true), result);
    }
    EXPECT_TRUE(_session->isActive());
    EXPECT_TRUE(_session->setActive(false));
    EXPECT_FALSE(_session->isActive());
}

// Players pause before the delegate takes the context away, and start after it gave it back.
TEST_F(KAAudioSessionTest, InterruptionsReachPlayersAndDelegateInOrder) {
    _session->addInterruptible(&_first);
    _session->addInterruptible(&_second);
    _session->beginInterruption();
    // A second begin is not delivered again; the events hold one began per player and one for the
    // delegate.
    _session->beginInterruption();
    EXPECT_TRUE(_session->isInterrupted());
    _session->endInterruption();
    // Likewise, the repeated end adds no second round of ended events.
    _session->endInterruption();
    EXPECT_FALSE(_session->isInterrupted());
    const Events expected = {"first began",    "second began", "delegate began",
                             "delegate ended", "first ended",  "second ended"};
    EXPECT_EQ(_events, expected);
}

TEST_F(KAAudioSessionTest, APlayerRemovedDuringAnInterruptionIsNotCalled) {
    _session->addInterruptible(&_first);
    _session->addInterruptible(&_second);
    // When the first player is told, it removes the second, which then hears neither the begin nor
    // the end.
    _first.onBegin = [this] {
        _session->removeInterruptible(&_second);
    };
    _session->beginInterruption();
    _session->endInterruption();
    const Events expected = {"first began", "delegate began", "delegate ended", "first ended"};
    EXPECT_EQ(_events, expected);
}

TEST_F(KAAudioSessionTest, AnEndWithoutABeginDoesNothing) {
    _session->addInterruptible(&_first);
    // With no interruption open, the end reaches neither the player nor the delegate.
    _session->endInterruption();
    EXPECT_TRUE(_events.empty());
}

} // namespace
} // namespace kovra
