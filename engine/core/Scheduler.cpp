// Timers, the scheduler's per-frame lists and timer table, and the frame update.
#include "engine/core/Scheduler.h"

#include "engine/core/Log.h"

#include <cassert>
#include <iterator>
#include <utility>

namespace kovra {
namespace {

// Room for the timers of a target without growing.
constexpr ssize_t kTimerCapacity = 10;

// A null target is a programmer error: asserted in debug, refused with a line otherwise.
bool refuseNullTarget(const void* target, const char* operation) {
    if (target != nullptr) {
        return false;
    }
    // Returns true to stop the caller; with NDEBUG the assert is gone and only the log line
    // remains.
    log("Scheduler::%s: refused, the target is null", operation);
    assert(false && "scheduling needs a target");
    return true;
}

// Every timer the scheduler makes calls a selector.
TimerTargetSelector* timerAt(const _kvArray* timers, ssize_t index) {
    // Unchecked cast: schedule only ever stores TimerTargetSelector objects in these arrays.
    return static_cast<TimerTargetSelector*>(timers->objects[index]);
}

// Matches by selector alone, since each array belongs to one target and schedule refuses
// duplicates; returns -1 when absent.
ssize_t indexOfSelector(const _kvArray* timers, SEL_SCHEDULE selector) {
    for (ssize_t i = 0; i < timers->count; ++i) {
        if (timerAt(timers, i)->getSelector() == selector) {
            return i;
        }
    }
    return -1;
}

// Keeps the timer being stepped alive once its array lets go of it.
void salvageCurrentTimer(_hashSelectorEntry& entry, const Ref* removed) {
    // Dropping the array's reference could delete a timer whose update is still running, as when
    // it cancels itself. The flag keeps this to one retain per step, which stepTimersOf gives
    // back.
    if (removed == entry.currentTimer && !entry.currentTimerSalvaged) {
        entry.currentTimer->retain();
        entry.currentTimerSalvaged = true;
    }
}

} // namespace

// ---- Timer ----

Timer::Timer(Scheduler* scheduler, float interval, uint32_t repeat, float delay)
    : _scheduler(scheduler), _runForever(repeat == kRepeatForever), _useDelay(delay > 0.0f), _repeat(repeat),
      _delay(delay), _interval(interval) {}

void Timer::update(float dt) {
    // Example, interval 1 with steps of 0.5: the first step primes, and the third reaches 1 and
    // fires.
    if (_elapsed == -1.0f) {
        // A new timer starts counting on its second step.
        _elapsed = 0.0f;
        _timesExecuted = 0;
        return;
    }
    _elapsed += dt;
    if (_runForever && !_useDelay) {
        if (_elapsed >= _interval) {
            trigger();
            // Resetting drops the overshoot: interval 1 with steps of 0.7 fires at 1.4, then
            // restarts from 0.
            _elapsed = 0.0f;
        }
        return;
    }
    if (_useDelay) {
        if (_elapsed >= _delay) {
            trigger();
            // The delay path keeps its overshoot: delay 2 reached at 2.5 carries 0.5 into the
            // first interval.
            _elapsed -= _delay;
            ++_timesExecuted;
            _useDelay = false;
        }
    } else if (_elapsed >= _interval) {
        trigger();
        _elapsed = 0.0f;
        ++_timesExecuted;
    }
    // The delayed firing counts too, so repeat 2 fires three times and cancels after the third,
    // while update is still running on this timer.
    if (!_runForever && _timesExecuted > _repeat) {
        cancel();
    }
}

TimerTargetSelector::TimerTargetSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target,
                                         float interval, uint32_t repeat, float delay)
    : Timer(scheduler, interval, repeat, delay), _target(target), _selector(selector) {}

void TimerTargetSelector::trigger() {
    // A null target or selector skips the call, yet the firing still counts toward the repeat
    // limit.
    if (_target != nullptr && _selector != nullptr) {
        (_target->*_selector)(_elapsed);
    }
}

void TimerTargetSelector::cancel() {
    // Selectors are unique per target, so this finds exactly this timer.
    _scheduler->unschedule(_selector, _target);
}

// ---- Scheduler: creation ----

Scheduler::Scheduler() = default;

Scheduler::~Scheduler() {
    unscheduleAll();
}

// ---- Scheduler: timers ----

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, uint32_t repeat, float delay,
                         bool paused) {
    if (refuseNullTarget(target, "schedule")) {
        return;
    }
    // The paused argument only applies to a newly created entry; an existing one keeps its state.
    _hashSelectorEntry& entry = timerEntryFor(target, paused);
    const ssize_t existing = indexOfSelector(entry.timers, selector);
    // The existing timer keeps its repeat, delay and elapsed time.
    if (existing != -1) {
        Timer* timer = timerAt(entry.timers, existing);
        log("Scheduler::schedule: selector already scheduled, only its interval changed (%.4f to %.4f)",
            static_cast<double>(timer->getInterval()), static_cast<double>(interval));
        timer->setInterval(interval);
        return;
    }
    auto* timer = new TimerTargetSelector(this, selector, target, interval, repeat, delay);
    kvArrayAppendObject(entry.timers, timer);
    // The array holds its own reference, so this release leaves it the only owner.
    timer->release();
}

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused) {
    schedule(selector, target, interval, kRepeatForever, 0.0f, paused);
}

void Scheduler::unschedule(SEL_SCHEDULE selector, Ref* target) {
    if (selector == nullptr) {
        return;
    }
    _hashSelectorEntry* entry = findTimerEntry(target);
    if (entry == nullptr) {
        return;
    }
    const ssize_t index = indexOfSelector(entry->timers, selector);
    if (index == -1) {
        return;
    }
    // Salvaged first, since the removal may otherwise delete the timer whose update called this.
    salvageCurrentTimer(*entry, entry->timers->objects[index]);
    kvArrayRemoveObjectAtIndex(entry->timers, index);
    // The step loop continues with the timer that moved into the removed slot.
    if (entry->timerIndex >= index) {
        // Example: while stepping index 2, removing 2 or 0 makes it 1, and the loop's increment
        // lands on the timer that followed; removing 3 leaves it.
        --entry->timerIndex;
    }
    releaseTimerEntryIfEmpty(*entry);
}

bool Scheduler::isScheduled(SEL_SCHEDULE selector, Ref* target) const {
    const _hashSelectorEntry* entry = findTimerEntry(target);
    return entry != nullptr && selector != nullptr && indexOfSelector(entry->timers, selector) != -1;
}

_hashSelectorEntry* Scheduler::findTimerEntry(const void* target) const {
    if (target == nullptr) {
        return nullptr;
    }
    const auto found = _hashForTimers.find(target);
    // List elements never move, so this address lasts until the element is erased.
    return found == _hashForTimers.end() ? nullptr : &*found->second;
}

_hashSelectorEntry& Scheduler::timerEntryFor(Ref* target, bool paused) {
    if (_hashSelectorEntry* entry = findTimerEntry(target)) {
        return *entry;
    }
    _timerEntries.push_back({kvArrayNew(kTimerCapacity), target, 0, nullptr, false, paused});
    _hashForTimers.emplace(target, std::prev(_timerEntries.end()));
    return _timerEntries.back();
}

void Scheduler::removeTimerEntry(_hashSelectorEntry& entry) {
    // The list erase destroys entry, so the lookup comes first and the table entry holding the
    // iterator goes last.
    const auto found = _hashForTimers.find(entry.target);
    kvArrayFree(entry.timers);
    _timerEntries.erase(found->second);
    _hashForTimers.erase(found);
}

// The entry being stepped stays until its step ends; the walk still stands on it.
void Scheduler::releaseTimerEntryIfEmpty(_hashSelectorEntry& entry) {
    if (entry.timers->count != 0) {
        return;
    }
    if (&entry == _currentTarget) {
        _currentTargetSalvaged = true;
        return;
    }
    removeTimerEntry(entry);
}

void Scheduler::stepTimers(float dt) {
    // Entries added meanwhile are reached in this walk; any entry but the current one may go.
    for (auto it = _timerEntries.begin(); it != _timerEntries.end();) {
        _hashSelectorEntry& entry = *it;
        _currentTarget = &entry;
        _currentTargetSalvaged = false;
        if (!entry.paused) {
            stepTimersOf(entry, dt);
        }
        // Advanced before any removal, since erasing a list node invalidates only iterators to
        // that node.
        ++it;
        // Checked again: a timer scheduled on the target after it emptied keeps the entry.
        if (_currentTargetSalvaged && entry.timers->count == 0) {
            removeTimerEntry(entry);
        }
    }
}

void Scheduler::stepTimersOf(_hashSelectorEntry& entry, float dt) {
    // The array may shrink or grow under each step; unschedule keeps the index in step with it.
    for (entry.timerIndex = 0; entry.timerIndex < entry.timers->count; ++entry.timerIndex) {
        entry.currentTimer = timerAt(entry.timers, entry.timerIndex);
        entry.currentTimerSalvaged = false;
        entry.currentTimer->update(dt);
        // Gives back the salvage reference; the timer may be deleted here.
        if (entry.currentTimerSalvaged) {
            entry.currentTimer->release();
        }
        // Cleared so that removals outside a step find no current timer to salvage.
        entry.currentTimer = nullptr;
    }
}

// ---- Scheduler: per-frame callbacks ----

void Scheduler::schedulePerFrame(const std::function<void(float)>& callback, void* target, int32_t priority,
                                 bool paused) {
    if (refuseNullTarget(target, "schedulePerFrame")) {
        return;
    }
    const auto found = _hashForUpdates.find(target);
    if (found != _hashForUpdates.end()) {
        _listEntry& entry = *found->second.entry;
        // An entry cannot move while update walks the lists, so it then keeps its priority.
        if (entry.priority == priority || _updateHashLocked) {
            entry.markedForDeletion = false;
            entry.paused = paused;
            return;
        }
        unscheduleUpdate(target);
    }
    insertPerFrame(callback, target, priority, paused);
}

void Scheduler::unscheduleUpdate(void* target) {
    const auto found = _hashForUpdates.find(target);
    if (target == nullptr || found == _hashForUpdates.end()) {
        return;
    }
    // Erasing now could invalidate the walk's iterators, so the entry stays, skipped, until update
    // sweeps it.
    if (_updateHashLocked) {
        found->second.entry->markedForDeletion = true;
        _anyMarkedForDeletion = true;
        return;
    }
    found->second.list->erase(found->second.entry);
    _hashForUpdates.erase(found);
}

Scheduler::PerFrameList& Scheduler::listFor(int32_t priority) {
    // Example: -5 picks the negative list, 0 the zero list, 3 the positive list.
    if (priority < 0) {
        return _updatesNegList;
    }
    return priority == 0 ? _updates0List : _updatesPosList;
}

void Scheduler::insertPerFrame(const std::function<void(float)>& callback, void* target, int32_t priority,
                               bool paused) {
    PerFrameList& list = listFor(priority);
    // Before the first entry of a higher priority, so that equal priorities run oldest first. Searched
    // from the back: appending (every priority 0, a new highest) costs nothing.
    auto position = list.end();
    // Example: priorities 1, 3, 3, 7 and a new 3: the search passes 7 and inserts before it, after
    // the existing 3s.
    while (position != list.begin() && std::prev(position)->priority > priority) {
        --position;
    }
    const auto inserted = list.insert(position, {callback, target, priority, paused, false});
    // The stored iterator lets unscheduleUpdate erase the node without a search.
    _hashForUpdates.emplace(target, UpdateHashEntry{&list, inserted});
}

void Scheduler::runPerFrame(PerFrameList& list, float dt) {
    // Nothing leaves a list while update runs, so the next entry stays valid across the callback.
    for (auto it = list.begin(); it != list.end();) {
        _listEntry& entry = *it;
        ++it;
        if (!entry.paused && !entry.markedForDeletion) {
            entry.callback(dt);
        }
    }
}

void Scheduler::removeMarkedEntries(PerFrameList& list) {
    for (auto it = list.begin(); it != list.end();) {
        if (!it->markedForDeletion) {
            ++it;
            continue;
        }
        // The target is read from the node before erase, which returns the next node.
        _hashForUpdates.erase(it->target);
        it = list.erase(it);
    }
}

void Scheduler::unscheduleUpdatesFrom(PerFrameList& list, int32_t minPriority) {
    for (auto it = list.begin(); it != list.end();) {
        _listEntry& entry = *it;
        // Advanced first: outside update, unscheduleUpdate erases the current node.
        ++it;
        if (entry.priority >= minPriority) {
            unscheduleUpdate(entry.target);
        }
    }
}

// ---- Scheduler: removing and pausing targets ----

void Scheduler::unscheduleAllForTarget(void* target) {
    if (_hashSelectorEntry* entry = findTimerEntry(target)) {
        // Salvaged only while still in the array; a current timer removed earlier in the step was
        // salvaged then, and outside a step it is null.
        if (kvArrayContainsObject(entry->timers, entry->currentTimer)) {
            salvageCurrentTimer(*entry, entry->currentTimer);
        }
        kvArrayRemoveAllObjects(entry->timers);
        releaseTimerEntryIfEmpty(*entry);
    }
    unscheduleUpdate(target);
}

void Scheduler::unscheduleAllWithMinPriority(int32_t minPriority) {
    for (auto it = _timerEntries.begin(); it != _timerEntries.end();) {
        // The target is read and the iterator advanced first, as the call may erase this entry.
        void* target = it->target;
        ++it;
        unscheduleAllForTarget(target);
    }
    unscheduleUpdatesFrom(_updatesNegList, minPriority);
    unscheduleUpdatesFrom(_updates0List, minPriority);
    unscheduleUpdatesFrom(_updatesPosList, minPriority);
}

void Scheduler::unscheduleAll() {
    // PRIORITY_SYSTEM is INT32_MIN, so every per-frame callback qualifies.
    unscheduleAllWithMinPriority(PRIORITY_SYSTEM);
}

void Scheduler::pauseTarget(void* target) {
    setTargetPaused(target, true);
}

void Scheduler::resumeTarget(void* target) {
    setTargetPaused(target, false);
}

bool Scheduler::isTargetPaused(void* target) const {
    // The timer entry answers first; the per-frame flag counts only for a target without timers.
    if (const _hashSelectorEntry* entry = findTimerEntry(target)) {
        return entry->paused;
    }
    const auto found = _hashForUpdates.find(target);
    return found != _hashForUpdates.end() && found->second.entry->paused;
}

void Scheduler::setTargetPaused(void* target, bool paused) {
    // A target with nothing scheduled is ignored; the pause is not remembered for later
    // scheduling.
    if (_hashSelectorEntry* entry = findTimerEntry(target)) {
        entry->paused = paused;
    }
    const auto found = _hashForUpdates.find(target);
    if (found != _hashForUpdates.end()) {
        found->second.entry->paused = paused;
    }
}

// ---- Scheduler: the frame ----

void Scheduler::update(float dt) {
    // The lock covers the timer step too, so timers that unschedule a per-frame callback only mark
    // it.
    _updateHashLocked = true;
    runPerFrame(_updatesNegList, dt);
    runPerFrame(_updates0List, dt);
    runPerFrame(_updatesPosList, dt);
    stepTimers(dt);
    // Swept only after every walk, so no walk holds an iterator to a removed node.
    if (_anyMarkedForDeletion) {
        removeMarkedEntries(_updatesNegList);
        removeMarkedEntries(_updates0List);
        removeMarkedEntries(_updatesPosList);
        _anyMarkedForDeletion = false;
    }
    _updateHashLocked = false;
    _currentTarget = nullptr;
    // Run after the lock is released, so their unschedules take effect at once.
    performWaitingFunctions();
}

void Scheduler::performFunctionInEngineThread(std::function<void()> function) {
    _handedOver.post(std::move(function));
}

void Scheduler::performWaitingFunctions() {
    _handedOver.drain();
}

} // namespace kovra
