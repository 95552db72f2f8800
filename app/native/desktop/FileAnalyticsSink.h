// Usage analytics written to a local JSON-lines file, one line per event or screen view.
#pragma once

#include "game/shell/AnalyticsSink.h"

#include <cstddef>
#include <ctime>
#include <deque>
#include <functional>
#include <string>

namespace kovra {

// Lines go to <folder>/events.jsonl, which is rotated to events.jsonl.1 and .2 when the next line would
// take it past the cap, so at most three files are kept. Each line reaches the file in one append, so a
// crash never leaves half a line. The last lines are also kept in memory. Nothing leaves the machine
// and no identifier is recorded. Main thread only.
class FileAnalyticsSink : public AnalyticsSink {
public:
    static constexpr std::size_t kDefaultCap = 1024 * 1024;
    static constexpr std::size_t kRememberedLines = 256;
    static constexpr int kKeptFiles = 3;

    using WallClock = std::function<std::time_t()>;

    // The folder is made when the first line is written.
    explicit FileAnalyticsSink(
        std::string folder, std::size_t cap = kDefaultCap,
        WallClock clock = [] { return std::time(nullptr); });

    void event(std::string_view category, std::string_view action, std::string_view label,
               int value) override;
    void screen(std::string_view name) override;

    // The latest lines, oldest first (at most kRememberedLines).
    const std::deque<std::string>& recentLines() const { return _recent; }
    std::string filePath() const;

private:
    void write(const std::string& fields);
    void rotate();

    std::string _folder; // ends in "/"
    std::size_t _cap;
    WallClock _clock;
    std::deque<std::string> _recent;
    bool _failed = false; // a write failed; logged once
};

} // namespace kovra
