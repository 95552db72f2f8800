// Reading and writing the touches file.
#include "app/native/TouchScript.h"

#include "app/native/ScriptText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <set>

namespace kovra {
namespace {

struct PhaseName {
    TouchPhase phase;
    std::string_view name;
};

// This single table serves both directions (reading words and writing them), so a phase and its
// word can never disagree between the parser and formatTouchRecord.
constexpr std::array<PhaseName, 4> kPhaseNames{{
    {TouchPhase::Began, "down"},
    {TouchPhase::Moved, "move"},
    {TouchPhase::Ended, "up"},
    {TouchPhase::Cancelled, "cancel"},
}};

// The match is exact and case-sensitive: "Down" is not a phase.
std::optional<TouchPhase> phaseNamed(std::string_view name) {
    for (const PhaseName& entry : kPhaseNames) {
        if (entry.name == name) {
            return entry.phase;
        }
    }
    return std::nullopt;
}

std::string_view nameOf(TouchPhase phase) {
    for (const PhaseName& entry : kPhaseNames) {
        if (entry.phase == phase) {
            return entry.name;
        }
    }
    // A phase missing from the table is written as "?", which phaseNamed would then refuse when
    // read back.
    return "?";
}

// The problem with one record line, or empty when it is a good record.
std::string readRecord(std::string_view line, TouchRecord& record) {
    const std::vector<std::string_view> fields = scriptFields(line);
    // Exactly five fields; an extra trailing field makes the whole line an error rather than being
    // ignored.
    if (fields.size() != 5) {
        return "expected FRAME PHASE ID X Y, found " + std::to_string(fields.size()) + " fields";
    }
    if (!parseScriptNumber(fields[0], record.frame)) {
        return "the frame \"" + std::string(fields[0]) + "\" is not a whole number from 0";
    }
    const std::optional<TouchPhase> phase = phaseNamed(fields[1]);
    if (!phase) {
        return "unknown phase \"" + std::string(fields[1]) + "\" (down, move, up or cancel)";
    }
    record.phase = *phase;
    // Negative ids are refused, so every id that is read back is one that formatTouchRecord could
    // have written.
    if (!parseScriptNumber(fields[2], record.id) || record.id < 0) {
        return "the touch id \"" + std::string(fields[2]) + "\" is not a whole number from 0";
    }
    // The finiteness test refuses infinities and NaN even if the number parser accepts them.
    if (!parseScriptNumber(fields[3], record.point.x) || !parseScriptNumber(fields[4], record.point.y) ||
        !std::isfinite(record.point.x) || !std::isfinite(record.point.y)) {
        return "the point \"" + std::string(fields[3]) + " " + std::string(fields[4]) +
               "\" is not two numbers";
    }
    return {};
}

// The problem with the record coming after what came before it, or empty.
std::string checkSequence(const TouchRecord& record, unsigned lastFrame, std::set<int>& down) {
    // Frames may repeat but must not decrease: frame 5 after 5 is fine, frame 4 after 5 is an
    // error.
    if (record.frame < lastFrame) {
        return "frame " + std::to_string(record.frame) + " comes after frame " + std::to_string(lastFrame);
    }
    // `down` holds the ids that have gone down and not yet gone up or been cancelled.
    const bool isDown = down.contains(record.id);
    if (record.phase == TouchPhase::Began) {
        if (isDown) {
            return "touch " + std::to_string(record.id) + " goes down while it is down";
        }
        down.insert(record.id);
        return {};
    }
    if (!isDown) {
        return "touch " + std::to_string(record.id) + " is not down";
    }
    // Up and cancel both lift the touch, so the same id may go down again; move leaves it down.
    if (record.phase != TouchPhase::Moved) {
        down.erase(record.id);
    }
    return {};
}

} // namespace

std::optional<std::vector<TouchRecord>> parseTouchScript(std::string_view text, const std::string& name,
                                                         std::string& error) {
    std::vector<TouchRecord> records;
    std::set<int> down;
    unsigned lastFrame = 0;
    bool headerSeen = false;
    // Every line is handed to this callback, and the problem text it returns, empty for none, is
    // turned into an error by checkScriptLines.
    const bool read = checkScriptLines(text, name, error, [&](std::string_view line, int) {
        // The first line the callback sees is always taken as the header. It is compared field by
        // field as scriptFields splits it, not as raw text.
        if (!headerSeen) {
            headerSeen = true;
            if (scriptFields(line) != scriptFields(kTouchScriptHeader)) {
                return "the first line must be \"" + std::string(kTouchScriptHeader) + "\"";
            }
            return std::string();
        }
        // A comment needs "#" as its very first character; a line with spaces before the "#" is
        // read as a record.
        if (scriptFields(line).empty() || line.front() == '#') {
            return std::string();
        }
        TouchRecord record;
        std::string problem = readRecord(line, record);
        if (problem.empty()) {
            // The sequence check only runs on a line that reads well. `lastFrame` and `records`
            // move on with that record either way.
            problem = checkSequence(record, lastFrame, down);
            lastFrame = record.frame;
            records.push_back(record);
        }
        return problem;
    });
    if (!read) {
        return std::nullopt;
    }
    if (!headerSeen) {
        error = name + ":1: the file is empty; the first line must be \"" + std::string(kTouchScriptHeader) +
                "\"";
        return std::nullopt;
    }
    return records;
}

std::optional<std::vector<TouchRecord>> readTouchScript(const std::string& path, std::string& error) {
    const std::optional<std::string> text = readScriptFile(path, error);
    // The path itself is the name used in error messages.
    return text ? parseTouchScript(*text, path, error) : std::nullopt;
}

std::string formatTouchRecord(const TouchRecord& record) {
    std::array<char, 32> x{};
    std::array<char, 32> y{};
    // to_chars without a precision gives the shortest text that reads back as the same value. The
    // 32-character buffers leave it ample room.
    const auto xEnd = std::to_chars(x.data(), x.data() + x.size(), record.point.x).ptr;
    const auto yEnd = std::to_chars(y.data(), y.data() + y.size(), record.point.y).ptr;
    return std::to_string(record.frame) + " " + std::string(nameOf(record.phase)) + " " +
           std::to_string(record.id) + " " + std::string(x.data(), xEnd) + " " + std::string(y.data(), yEnd);
}

} // namespace kovra
