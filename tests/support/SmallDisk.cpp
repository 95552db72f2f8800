// A tmpfs in a mount namespace of one thread's own.
#include "tests/support/SmallDisk.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

namespace kovra::test {

SmallDisk::SmallDisk(std::filesystem::path folder, const std::string& size) : _folder(std::move(folder)) {
    _namespaceBefore = ::open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
    const std::string options = "size=" + size + ",mode=0700";
    if (_namespaceBefore < 0 || ::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", _folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        _refused = std::strerror(errno);
    }
}

SmallDisk::~SmallDisk() {
    if (_refused.empty()) {
        ::umount2(_folder.c_str(), MNT_DETACH);
    }
    // Where a thread started meanwhile still shares this one's view, the thread stays in its copy of
    // the namespace: the same mounts as the one it came from, but for the disk, which is gone.
    if (_namespaceBefore >= 0) {
        ::setns(_namespaceBefore, CLONE_NEWNS);
        ::close(_namespaceBefore);
    }
}

void SmallDisk::fill() const {
    const int fd = ::open(filler().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const std::vector<char> block(4096, 'x');
    while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
}

void SmallDisk::makeRoom() const {
    std::error_code ignored;
    std::filesystem::remove(filler(), ignored);
}

bool SmallDisk::setReadOnly(bool readOnly) const {
    const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
    return ::mount(nullptr, _folder.c_str(), nullptr, flags, nullptr) == 0;
}

} // namespace kovra::test
