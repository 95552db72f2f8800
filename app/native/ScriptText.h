// Reading the host's small line-based files (touches, driver scripts): fields, numbers, whole files
// within a bound.
#pragma once

#include "engine/platform/RegularFile.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace kovra {

// The line's fields, split at spaces and tabs (a trailing carriage return is a separator too).
inline std::vector<std::string_view> scriptFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while ((at = line.find_first_not_of(" \t\r", at)) != std::string_view::npos) {
        const std::size_t end = std::min(line.find_first_of(" \t\r", at), line.size());
        fields.push_back(line.substr(at, end - at));
        at = end;
    }
    return fields;
}

// Whether the whole text is one number of the type.
template <class T> bool parseScriptNumber(std::string_view text, T& value) {
    const char* end = text.data() + text.size();
    auto [last, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && last == end;
}

// Hands each line and its number (from 1) to check, which gives the line's problem or nothing, until a
// line has one: false then, with the error "name:line: problem".
template <class Check>
bool checkScriptLines(std::string_view text, const std::string& name, std::string& error, Check check) {
    int lineNumber = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        ++lineNumber;
        const std::string problem = check(text.substr(at, end - at), lineNumber);
        if (!problem.empty()) {
            error = name + ":" + std::to_string(lineNumber) + ": " + problem;
            return false;
        }
        at = end + 1;
    }
    return true;
}

// The largest touches file or driver script read: an hour of a finger dragging at 60 frames a
// second records under 6 MB.
inline constexpr std::size_t kLargestScriptFile = std::size_t{16} << 20;

// The file's bytes; nothing when it is not a regular file of at most kLargestScriptFile bytes, with
// "PATH: problem" in error. It is never waited on (a FIFO) nor read past the bound (a device).
inline std::optional<std::string> readScriptFile(const std::string& path, std::string& error) {
    BoundedRead read = readBoundedFile(path, kLargestScriptFile);
    if (read.outcome == FileReadOutcome::Read) {
        return std::move(read.bytes);
    }
    // A missing file is a failure here: the user named it.
    const FileReadOutcome outcome =
        read.outcome == FileReadOutcome::Missing ? FileReadOutcome::Failed : read.outcome;
    error = path + ": " + refusalReason(outcome, read.error, kLargestScriptFile);
    return std::nullopt;
}

} // namespace kovra
