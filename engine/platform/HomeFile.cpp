// Reading the home's small files, and the aside names of rejected ones.
#include "engine/platform/HomeFile.h"

#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace kovra {

std::string corruptAsideName(const std::string& path) {
    const std::string stem = path + ".corrupt-" + std::to_string(std::time(nullptr));
    std::string aside = stem;
    struct stat taken {};
    // lstat: a link by that name, even one that leads nowhere, is taken too.
    for (int number = 2; ::lstat(aside.c_str(), &taken) == 0; ++number) {
        aside = stem + "-" + std::to_string(number);
    }
    return aside;
}

namespace {

// Names given way to before the setting aside gives up: each is taken between the look and the rename.
constexpr int kMostTakenNames = 100;

// A rename that never replaces what is at `to` (EEXIST then). Where the file system has no such
// rename, the name is claimed first by an empty file or folder made only if nothing is there, which the
// rename then replaces.
int renameWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    struct stat info {};
    if ((errno != EINVAL && errno != ENOSYS) || ::lstat(from.c_str(), &info) != 0) {
        return -1;
    }
    const bool folder = S_ISDIR(info.st_mode);
    const int claim = folder ? ::mkdir(to.c_str(), 0700)
                             : ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (claim < 0) {
        return -1;
    }
    if (!folder) {
        ::close(claim);
    }
    if (::rename(from.c_str(), to.c_str()) == 0) {
        return 0;
    }
    const int error = errno;
    folder ? ::rmdir(to.c_str()) : ::unlink(to.c_str());
    errno = error;
    return -1;
}

} // namespace

SetAside setAside(const std::string& path) {
    for (int taken = 0; taken < kMostTakenNames; ++taken) {
        std::string aside = corruptAsideName(path);
        if (renameWithoutReplacing(path, aside) == 0) {
            return {std::move(aside), 0};
        }
        if (errno != EEXIST) {
            return {{}, errno};
        }
    }
    return {{}, EEXIST};
}

std::optional<std::string> readHomeFile(const std::string& path, RefusedFile refused) {
    constexpr std::size_t kLargest = limits::kMaxSettingsFileSize;
    BoundedRead read = readBoundedFile(path, kLargest);
    if (read.outcome == FileReadOutcome::Read) {
        return std::move(read.bytes);
    }
    if (read.outcome == FileReadOutcome::Missing) {
        return std::nullopt;
    }
    const std::string reason = refusalReason(read.outcome, read.error, kLargest);
    if (refused == RefusedFile::Kept) {
        log("%s %s; not read", path.c_str(), reason.c_str());
        return std::nullopt;
    }
    const SetAside aside = setAside(path);
    if (aside.keptAs.empty()) {
        log("%s %s; not read, and it cannot be set aside: %s", path.c_str(), reason.c_str(),
            std::strerror(aside.error));
        return std::nullopt;
    }
    log("%s %s; not read, kept as %s", path.c_str(), reason.c_str(), aside.keptAs.c_str());
    return std::nullopt;
}

} // namespace kovra
