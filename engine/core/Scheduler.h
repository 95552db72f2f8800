// The scheduler: per-frame callbacks in three priority lists, per-target timers, and functions that
// other threads hand over to the main thread.
#pragma once

#include "engine/core/KvArray.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/Ref.h"

#include <cstdint>
#include <functional>
#include <list>
#include <unordered_map>
#include <vector>

namespace kovra {

class Scheduler;

// A member function of a target that a timer calls with the time accumulated since its last firing.
using SEL_SCHEDULE = void (Ref::*)(float);
#define schedule_selector(selector) static_cast<kovra::SEL_SCHEDULE>(&selector)

// The repeat count of a timer that never stops (deliberately not UINT32_MAX).
constexpr uint32_t kRepeatForever = 0xFFFFFFFEu;

// ---- Timers ----

// Counts time for one scheduled call: an optional first delay, then an interval, a limited number
// of times or for ever. The first update after scheduling only primes it.
class Timer : public Ref {
public:
    ~Timer() override = default;

    // Calls what the timer stands for.
    virtual void trigger() = 0;
    // Asks the scheduler to drop this timer.
    virtual void cancel() = 0;

    void update(float dt);

    float getInterval() const { return _interval; }
    void setInterval(float interval) { _interval = interval; }

protected:
    Timer(Scheduler* scheduler, float interval, uint32_t repeat, float delay);

    Scheduler* _scheduler;  // not retained: the scheduler owns the timer
    float _elapsed = -1.0f; // -1 until primed, then the time since the last firing
    bool _runForever;
    bool _useDelay; // the first delay is still pending
    uint32_t _timesExecuted = 0;
    uint32_t _repeat; // firings after the first
    float _delay;
    float _interval;
};

// A timer that calls a member function of its target. The target is not retained.
class TimerTargetSelector : public Timer {
public:
    TimerTargetSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target, float interval,
                        uint32_t repeat, float delay);

    void trigger() override;
    void cancel() override;

    SEL_SCHEDULE getSelector() const { return _selector; }
    Ref* getTarget() const { return _target; }

private:
    Ref* _target;
    SEL_SCHEDULE _selector;
};

// ---- Scheduler records ----

// One per-frame callback. Removal while the scheduler updates only sets the mark.
struct _listEntry {
    std::function<void(float)> callback;
    void* target; // the key of the update table
    int32_t priority;
    bool paused;
    bool markedForDeletion;
};

// The timers of one target, with the state that lets a timer be removed while it is being stepped.
struct _hashSelectorEntry {
    _kvArray* timers; // retains its timers
    void* target;
    int32_t timerIndex; // the timer being stepped
    Timer* currentTimer;
    bool currentTimerSalvaged; // removed while stepping; retained until its step ends
    bool paused;
};

// ---- Scheduler ----

// Runs the time-driven work of a frame: per-frame callbacks by priority (negative, zero in order of
// registration, positive; equal priorities newest last), then timers by target in order of
// insertion, then the functions handed over from other threads. Changes made by the callbacks are
// safe: removals are deferred while the frame runs. Targets are never retained, so a target must
// unschedule itself before it goes away. Everything but performFunctionInEngineThread belongs to
// the main thread.
class Scheduler : public Ref {
public:
    // Runs before everything else (the action manager).
    static constexpr int32_t PRIORITY_SYSTEM = INT32_MIN;

    Scheduler();
    ~Scheduler() override;

    void update(float dt);

    // Scheduling a selector the target already has only changes that timer's interval.
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, uint32_t repeat, float delay,
                  bool paused);
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused);
    void unschedule(SEL_SCHEDULE selector, Ref* target);
    bool isScheduled(SEL_SCHEDULE selector, Ref* target) const;

    // Calls target->update(dt) every frame.
    template <class T> void scheduleUpdate(T* target, int32_t priority, bool paused) {
        schedulePerFrame([target](float dt) { target->update(dt); }, target, priority, paused);
    }
    // One callback per target. Scheduling again with the same priority (or while update runs, when
    // the entry keeps its priority) only revives the entry and sets its paused flag.
    void schedulePerFrame(const std::function<void(float)>& callback, void* target, int32_t priority,
                          bool paused);
    void unscheduleUpdate(void* target);

    // Every timer of the target and its per-frame callback.
    void unscheduleAllForTarget(void* target);
    // Every timer, and the per-frame callbacks with at least the given priority.
    void unscheduleAllWithMinPriority(int32_t minPriority);
    void unscheduleAll();

    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(void* target) const;

    // Any thread: the function runs on the main thread at the end of the next update.
    void performFunctionInEngineThread(std::function<void()> function);
    // Runs the functions handed over so far (those handed over meanwhile wait for the next call).
    // Update ends with it; the host calls it between frames while the frame loop is stopped.
    void performWaitingFunctions();

private:
    using PerFrameList = std::list<_listEntry>;
    struct UpdateHashEntry {
        PerFrameList* list;
        PerFrameList::iterator entry;
    };
    using TimerEntries = std::list<_hashSelectorEntry>;

    PerFrameList& listFor(int32_t priority);
    void insertPerFrame(const std::function<void(float)>& callback, void* target, int32_t priority,
                        bool paused);
    void runPerFrame(PerFrameList& list, float dt);
    void removeMarkedEntries(PerFrameList& list);
    void unscheduleUpdatesFrom(PerFrameList& list, int32_t minPriority);

    _hashSelectorEntry* findTimerEntry(const void* target) const;
    _hashSelectorEntry& timerEntryFor(Ref* target, bool paused);
    void removeTimerEntry(_hashSelectorEntry& entry);
    void releaseTimerEntryIfEmpty(_hashSelectorEntry& entry);
    void stepTimers(float dt);
    void stepTimersOf(_hashSelectorEntry& entry, float dt);

    void setTargetPaused(void* target, bool paused);

    PerFrameList _updatesNegList; // ascending by priority
    PerFrameList _updates0List;   // in order of registration
    PerFrameList _updatesPosList; // ascending by priority
    std::unordered_map<void*, UpdateHashEntry> _hashForUpdates;
    bool _anyMarkedForDeletion = false; // spares the sweep on frames without removals

    TimerEntries _timerEntries; // in order of insertion
    std::unordered_map<const void*, TimerEntries::iterator> _hashForTimers;
    _hashSelectorEntry* _currentTarget = nullptr;
    bool _currentTargetSalvaged = false; // lost its last timer while stepping; removed after its step

    bool _updateHashLocked = false; // true for the whole of update

    MainThreadQueue _handedOver; // functions from other threads
};

} // namespace kovra
