// Reading the home's small files, and the aside names of rejected ones.
#include "engine/platform/HomeFile.h"

#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/platform/RegularFile.h"

#include <sys/stat.h>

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
    const std::string aside = corruptAsideName(path);
    if (std::rename(path.c_str(), aside.c_str()) != 0) {
        log("%s %s; not read, and it cannot be set aside: %s", path.c_str(), reason.c_str(),
            std::strerror(errno));
        return std::nullopt;
    }
    log("%s %s; not read, kept as %s", path.c_str(), reason.c_str(), aside.c_str());
    return std::nullopt;
}

} // namespace kovra
