// Atomic file replacement: temporary file, fsync, rename, then fsync of the folder.
#include "engine/platform/AtomicFile.h"

#include "engine/core/Log.h"
#include "engine/platform/RegularFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <utility>

namespace kovra {
namespace {

std::atomic<RenameCall> s_rename{nullptr}; // null: the system's

// A replaced regular file keeps its permissions; anything else in its place (a link, whatever it leads
// to, a FIFO, a device) is replaced by a new file. The temporary starts as 0600.
bool takeTargetMode(int fd, const std::string& path, mode_t newFileMode) {
    struct stat target {};
    const bool replacesFile = ::lstat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode);
    return ::fchmod(fd, replacesFile ? (target.st_mode & 07777) : newFileMode) == 0;
}

} // namespace

AtomicFileWriter::AtomicFileWriter(std::string path, unsigned newFileMode)
    : _path(std::move(path)), _temporary(_path + ".tmp-XXXXXX"), _newFileMode(newFileMode) {
    // The X's become a unique name, made anew: nothing already there is opened.
    _fd = ::mkostemp(_temporary.data(), O_CLOEXEC);
    if (_fd < 0) {
        _error = errno;
        _temporary.clear();
    }
}

AtomicFileWriter::~AtomicFileWriter() {
    if (_fd >= 0) {
        ::close(_fd);
    }
    if (!_temporary.empty()) {
        ::unlink(_temporary.c_str());
    }
}

bool AtomicFileWriter::append(const void* bytes, std::size_t size) {
    if (good() && size > 0) {
        std::size_t written = 0;
        _error = writeAll(_fd, bytes, size, written);
    }
    return good();
}

bool AtomicFileWriter::commit() {
    if (!good()) {
        return false;
    }
    if (!takeTargetMode(_fd, _path, static_cast<mode_t>(_newFileMode)) || ::fsync(_fd) != 0) {
        _error = errno;
    }
    const int closed = ::close(_fd);
    _fd = -1;
    if (_error == 0 && closed != 0) {
        _error = errno;
    }
    if (_error == 0 && renameIntoPlace(_temporary.c_str(), _path.c_str()) != 0) {
        _error = errno;
    }
    if (_error != 0) {
        return false; // the temporary goes with the writer
    }
    _temporary.clear();
    syncFolderOf(_path);
    return true;
}

bool writeFileAtomically(const std::string& path, const void* bytes, std::size_t size, unsigned newFileMode) {
    if (path.empty() || (bytes == nullptr && size > 0)) {
        log("writeFileAtomically: nothing to write to \"%s\"", path.c_str());
        return false;
    }
    AtomicFileWriter writer(path, newFileMode);
    if (!writer.good()) {
        log("writeFileAtomically: cannot create a temporary file for %s: %s", path.c_str(),
            std::strerror(writer.error()));
        return false;
    }
    if (!writer.append(bytes, size) || !writer.commit()) {
        log("writeFileAtomically: cannot write %s: %s", path.c_str(), std::strerror(writer.error()));
        return false;
    }
    return true;
}

void syncFolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

int renameIntoPlace(const char* from, const char* to) {
    const RenameCall call = s_rename.load();
    return call != nullptr ? call(from, to) : ::rename(from, to);
}

RenameCall setRenameCall(RenameCall call) {
    return s_rename.exchange(call);
}

} // namespace kovra
