// Test movies from GStreamer's test source, built element by element so that no name or path is
// read as pipeline syntax.
#include "engine/platform/linux/TestVideoClip.h"

#include "engine/core/Log.h"
#include "engine/platform/linux/GstLibrary.h"

namespace kovra {
namespace {

// The elements in order, linked; null (the elements freed) when one is missing or can't be linked.
GstElement* makePipeline(const GstFunctions& gst, GstElement* const (&elements)[5]) {
    // The pipeline is created first so that a failure of either the pipeline or any element goes
    // through the one cleanup path below.
    GstElement* pipeline = gst.gst_pipeline_new("test-clip");
    bool complete = pipeline != nullptr;
    for (GstElement* element : elements) {
        complete = complete && element != nullptr;
    }
    if (!complete) {
        for (GstElement* element : elements) {
            if (element != nullptr) {
                // A newly made element holds a floating reference, which ref_sink takes over so
                // that the unref frees the element.
                gst.gst_object_unref(gst.gst_object_ref_sink(element));
            }
        }
        if (pipeline != nullptr) {
            gst.gst_object_unref(pipeline);
        }
        return nullptr;
    }
    // Once added, each element is owned by the bin, so unreffing the pipeline frees all of them,
    // as the link failure below relies on.
    for (GstElement* element : elements) {
        gst.gst_bin_add(reinterpret_cast<GstBin*>(pipeline), element);
    }
    // Links each element to the next: source to filter, encoder, muxer and sink, which makes four
    // links for five elements.
    for (std::size_t i = 0; i + 1 < std::size(elements); ++i) {
        if (!gst.gst_element_link(elements[i], elements[i + 1])) {
            gst.gst_object_unref(pipeline);
            return nullptr;
        }
    }
    return pipeline;
}

// Runs the pipeline to its end; false on an error or after 20 seconds.
bool runToEnd(const GstFunctions& gst, GstElement* pipeline) {
    gst.gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst.gst_element_get_bus(pipeline);
    // Blocks until the end of the stream or an error, for at most 20 seconds. GST_SECOND counts
    // nanoseconds.
    GstMessage* message = gst.gst_bus_timed_pop_filtered(
        bus, 20 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    // A timeout leaves the message null and counts as a failure, just as an error message does.
    const bool finished = message != nullptr && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message != nullptr) {
        gst.gst_message_unref(message);
    }
    gst.gst_object_unref(bus);
    // Returns the pipeline to the NULL state before the caller unrefs it.
    gst.gst_element_set_state(pipeline, GST_STATE_NULL);
    return finished;
}

} // namespace

bool writeTestVideoClip(const std::string& path, const std::string& pattern, int width, int height,
                        int frames) {
    const GstFunctions* loaded = startGStreamer();
    if (loaded == nullptr) {
        log("Video: GStreamer can't start, so no test clip is made");
        return false;
    }
    const GstFunctions& gst = *loaded;
    // Any of these elements is null when its plugin is missing; makePipeline checks all five
    // together.
    GstElement* source = gst.gst_element_factory_make("videotestsrc", nullptr);
    GstElement* filter = gst.gst_element_factory_make("capsfilter", nullptr);
    GstElement* encoder = gst.gst_element_factory_make("jpegenc", nullptr);
    GstElement* muxer = gst.gst_element_factory_make("avimux", nullptr);
    GstElement* sink = gst.gst_element_factory_make("filesink", nullptr);
    GstElement* pipeline = makePipeline(gst, {source, filter, encoder, muxer, sink});
    if (pipeline == nullptr) {
        log("Video: GStreamer lacks an element for the test clip %s", path.c_str());
        return false;
    }
    // num-buffers makes the source stop after `frames` frames and send the end of stream that
    // runToEnd waits for.
    gst.g_object_set(source, "num-buffers", frames, nullptr);
    // Set from a string so that the pattern name is parsed as the enum property's value.
    gst.gst_util_set_object_arg(reinterpret_cast<GObject*>(source), "pattern", pattern.c_str());
    // Fixes the size and sets 30 frames a second, so a clip of 60 frames lasts two seconds.
    GstCaps* caps = gst.gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, width, "height", G_TYPE_INT,
                                            height, "framerate", gst.gst_fraction_get_type(), 30, 1, nullptr);
    gst.g_object_set(filter, "caps", caps, nullptr);
    // The filter keeps its own reference to the caps once they are set, so this one is dropped.
    gst.gst_caps_unref(caps);
    gst.g_object_set(encoder, "quality", 95, nullptr);
    gst.g_object_set(sink, "location", path.c_str(), nullptr);
    const bool written = runToEnd(gst, pipeline);
    // The pipeline is freed whatever the outcome; the failure paths in makePipeline have already
    // freed theirs.
    gst.gst_object_unref(pipeline);
    if (!written) {
        log("Video: the test clip %s could not be written", path.c_str());
    }
    return written;
}

} // namespace kovra
