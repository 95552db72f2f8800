// Replacing a file in one step: the key-value store, saved pictures and property lists written out.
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

} // namespace kovra
