// The list of the files an install holds, written beside them by the asset generator as it writes
// them: each file's path under the asset root, its size and a checksum of its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kovra {

// Start-up compares each file's size with the list, and a whole-file read its checksum, so that a file
// cut short or garbled is named as such rather than decoded into a page without its buttons.
class InstallManifest {
public:
    // Its name in the asset root.
    static constexpr std::string_view kFileName = "install-manifest";

    struct Entry {
        std::uint64_t size = 0;
        std::uint64_t checksum = 0;
    };

    // Lists a file (its path under the asset root) with the bytes written there; a path listed again
    // takes the later bytes.
    void add(const std::string& path, const void* bytes, std::size_t size);
    // The written form: a first line with the format, the count of files and the checksum of the lines
    // after it, then "SIZE CHECKSUM PATH" per file, in the order of their paths.
    std::string text() const;

    // The list in its written form; nothing, with `error` saying where it breaks, when it is not one
    // whole (cut short, garbled, a path that leaves the root).
    static std::optional<InstallManifest> parse(std::string_view text, std::string& error);
    // The list of the asset root (ending in "/"); nothing when it is missing (`error` empty) or cannot be
    // used (`error` says why).
    static std::optional<InstallManifest> read(const std::string& root, std::string& error);

    // The paths listed, in order.
    const std::map<std::string, Entry, std::less<>>& entries() const { return _entries; }
    // Why the bytes read whole from the listed path are not the ones the install wrote ("is 10 bytes,
    // not the 20 the install wrote", "does not match its checksum"); empty when they are, or when the
    // path is not listed.
    std::string mismatch(std::string_view path, const void* bytes, std::size_t size) const;
    // The same for a size alone (from a stat).
    std::string sizeMismatch(std::string_view path, std::uint64_t size) const;
    // The same for the file at `fullPath`, listed as `path`, read through in pieces (nothing of it is
    // held); also why it is missing or cannot be read.
    std::string fileMismatch(std::string_view path, const std::string& fullPath) const;

    static std::uint64_t checksumOf(const void* bytes, std::size_t size);

private:
    std::string measuredMismatch(std::string_view path, const Entry& measured) const;

    std::map<std::string, Entry, std::less<>> _entries;
};

} // namespace kovra
