// Video decoding with GStreamer: a playbin whose pictures go to an application sink as RGBA and whose
// sound is not played. Everything is polled from the main thread; GStreamer's threads only decode.
#include "engine/platform/VideoDecoder.h"

#include "engine/core/Log.h"
#include "engine/platform/linux/GstLibrary.h"

#include <cstring>

namespace kovra {
namespace {

// Sound stays with the engine's own audio; pictures are kept two at most, older ones dropped.
GstElement* makePlaybin(const GstFunctions& gst, GstElement*& appsink) {
    // The playbin and both sinks are made first; if any factory returns null, each one that was
    // made is released and no pipeline is returned.
    GstElement* playbin = gst.gst_element_factory_make("playbin", nullptr);
    appsink = gst.gst_element_factory_make("appsink", nullptr);
    GstElement* silence = gst.gst_element_factory_make("fakesink", nullptr);
    if (playbin == nullptr || appsink == nullptr || silence == nullptr) {
        for (GstElement* element : {playbin, appsink, silence}) {
            if (element != nullptr) {
                gst.gst_object_unref(element);
            }
        }
        return nullptr;
    }
    // Limiting the sink to raw RGBA makes playbin convert whatever the stream decodes to, which
    // copyPicture relies on when it takes four bytes per pixel.
    GstCaps* caps = gst.gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "RGBA", nullptr);
    // With max-buffers 2 and drop set, a third waiting picture pushes out the oldest; sync holds
    // each picture until its time on the pipeline clock, so pulls follow playback speed.
    gst.g_object_set(appsink, "caps", caps, "max-buffers", 2, "drop", TRUE, "sync", TRUE, nullptr);
    // The sink keeps its own reference to the caps through the property, so this one is released
    // here.
    gst.gst_caps_unref(caps);
    // The fakesink swallows the sound; synced, it takes it at playback speed instead of as fast as
    // it is decoded.
    gst.g_object_set(silence, "sync", TRUE, nullptr);
    // The playbin takes both sinks and frees them with itself, which is why close releases only
    // the playbin.
    gst.g_object_set(playbin, "video-sink", appsink, "audio-sink", silence, nullptr);
    return playbin;
}

class GstVideoDecoder final : public VideoDecoder {
public:
    explicit GstVideoDecoder(const GstFunctions& gst) : _gst(gst) {}
    ~GstVideoDecoder() override { close(); }

    bool open(const std::string& uri) override {
        // Reopening first drops any previous pipeline, resetting the state and the preroll flag.
        close();
        _playbin = makePlaybin(_gst, _appsink);
        if (_playbin == nullptr) {
            log("Video: GStreamer's playbin or appsink is missing");
            return false;
        }
        _gst.g_object_set(_playbin, "uri", uri.c_str(), nullptr);
        // Paused: the first picture is decoded and the stream checked before anything plays.
        if (_gst.gst_element_set_state(_playbin, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
            // Only an outright refusal is caught here; an asynchronous change counts as success,
            // and later stream errors arrive on the bus and are seen by poll.
            log("Video: can't open %s", uri.c_str());
            close();
            return false;
        }
        _uri = uri;
        // Stopped with the first picture prerolled, so takeFrame can hand it out before play.
        _state = State::Stopped;
        return true;
    }

    void play() override { setState(GST_STATE_PLAYING, State::Playing); }
    void pause() override { setState(GST_STATE_PAUSED, State::Paused); }

    void stop() override {
        // Stopping is a pause followed by a flushing seek to 0, so the next play starts from the
        // beginning.
        setState(GST_STATE_PAUSED, State::Stopped);
        seek(0.0);
    }

    void seek(double seconds) override {
        // Negative values and NaN both fail seconds >= 0.0 and are ignored.
        if (_playbin == nullptr || !(seconds >= 0.0)) {
            return;
        }
        // FLUSH discards queued pictures and KEY_UNIT lands on a key frame, so the position
        // reached can differ from the one asked; 2.5 s becomes 2,500,000,000 ns.
        _gst.gst_element_seek_simple(_playbin, GST_FORMAT_TIME,
                                     static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT),
                                     static_cast<gint64>(seconds * GST_SECOND));
    }

    State getState() const override { return _state; }

    bool poll() override {
        if (_playbin == nullptr) {
            return false;
        }
        // The bus comes back with a new reference, released after the messages are drained.
        GstBus* bus = _gst.gst_element_get_bus(_playbin);
        bool ended = false;
        bool failed = false;
        // Popping does not wait: the loop drains every end-of-stream and error message queued
        // since the last poll.
        while (GstMessage* message = _gst.gst_bus_pop_filtered(
                   bus, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR))) {
            ended = true;
            // Either kind marks the stream ended, but only the first error in one poll is logged.
            if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR && !failed) {
                failed = true;
                logError(message);
            }
            _gst.gst_message_unref(message);
        }
        _gst.gst_object_unref(bus);
        if (failed) {
            // A failed stream plays no more until it is opened again.
            _gst.gst_element_set_state(_playbin, GST_STATE_NULL);
            _state = State::Stopped;
        } else if (ended) {
            // A clean end rewinds to the start, paused and marked Stopped.
            stop();
        }
        return ended;
    }

    bool takeFrame(Frame& frame) override {
        if (_appsink == nullptr) {
            return false;
        }
        GstSample* newest = nullptr;
        // A timeout of 0 makes each pull non-blocking; each older sample is released so only the
        // newest is copied.
        while (GstSample* sample =
                   _gst.gst_app_sink_try_pull_sample(reinterpret_cast<GstAppSink*>(_appsink), 0)) {
            if (newest != nullptr) {
                _gst.gst_sample_unref(newest);
            }
            newest = sample;
        }
        if (newest == nullptr) {
            // With nothing new from the stream, the prerolled first picture is tried instead.
            newest = takePrerolledPicture();
        }
        if (newest == nullptr) {
            return false;
        }
        const bool copied = copyPicture(newest, frame);
        // The sample is released whether or not the copy succeeded.
        _gst.gst_sample_unref(newest);
        return copied;
    }

private:
    // While paused before the first play, the one decoded picture waits as the preroll sample.
    GstSample* takePrerolledPicture() {
        // The preroll picture is offered at most once per open, and only while Stopped.
        if (_prerollTaken || _state != State::Stopped) {
            return nullptr;
        }
        GstSample* sample = _gst.gst_app_sink_try_pull_preroll(reinterpret_cast<GstAppSink*>(_appsink), 0);
        // The flag is set only when a sample came, so an empty attempt lets a later call try
        // again.
        _prerollTaken = sample != nullptr;
        return sample;
    }

    bool copyPicture(GstSample* sample, Frame& frame) const {
        GstVideoInfo info;
        GstCaps* caps = _gst.gst_sample_get_caps(sample);
        GstBuffer* buffer = _gst.gst_sample_get_buffer(sample);
        // Any missing piece leaves the frame untouched and reports no picture.
        if (caps == nullptr || buffer == nullptr || !_gst.gst_video_info_from_caps(&info, caps)) {
            return false;
        }
        GstVideoFrame mapped;
        if (!_gst.gst_video_frame_map(&mapped, &info, buffer, GST_MAP_READ)) {
            return false;
        }
        const int width = GST_VIDEO_FRAME_WIDTH(&mapped);
        const int height = GST_VIDEO_FRAME_HEIGHT(&mapped);
        const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&mapped, 0);
        const auto* pixels = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&mapped, 0));
        // Rows may be padded, so each is copied alone and packed tightly: width 3 gives rowBytes
        // 12, and with a stride of 16 the last 4 bytes of each source row are skipped.
        const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
        frame.width = width;
        frame.height = height;
        frame.rgba.resize(rowBytes * static_cast<std::size_t>(height));
        for (int row = 0; row < height; ++row) {
            std::memcpy(frame.rgba.data() + rowBytes * static_cast<std::size_t>(row),
                        pixels + static_cast<std::ptrdiff_t>(stride) * row, rowBytes);
        }
        _gst.gst_video_frame_unmap(&mapped);
        return true;
    }

    void setState(GstState gstState, State state) {
        if (_playbin == nullptr) {
            return;
        }
        // A refused change keeps the previous state and is only logged.
        if (_gst.gst_element_set_state(_playbin, gstState) == GST_STATE_CHANGE_FAILURE) {
            log("Video: %s refused to change state", _uri.c_str());
            return;
        }
        _state = state;
    }

    void logError(GstMessage* message) const {
        GError* error = nullptr;
        // The parsed GError is allocated for the caller and freed with g_clear_error.
        _gst.gst_message_parse_error(message, &error, nullptr);
        log("Video: %s failed: %s", _uri.c_str(), error != nullptr ? error->message : "unknown error");
        _gst.g_clear_error(&error);
    }

    void close() {
        if (_playbin != nullptr) {
            // The pipeline is taken to NULL before its last reference goes, so its streaming
            // threads stop first.
            _gst.gst_element_set_state(_playbin, GST_STATE_NULL);
            _gst.gst_object_unref(_playbin);
        }
        _playbin = nullptr;
        _appsink = nullptr; // owned by the playbin
        _state = State::Stopped;
        _prerollTaken = false;
    }

    // The table from startGStreamer, which lasts for the process.
    const GstFunctions& _gst;
    GstElement* _playbin = nullptr;
    GstElement* _appsink = nullptr;
    std::string _uri;
    State _state = State::Stopped;
    bool _prerollTaken = false;
};

} // namespace

std::unique_ptr<VideoDecoder> createVideoDecoder() {
    // The first call loads and starts GStreamer; a null result, already logged there, means no
    // decoder.
    const GstFunctions* gst = startGStreamer();
    if (gst == nullptr) {
        return nullptr;
    }
    return std::make_unique<GstVideoDecoder>(*gst);
}

} // namespace kovra
