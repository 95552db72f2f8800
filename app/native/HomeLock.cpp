// Locking the game's writable folder.
#include "app/native/HomeLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kovra {

// Logged to stderr: nothing of the engine runs yet.
HomeLock::HomeLock(const std::string& folder) {
    _fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (_fd < 0) {
        std::fprintf(stderr, "kovra: cannot open the home %s to hold it: %s\n", folder.c_str(),
                     std::strerror(errno));
        return;
    }
    if (::flock(_fd, LOCK_EX | LOCK_NB) == 0) {
        _outcome = Outcome::Held;
        return;
    }
    if (errno == EWOULDBLOCK) {
        _outcome = Outcome::HeldElsewhere;
        return;
    }
    std::fprintf(stderr, "kovra: cannot lock the home %s: %s\n", folder.c_str(), std::strerror(errno));
}

HomeLock::~HomeLock() {
    if (_fd >= 0) {
        ::close(_fd);
    }
}

} // namespace kovra
