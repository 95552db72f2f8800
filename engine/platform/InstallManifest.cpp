// The install's list of files: its written form, read back strictly, and the comparison of a file's
// bytes with what the list says of them.
#include "engine/platform/InstallManifest.h"

#include "engine/core/Limits.h"
#include "engine/platform/RegularFile.h"

#include <xxhash.h>

#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <limits>
#include <memory>

namespace kovra {
namespace {

// Keeps the install's files as a map from relative path to size and XXH3 checksum, and writes that
// map as text and reads it back. The text is a header line holding the format, the file count and
// a checksum of all following lines, then one SIZE CHECKSUM PATH line per file in path order.
// parse checks the header, then the checksum, then each line, then the count, and stops at the
// first failure with a reason in error. The mismatch methods compare a file's bytes, size or open
// file with its entry and return an empty string when it matches or is unlisted, otherwise a
// reason.
constexpr std::string_view kFormat = "kovra-install-manifest 1";

std::string hex(std::uint64_t value) {
    // Always 16 lower-case digits, zero-padded and filled from the right end, so 255 gives
    // 00000000000000ff.
    char digits[16];
    for (int at = 15; at >= 0; --at, value >>= 4) {
        digits[at] = "0123456789abcdef"[value & 0xf];
    }
    return std::string(digits, sizeof digits);
}

// The whole of the text as a number in the base; nothing for anything else (a sign, blanks, overflow).
std::optional<std::uint64_t> number(std::string_view text, int base) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    // from_chars takes no sign or blank for unsigned values and reports overflow; last must reach
    // the end, so trailing text fails. Hex digits are accepted in either case, and callers check
    // the lengths.
    const auto [last, error] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || error != std::errc() || last != end) {
        return std::nullopt;
    }
    return value;
}

// A path under the root that stays there: relative, made of named parts, without control characters.
bool staysUnderRoot(std::string_view path) {
    // Absolute paths and a trailing slash fail before the parts are looked at.
    if (path.empty() || path.front() == '/' || path.back() == '/') {
        return false;
    }
    for (const char c : path) {
        // Control characters, line breaks included, would break the one-line-per-file format.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            return false;
        }
    }
    // Walks the parts between slashes: a//b, a/./b and a/../b each have a failing part. start
    // passes the end after the last part, which ends the loop.
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        start = slash + 1;
    }
    return true;
}

// The text up to the next line break, which `rest` then starts after; nothing when there is none.
std::optional<std::string_view> nextLine(std::string_view& rest) {
    // A last line with no line break yields nothing, which parse reports.
    const std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    return line;
}

struct Header {
    std::uint64_t count = 0;
    std::uint64_t checksum = 0;
};

// "kovra-install-manifest 1 COUNT CHECKSUM".
std::optional<Header> parseHeader(std::string_view line) {
    // The format name must be followed by exactly one space before the count.
    if (!line.starts_with(kFormat) || line.size() <= kFormat.size() || line[kFormat.size()] != ' ') {
        return std::nullopt;
    }
    line.remove_prefix(kFormat.size() + 1);
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> count = number(line.substr(0, space), 10);
    const std::optional<std::uint64_t> checksum = number(line.substr(space + 1), 16);
    // The checksum must be exactly 16 digits, as hex writes it, so shorter spellings of the same
    // value fail.
    if (!count || !checksum || line.size() - space - 1 != 16) {
        return std::nullopt;
    }
    return Header{*count, *checksum};
}

// "SIZE CHECKSUM PATH": adds the file, or says why the line is none.
std::string parseEntry(std::string_view line,
                       std::map<std::string, InstallManifest::Entry, std::less<>>& entries) {
    const std::size_t first = line.find(' ');
    // Only the first two spaces split the line; the path is everything after the second, spaces
    // included.
    const std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (second == std::string_view::npos) {
        return "is not SIZE CHECKSUM PATH";
    }
    const std::optional<std::uint64_t> size = number(line.substr(0, first), 10);
    const std::string_view checksumText = line.substr(first + 1, second - first - 1);
    const std::optional<std::uint64_t> checksum = number(checksumText, 16);
    const std::string_view path = line.substr(second + 1);
    if (!size || !checksum || checksumText.size() != 16) {
        return "is not SIZE CHECKSUM PATH";
    }
    if (!staysUnderRoot(path)) {
        return "names a path that is not under the asset root";
    }
    // emplace keeps the earlier entry and reports false for a path seen before.
    if (!entries.emplace(std::string(path), InstallManifest::Entry{*size, *checksum}).second) {
        return "names a file listed before";
    }
    // An empty reason means the line was taken.
    return {};
}

// The size and checksum of the open file's bytes, read through in pieces; nothing when a read fails
// (`error` says why).
std::optional<InstallManifest::Entry> measureOpenFile(int fd, int& error) {
    // XXH3_freeState frees the state whichever way the function returns.
    const std::unique_ptr<XXH3_state_t, XXH_errorcode (*)(XXH3_state_t*)> state(XXH3_createState(),
                                                                                XXH3_freeState);
    XXH3_64bits_reset(state.get());
    InstallManifest::Entry measured;
    std::array<unsigned char, 64 * 1024> piece;
    for (;;) {
        const ssize_t got = ::read(fd, piece.data(), piece.size());
        if (got == 0) {
            break;
        }
        // An interrupted read is retried; any other failure stops with errno.
        if (got < 0 && errno != EINTR) {
            error = errno;
            return std::nullopt;
        }
        if (got > 0) {
            // Size and checksum cover the same bytes, which are read in pieces of up to 64 KiB.
            measured.size += static_cast<std::uint64_t>(got);
            XXH3_64bits_update(state.get(), piece.data(), static_cast<std::size_t>(got));
        }
    }
    measured.checksum = XXH3_64bits_digest(state.get());
    return measured;
}

} // namespace

void InstallManifest::add(const std::string& path, const void* bytes, std::size_t size) {
    // Replaces any earlier entry for the same path.
    _entries[path] = Entry{size, checksumOf(bytes, size)};
}

std::string InstallManifest::text() const {
    std::string lines;
    // Map order is path order, so the same entries always give the same text.
    for (const auto& [path, entry] : _entries) {
        lines += std::to_string(entry.size) + " " + hex(entry.checksum) + " " + path + "\n";
    }
    // The header's checksum covers the entry lines exactly as parse sees them after the first line
    // break.
    return std::string(kFormat) + " " + std::to_string(_entries.size()) + " " +
           hex(checksumOf(lines.data(), lines.size())) + "\n" + lines;
}

std::optional<InstallManifest> InstallManifest::parse(std::string_view text, std::string& error) {
    std::string_view rest = text;
    const std::optional<std::string_view> first = nextLine(rest);
    const std::optional<Header> header = first ? parseHeader(*first) : std::nullopt;
    if (!header) {
        error = "its first line is not \"" + std::string(kFormat) + " COUNT CHECKSUM\"";
        return std::nullopt;
    }
    // Checked before any entry is parsed, so a cut or garbled file fails here rather than on some
    // later line.
    if (checksumOf(rest.data(), rest.size()) != header->checksum) {
        error = "it does not match its own checksum (cut short or garbled)";
        return std::nullopt;
    }
    InstallManifest manifest;
    for (std::size_t number = 2; !rest.empty(); ++number) {
        const std::optional<std::string_view> line = nextLine(rest);
        const std::string why = line ? parseEntry(*line, manifest._entries) : "does not end its line";
        if (!why.empty()) {
            error = "its line " + std::to_string(number) + " " + why;
            return std::nullopt;
        }
    }
    // Duplicates were already rejected, so this compares distinct files.
    if (manifest._entries.size() != header->count) {
        error = "it lists " + std::to_string(manifest._entries.size()) + " files, not the " +
                std::to_string(header->count) + " its first line counts";
        return std::nullopt;
    }
    return manifest;
}

std::optional<InstallManifest> InstallManifest::read(const std::string& root, std::string& error) {
    error.clear();
    const BoundedRead file = readBoundedFile(root + std::string(kFileName), limits::kMaxInstallManifestSize);
    // A missing file gives nothing with error left empty, which tells it apart from a file that
    // could not be read or parsed.
    if (file.outcome == FileReadOutcome::Missing) {
        return std::nullopt;
    }
    if (file.outcome != FileReadOutcome::Read) {
        error = refusalReason(file.outcome, file.error, limits::kMaxInstallManifestSize);
        return std::nullopt;
    }
    return parse(file.bytes, error);
}

std::string InstallManifest::mismatch(std::string_view path, const void* bytes, std::size_t size) const {
    // An unlisted path gives an empty string without checksumming the bytes.
    return _entries.contains(path) ? measuredMismatch(path, Entry{size, checksumOf(bytes, size)}) : "";
}

std::string InstallManifest::sizeMismatch(std::string_view path, std::uint64_t size) const {
    const auto found = _entries.find(path);
    if (found == _entries.end() || size == found->second.size) {
        return {};
    }
    // For example, a 10-byte file listed at 12 gives "is 10 bytes, not the 12 the install wrote".
    return "is " + std::to_string(size) + " bytes, not the " + std::to_string(found->second.size) +
           " the install wrote";
}

std::string InstallManifest::fileMismatch(std::string_view path, const std::string& fullPath) const {
    // There is no size limit, because the file is measured in pieces and never loaded whole.
    OpenedFile file = openBoundedFile(fullPath, std::numeric_limits<std::size_t>::max());
    if (file.outcome == FileReadOutcome::Missing) {
        return "is missing";
    }
    if (file.outcome != FileReadOutcome::Read) {
        return refusalReason(file.outcome, file.error, 0);
    }
    int error = 0;
    const std::optional<Entry> measured = measureOpenFile(file.fd, error);
    ::close(file.fd);
    // The descriptor has already been closed on both success and read failure, so only the result
    // remains to build.
    return measured ? measuredMismatch(path, *measured) : refusalReason(FileReadOutcome::Failed, error, 0);
}

std::string InstallManifest::measuredMismatch(std::string_view path, const Entry& measured) const {
    // Size is compared first and gives the more specific message when both size and checksum
    // differ.
    if (std::string why = sizeMismatch(path, measured.size); !why.empty()) {
        return why;
    }
    const auto found = _entries.find(path);
    return found == _entries.end() || measured.checksum == found->second.checksum
               ? ""
               : "does not match its checksum";
}

std::uint64_t InstallManifest::checksumOf(const void* bytes, std::size_t size) {
    // Seedless 64-bit XXH3, used both for entries and for the header checksum, so the two always
    // use the same function.
    return XXH3_64bits(bytes, size);
}

} // namespace kovra
