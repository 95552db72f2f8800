// Logging to the standard output, with a hand-off for captured lines.
#include "engine/core/Log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <utility>

namespace kovra {
namespace {

constexpr int kBufferSize = 16384;
// The size handed to vsnprintf: the message keeps at most 16380 characters, leaving room for the
// line break and the terminator.
constexpr int kFormatSize = 16381;

// Never destroyed: logging may still happen while statics are being destroyed at exit.
LogSink& currentSink() {
    static LogSink* sink = new LogSink;
    return *sink;
}

struct Forwarder {
    std::mutex mutex;
    LogSink sink;
};

Forwarder& currentForwarder() {
    static Forwarder* forwarder = new Forwarder;
    return *forwarder;
}

void print(const char* text) {
    const LogSink& sink = currentSink();
    if (sink) {
        sink(text);
        return;
    }
    printf("kovra: %s", text);
    fflush(stdout);
}

void forward(const char* text) {
    Forwarder& forwarder = currentForwarder();
    std::lock_guard lock(forwarder.mutex);
    if (forwarder.sink) {
        forwarder.sink(text);
    }
}

} // namespace

LogSink setLogSink(LogSink sink) {
    return std::exchange(currentSink(), std::move(sink));
}

void setLogForwarder(LogSink forwarder) {
    Forwarder& current = currentForwarder();
    std::lock_guard lock(current.mutex);
    current.sink = std::move(forwarder);
}

void log(const char* format, ...) {
    char buffer[kBufferSize];
    va_list args;
    va_start(args, format);
    const int written = vsnprintf(buffer, kFormatSize, format, args);
    va_end(args);

    // A formatting error leaves the buffer undefined; log an empty line then.
    const int length = written < 0 ? 0 : std::min(written, kFormatSize - 1);
    buffer[length] = '\n';
    buffer[length + 1] = '\0';

    print(buffer);
    forward(buffer);
}

} // namespace kovra
