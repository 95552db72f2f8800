// The frame caller: the host's stand-in for a display link. It keeps the frame schedule and calls
// the director's main loop; the host's run loop asks it when the next frame is due.
#pragma once

#include <chrono>
#include <functional>

namespace kovra {

// One instance for the process. Holds no thread and never sleeps: the run loop waits until
// nextFrameTime(), then calls doCaller() and frameDone() for each due frame. Frames are paced on a
// steady schedule at the animation interval, which is kept in seconds. Main thread only.
class KVDirectorCaller {
public:
    using Clock = std::chrono::steady_clock;

    static KVDirectorCaller* sharedDirectorCaller();
    // The instance when one exists; never builds one.
    static KVDirectorCaller* existingDirectorCaller();
    // Stops the loop and destroys the instance (after the frame, when called from inside one).
    static void destroy();

    // Restarts the schedule: the first frame is due at once.
    void startMainLoop();
    void stopMainLoop();
    // Takes the new interval and restarts the loop, as a new display link would. Refuses (logged)
    // a negative, non-finite or longer than an hour interval.
    void setAnimationInterval(double seconds);

    bool isRunning() const { return _running; }
    double getAnimationInterval() const { return _intervalSeconds; }

    // The director installs its main loop here.
    void setFrameFunction(std::function<void()> frame);
    // Runs one frame: calls the frame function, when there is one. The caller may be destroyed by the
    // frame itself; callers must not touch it afterwards without asking existingDirectorCaller().
    void doCaller();

    // When the next frame is due: the earliest time point when none has run since the start, the
    // latest when the loop is stopped.
    Clock::time_point nextFrameTime() const;
    bool frameDue(Clock::time_point now) const;
    // Books the frame that ran at `now`: the next one is due one interval after this one was due,
    // or one interval after now when the loop fell more than an interval behind.
    void frameDone(Clock::time_point now);

private:
    KVDirectorCaller();
    KVDirectorCaller(const KVDirectorCaller&) = delete;
    KVDirectorCaller& operator=(const KVDirectorCaller&) = delete;

    static KVDirectorCaller* s_sharedDirectorCaller;

    std::function<void()> _frame;
    double _intervalSeconds;
    Clock::duration _interval; // the same, in clock ticks
    Clock::time_point _nextFrame;
    bool _running = false;
    bool _scheduled = false; // a frame has run since the start, so _nextFrame holds
    bool _inFrame = false;
    bool _destroyPending = false;
};

} // namespace kovra
