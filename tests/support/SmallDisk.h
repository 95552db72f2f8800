// A small file system of a test's own, for a full or read-only disk: a tmpfs mounted over a folder in a
// mount namespace that only the calling thread enters (with the threads and programs it starts while
// the disk is there), so that nothing else on the machine sees it.
#pragma once

#include <filesystem>
#include <string>

namespace kovra::test {

class SmallDisk {
public:
    // Mounts a tmpfs of `size` (as mount(8) writes it: "256k", "1m") over the folder, which must exist.
    SmallDisk(std::filesystem::path folder, const std::string& size);
    // Unmounts it, and the thread goes back to the namespace it came from.
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Why the machine gave no such file system (tests then skip); empty when it is there.
    const std::string& refused() const { return _refused; }

    // Takes every block left with a file of its own, or gives them back.
    void fill() const;
    void makeRoom() const;
    // Mounts it again read-only, or writable; false when the kernel refused.
    bool setReadOnly(bool readOnly) const;

private:
    std::filesystem::path filler() const { return _folder / ".filler"; }

    std::filesystem::path _folder;
    std::string _refused;
    int _namespaceBefore = -1;
};

} // namespace kovra::test
