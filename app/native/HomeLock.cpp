// Locking the game's writable folder: its lock file and the folder itself.
#include "app/native/HomeLock.h"

#include "engine/core/Log.h"
#include "engine/platform/HomeFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kovra {
namespace {

enum class Taken { Held, HeldElsewhere, Failed };

struct Attempt {
    Taken taken = Taken::Failed;
    int fd = -1; // open while held
    int error = 0;
};

Attempt failed(int fd, int error, bool heldElsewhere) {
    if (fd >= 0) {
        ::close(fd);
    }
    return {heldElsewhere ? Taken::HeldElsewhere : Taken::Failed, -1, error};
}

// flock on the folder: it holds on local file systems, a read-only home too.
Attempt lockFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return failed(-1, errno, false);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        return {Taken::Held, fd, 0};
    }
    return failed(fd, errno, errno == EWOULDBLOCK);
}

// The lock file, made when missing and never opened through a link or as anything but a regular file,
// under a write lock of its open file description.
Attempt tryLockFile(const std::string& path) {
    const int fd =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) {
        return failed(-1, errno, false);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return failed(fd, EINVAL, false);
    }
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &whole) == 0) {
        return {Taken::Held, fd, 0};
    }
    return failed(fd, errno, errno == EAGAIN || errno == EACCES);
}

// Anything but a regular file in the lock file's place is set aside, as the home's other files are.
Attempt lockFile(const std::string& path) {
    const Attempt attempt = tryLockFile(path);
    struct stat info {};
    if (attempt.taken != Taken::Failed || ::lstat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) {
        return attempt;
    }
    const SetAside aside = setAside(path);
    if (aside.keptAs.empty()) {
        return attempt;
    }
    std::fprintf(stderr, "kovra: %s is not a regular file; kept as %s\n", oneLine(path).c_str(),
                 oneLine(aside.keptAs).c_str());
    return tryLockFile(path);
}

} // namespace

// Logged to stderr: nothing of the engine runs yet. The folder is locked first, so that nothing is made
// in a home another game holds.
HomeLock::HomeLock(const std::string& folder) {
    const Attempt onFolder = lockFolder(folder);
    if (onFolder.taken == Taken::HeldElsewhere) {
        _outcome = Outcome::HeldElsewhere;
        return;
    }
    _folderFd = onFolder.fd;
    const std::string path = folder + kHomeLockFileName;
    const Attempt onFile = lockFile(path);
    _fileFd = onFile.fd;
    if (onFile.taken == Taken::HeldElsewhere) {
        _outcome = Outcome::HeldElsewhere;
    } else if (onFolder.taken == Taken::Held || onFile.taken == Taken::Held) {
        _outcome = Outcome::Held;
    } else {
        std::fprintf(stderr,
                     "kovra: cannot hold the home %s (its lock file %s: %s; the folder: %s); another game "
                     "started on it is not stopped\n",
                     oneLine(folder).c_str(), oneLine(path).c_str(), std::strerror(onFile.error),
                     std::strerror(onFolder.error));
    }
}

HomeLock::~HomeLock() {
    for (const int fd : {_fileFd, _folderFd}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

} // namespace kovra
