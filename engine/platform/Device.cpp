// Device services on Linux: the motion part forwards to the accelerometer dispatcher.
#include "engine/platform/Device.h"

#include "engine/platform/AccelerometerDispatcher.h"

namespace kovra {

bool Device::isAccelerometerAvailable() {
    return KVAccelerometerDispatcher::sharedAccelerometerDispatcher()->hasSensor();
}

void Device::setAccelerometerEnabled(bool enabled) {
    KVAccelerometerDispatcher::sharedAccelerometerDispatcher()->setAccelerometerEnabled(enabled);
}

void Device::setAccelerometerInterval(float interval) {
    KVAccelerometerDispatcher::sharedAccelerometerDispatcher()->setAccelerometerInterval(interval);
}

} // namespace kovra
