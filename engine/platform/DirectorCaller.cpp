// The frame caller's schedule.
#include "engine/platform/DirectorCaller.h"

#include "engine/core/Log.h"
#include "engine/math/Saturate.h"

#include <cassert>
#include <cmath>
#include <utility>

namespace kovra {
namespace {

using Clock = KVDirectorCaller::Clock;

// One frame per refresh of a 60 Hz display.
constexpr double kDefaultIntervalSeconds = 1.0 / 60.0;
// Long enough for any pause; short enough that a time point plus the interval cannot overflow.
constexpr double kLongestIntervalSeconds = 3600.0;

// The seconds become a floating count of the clock's ticks, which truncateSaturating turns into
// the integer rep; with a nanosecond period, 1/60 s is 16666666.67 ticks and keeps 16666666.
Clock::duration toClockDuration(double seconds) {
    const std::chrono::duration<double, Clock::period> ticks = std::chrono::duration<double>(seconds);
    return Clock::duration(truncateSaturating<Clock::rep>(ticks.count()));
}

} // namespace

KVDirectorCaller* KVDirectorCaller::s_sharedDirectorCaller = nullptr;

KVDirectorCaller* KVDirectorCaller::sharedDirectorCaller() {
    if (s_sharedDirectorCaller == nullptr) {
        s_sharedDirectorCaller = new KVDirectorCaller();
    }
    return s_sharedDirectorCaller;
}

KVDirectorCaller* KVDirectorCaller::existingDirectorCaller() {
    return s_sharedDirectorCaller;
}

void KVDirectorCaller::destroy() {
    // Clearing the static first makes existingDirectorCaller() answer null from here on, even
    // while the deletion waits, and makes a second destroy() return at once.
    KVDirectorCaller* caller = std::exchange(s_sharedDirectorCaller, nullptr);
    if (caller == nullptr) {
        return;
    }
    caller->stopMainLoop();
    // The director's teardown destroys the caller from inside its own frame: the frame function is
    // still running then, so the deletion waits until it returns.
    if (caller->_inFrame) {
        // doCaller() checks this flag after the frame function returns and deletes the instance
        // then.
        caller->_destroyPending = true;
        return;
    }
    delete caller;
}

// Not running until startMainLoop() or setAnimationInterval(), so nextFrameTime() starts at the
// latest time point.
KVDirectorCaller::KVDirectorCaller()
    : _intervalSeconds(kDefaultIntervalSeconds), _interval(toClockDuration(kDefaultIntervalSeconds)) {}

void KVDirectorCaller::startMainLoop() {
    // Stopping first clears _scheduled, so nextFrameTime() gives the earliest time point and
    // frameDue() is true until the first frameDone().
    stopMainLoop();
    _running = true;
}

void KVDirectorCaller::stopMainLoop() {
    _running = false;
    _scheduled = false;
}

void KVDirectorCaller::setAnimationInterval(double seconds) {
    // Zero passes: frameDone() then books each next frame at the time the last one ran, so a frame
    // is due on every check.
    const bool valid = std::isfinite(seconds) && seconds >= 0.0 && seconds <= kLongestIntervalSeconds;
    assert(valid && "animation interval out of range");
    if (!valid) {
        log("KVDirectorCaller: animation interval %g s refused", seconds);
        return;
    }
    stopMainLoop();
    _intervalSeconds = seconds;
    _interval = toClockDuration(seconds);
    // The loop runs after this even if it was stopped before the call.
    startMainLoop();
}

void KVDirectorCaller::setFrameFunction(std::function<void()> frame) {
    _frame = std::move(frame);
}

void KVDirectorCaller::doCaller() {
    // The _inFrame test keeps the frame function from running itself again through doCaller().
    if (!_frame || _inFrame) {
        return;
    }
    _inFrame = true;
    _frame();
    _inFrame = false;
    if (_destroyPending) {
        // Nothing may touch a member after this, and the method returns straight away.
        delete this;
    }
}

Clock::time_point KVDirectorCaller::nextFrameTime() const {
    if (!_running) {
        return Clock::time_point::max();
    }
    return _scheduled ? _nextFrame : Clock::time_point::min();
}

bool KVDirectorCaller::frameDue(Clock::time_point now) const {
    return _running && (!_scheduled || now >= _nextFrame);
}

void KVDirectorCaller::frameDone(Clock::time_point now) {
    // now - _nextFrame is negative when the frame ran early, which does not count as falling
    // behind. With a 16 ms interval and a frame due at 100 ms, running at 105 books 116; running
    // at 120 (20 ms late) books 136.
    const bool fellBehind = !_scheduled || now - _nextFrame > _interval;
    _nextFrame = (fellBehind ? now : _nextFrame) + _interval;
    _scheduled = true;
}

} // namespace kovra
