// Replacing a file in one step: the key-value store, saved pictures, property lists written out and the
// host's outputs.
#pragma once

#include <cstddef>
#include <string>

namespace kovra {

// Writes the bytes to a temporary file in the target's folder, flushes it to the disk and renames
// it over the target, so a crash or a full disk leaves either the old file or the new one whole,
// never a mix. A new file gets `newFileMode`, and so does one put where a link or anything but a
// regular file was; a replaced regular file keeps its mode. On failure the
// temporary is removed, the target is untouched, one log line names the file, and the result is false.
bool writeFileAtomically(const std::string& path, const void* bytes, std::size_t size,
                         unsigned newFileMode = 0644);

// A file written in parts, each at once, under a temporary name of its own beside the target (never one
// that something else may hold), and put in the target's place whole by commit(), as
// writeFileAtomically does; until then the target stays as it was. The temporary is removed unless
// committed. Logs nothing: the caller names what it writes.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::string path, unsigned newFileMode = 0644);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Whether the temporary was made and every part so far reached it.
    bool good() const { return _fd >= 0 && _error == 0; }
    // The system's reason for the first failure (0: none).
    int error() const { return _error; }
    // Writes the bytes to the temporary file now; false once anything failed.
    bool append(const void* bytes, std::size_t size);
    // Flushes the temporary to the disk, renames it over the target and syncs the folder; false when
    // the file was not good or any step failed (the target is then as it was).
    bool commit();

private:
    std::string _path;
    std::string _temporary;
    int _fd = -1;
    unsigned _newFileMode;
    int _error = 0;
};

// Makes the renames in the path's folder durable; a failure is ignored, as the files are in place.
void syncFolderOf(const std::string& path);

// The rename that puts a replacement in its place (here and in the key-value store), as rename(2).
int renameIntoPlace(const char* from, const char* to);
// A test puts another rename in the system's place, to fail a chosen one as a small disk fails a write;
// null puts the system's back. Returns the one it replaces.
using RenameCall = int (*)(const char* from, const char* to);
RenameCall setRenameCall(RenameCall call);

} // namespace kovra
