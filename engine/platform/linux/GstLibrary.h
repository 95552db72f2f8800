// GStreamer opened at the first video or test clip: runs that play none never load it nor GLib.
// Its headers still give the types and constants; no macro that calls into it may be used.
#pragma once

#include "engine/core/Log.h"
#include "engine/platform/SharedLibrary.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

namespace kovra {

// Every GStreamer and GLib entry point the engine calls, listed once.
#define KOVRA_GST_FUNCTIONS(X)                                                                               \
    X(g_clear_error)                                                                                         \
    X(g_object_set)                                                                                          \
    X(g_thread_pool_set_max_idle_time)                                                                       \
    X(g_thread_pool_set_max_unused_threads)                                                                  \
    X(gst_app_sink_try_pull_preroll)                                                                         \
    X(gst_app_sink_try_pull_sample)                                                                          \
    X(gst_bin_add)                                                                                           \
    X(gst_bus_pop_filtered)                                                                                  \
    X(gst_bus_timed_pop_filtered)                                                                            \
    X(gst_caps_new_simple)                                                                                   \
    X(gst_caps_unref)                                                                                        \
    X(gst_element_factory_make)                                                                              \
    X(gst_element_get_bus)                                                                                   \
    X(gst_element_link)                                                                                      \
    X(gst_element_seek_simple)                                                                               \
    X(gst_element_set_state)                                                                                 \
    X(gst_fraction_get_type)                                                                                 \
    X(gst_init_check)                                                                                        \
    X(gst_message_parse_error)                                                                               \
    X(gst_message_unref)                                                                                     \
    X(gst_object_ref_sink)                                                                                   \
    X(gst_object_unref)                                                                                      \
    X(gst_pipeline_new)                                                                                      \
    X(gst_sample_get_buffer)                                                                                 \
    X(gst_sample_get_caps)                                                                                   \
    X(gst_sample_unref)                                                                                      \
    X(gst_util_set_object_arg)                                                                               \
    X(gst_video_frame_map)                                                                                   \
    X(gst_video_frame_unmap)                                                                                 \
    X(gst_video_info_from_caps)

struct GstFunctions {
    // The two plug-in libraries bring GStreamer's core, GObject and GLib with them.
    static constexpr const char* kFiles[] = {"libgstapp-1.0.so.0", "libgstvideo-1.0.so.0"};
    static constexpr const char* kLoss = "Video: GStreamer is unavailable, so no video plays";

    KOVRA_LIBRARY_FUNCTIONS(KOVRA_GST_FUNCTIONS)
};

using GstLibrary = LazyLibrary<GstFunctions>;

// Loaded and started once for the process; null (logged) when GStreamer is missing or can't start.
inline const GstFunctions* startGStreamer() {
    static const GstFunctions* const started = []() -> const GstFunctions* {
        const GstFunctions* gst = GstLibrary::load();
        if (gst == nullptr) {
            return nullptr;
        }
        GError* error = nullptr;
        if (!gst->gst_init_check(nullptr, nullptr, &error)) {
            log("Video: GStreamer can't start: %s", error != nullptr ? error->message : "unknown error");
            gst->g_clear_error(&error);
            return nullptr;
        }
        // GLib ends an idle pool thread half a second or 15 s after its last task; one ending as the
        // process exits is met by the leak check in mid-teardown, its per-thread memory unowned. The few
        // threads GStreamer's pools start are kept instead, for the next video.
        gst->g_thread_pool_set_max_unused_threads(-1);
        gst->g_thread_pool_set_max_idle_time(0);
        return gst;
    }();
    return started;
}

} // namespace kovra
