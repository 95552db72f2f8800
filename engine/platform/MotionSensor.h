// The seam to a motion sensor: the window back end offers one where the machine has an accelerometer.
#pragma once

namespace kovra {

class Acceleration;

// Read on the main thread, once per frame, while the accelerometer is on.
class MotionSensor {
public:
    virtual ~MotionSensor() = default;

    // Starts readings about `interval` seconds apart; false when the sensor cannot start.
    virtual bool start(double interval) = 0;
    virtual void stop() = 0;
    // Fills in the newest reading (in units of gravity, seconds) when one arrived since the last call.
    virtual bool read(Acceleration& reading) = 0;
};

} // namespace kovra
