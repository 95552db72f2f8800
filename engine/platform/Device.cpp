// Device services on Linux: no motion sensor.
#include "engine/platform/Device.h"

namespace kovra {

bool Device::isAccelerometerAvailable() {
    return false;
}

void Device::setAccelerometerEnabled(bool) {}

void Device::setAccelerometerInterval(float) {}

} // namespace kovra
