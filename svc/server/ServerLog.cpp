// The service's log file.
#include "svc/server/ServerLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <ctime>

namespace kovra::svc {

ServerLog::~ServerLog() {
    if (_file != nullptr) {
        std::fclose(_file);
    }
}

bool ServerLog::open(const std::string& path, bool toStderr) {
    _toStderr = toStderr;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    _file = fd >= 0 ? ::fdopen(fd, "a") : nullptr;
    if (_file == nullptr) {
        if (fd >= 0) {
            ::close(fd);
        }
        std::fprintf(stderr, "kovra-svc: cannot open the log %s\n", path.c_str());
        return false;
    }
    return true;
}

void ServerLog::write(const char* format, ...) {
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);

    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    if (_file != nullptr) {
        std::fprintf(_file, "%s %s\n", stamp, text);
        std::fflush(_file);
    }
    if (_toStderr) {
        std::fprintf(stderr, "kovra-svc: %s\n", text);
    }
}

} // namespace kovra::svc
