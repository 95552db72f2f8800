// A small file system of a test's own, for a full or read-only disk: a tmpfs mounted over a folder in a
// mount namespace that only the calling thread enters (with the threads and programs it starts while
// the disk is there), so that nothing else on the machine sees it.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace kovra::test {

class SmallDisk {
public:
    // Mounts a tmpfs of `size` (as mount(8) writes it: "256k", "1m") over the folder, which must exist.
    SmallDisk(std::filesystem::path folder, const std::string& size) : _folder(std::move(folder)) {
        _namespaceBefore = ::open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
        if (_namespaceBefore < 0 || ::unshare(CLONE_NEWNS) != 0) {
            _refused = std::strerror(errno);
            return;
        }
        _leftNamespace = true;
        const std::string options = "size=" + size + ",mode=0700";
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", _folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            _refused = std::strerror(errno);
        }
    }
    // Unmounts it, and the thread goes back to the namespace it came from; the test fails where it
    // cannot. A thread started meanwhile that still runs stays in its copy of the namespace: the same
    // mounts as the one it came from, but for the disk, which is gone.
    ~SmallDisk() {
        if (_refused.empty()) {
            ::umount2(_folder.c_str(), MNT_DETACH);
        }
        if (_leftNamespace) {
            goBack();
        }
        if (_namespaceBefore >= 0) {
            ::close(_namespaceBefore);
        }
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Why the machine gave no such file system (tests then skip); empty when it is there.
    const std::string& refused() const { return _refused; }

    // Takes every block left with a file of its own, or gives them back.
    void fill() const {
        const int fd = ::open(filler().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        const std::vector<char> block(4096, 'x');
        while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
    }
    void makeRoom() const {
        std::error_code ignored;
        std::filesystem::remove(filler(), ignored);
    }
    // Mounts it again read-only, or writable; false when the kernel refused.
    bool setReadOnly(bool readOnly) const {
        const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
        return ::mount(nullptr, _folder.c_str(), nullptr, flags, nullptr) == 0;
    }

private:
    std::filesystem::path filler() const { return _folder / ".filler"; }
    // The kernel lets no thread change its mount namespace while it shares its file-system attributes
    // (root, working folder) with another, as it does with the threads it started on the disk: it takes
    // a copy of its own first.
    void goBack() const {
        if (::unshare(CLONE_FS) != 0 || ::setns(_namespaceBefore, CLONE_NEWNS) != 0) {
            ADD_FAILURE() << "the thread stays in the small disk's mount namespace: " << std::strerror(errno);
        }
    }

    std::filesystem::path _folder;
    std::string _refused;
    int _namespaceBefore = -1;
    bool _leftNamespace = false;
};

} // namespace kovra::test
