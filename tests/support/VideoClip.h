// Short test movies made with GStreamer's test source, written where a test asks.
#pragma once

#include <gst/gst.h>

#include <string>

namespace kovra::test {

// Writes `frames` pictures of one colour pattern ("red", "green", "blue", ...) of the size, at 30
// pictures a second, as Motion-JPEG in AVI. False when GStreamer could not make it within 20 seconds.
inline bool writeVideoClip(const std::string& path, const std::string& pattern, int width, int height,
                           int frames) {
    if (!gst_init_check(nullptr, nullptr, nullptr)) {
        return false;
    }
    const std::string description =
        "videotestsrc num-buffers=" + std::to_string(frames) + " pattern=" + pattern +
        " ! video/x-raw,width=" + std::to_string(width) + ",height=" + std::to_string(height) +
        ",framerate=30/1 ! jpegenc quality=95 ! avimux ! filesink location=\"" + path + "\"";
    GstElement* pipeline = gst_parse_launch(description.c_str(), nullptr);
    if (pipeline == nullptr) {
        return false;
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* message = gst_bus_timed_pop_filtered(
        bus, 20 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool written = message != nullptr && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message != nullptr) {
        gst_message_unref(message);
    }
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return written;
}

} // namespace kovra::test
