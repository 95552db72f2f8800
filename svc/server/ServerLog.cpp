// The service's log file: writing, rotation and the lines held back.
#include "svc/server/ServerLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <ctime>

namespace kovra::svc {
namespace {

// 9812 as "9,812".
std::string withThousands(std::uint64_t count) {
    // Inserts a comma before every digit, other than the first, whose count of digits left (itself
    // included) is a multiple of three: for "1234567" that is before '2' (6 left) and '5' (3
    // left), giving "1,234,567".
    const std::string digits = std::to_string(count);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            text += ',';
        }
        text += digits[i];
    }
    return text;
}

// Opens with open() so that the file gets mode 0600 and O_CLOEXEC, then wraps the descriptor; if
// fdopen fails the descriptor is closed here.
std::FILE* openForAppending(const std::string& path, std::size_t& size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    std::FILE* file = fd >= 0 ? ::fdopen(fd, "a") : nullptr;
    if (file == nullptr && fd >= 0) {
        ::close(fd);
    }
    struct stat status {};
    // The size comes from fstat, so an existing file's bytes count towards the cap; it is 0 when
    // nothing could be opened.
    size = file != nullptr && ::fstat(fd, &status) == 0 ? static_cast<std::size_t>(status.st_size) : 0;
    return file;
}

} // namespace

std::int64_t ServerLog::steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// _clock is declared before _windowStartMs, so it is already set when the first window's start is
// read from it.
ServerLog::ServerLog(Clock clock) : _clock(std::move(clock)), _windowStartMs(_clock()) {}

ServerLog::~ServerLog() {
    if (_file != nullptr) {
        std::fclose(_file);
    }
}

bool ServerLog::open(const std::string& path, bool toStderr, std::size_t capBytes) {
    _path = path;
    _toStderr = toStderr;
    _capBytes = capBytes;
    _file = openForAppending(path, _fileBytes);
    if (_file == nullptr) {
        std::fprintf(stderr, "kovra-svc: cannot open the log %s: %s%s\n", path.c_str(), std::strerror(errno),
                     kNotStarted);
        return false;
    }
    return true;
}

// Longer lines are cut to the 1023 characters that fit the buffer.
void ServerLog::write(const char* format, ...) {
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);

    // The minute is closed first, so a line in a new minute counts against a fresh tally.
    endWindowIfOver();
    // Keyed by the format pointer: lines from one format count together whatever their arguments.
    Kind& kind = _kinds[format];
    if (kind.written < kLinesPerKind) {
        ++kind.written;
        emit(text);
        return;
    }
    // Past kLinesPerKind only the count and the latest text are kept: with 25 lines of one kind in
    // a minute, 20 are written and the summary says "... and 5 more".
    ++kind.heldBack;
    kind.last = text;
}

void ServerLog::tick() {
    endWindowIfOver();
}

void ServerLog::endWindowIfOver() {
    const std::int64_t now = _clock();
    if (now - _windowStartMs < kWindowMs) {
        return;
    }
    _windowStartMs = now;
    for (const auto& [format, kind] : _kinds) {
        if (kind.heldBack > 0) {
            const std::string summary = "... and " + withThousands(kind.heldBack) +
                                        " more like it in the last minute, the last: " + kind.last;
            // Summaries go straight to emit, so they are never held back themselves.
            emit(summary.c_str());
        }
    }
    _kinds.clear();
}

void ServerLog::emit(const char* text) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    if (_file != nullptr) {
        const std::size_t length = std::strlen(stamp) + 1 + std::strlen(text) + 1;
        // The length matches the fprintf below (stamp, space, text, newline). An empty file is
        // never rotated, so a line longer than the cap still gets written.
        if (_fileBytes > 0 && _fileBytes + length > _capBytes) {
            rotate();
        }
        // _file is checked again, since rotate may fail to reopen it; bytes are counted only when
        // the write succeeded.
        if (_file != nullptr && std::fprintf(_file, "%s %s\n", stamp, text) > 0) {
            std::fflush(_file);
            _fileBytes += length;
        }
    }
    if (_toStderr) {
        std::fprintf(stderr, "kovra-svc: %s\n", text);
    }
}

// server.log.1 becomes .2 (the old .2 goes), the file becomes .1, and a new file starts.
void ServerLog::rotate() {
    std::fclose(_file);
    // Runs from the highest index down, so each rename moves a file only after its target has
    // moved on; rename failures are ignored.
    for (int index = kKeptFiles - 1; index > 0; --index) {
        const std::string older = _path + "." + std::to_string(index);
        const std::string newer = index == 1 ? _path : _path + "." + std::to_string(index - 1);
        ::rename(newer.c_str(), older.c_str());
    }
    _file = openForAppending(_path, _fileBytes);
}

} // namespace kovra::svc
