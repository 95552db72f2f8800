// Reading the host's small line-based files (touches, driver scripts): fields, numbers, whole files.
#pragma once

#include <algorithm>
#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>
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

// The file's bytes; nothing when it cannot be read.
inline std::optional<std::string> readScriptFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace kovra
