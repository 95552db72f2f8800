// Atomic file replacement: temporary file, fsync, rename, then fsync of the folder.
#include "engine/platform/AtomicFile.h"

#include "engine/core/Log.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kovra {
namespace {

bool writeAll(int fd, const void* bytes, std::size_t size) {
    const auto* next = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t written = ::write(fd, next, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        next += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// A replaced regular file keeps its permissions; anything else in its place (a link, whatever it leads
// to, a FIFO, a device) is replaced by a new file. The temporary starts as 0600.
bool takeTargetMode(int fd, const std::string& path, mode_t newFileMode) {
    struct stat target {};
    const bool replacesFile = ::lstat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode);
    return ::fchmod(fd, replacesFile ? (target.st_mode & 07777) : newFileMode) == 0;
}

// Makes the rename itself durable. A failure here leaves the new file in place, so it is ignored.
void syncFolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Fills the temporary and renames it over the target; the caller removes it when this fails.
bool fillAndRename(int fd, const std::string& temporary, const std::string& path, const void* bytes,
                   std::size_t size, mode_t newFileMode) {
    const bool written =
        writeAll(fd, bytes, size) && takeTargetMode(fd, path, newFileMode) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    return written && closed && ::rename(temporary.c_str(), path.c_str()) == 0;
}

} // namespace

bool writeFileAtomically(const std::string& path, const void* bytes, std::size_t size, unsigned newFileMode) {
    if (path.empty() || (bytes == nullptr && size > 0)) {
        log("writeFileAtomically: nothing to write to \"%s\"", path.c_str());
        return false;
    }
    std::string temporary = path + ".tmp-XXXXXX"; // the X's become a unique name
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        log("writeFileAtomically: cannot create a temporary file for %s: %s", path.c_str(),
            std::strerror(errno));
        return false;
    }
    if (!fillAndRename(fd, temporary, path, bytes, size, static_cast<mode_t>(newFileMode))) {
        const int error = errno;
        ::unlink(temporary.c_str());
        log("writeFileAtomically: cannot write %s: %s", path.c_str(), std::strerror(error));
        return false;
    }
    syncFolderOf(path);
    return true;
}

} // namespace kovra
