// SDL's accelerometer as the engine's motion sensor.
#include "engine/platform/linux/SdlMotionSensor.h"

#include "engine/core/EventAcceleration.h"
#include "engine/core/Log.h"
#include "engine/platform/linux/SdlLibrary.h"

namespace kovra {
namespace {

// SDL reports metres per second squared with the reaction to gravity positive; the engine's readings
// are in units of gravity with gravity itself positive, as the phone's motion manager gives them.
class SdlMotionSensor final : public MotionSensor {
public:
    // Takes over a sensor that openSdlMotionSensor opened, along with that call's start of the
    // sensor subsystem. The destructor releases both, so the function table must outlive this
    // object.
    SdlMotionSensor(const SdlFunctions& sdl, SDL_Sensor* sensor) : _sdl(sdl), _sensor(sensor) {}
    ~SdlMotionSensor() override {
        _sdl.SDL_SensorClose(_sensor);
        // Pairs with the SDL_InitSubSystem in openSdlMotionSensor that led to this sensor.
        _sdl.SDL_QuitSubSystem(SDL_INIT_SENSOR);
    }
    SdlMotionSensor(const SdlMotionSensor&) = delete;
    SdlMotionSensor& operator=(const SdlMotionSensor&) = delete;

    bool start(double interval) override {
        // Converts the interval from seconds to milliseconds, truncated: 1/60 s gives 16 ms.
        _intervalMs = static_cast<Uint32>(interval * 1000.0);
        _running = true;
        // Zero means nothing has been read since start, so the first read after a start is never
        // held back by the interval.
        _lastReadMs = 0;
        return true;
    }
    void stop() override { _running = false; }

    bool read(Acceleration& reading) override {
        const Uint32 now = _sdl.SDL_GetTicks();
        // The unsigned subtraction stays correct when SDL's tick count wraps. With a 16 ms
        // interval and a read at 100, a call at 110 returns false and a call at 116 reads.
        if (!_running || (_lastReadMs != 0 && now - _lastReadMs < _intervalMs)) {
            return false;
        }
        // Refreshes SDL's sensor state before the data is fetched. A failed fetch leaves
        // _lastReadMs unchanged, so the next call tries again without waiting.
        _sdl.SDL_SensorUpdate();
        float data[3] = {};
        if (_sdl.SDL_SensorGetData(_sensor, data, 3) != 0) {
            return false;
        }
        _lastReadMs = now;
        // Each axis is negated and divided by standard gravity, so an SDL value of 9.80665 on an
        // axis becomes -1.
        reading.x = -data[0] / SDL_STANDARD_GRAVITY;
        reading.y = -data[1] / SDL_STANDARD_GRAVITY;
        reading.z = -data[2] / SDL_STANDARD_GRAVITY;
        // Seconds since SDL started, taken from the same tick that the throttle uses.
        reading.timestamp = now / 1000.0;
        return true;
    }

private:
    const SdlFunctions& _sdl;
    SDL_Sensor* _sensor;
    Uint32 _intervalMs = 16;
    Uint32 _lastReadMs = 0;
    bool _running = false;
};

} // namespace

std::unique_ptr<MotionSensor> openSdlMotionSensor() {
    const SdlFunctions* loaded = SdlLibrary::load();
    if (loaded == nullptr) {
        return nullptr;
    }
    const SdlFunctions& sdl = *loaded;
    // Each successful start is undone either by the sensor's destructor or by the
    // SDL_QuitSubSystem below.
    if (sdl.SDL_InitSubSystem(SDL_INIT_SENSOR) != 0) {
        log("Accelerometer: SDL's sensors are unavailable: %s", sdl.SDL_GetError());
        return nullptr;
    }
    // Takes the first accelerometer that opens; one that fails to open is skipped in favour of the
    // next.
    for (int index = 0; index < sdl.SDL_NumSensors(); ++index) {
        if (sdl.SDL_SensorGetDeviceType(index) != SDL_SENSOR_ACCEL) {
            continue;
        }
        if (SDL_Sensor* sensor = sdl.SDL_SensorOpen(index)) {
            return std::make_unique<SdlMotionSensor>(sdl, sensor);
        }
    }
    // No accelerometer opened, so the subsystem started above is released here.
    sdl.SDL_QuitSubSystem(SDL_INIT_SENSOR);
    log("Accelerometer: this machine has none");
    return nullptr;
}

} // namespace kovra
