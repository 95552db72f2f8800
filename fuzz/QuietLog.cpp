// Linked into every fuzz target: most of their inputs are rejected, each with a log line, so the lines
// go to a sink that drops them rather than to the standard output.
#include "engine/core/Log.h"

namespace {

[[maybe_unused]] const bool g_quiet = [] {
    kovra::setLogSink([](const char*) {});
    return true;
}();

} // namespace
