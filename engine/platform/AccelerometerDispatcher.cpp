// The accelerometer's native side: sensor readings and injected ones, queued for the main thread.
#include "engine/platform/AccelerometerDispatcher.h"

#include "engine/core/Log.h"
#include "engine/platform/MotionSensor.h"

#include <cmath>

namespace kovra {
namespace {

// Built by the first sharedAccelerometerDispatcher call and deleted by destroyInstance; nothing
// else owns it.
KVAccelerometerDispatcher* s_sharedDispatcher = nullptr;

} // namespace

// x and y are copied first because each landscape case writes one axis and then reads the other; z
// is never touched. For example, with LandscapeRight, (0.5, 0.2) becomes (-0.2, 0.5), and with
// LandscapeLeft it becomes (0.2, -0.5).
bool adjustToInterfaceOrientation(Acceleration& acceleration, int orientation) {
    const double x = acceleration.x;
    const double y = acceleration.y;
    switch (static_cast<InterfaceOrientation>(orientation)) {
    case InterfaceOrientation::Portrait:
        return true;
    case InterfaceOrientation::PortraitUpsideDown:
        acceleration.x = -x;
        acceleration.y = -y;
        return true;
    case InterfaceOrientation::LandscapeRight:
        acceleration.x = -y;
        acceleration.y = x;
        return true;
    case InterfaceOrientation::LandscapeLeft:
        acceleration.x = y;
        acceleration.y = -x;
        return true;
    }
    // Reached for any int outside 1 to 4, because the switch has no default; deliverPending then
    // drops that reading.
    log("unknow orientation");
    return false;
}

KVAccelerometerDispatcher* KVAccelerometerDispatcher::sharedAccelerometerDispatcher() {
    if (s_sharedDispatcher == nullptr) {
        s_sharedDispatcher = new KVAccelerometerDispatcher();
    }
    return s_sharedDispatcher;
}

// Deleting a null pointer does nothing, so a second call in a row is harmless.
void KVAccelerometerDispatcher::destroyInstance() {
    delete s_sharedDispatcher;
    s_sharedDispatcher = nullptr;
}

// The old sensor is stopped and the new one started only while enabled; otherwise the new sensor
// waits for setAccelerometerEnabled(true). The result of start is ignored here.
void KVAccelerometerDispatcher::setSensor(std::unique_ptr<MotionSensor> sensor) {
    if (_sensor != nullptr && isAccelerometerEnabled()) {
        _sensor->stop();
    }
    _sensor = std::move(sensor);
    if (_sensor != nullptr && isAccelerometerEnabled()) {
        _sensor->start(_interval);
    }
}

bool KVAccelerometerDispatcher::isAccelerometerEnabled() const {
    std::lock_guard lock(_mutex);
    return _enabled;
}

void KVAccelerometerDispatcher::setAccelerometerEnabled(bool enabled) {
    {
        std::lock_guard lock(_mutex);
        // Returns early when nothing changes, so the sensor is not started twice; disabling also
        // throws away readings that were queued but not yet delivered.
        if (_enabled == enabled) {
            return;
        }
        _enabled = enabled;
        if (!enabled) {
            _pending.clear();
        }
    }
    // The sensor is started or stopped after the lock is released.
    if (_sensor == nullptr) {
        return;
    }
    if (!enabled) {
        _sensor->stop();
    } else if (!_sensor->start(_interval)) {
        log("Accelerometer: the motion sensor did not start");
    }
}

void KVAccelerometerDispatcher::setAccelerometerInterval(double interval) {
    // The negated comparison also refuses NaN, since any comparison with NaN is false.
    if (!(interval > 0.0) || !std::isfinite(interval)) {
        log("Accelerometer: refused the interval %g", interval);
        return;
    }
    _interval = interval;
    // While enabled, start is called again so that the running sensor takes the new interval.
    if (_sensor != nullptr && isAccelerometerEnabled()) {
        _sensor->start(_interval);
    }
}

void KVAccelerometerDispatcher::injectReading(double x, double y, double z, double timestamp) {
    queue(Acceleration(x, y, z, timestamp));
}

// Readings that arrive while disabled are dropped. Once the queue holds 64 readings, each new push
// evicts the oldest, so the 65th reading removes the first.
void KVAccelerometerDispatcher::queue(const Acceleration& reading) {
    std::lock_guard lock(_mutex);
    if (!_enabled) {
        return;
    }
    _pending.push_back(reading);
    if (_pending.size() > kMaxPendingReadings) {
        _pending.pop_front();
    }
}

void KVAccelerometerDispatcher::deliverPending() {
    Acceleration reading;
    // At most one sensor reading is taken per frame, and it goes through queue so the cap applies
    // to it too.
    if (_sensor != nullptr && isAccelerometerEnabled() && _sensor->read(reading)) {
        queue(reading);
    }
    std::deque<Acceleration> readings;
    {
        std::lock_guard lock(_mutex);
        // The queue is swapped out under the lock, and the sink then runs without the lock held. A
        // reading injected during delivery waits for the next frame.
        readings.swap(_pending);
    }
    for (Acceleration& acceleration : readings) {
        // The orientation is read at delivery, not when the reading was queued. Without a sink,
        // readings are still consumed and then discarded.
        if (adjustToInterfaceOrientation(acceleration, _orientation) && _sink) {
            _sink(acceleration);
        }
    }
}

} // namespace kovra
