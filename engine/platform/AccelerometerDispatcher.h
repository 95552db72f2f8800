// The accelerometer's native side: readings from a sensor or injected by a test, turned to the
// interface orientation and handed to the engine on the main thread.
#pragma once

#include "engine/core/EventAcceleration.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace kovra {

class MotionSensor;

// The interface orientations, numbered as the phone numbers them.
enum class InterfaceOrientation {
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeRight = 3,
    LandscapeLeft = 4,
};

// A reading along the device's axes as the interface sees it. Portrait upside down turns both axes
// (x becomes -x, y becomes -y). False, with a log line, for a value that is none of the four.
bool adjustToInterfaceOrientation(Acceleration& acceleration, int orientation);

// One for the process. A desktop has no accelerometer unless the host installs a sensor; readings
// can always be injected. Readings count only between an enable and a disable; they are queued and
// delivered by deliverPending, which the director calls each frame on the main thread.
class KVAccelerometerDispatcher {
public:
    // Receives each adjusted reading; the director installs one that dispatches the acceleration event.
    using Sink = std::function<void(const Acceleration&)>;

    // At most this many readings wait for the next frame; the oldest go first.
    static constexpr std::size_t kMaxPendingReadings = 64;

    static KVAccelerometerDispatcher* sharedAccelerometerDispatcher();
    // Drops the shared instance (its sensor with it); the next use builds a fresh one.
    static void destroyInstance();

    void setSensor(std::unique_ptr<MotionSensor> sensor);
    bool hasSensor() const { return _sensor != nullptr; }
    void setSink(Sink sink) { _sink = std::move(sink); }

    void setAccelerometerEnabled(bool enabled);
    bool isAccelerometerEnabled() const;
    // Seconds between readings; non-positive or non-finite values are refused with a log line.
    void setAccelerometerInterval(double interval);
    double getAccelerometerInterval() const { return _interval; }

    // The game is landscape-only: landscape left unless a test or the host says otherwise.
    void setInterfaceOrientation(int orientation) { _orientation = orientation; }
    int getInterfaceOrientation() const { return _orientation; }

    // Any thread: a reading as the sensor would give it (device axes, units of gravity, seconds).
    void injectReading(double x, double y, double z, double timestamp);
    // Main thread: reads the sensor, then adjusts and hands every waiting reading to the sink.
    void deliverPending();

private:
    KVAccelerometerDispatcher() = default;

    void queue(const Acceleration& reading);

    std::unique_ptr<MotionSensor> _sensor;
    Sink _sink;
    double _interval = 1.0 / 60.0;
    int _orientation = static_cast<int>(InterfaceOrientation::LandscapeLeft);
    mutable std::mutex _mutex; // guards the two below: tests inject from any thread
    std::deque<Acceleration> _pending;
    bool _enabled = false;
};

} // namespace kovra
