// Bounded whole-file reads and appends, only of regular files and never blocking.
#include "engine/platform/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kovra {
namespace {

// Builds a refusal: fd stays -1 and size 0, so no caller reads from or closes anything for it.
OpenedFile refused(FileReadOutcome outcome, int error = 0) {
    OpenedFile file;
    file.outcome = outcome;
    file.error = error;
    return file;
}

// What a failed stat or open says of the path.
OpenedFile refusedByErrno(int error) {
    // ENOENT, or ENOTDIR (a part of the path is not a folder), reads as Missing, which
    // refusalReason leaves empty; any other errno, such as EACCES, is Failed and kept for the
    // message.
    return refused(error == ENOENT || error == ENOTDIR ? FileReadOutcome::Missing : FileReadOutcome::Failed,
                   error);
}

// Where the disk takes only part of the bytes (it is full), the file is cut back to its length before,
// so that no torn line runs into the next.
std::string appendWhole(int fd, std::string_view bytes, off_t lengthBefore) {
    std::size_t written = 0;
    // With O_APPEND, lengthBefore is the size fstat saw just after opening, so it marks where
    // these bytes began.
    const int error = writeAll(fd, bytes.data(), bytes.size(), written);
    if (error == 0) {
        return {};
    }
    const std::string reason = std::strerror(error);
    // Nothing went, so the file is as it was and only the system's reason is returned, without
    // truncating.
    if (written == 0) {
        return reason;
    }
    // For example 40 of 100 bytes written with ENOSPC gives "short write (40 of 100 bytes), cut
    // back: " and the strerror text; if ftruncate fails, "left torn" instead.
    const bool cutBack = ::ftruncate(fd, lengthBefore) == 0;
    return "short write (" + std::to_string(written) + " of " + std::to_string(bytes.size()) +
           (cutBack ? " bytes), cut back: " : " bytes), left torn: ") + reason;
}

} // namespace

bool isRegularFile(const std::string& path) {
    // stat follows links, so a link to a regular file counts; any stat failure gives false.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

OpenedFile openBoundedFile(const std::string& path, std::size_t largest) {
    struct stat info {};
    // This stat sorts by kind before opening; the fstat after opening checks the opened file
    // itself, since the path may have been replaced in between.
    if (::stat(path.c_str(), &info) != 0) {
        return refusedByErrno(errno);
    }
    if (S_ISDIR(info.st_mode)) {
        return refused(FileReadOutcome::Folder);
    }
    if (!S_ISREG(info.st_mode)) {
        return refused(FileReadOutcome::NotRegular);
    }
    // Non-blocking, in case a FIFO was put in the file's place since the look above.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return refusedByErrno(errno);
    }
    OpenedFile file;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
        file = refused(FileReadOutcome::NotRegular);
    } else if (static_cast<unsigned long long>(info.st_size) > largest) {
        file = refused(FileReadOutcome::TooLarge);
    } else {
        file.outcome = FileReadOutcome::Read;
        // Only on this path does the fd leave open, owned by the caller until readOpenedFile
        // closes it; every refusal closes it below.
        file.fd = fd;
        file.size = static_cast<std::size_t>(info.st_size);
        return file;
    }
    ::close(fd);
    return file;
}

long long readOpenedFile(OpenedFile& file, void* buffer) {
    auto* next = static_cast<char*>(buffer);
    std::size_t total = 0;
    // Reads repeat until the size seen at opening; bytes added after opening are never read.
    while (total < file.size) {
        const ssize_t read = ::read(file.fd, next + total, file.size - total);
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read < 0) {
            file.error = errno;
            file.outcome = FileReadOutcome::Failed;
            break;
        }
        // The file shrank since opening: the outcome stays Read and the shorter count is returned.
        if (read == 0) {
            break; // cut short since it was opened: what is there is the file
        }
        total += static_cast<std::size_t>(read);
    }
    ::close(file.fd);
    // Closed on every exit and marked -1, so the struct no longer holds the descriptor.
    file.fd = -1;
    return file.outcome == FileReadOutcome::Read ? static_cast<long long>(total) : -1;
}

BoundedRead readBoundedFile(const std::string& path, std::size_t largest) {
    OpenedFile file = openBoundedFile(path, largest);
    BoundedRead result;
    if (file.outcome == FileReadOutcome::Read) {
        result.bytes.resize(file.size);
        const long long read = readOpenedFile(file, result.bytes.data());
        // The buffer was sized at opening and is trimmed to what came; a failed read (-1) leaves
        // it empty.
        result.bytes.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
    }
    // Copied for refusals too, so bytes is empty unless the outcome is Read.
    result.outcome = file.outcome;
    result.error = file.error;
    return result;
}

std::string refusalReason(FileReadOutcome outcome, int error, std::size_t largest) {
    switch (outcome) {
    case FileReadOutcome::Read:
    case FileReadOutcome::Missing:
        return {};
    case FileReadOutcome::Folder:
        return "is a folder";
    case FileReadOutcome::NotRegular:
        return "is not a regular file";
    case FileReadOutcome::TooLarge:
        return "is larger than " + std::to_string(largest) + " bytes";
    case FileReadOutcome::Failed:
        return std::string("cannot be read: ") + std::strerror(error);
    }
    // Reached only by a value outside the enumerators.
    return {};
}

int writeAll(int fd, const void* bytes, std::size_t size, std::size_t& written) {
    const auto* next = static_cast<const char*>(bytes);
    written = 0;
    while (written < size) {
        const ssize_t count = ::write(fd, next + written, size - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // A write that takes nothing would loop forever, so it ends the loop as EIO.
        if (count <= 0) {
            return count < 0 ? errno : EIO;
        }
        written += static_cast<std::size_t>(count);
    }
    return 0;
}

std::string appendToRegularFile(const std::string& path, std::string_view bytes, unsigned newFileMode) {
    constexpr const char* kNotRegular = "is not a regular file";
    struct stat info {};
    // A missing path passes on, to be created by open with newFileMode (as the umask allows);
    // O_NONBLOCK keeps a FIFO put in its place from blocking, and fstat checks again.
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        return kNotRegular;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                          static_cast<mode_t>(newFileMode));
    if (fd < 0) {
        return std::strerror(errno);
    }
    // After fstat, info.st_size is the file's length before this append, the point a short write
    // is cut back to.
    const std::string problem = ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)
                                    ? kNotRegular
                                    : appendWhole(fd, bytes, info.st_size);
    ::close(fd);
    return problem;
}

} // namespace kovra
