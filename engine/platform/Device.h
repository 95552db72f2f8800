// Device services: the motion sensor seam.
#pragma once

namespace kovra {

// What the engine asks of the device it runs on. A Linux desktop has no motion sensor: the
// accelerometer is reported as absent and switching it on or off changes nothing.
class Device {
public:
    static bool isAccelerometerAvailable();
    static void setAccelerometerEnabled(bool enabled);
    // Seconds between readings.
    static void setAccelerometerInterval(float interval);
};

} // namespace kovra
