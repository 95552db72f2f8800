// Logging to the standard output, with a hand-off for captured lines.
#include "engine/core/Log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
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

// UTF-8's lead byte of the C1 controls, U+0080 to U+009F, which a terminal may take as commands.
constexpr unsigned char kC1Lead = 0xC2;

void appendEscaped(std::string& out, const char* prefix, unsigned code, int digits) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "%s%0*x", prefix, digits, code);
    out += escape;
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
    const std::string line = oneLine(std::string_view(buffer, static_cast<std::size_t>(length))) + "\n";
    print(line.c_str());
    forward(line.c_str());
}

std::string oneLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        const auto next = at + 1 < text.size() ? static_cast<unsigned char>(text[at + 1]) : 0;
        if (byte == kC1Lead && next >= 0x80 && next <= 0x9F) {
            appendEscaped(out, "\\u", next, 4);
            ++at;
        } else if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\t') {
            out += "\\t";
        } else if (byte == '\r') {
            out += "\\r";
        } else if (byte < 0x20 || byte == 0x7F) {
            appendEscaped(out, "\\x", byte, 2);
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out;
}

} // namespace kovra
