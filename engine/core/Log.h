// The engine's one diagnostic output.
#pragma once

#include <functional>

namespace kovra {

// Receives each logged line, line break included, after it has gone to the standard output.
using LogSink = std::function<void(const char* text)>;

// Installs a sink (an empty one removes it) and returns the previous one, so a caller can restore it.
LogSink setLogSink(LogSink sink);

// The debug console's hand-off: receives every line after the sink. Unlike the sink it may be
// installed or removed while other threads log; an empty one removes it.
void setLogForwarder(LogSink forwarder);

// Prints "kovra: " and the formatted text, cut to 16380 characters, with a line break, then flushes
// the standard output and hands the line to the sink and the forwarder.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace kovra
