// Device services: the motion sensor seam.
#pragma once

namespace kovra {

// What the engine asks of the device it runs on. A Linux desktop usually has no motion sensor: the
// accelerometer is then reported as absent, and only injected readings arrive
// (KVAccelerometerDispatcher).
class Device {
public:
    static bool isAccelerometerAvailable();
    static void setAccelerometerEnabled(bool enabled);
    // Seconds between readings.
    static void setAccelerometerInterval(float interval);
};

} // namespace kovra
