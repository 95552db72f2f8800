// The seam to a video decoder: a movie opened by address, played, paused, stopped and sought, whose
// newest picture the caller takes as RGBA pixels on the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kovra {

class VideoDecoder {
public:
    enum class State { Stopped, Playing, Paused };

    // A picture, rows from the top, 4 bytes per pixel, straight alpha.
    struct Frame {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> rgba;
    };

    virtual ~VideoDecoder() = default;

    // A "file://" URI or a network address; false (logged) when it cannot be opened. The movie
    // starts stopped.
    virtual bool open(const std::string& uri) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Back to the start, stopped.
    virtual void stop() = 0;
    virtual void seek(double seconds) = 0;
    virtual State getState() const = 0;

    // Main thread, once per frame: handles what the decoder reported since the last call. True when
    // the movie came to its end (it is then stopped) or failed.
    virtual bool poll() = 0;
    // The newest picture decoded since the last call, if any.
    virtual bool takeFrame(Frame& frame) = 0;
};

// The platform's decoder (GStreamer on Linux); null (logged) when it can't start.
std::unique_ptr<VideoDecoder> createVideoDecoder();

} // namespace kovra
