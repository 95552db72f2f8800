// The host's device services.
#include "app/native/DeviceServices.h"

#include "engine/core/Console.h"
#include "engine/platform/AccelerometerDispatcher.h"
#include "engine/platform/linux/SdlMotionSensor.h"
#include "engine/scene/Director.h"

namespace kovra {

// A headless run never looks for a sensor, and a machine without one leaves the dispatcher as it
// was.
bool startDeviceServices(const HostOptions& options) {
    if (!options.headless) {
        if (auto sensor = openSdlMotionSensor()) {
            KVAccelerometerDispatcher::sharedAccelerometerDispatcher()->setSensor(std::move(sensor));
        }
    }
    // A port of zero means no console was asked for, so this succeeds; otherwise the result is
    // whether listenOnTCP took that port on the given address.
    return options.consolePort == 0 ||
           Director::getInstance()->getConsole()->listenOnTCP(options.consolePort, options.consoleAddress);
}

} // namespace kovra
