// The engine's one diagnostic output.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kovra {

// Receives each logged line, line break included.
using LogSink = std::function<void(const char* text)>;

// Installs a sink (an empty one removes it) and returns the previous one, so a caller can restore it.
// While a sink is set it takes the lines in place of the standard output: tests capture them, and
// fuzz targets, whose inputs are mostly rejected, silence them.
LogSink setLogSink(LogSink sink);

// The debug console's hand-off: receives every line after the sink. Unlike the sink it may be
// installed or removed while other threads log; an empty one removes it.
void setLogForwarder(LogSink forwarder);

// Prints "kovra: " and the formatted text, cut to 16380 characters, its control characters escaped
// (oneLine), with a line break, then flushes the standard output (or hands the line to the sink instead),
// and hands it to the forwarder.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The text with every control character written as an escape ("\n", "\t", "\x1b", and "\u009b" for one
// of UTF-8's): it prints as one line, and a terminal takes nothing in it for a command. For every value
// from outside (a file name, a setting, an option) in a line of output.
std::string oneLine(std::string_view text);

} // namespace kovra
