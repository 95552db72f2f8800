// The OpenAL device layer: the default output device or OpenAL Soft's loopback device.
#include "engine/audio/linux/OpenALDevice.h"

#include "engine/audio/linux/MusicSourceThread.h"
#include "engine/audio/linux/OpenALContext.h"
#include "engine/core/Log.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cstdlib>
#include <dlfcn.h>
#include <utility>

namespace kovra {

struct OpenALDevice::Handles {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    ALCcontext* music = nullptr;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
};

namespace {

struct LoopbackFunctions {
    LPALCLOOPBACKOPENDEVICESOFT openDevice = nullptr;
    LPALCISRENDERFORMATSUPPORTEDSOFT isFormatSupported = nullptr;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
};

// The extension's entry points, looked up once; all null when the library lacks it.
const LoopbackFunctions& loopbackFunctions() {
    static const LoopbackFunctions functions = [] {
        LoopbackFunctions found;
        if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") != ALC_TRUE) {
            return found;
        }
        found.openDevice = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        found.isFormatSupported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
            alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
        found.renderSamples =
            reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        return found;
    }();
    return functions;
}

// The ALSA library's error handler type; its header is not needed for one call.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error,
                                  const char* format, ...);

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// OpenAL Soft loads the same library later and finds the handler set. The library stays loaded, so
// the handler is never reset.
void silenceAlsaErrors() {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (alsa == nullptr) {
        return;
    }
    using SetHandler = int (*)(AlsaErrorHandler);
    if (auto setHandler = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) {
        setHandler(&ignoreAlsaError);
    }
}

// The music's context current on the calling thread only, the process's current context left as it
// is.
std::shared_ptr<MusicSourceThread> musicThreadOf(ALCcontext* music) {
    return std::make_shared<MusicSourceThread>([music] {
        return alcIsExtensionPresent(nullptr, "ALC_EXT_thread_local_context") == ALC_TRUE &&
               alcSetThreadContext(music) == ALC_TRUE;
    });
}

ALCenum channelLayout(int channels) {
    return channels == 1 ? ALC_MONO_SOFT : ALC_STEREO_SOFT;
}

// Creates the device's context, then the music's; on failure destroys what was made and closes the
// device too, so that nothing is left open. A loopback device takes a context only with its render
// format; on another device the music's context takes no attributes, so that it keeps the device's
// (no sends) and the running device is not reset for it.
bool createContexts(ALCdevice* device, const std::vector<ALCint>& renderFormat, ALCcontext*& context,
                    ALCcontext*& music) {
    context = createContextWithoutSends(device, renderFormat);
    if (context != nullptr) {
        music = renderFormat.empty() ? alcCreateContext(device, nullptr)
                                     : createContextWithoutSends(device, renderFormat);
        if (music != nullptr) {
            return true;
        }
        alcDestroyContext(context);
    }
    alcCloseDevice(device);
    return false;
}

} // namespace

void OpenALDevice::quietOutputSearch() {
    if (std::getenv("ALSOFT_LOGLEVEL") != nullptr) {
        return;
    }
    ::setenv("ALSOFT_LOGLEVEL", "0", 0);
    silenceAlsaErrors();
}

std::unique_ptr<OpenALDevice> OpenALDevice::openDefault() {
    auto handles = std::make_unique<Handles>();
    handles->device = alcOpenDevice(nullptr);
    if (handles->device == nullptr) {
        log("No sound output can be opened (no sound card?): running without sound");
        return nullptr;
    }
    if (!createContexts(handles->device, {}, handles->context, handles->music)) {
        log("OpenAL: cannot create a context on the default output device");
        return nullptr;
    }
    return std::unique_ptr<OpenALDevice>(new OpenALDevice(std::move(handles)));
}

std::unique_ptr<OpenALDevice> OpenALDevice::openLoopback() {
    return openLoopback(LoopbackFormat());
}

std::unique_ptr<OpenALDevice> OpenALDevice::openLoopback(const LoopbackFormat& format) {
    const LoopbackFunctions& functions = loopbackFunctions();
    if (functions.openDevice == nullptr || functions.isFormatSupported == nullptr ||
        functions.renderSamples == nullptr) {
        log("OpenAL: the loopback device (ALC_SOFT_loopback) is missing");
        return nullptr;
    }
    if (format.frequency <= 0 || format.channels < 1 || format.channels > 2) {
        log("OpenAL: loopback format of %d Hz, %d channels refused", format.frequency, format.channels);
        return nullptr;
    }
    auto handles = std::make_unique<Handles>();
    handles->renderSamples = functions.renderSamples;
    handles->device = functions.openDevice(nullptr);
    if (handles->device == nullptr) {
        log("OpenAL: cannot open the loopback device");
        return nullptr;
    }
    if (functions.isFormatSupported(handles->device, format.frequency, channelLayout(format.channels),
                                    ALC_FLOAT_SOFT) != ALC_TRUE) {
        alcCloseDevice(handles->device);
        log("OpenAL: the loopback device cannot render %d Hz float", format.frequency);
        return nullptr;
    }
    const std::vector<ALCint> renderFormat{ALC_FORMAT_CHANNELS_SOFT,
                                           channelLayout(format.channels),
                                           ALC_FORMAT_TYPE_SOFT,
                                           ALC_FLOAT_SOFT,
                                           ALC_FREQUENCY,
                                           format.frequency};
    if (!createContexts(handles->device, renderFormat, handles->context, handles->music)) {
        log("OpenAL: cannot create a context on the loopback device");
        return nullptr;
    }
    return std::unique_ptr<OpenALDevice>(new OpenALDevice(std::move(handles), true, format));
}

OpenALDevice::OpenALDevice(std::unique_ptr<Handles> handles, bool loopback, const LoopbackFormat& format)
    : _handles(std::move(handles)), _music(musicThreadOf(_handles->music)), _loopback(loopback),
      _format(format) {}

OpenALDevice::OpenALDevice(std::unique_ptr<Handles> handles)
    : _handles(std::move(handles)), _music(musicThreadOf(_handles->music)), _loopback(false) {}

OpenALDevice::~OpenALDevice() {
    _music->close();
    if (isCurrent()) {
        alcMakeContextCurrent(nullptr);
    }
    alcDestroyContext(_handles->music);
    alcDestroyContext(_handles->context);
    alcCloseDevice(_handles->device);
}

bool OpenALDevice::makeCurrent() {
    return alcMakeContextCurrent(_handles->context) == ALC_TRUE;
}

bool OpenALDevice::isCurrent() const {
    return alcGetCurrentContext() == _handles->context;
}

bool OpenALDevice::anyContextCurrent() {
    return alcGetCurrentContext() != nullptr;
}

void OpenALDevice::clearCurrentContext() {
    alcMakeContextCurrent(nullptr);
}

std::vector<float> OpenALDevice::render(int frames) {
    if (!_loopback || frames <= 0) {
        return {};
    }
    _music->pass();
    std::vector<float> samples = mix(frames);
    _music->pass();
    return samples;
}

std::vector<float> OpenALDevice::mix(int frames) {
    if (!_loopback || frames <= 0) {
        return {};
    }
    std::vector<float> samples(static_cast<std::size_t>(frames) * static_cast<std::size_t>(_format.channels));
    _handles->renderSamples(_handles->device, samples.data(), frames);
    return samples;
}

} // namespace kovra
