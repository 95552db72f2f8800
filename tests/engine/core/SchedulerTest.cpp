// Scheduler: per-frame order, timer stepping, changes made from inside callbacks, pausing, and
// functions handed over from other threads.
#include "engine/core/Scheduler.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kovra {
namespace {

using Trace = std::vector<std::string>;

// A target that writes each call into a shared trace and then runs an optional hook.
struct ScheduledProbe : Ref {
    // The trace is held by reference, so it must outlive the probe. In the fixture it is declared
    // before the probes, so it is destroyed after them.
    ScheduledProbe(Trace& trace, std::string name) : trace(trace), name(std::move(name)) {}

    // This is the per-frame entry point that scheduleUpdate calls. It records the bare name, while
    // the timer selectors add ".tick" or ".tock".
    void update(float) { record("", onUpdate); }
    // The elapsed time handed to tick is kept, so a test can check how much time each firing
    // reported.
    void tick(float elapsed) {
        values.push_back(elapsed);
        record(".tick", onTick);
    }
    void tock(float) { record(".tock", onTock); }

    // The call is written to the trace before the hook runs, so the trace shows the call that made
    // a change ahead of anything the change causes.
    void record(const char* suffix, const std::function<void()>& hook) {
        trace.push_back(name + suffix);
        if (hook) {
            hook();
        }
    }

    Trace& trace;
    std::string name;
    std::vector<float> values; // what tick was handed
    std::function<void()> onUpdate;
    std::function<void()> onTick;
    std::function<void()> onTock;
};

// Timers are identified per target by their selector, so one target can hold a tick timer and a
// tock timer side by side.
const SEL_SCHEDULE kTick = schedule_selector(ScheduledProbe::tick);
const SEL_SCHEDULE kTock = schedule_selector(ScheduledProbe::tock);

class SchedulerTest : public ::testing::Test {
protected:
    // Probes live in unique_ptrs, so their addresses, which the scheduler keeps as targets, stay
    // stable as the vector grows.
    ScheduledProbe* probe(const std::string& name) {
        probes.push_back(std::make_unique<ScheduledProbe>(trace, name));
        return probes.back().get();
    }
    // One update; returns what it called.
    Trace frame(float dt = 0.25f) {
        // Clearing first means the returned trace holds only what this single update called.
        trace.clear();
        scheduler.update(dt);
        return trace;
    }

    test::LogCapture capture;
    Trace trace;
    std::vector<std::unique_ptr<ScheduledProbe>> probes;
    // Declared last, the scheduler is destroyed first, before the probes and the trace that its
    // targets refer to.
    Scheduler scheduler;
};

// ---- Per-frame order ----

TEST_F(SchedulerTest, PerFrameEntriesRunByPriorityEqualOnesInArrivalOrder) {
    // Registered out of order on purpose.
    scheduler.scheduleUpdate(probe("plus3"), 3, false);
    scheduler.scheduleUpdate(probe("zeroA"), 0, false);
    scheduler.scheduleUpdate(probe("plus2A"), 2, false);
    scheduler.scheduleUpdate(probe("minus5"), -5, false);
    ScheduledProbe* actions = probe("actions");
    // schedulePerFrame takes a callback together with a target, which serves as the key for the
    // entry. Here the callback forwards to the probe's update.
    scheduler.schedulePerFrame([actions](float) { actions->update(0); }, actions, Scheduler::PRIORITY_SYSTEM,
                               false);
    scheduler.scheduleUpdate(probe("plus2B"), 2, false);
    scheduler.scheduleUpdate(probe("zeroB"), 0, false);

    // The PRIORITY_SYSTEM entry runs even before the -5 entry. After it come the negative, zero
    // and positive priorities, in rising order, with equal priorities kept in the order they were
    // scheduled.
    EXPECT_EQ(frame(), (Trace{"actions", "minus5", "zeroA", "zeroB", "plus2A", "plus2B", "plus3"}));
}

TEST_F(SchedulerTest, PerFrameCallbackReceivesTheStep) {
    float received = -1;
    int target = 0;
    // The target is only a key and is never called, so any pointer works, here a pointer to an
    // int.
    scheduler.schedulePerFrame([&received](float dt) { received = dt; }, &target, 0, false);
    scheduler.update(0.5f);
    EXPECT_EQ(received, 0.5f);
}

// Rescheduling compares with the target's own entry, not with the head of the list that holds it.
TEST_F(SchedulerTest, ReschedulingComparesWithTheEntrysOwnPriority) {
    struct Entry {
        const char* name;
        int32_t priority;
    };
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        Entry again; // scheduled once more, not paused
        Trace order;
    };
    // Row one: T moves from 5 to 1 and lands behind H, which has the same priority, and ahead of
    // X. Row two: T is scheduled again at 5 and does not move behind U. Row three: T moves from
    // the negative list to the positive one, behind P at 2. Row four: T stays ahead of Z.
    const std::vector<Case> cases = {
        {"to the head's priority", {{"H", 1}, {"X", 3}, {"T", 5}}, {"T", 1}, {"H", "T", "X"}},
        {"same priority behind the head", {{"H", 1}, {"T", 5}, {"U", 5}}, {"T", 5}, {"H", "T", "U"}},
        {"negative to positive", {{"T", -3}, {"Z", 0}, {"P", 2}}, {"T", 4}, {"Z", "P", "T"}},
        {"zero stays in place", {{"T", 0}, {"Z", 0}}, {"T", 0}, {"T", "Z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scheduler local;
        std::vector<std::unique_ptr<ScheduledProbe>> targets;
        ScheduledProbe* again = nullptr;
        for (const Entry& entry : c.entries) {
            targets.push_back(std::make_unique<ScheduledProbe>(trace, entry.name));
            local.scheduleUpdate(targets.back().get(), entry.priority, false);
            if (std::string(entry.name) == c.again.name) {
                again = targets.back().get();
            }
        }
        local.scheduleUpdate(again, c.again.priority, false);
        trace.clear();
        local.update(0.25f);
        EXPECT_EQ(trace, c.order);
    }
}

TEST_F(SchedulerTest, ReschedulingWithTheSamePriorityOnlySetsPaused) {
    ScheduledProbe* a = probe("a");
    ScheduledProbe* b = probe("b");
    scheduler.scheduleUpdate(a, 1, false);
    scheduler.scheduleUpdate(b, 1, false);
    // Only the paused flag changes, so a is skipped. After unpausing, a runs ahead of b again,
    // which shows it kept its place.
    scheduler.scheduleUpdate(a, 1, true);
    EXPECT_EQ(frame(), Trace{"b"});
    scheduler.scheduleUpdate(a, 1, false);
    EXPECT_EQ(frame(), (Trace{"a", "b"}));
}

// ---- Timers ----

TEST(SchedulerTimers, FiringTable) {
    struct Case {
        const char* name;
        float interval;
        uint32_t repeat;
        float delay;
        float dt;
        int steps;
        std::vector<int> firedAt; // 1-based steps
        std::vector<float> values;
        bool scheduledAfter;
    };
    // The sum is built with float arithmetic, the way the scheduler adds two steps of 0.6, so the
    // values can be compared exactly.
    const float twoSteps = 0.6f + 0.6f;
    // Each timer is primed by its first update, and time counts from the second. In row one,
    // elapsed is 0.6 at step 2 and 1.2 at step 3, which fires with 1.2 and restarts from 0. Step 5
    // fires again. In row two, 0.75 exceeds the 0.5 interval, yet the timer fires once per step.
    // In row three, repeat 2 means three firings, after which the timer is gone.
    const std::vector<Case> cases = {
        {"forever, remainder dropped", 1.0f, kRepeatForever, 0, 0.6f, 6, {3, 5}, {twoSteps, twoSteps}, true},
        {"forever, dt beyond interval", 0.5f, kRepeatForever, 0, 0.375f, 5, {3, 5}, {0.75f, 0.75f}, true},
        {"repeat 2 fires three times", 0.5f, 2, 0, 0.5f, 6, {2, 3, 4}, {0.5f, 0.5f, 0.5f}, false},
        {"delay then interval", 1.0f, kRepeatForever, 0.5f, 0.25f, 8, {3, 7}, {0.5f, 1.0f}, true},
        {"delay remainder kept", 0.5f, 1, 0.5f, 0.375f, 6, {3, 4}, {0.75f, 0.625f}, false},
        {"interval 0 every frame after the first",
         0,
         kRepeatForever,
         0,
         0.25f,
         4,
         {2, 3, 4},
         {0.25f, 0.25f, 0.25f},
         true},
        {"once after a delay", 0, 0, 0.75f, 0.25f, 6, {4}, {0.75f}, false},
        {"repeat 0 without delay fires once", 0.5f, 0, 0, 0.25f, 6, {3}, {0.5f}, false},
    };
    // The delay rows differ from the interval rows. In "delay remainder kept", the delay fires at
    // 0.75, and the 0.25 left over carries into the next firing: 0.25 + 0.375 = 0.625. After an
    // interval firing, the overshoot is dropped. Repeat 0 fires exactly once.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Trace trace;
        ScheduledProbe target(trace, "t");
        Scheduler scheduler;
        // The arguments are selector, target, interval, repeat count, delay and paused.
        scheduler.schedule(kTick, &target, c.interval, c.repeat, c.delay, false);
        std::vector<int> firedAt;
        for (int step = 1; step <= c.steps; ++step) {
            trace.clear();
            scheduler.update(c.dt);
            if (!trace.empty()) {
                firedAt.push_back(step);
            }
        }
        EXPECT_EQ(firedAt, c.firedAt);
        EXPECT_EQ(target.values, c.values);
        EXPECT_EQ(scheduler.isScheduled(kTick, &target), c.scheduledAfter);
    }
}

TEST_F(SchedulerTest, TimersRunAfterPerFrameEntriesTargetsInInsertionOrder) {
    ScheduledProbe* c = probe("c");
    ScheduledProbe* a = probe("a");
    ScheduledProbe* b = probe("b");
    scheduler.schedule(kTick, c, 0, false);
    scheduler.schedule(kTick, a, 0, false);
    scheduler.schedule(kTock, c, 0, false);
    scheduler.schedule(kTick, b, 0, false);
    scheduler.scheduleUpdate(b, 7, false);
    // The first frame only primes the interval-0 timers. The traced frame is the second one.
    frame();
    // The per-frame update of b runs before every timer, even though its priority is 7. Targets
    // follow the order in which their first timer was added (c, a, b), and a target's timers
    // follow the order they were scheduled, so c.tick comes before c.tock.
    EXPECT_EQ(frame(), (Trace{"b", "c.tick", "c.tock", "a.tick", "b.tick"}));

    // A target that loses its last timer and comes back goes to the end.
    scheduler.unschedule(kTick, a);
    // Losing its only timer removes a's target entry, so scheduling it again appends a after b.
    scheduler.schedule(kTick, a, 0, false);
    frame();
    EXPECT_EQ(frame(), (Trace{"b", "c.tick", "c.tock", "b.tick", "a.tick"}));
}

// Scheduling a selector twice keeps the timer and its progress and changes only the interval.
TEST_F(SchedulerTest, SchedulingASelectorAgainOnlyChangesItsIntervalAndSaysSo) {
    ScheduledProbe* target = probe("t");
    scheduler.schedule(kTick, target, 1.0f, 3, 0, false);
    // The first update primes the timer, and the next two leave elapsed at 0.5.
    scheduler.update(0.25f); // primes
    scheduler.update(0.25f);
    scheduler.update(0.25f);
    capture.clear();
    // Because kTick is already scheduled, this call logs one line and changes only the interval to
    // 0.5. Repeat, delay and paused are ignored, as the expectations below show.
    scheduler.schedule(kTick, target, 0.5f, kRepeatForever, 0.75f, true);

    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_NE(capture.lines()[0].find("only its interval changed"), std::string::npos) << capture.lines()[0];
    EXPECT_FALSE(scheduler.isTargetPaused(target));
    // Elapsed 0.5 went on; no new delay; the new interval fires it on the next step; repeat still 3.
    EXPECT_EQ(frame(), Trace{"t.tick"});
    // The next step brings elapsed to 0.75, at least the new interval of 0.5, so the timer fires
    // with 0.75.
    EXPECT_EQ(target->values, std::vector<float>{0.75f});
    int fired = 1;
    for (int step = 0; step < 20; ++step) {
        fired += static_cast<int>(frame().size());
    }
    // Repeat 3 still gives four firings: the one counted above plus three more within the 20
    // frames.
    EXPECT_EQ(fired, 4);
}

TEST_F(SchedulerTest, IsScheduledNamesTheSelector) {
    ScheduledProbe* target = probe("t");
    scheduler.schedule(kTick, target, 1.0f, false);
    EXPECT_TRUE(scheduler.isScheduled(kTick, target));
    // isScheduled checks the selector, so a target that only has tick does not report tock.
    EXPECT_FALSE(scheduler.isScheduled(kTock, target));
    EXPECT_FALSE(scheduler.isScheduled(kTick, probe("other")));
    scheduler.unschedule(kTick, target);
    EXPECT_FALSE(scheduler.isScheduled(kTick, target));
}

// ---- Changes from inside callbacks ----

TEST_F(SchedulerTest, UpdateThatUnschedulesItselfIsNotCalledAgainAndIsGone) {
    ScheduledProbe* self = probe("self");
    scheduler.scheduleUpdate(self, 0, false);
    scheduler.scheduleUpdate(probe("after"), 0, false);
    self->onUpdate = [&] {
        scheduler.unscheduleUpdate(self);
    };
    // The entry that unschedules itself finishes its call, and "after" in the same list still runs
    // this frame.
    EXPECT_EQ(frame(), (Trace{"self", "after"}));
    EXPECT_EQ(frame(), Trace{"after"});

    // Had the marked entry stayed, this would only revive it with its old callback.
    int fresh = 0;
    // A new callback for the same target must run, which shows the old entry was removed and not
    // merely marked for removal.
    scheduler.schedulePerFrame([&fresh](float) { ++fresh; }, self, 0, false);
    frame();
    EXPECT_EQ(fresh, 1);
}

TEST_F(SchedulerTest, PerFrameChangesDuringUpdate) {
    struct Case {
        const char* name;
        std::function<void(Scheduler&, ScheduledProbe& first, ScheduledProbe& second, ScheduledProbe& late)>
            act; // run by "first"
        Trace thisFrame;
        Trace nextFrame;
    };
    // In row two, late joins the positive list, which the walk has not reached, so it runs this
    // frame. In row three, the -1 list is already behind the walk, so late first runs in the next
    // frame. In row four, unscheduling and then reviving in the same walk keeps the entry, so
    // second still runs. In row five, the priority change made by first during its own call does
    // not reorder it in either frame.
    const std::vector<Case> cases = {
        {"unschedule an entry not yet reached",
         [](Scheduler& s, ScheduledProbe&, ScheduledProbe& second, ScheduledProbe&) {
             s.unscheduleUpdate(&second);
         },
         {"first"},
         {"first"}},
        {"add to a list not yet reached",
         [](Scheduler& s, ScheduledProbe&, ScheduledProbe&, ScheduledProbe& late) {
             s.scheduleUpdate(&late, 3, false);
         },
         {"first", "second", "late"},
         {"first", "second", "late"}},
        {"add ahead of the walk",
         [](Scheduler& s, ScheduledProbe&, ScheduledProbe&, ScheduledProbe& late) {
             s.scheduleUpdate(&late, -1, false);
         },
         {"first", "second"},
         {"late", "first", "second"}},
        {"unschedule then revive keeps the entry",
         [](Scheduler& s, ScheduledProbe&, ScheduledProbe& second, ScheduledProbe&) {
             s.unscheduleUpdate(&second);
             s.scheduleUpdate(&second, 0, false);
         },
         {"first", "second"},
         {"first", "second"}},
        {"a new priority waits: the entry keeps its place",
         [](Scheduler& s, ScheduledProbe& first, ScheduledProbe&, ScheduledProbe&) {
             s.scheduleUpdate(&first, 5, false);
         },
         {"first", "second"},
         {"first", "second"}},
        {"pause an entry not yet reached",
         [](Scheduler& s, ScheduledProbe&, ScheduledProbe& second, ScheduledProbe&) {
             // Pausing an entry before the walk reaches it skips it this frame, and it stays
             // paused for the next one.
             s.pauseTarget(&second);
         },
         {"first"},
         {"first"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scheduler local;
        ScheduledProbe first(trace, "first");
        ScheduledProbe second(trace, "second");
        ScheduledProbe late(trace, "late");
        local.scheduleUpdate(&first, 0, false);
        local.scheduleUpdate(&second, 0, false);
        bool once = true;
        first.onUpdate = [&] {
            // The flag lets act run only on the first call of first.update. Without it, the change
            // would repeat in the next frame and hide the lasting effect being checked.
            if (std::exchange(once, false)) {
                c.act(local, first, second, late);
            }
        };
        trace.clear();
        local.update(0.25f);
        EXPECT_EQ(trace, c.thisFrame);
        trace.clear();
        local.update(0.25f);
        EXPECT_EQ(trace, c.nextFrame);
    }
}

// Each row's hook runs once, on the first firing of a.tick; a has tick then tock, b has tick.
TEST_F(SchedulerTest, TimerChangesDuringTheirStep) {
    struct Case {
        const char* name;
        std::function<void(Scheduler&, ScheduledProbe& a, ScheduledProbe& b)> act;
        Trace thisFrame;
        Trace nextFrames;    // the two frames after
        bool aKeepsItsEntry; // scheduling a again with paused set pauses it only when the entry is new
    };
    // "Unschedule itself" lets a.tock still run in the same step. Removing the next timer of a or
    // the whole target b skips it within the step. unscheduleAll stops everything, even the timers
    // that follow in the same step. In the last row, the new tick is primed in the first of the
    // next two frames and fires in the second, still ahead of b.
    const std::vector<Case> cases = {
        {"unschedule itself",
         [](Scheduler& s, ScheduledProbe& a, ScheduledProbe&) { s.unschedule(kTick, &a); },
         {"a.tick", "a.tock", "b.tick"},
         {"a.tock", "b.tick", "a.tock", "b.tick"},
         true},
        {"unschedule the next timer of its target",
         [](Scheduler& s, ScheduledProbe& a, ScheduledProbe&) { s.unschedule(kTock, &a); },
         {"a.tick", "b.tick"},
         {"a.tick", "b.tick", "a.tick", "b.tick"},
         true},
        {"unschedule all of its target",
         [](Scheduler& s, ScheduledProbe& a, ScheduledProbe&) { s.unscheduleAllForTarget(&a); },
         {"a.tick", "b.tick"},
         {"b.tick", "b.tick"},
         false},
        {"unschedule both timers one by one",
         [](Scheduler& s, ScheduledProbe& a, ScheduledProbe&) {
             s.unschedule(kTock, &a);
             s.unschedule(kTick, &a);
         },
         {"a.tick", "b.tick"},
         {"b.tick", "b.tick"},
         false},
        {"unschedule the next target",
         [](Scheduler& s, ScheduledProbe&, ScheduledProbe& b) { s.unscheduleAllForTarget(&b); },
         {"a.tick", "a.tock"},
         {"a.tick", "a.tock", "a.tick", "a.tock"},
         true},
        {"unschedule all",
         [](Scheduler& s, ScheduledProbe&, ScheduledProbe&) { s.unscheduleAll(); },
         {"a.tick"},
         {},
         false},
        // The new timer is primed one frame later, and its target keeps its place.
        {"unschedule all of its target, then schedule again",
         [](Scheduler& s, ScheduledProbe& a, ScheduledProbe&) {
             s.unscheduleAllForTarget(&a);
             s.schedule(kTick, &a, 0, false);
         },
         {"a.tick", "b.tick"},
         {"b.tick", "a.tick", "b.tick"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scheduler local;
        ScheduledProbe a(trace, "a");
        ScheduledProbe b(trace, "b");
        local.schedule(kTick, &a, 0, false);
        local.schedule(kTock, &a, 0, false);
        local.schedule(kTick, &b, 0, false);
        // This update primes all three timers, so every timer fires in each update that follows.
        local.update(0.25f); // primes
        bool once = true;
        a.onTick = [&] {
            if (std::exchange(once, false)) {
                c.act(local, a, b);
            }
        };
        trace.clear();
        local.update(0.25f);
        EXPECT_EQ(trace, c.thisFrame);
        trace.clear();
        local.update(0.25f);
        local.update(0.25f);
        EXPECT_EQ(trace, c.nextFrames);
        // Here a has lost tock, or its whole target entry, or neither. The paused argument pauses
        // a only when this call creates a new target entry for it.
        local.schedule(kTock, &a, 0, true);
        EXPECT_EQ(local.isTargetPaused(&a), !c.aKeepsItsEntry);
    }
}

TEST_F(SchedulerTest, LimitedTimerThatAlsoUnschedulesItselfInItsLastFiring) {
    ScheduledProbe* target = probe("t");
    // Repeat 0 fires once, and that last firing also unschedules the timer itself. The target must
    // end unscheduled without being removed twice.
    scheduler.schedule(kTick, target, 0, 0, 0, false);
    target->onTick = [&] {
        scheduler.unschedule(kTick, target);
    };
    frame();
    EXPECT_EQ(frame(), Trace{"t.tick"});
    EXPECT_FALSE(scheduler.isScheduled(kTick, target));
}

TEST_F(SchedulerTest, TimerScheduledDuringTheWalkIsPrimedInTheSameFrame) {
    ScheduledProbe* first = probe("first");
    ScheduledProbe* newcomer = probe("new");
    scheduler.schedule(kTick, first, 0, false);
    first->onTick = [&] {
        scheduler.schedule(kTick, newcomer, 0, false);
    };
    frame();
    // The newcomer, scheduled while this frame's timers are walked, is primed in this same frame
    // and fires in the next one.
    EXPECT_EQ(frame(), Trace{"first.tick"});
    EXPECT_EQ(frame(), (Trace{"first.tick", "new.tick"}));
}

TEST_F(SchedulerTest, UnscheduleAllFromAPerFrameCallback) {
    ScheduledProbe* system = probe("system");
    ScheduledProbe* first = probe("first");
    ScheduledProbe* later = probe("later");
    scheduler.scheduleUpdate(system, Scheduler::PRIORITY_SYSTEM, false);
    scheduler.scheduleUpdate(first, 0, false);
    scheduler.scheduleUpdate(later, 4, false);
    scheduler.schedule(kTick, later, 0, false);
    frame();
    first->onUpdate = [&] {
        scheduler.unscheduleAll();
    };
    // System ran before first, but later and its timer are cut off in the same frame.
    EXPECT_EQ(frame(), (Trace{"system", "first"}));
    // The next frame is empty, so unscheduleAll also removed the PRIORITY_SYSTEM entry.
    EXPECT_EQ(frame(), Trace{});
    EXPECT_FALSE(scheduler.isScheduled(kTick, later));
}

TEST_F(SchedulerTest, UnscheduleAllWithMinPriority) {
    struct Case {
        int32_t minPriority;
        Trace remaining;
    };
    // "timed" has a timer and an update at -5: its update goes with its timers whatever the minimum.
    const std::vector<Case> cases = {
        {1, {"system", "minus5", "zero"}},
        {0, {"system", "minus5"}},
        {-5, {"system"}},
        {Scheduler::PRIORITY_SYSTEM, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minPriority);
        Scheduler local;
        ScheduledProbe system(trace, "system"), minus5(trace, "minus5"), timed(trace, "timed"),
            zero(trace, "zero"), plus3(trace, "plus3");
        local.scheduleUpdate(&system, Scheduler::PRIORITY_SYSTEM, false);
        local.scheduleUpdate(&minus5, -5, false);
        local.scheduleUpdate(&timed, -5, false);
        local.scheduleUpdate(&zero, 0, false);
        local.scheduleUpdate(&plus3, 3, false);
        local.schedule(kTick, &timed, 0, false);
        local.unscheduleAllWithMinPriority(c.minPriority);
        // This first update is discarded. The second one shows what remains once everything has
        // run at least once.
        local.update(0.25f);
        trace.clear();
        local.update(0.25f);
        EXPECT_EQ(trace, c.remaining);
    }
}

// ---- Pausing ----

TEST_F(SchedulerTest, PauseStopsTimersAndUpdatesAndResumeKeepsElapsedTime) {
    ScheduledProbe* target = probe("t");
    scheduler.scheduleUpdate(target, 0, false);
    scheduler.schedule(kTick, target, 1.0f, false);
    frame();
    frame();
    // The first frame primes the timer, and the next two bring elapsed to 0.5.
    frame(); // elapsed 0.5
    scheduler.pauseTarget(target);
    EXPECT_TRUE(scheduler.isTargetPaused(target));
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(frame(), Trace{});
    }
    scheduler.resumeTarget(target);
    EXPECT_FALSE(scheduler.isTargetPaused(target));
    // No time was counted while paused. After resuming, elapsed is 0.75 here and 1.0 in the next
    // frame, where the timer fires with exactly 1.0.
    EXPECT_EQ(frame(), Trace{"t"});
    EXPECT_EQ(frame(), (Trace{"t", "t.tick"}));
    EXPECT_EQ(target->values, std::vector<float>{1.0f});
}

TEST_F(SchedulerTest, PausedFlagOfTheFirstTimerAppliesToTheTarget) {
    ScheduledProbe* target = probe("t");
    // The first timer creates the target entry in a paused state. The later timer, scheduled
    // unpaused, does not unpause it.
    scheduler.schedule(kTick, target, 0, true);
    scheduler.schedule(kTock, target, 0, false);
    EXPECT_TRUE(scheduler.isTargetPaused(target));
    frame();
    EXPECT_EQ(frame(), Trace{});
    // A target the scheduler has never seen reports as not paused.
    EXPECT_FALSE(scheduler.isTargetPaused(probe("unknown")));
}

// ---- Functions from other threads ----

TEST_F(SchedulerTest, FunctionsFromAnotherThreadRunAfterTheTimersInOrder) {
    ScheduledProbe* target = probe("t");
    scheduler.scheduleUpdate(target, 0, false);
    scheduler.schedule(kTick, target, 0, false);
    frame();
    std::thread poster([&] {
        for (int i = 0; i < 3; ++i) {
            scheduler.performFunctionInEngineThread([this, i] { trace.push_back("f" + std::to_string(i)); });
        }
    });
    // Joining before the frame ensures all three functions are queued. They run after the
    // per-frame entries and the timers, in the order they were posted, and only once.
    poster.join();
    EXPECT_EQ(frame(), (Trace{"t", "t.tick", "f0", "f1", "f2"}));
    EXPECT_EQ(frame(), (Trace{"t", "t.tick"}));
}

TEST_F(SchedulerTest, FunctionHandedOverWhileFunctionsRunWaitsForTheNextUpdate) {
    scheduler.performFunctionInEngineThread([this] {
        trace.push_back("outer");
        // This function is handed over while the queue is running. It runs only in the next
        // update, so one update never keeps running functions added during that update.
        scheduler.performFunctionInEngineThread([this] { trace.push_back("inner"); });
    });
    EXPECT_EQ(frame(), Trace{"outer"});
    EXPECT_EQ(frame(), Trace{"inner"});
    EXPECT_EQ(frame(), Trace{});
}

// The poster runs while the main thread updates; every function arrives once, in order.
TEST_F(SchedulerTest, FunctionsPostedDuringUpdatesAllArriveInOrder) {
    constexpr int kCount = 2000;
    std::vector<int> seen;
    std::atomic<bool> done{false};
    // The functions write to seen only when an update runs them, on this thread.
    std::thread poster([&] {
        for (int i = 0; i < kCount; ++i) {
            scheduler.performFunctionInEngineThread([&seen, i] { seen.push_back(i); });
        }
        done = true;
    });
    while (!done) {
        scheduler.update(0.25f);
    }
    poster.join();
    // One more update after the join runs whatever was posted after the last update in the loop.
    scheduler.update(0.25f);
    ASSERT_EQ(seen.size(), static_cast<size_t>(kCount));
    for (int i = 0; i < kCount; ++i) {
        ASSERT_EQ(seen[static_cast<size_t>(i)], i);
    }
}

// ---- Null arguments and teardown ----

TEST_F(SchedulerTest, NullTargetsAndSelectorsAreIgnoredByRemoval) {
    ScheduledProbe* target = probe("t");
    scheduler.schedule(kTick, target, 0, false);
    scheduler.scheduleUpdate(target, 0, false);
    scheduler.unschedule(nullptr, target);
    scheduler.unschedule(kTick, nullptr);
    scheduler.unscheduleUpdate(nullptr);
    // Each null argument to removal is ignored, and both registrations still run.
    scheduler.unscheduleAllForTarget(nullptr);
    frame();
    EXPECT_EQ(frame(), (Trace{"t", "t.tick"}));
}

TEST_F(SchedulerTest, SchedulingWithoutATargetIsRefused) {
    // In debug builds, scheduling with a null target aborts with a message that contains "target".
    EXPECT_DEBUG_DEATH(scheduler.schedule(kTick, nullptr, 0, false), "target");
    EXPECT_DEBUG_DEATH(scheduler.schedulePerFrame([](float) {}, nullptr, 0, false), "target");
}

// The scheduler never touches a target on its way out, and frees its timers and entries.
TEST(SchedulerLifetime, DestroyingTheSchedulerDropsEverything) {
    Trace trace;
    // The scheduler is a Ref, created with a count of 1, so the release below deletes it.
    auto* scheduler = new Scheduler;
    ScheduledProbe target(trace, "t");
    scheduler->schedule(kTick, &target, 0, 3, 0.5f, false);
    scheduler->scheduleUpdate(&target, 1, false);
    scheduler->performFunctionInEngineThread([] {});
    // The timer has a 0.5 delay, so it is only primed here. The only call on the target is its
    // update.
    scheduler->update(0.25f);
    // The trace below shows that destroying the scheduler calls nothing further on the target. The
    // target is a stack object that outlives the scheduler.
    scheduler->release();
    EXPECT_EQ(trace, Trace{"t"});
}

} // namespace
} // namespace kovra
