// OpenALDevice: one OpenAL device with the context made on it and the music's, either the default
// output or OpenAL Soft's loopback device, whose mix a caller pulls (tests check what was played).
#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace kovra {

class MusicSourceThread;

// Owns its device, its two contexts and its music thread, and destroys only those: a context that
// another owner made current is left alone. The music's context, beside the sound engine's, keeps
// music off the effects' listener gain; it is made with the device, so that no track pays for it
// (making a context costs tens of milliseconds, and takes megabytes), and is current only on the
// music thread (MusicSourceThread.h). Keeps OpenAL's types out of the header so that code above
// the back end can hold and drive a device.
class OpenALDevice {
public:
    // Interleaved 32-bit float frames of the loopback mix.
    struct LoopbackFormat {
        int frequency = 44100;
        int channels = 2; // 1 or 2
    };

    // The default output device with its contexts; null, logged in one line, when one fails. Without a sound
    // card OpenAL Soft's null output still opens (ALSOFT_DRIVERS=null).
    static std::unique_ptr<OpenALDevice> openDefault();
    // Keeps the search for an output off the terminal: OpenAL Soft's own log and the errors of the
    // ALSA library it loads, a dozen lines on a machine without a sound card, unless the user set
    // ALSOFT_LOGLEVEL. It sets the environment, so it runs before any other thread starts, and before
    // the first device opens.
    static void quietOutputSearch();
    // OpenAL Soft's loopback device, mixing only when asked to render; null, logged, on failure.
    // Without a format: stereo at 44100 Hz.
    static std::unique_ptr<OpenALDevice> openLoopback();
    static std::unique_ptr<OpenALDevice> openLoopback(const LoopbackFormat& format);

    // Closes its music thread (its players' sources and buffers go), makes no context current if
    // its own is current, destroys its contexts, closes its device.
    ~OpenALDevice();
    OpenALDevice(const OpenALDevice&) = delete;
    OpenALDevice& operator=(const OpenALDevice&) = delete;

    // Makes its own context the current one.
    bool makeCurrent();
    bool isCurrent() const;
    // The thread that holds the music's context (ALC_EXT_thread_local_context), current there only.
    const std::shared_ptr<MusicSourceThread>& musicThread() const { return _music; }
    // Whether any context is current in the process, and making none current.
    static bool anyContextCurrent();
    static void clearCurrentContext();

    bool isLoopback() const { return _loopback; }
    const LoopbackFormat& loopbackFormat() const { return _format; }
    // Mixes the next `frames` frames of a loopback device (frames x channels floats); empty for
    // the default device or a count that is not positive. The music thread first applies what its
    // players were asked, and afterwards publishes what the mix played of them, as a sound card's
    // steady pull would have them do.
    std::vector<float> render(int frames);
    // The same mix, waiting for nothing (from the music thread, or a caller that holds up the thread).
    std::vector<float> mix(int frames);

private:
    struct Handles;
    OpenALDevice(std::unique_ptr<Handles> handles, bool loopback, const LoopbackFormat& format);
    OpenALDevice(std::unique_ptr<Handles> handles);

    std::unique_ptr<Handles> _handles; // the OpenAL device and contexts
    std::shared_ptr<MusicSourceThread> _music;
    bool _loopback;
    LoopbackFormat _format;
};

// How a sound engine gets its device; tests hand in a loopback opener.
using OpenALDeviceOpener = std::function<std::unique_ptr<OpenALDevice>()>;

} // namespace kovra
