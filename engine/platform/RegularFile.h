// The program's own files, opened only when they are regular files and never blocking: whole-file
// reads within a size bound (every file read from the home or the command line) and appends (the
// home's logs).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kovra {

enum class FileReadOutcome {
    Read,       // the bytes are there
    Missing,    // nothing by that name
    Folder,     // a folder
    NotRegular, // a FIFO, device or socket: never read, never waited on
    TooLarge,   // more bytes than the bound
    Failed,     // it could not be opened or read (permissions, I/O)
};

// Whether the path names a regular file (a link to one counts).
bool isRegularFile(const std::string& path);

// A regular file opened for reading, with its size at opening.
struct OpenedFile {
    FileReadOutcome outcome = FileReadOutcome::Missing;
    int fd = -1;          // owned by the caller while the outcome is Read
    std::size_t size = 0; // at most the bound
    int error = 0;        // errno of a failure
};

// Opens the path only when it names a regular file (a link to one counts), without blocking even if
// a FIFO takes its place meanwhile, and only when it holds at most `largest` bytes.
OpenedFile openBoundedFile(const std::string& path, std::size_t largest);
// Reads up to the file's size at opening into `buffer` (which has room for it) and closes the file;
// the count read, or -1 (errno in file.error) when a read failed.
long long readOpenedFile(OpenedFile& file, void* buffer);

struct BoundedRead {
    FileReadOutcome outcome = FileReadOutcome::Missing;
    std::string bytes;
    int error = 0; // errno of a failure
};

// The whole file when it is a regular file of at most `largest` bytes.
BoundedRead readBoundedFile(const std::string& path, std::size_t largest);

// Why a read gave nothing, for a log line after the file's name ("is not a regular file", "is larger
// than 16384 bytes", "is a folder", "cannot be read: Permission denied"); empty for Read and Missing.
std::string refusalReason(FileReadOutcome outcome, int error, std::size_t largest);

// Writes every byte to the open file, going on after a write that took only part of them or was
// interrupted. 0 when all were written, else the system's reason (EIO where a write took nothing);
// `written` counts the bytes that went.
int writeAll(int fd, const void* bytes, std::size_t size, std::size_t& written);

// Appends the bytes to the regular file at the path, made with `newFileMode` when missing. A folder,
// FIFO, device or socket in its place is never written to or waited on. Empty when all was written,
// else why not ("is not a regular file", the system's reason, or "short write (...)" when the disk took
// only part, which is then cut off again).
std::string appendToRegularFile(const std::string& path, std::string_view bytes, unsigned newFileMode);

} // namespace kovra
