// The analytics file: JSON lines, appended whole, rotated by renaming.
#include "app/native/desktop/FileAnalyticsSink.h"

#include "app/native/desktop/JsonText.h"
#include "engine/core/Log.h"
#include "engine/platform/RegularFile.h"

#include <sys/stat.h>

#include <cstdio>

namespace kovra {
namespace {

// Rotated copies take this name with ".1" and ".2" added.
constexpr const char* kFileName = "events.jsonl";

// A file that is missing or cannot be stat'ed counts as empty, so the first write into a new
// folder never rotates.
std::size_t fileSize(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<std::size_t>(info.st_size) : 0;
}

} // namespace

FileAnalyticsSink::FileAnalyticsSink(std::string folder, std::size_t cap, WallClock clock)
    : _folder(std::move(folder)), _cap(cap), _clock(std::move(clock)) {
    // An empty folder is left empty, so the path becomes the bare file name, relative to the
    // working directory.
    if (!_folder.empty() && _folder.back() != '/') {
        _folder += '/';
    }
}

std::string FileAnalyticsSink::filePath() const {
    return _folder + kFileName;
}

void FileAnalyticsSink::event(std::string_view category, std::string_view action, std::string_view label,
                              int value) {
    // Every string goes through jsonQuoted, so a quote or newline in a label cannot split the
    // line; the value is written as a bare number.
    write("\"kind\":\"event\",\"category\":" + jsonQuoted(category) + ",\"action\":" + jsonQuoted(action) +
          ",\"label\":" + jsonQuoted(label) + ",\"value\":" + std::to_string(value));
}

void FileAnalyticsSink::screen(std::string_view name) {
    write("\"kind\":\"screen\",\"name\":" + jsonQuoted(name));
}

void FileAnalyticsSink::write(const std::string& fields) {
    // Every line starts with the UTC stamp, then the caller's fields, and ends in one newline,
    // e.g. {"t":"<stamp>","kind":"screen","name":"Title"}.
    const std::string line = "{\"t\":\"" + utcTimestamp(_clock()) + "\"," + fields + "}\n";
    // The newline is left off; the deque never holds more than kRememberedLines, dropping the
    // oldest first.
    _recent.push_back(line.substr(0, line.size() - 1));
    if (_recent.size() > kRememberedLines) {
        _recent.pop_front();
    }
    ::mkdir(_folder.c_str(), 0700);
    // The check runs before the append: with the 1 MiB default, a file at 1,048,500 bytes and a
    // 100-byte line give 1,048,600 > 1,048,576, so the file moves to .1 and the line starts a
    // fresh file.
    if (fileSize(filePath()) + line.size() > _cap) {
        rotate();
    }
    const std::string problem = appendToRegularFile(filePath(), line, 0600);
    // Only the first failure after a success is logged, so a full disk does not flood the log; a
    // success clears the flag and the next failure is logged again.
    if (!problem.empty() && !_failed) {
        log("Analytics: cannot write %s: %s", filePath().c_str(), problem.c_str());
    }
    _failed = !problem.empty();
}

// events.jsonl.1 becomes .2 (the old .2 goes), the file becomes .1.
void FileAnalyticsSink::rotate() {
    // With kKeptFiles 3 the loop runs index 2 then 1: .1 is renamed onto .2 first, then the live
    // file onto .1, so nothing is moved onto a name before that name's own file has moved on.
    // Failed renames, as for a file not yet there, are ignored.
    for (int index = kKeptFiles - 1; index > 0; --index) {
        const std::string older = filePath() + "." + std::to_string(index);
        const std::string newer = index == 1 ? filePath() : filePath() + "." + std::to_string(index - 1);
        ::rename(newer.c_str(), older.c_str());
    }
}

} // namespace kovra
