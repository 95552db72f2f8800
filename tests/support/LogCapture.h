// Captures the engine's log lines for the life of the object, then puts the previous sink back.
// Lines may come from any thread (loader and service threads log too), so the store is locked.
#pragma once

#include "engine/core/Log.h"

#include <mutex>
#include <string>
#include <vector>

namespace kovra::test {

class LogCapture {
public:
    LogCapture() : _previous(setLogSink([this](const char* text) { add(text); })) {}
    ~LogCapture() { setLogSink(std::move(_previous)); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const {
        const std::lock_guard lock(_mutex);
        return _lines;
    }
    void clear() {
        const std::lock_guard lock(_mutex);
        _lines.clear();
    }

    // How many captured lines contain the text.
    int count(const std::string& text) const {
        const std::lock_guard lock(_mutex);
        int found = 0;
        for (const std::string& line : _lines) {
            found += line.find(text) != std::string::npos ? 1 : 0;
        }
        return found;
    }

private:
    void add(const char* text) {
        const std::lock_guard lock(_mutex);
        _lines.emplace_back(text);
    }

    mutable std::mutex _mutex;
    std::vector<std::string> _lines;
    LogSink _previous;
};

} // namespace kovra::test
