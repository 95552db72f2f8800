// Captures the engine's log lines for the life of the object, then puts the previous sink back.
#pragma once

#include "engine/core/Log.h"

#include <string>
#include <vector>

namespace kovra::test {

class LogCapture {
public:
    LogCapture() : _previous(setLogSink([this](const char* text) { _lines.emplace_back(text); })) {}
    ~LogCapture() { setLogSink(std::move(_previous)); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& lines() const { return _lines; }
    void clear() { _lines.clear(); }

    // How many captured lines contain the text.
    int count(const std::string& text) const {
        int found = 0;
        for (const std::string& line : _lines) {
            found += line.find(text) != std::string::npos ? 1 : 0;
        }
        return found;
    }

private:
    std::vector<std::string> _lines;
    LogSink _previous;
};

} // namespace kovra::test
