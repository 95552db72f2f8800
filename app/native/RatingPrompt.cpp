// The rating prompt's rules and its file.
#include "app/native/RatingPrompt.h"

#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/HomeFile.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <sstream>

namespace kovra {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr int kMostStars = 5;

// Parses the whole text as a decimal integer; an empty, partial or out-of-range value such as
// "12x" gives 0, which parse then reads as unset or false.
std::int64_t readNumber(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

} // namespace

RatingPrompt::RatingPrompt(std::string statePath, Policy policy, WallClock clock)
    : _path(std::move(statePath)), _policy(policy), _clock(std::move(clock)) {
    _state = parse(readHomeFile(_path, RefusedFile::SetAside).value_or(std::string()));
}

// Unknown names and lines without "=" are skipped, a name given twice keeps its last value, and
// missing names keep State's defaults.
RatingPrompt::State RatingPrompt::parse(const std::string& text) {
    State state;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        const std::string name = line.substr(0, equals);
        const std::int64_t value = readNumber(std::string_view(line).substr(equals + 1));
        if (name == "first_launch") {
            state.firstLaunch = value;
        } else if (name == "uses") {
            // Clamped so a negative or oversized count cannot wrap when narrowed to int.
            state.uses = static_cast<int>(std::clamp<std::int64_t>(value, 0, INT32_MAX));
        } else if (name == "declined") {
            state.declined = value != 0;
        } else if (name == "rated") {
            state.rated = value != 0;
        } else if (name == "remind_after") {
            state.remindAfter = value;
        } else if (name == "stars") {
            // Stars land in 0 to 5, 0 being the default before any rating.
            state.stars = static_cast<int>(std::clamp<std::int64_t>(value, 0, kMostStars));
        }
    }
    return state;
}

std::string RatingPrompt::format(const State& state) {
    return "first_launch=" + std::to_string(state.firstLaunch) + "\nuses=" + std::to_string(state.uses) +
           "\ndeclined=" + std::to_string(state.declined ? 1 : 0) +
           "\nrated=" + std::to_string(state.rated ? 1 : 0) +
           "\nremind_after=" + std::to_string(state.remindAfter) + "\nstars=" + std::to_string(state.stars) +
           "\n";
}

// Writes all six fields from _state each time, replacing the whole file.
void RatingPrompt::save() const {
    const std::string text = format(_state);
    writeFileAtomically(_path, text.data(), text.size());
}

// With the default policy and a first launch at time t, it is due from the sixth use once now
// reaches t + 4 × 86400 seconds, unless a reminder time later than now is set.
bool RatingPrompt::isDue() const {
    const std::int64_t now = _clock();
    return _state.firstLaunch != 0 && !_state.declined && !_state.rated &&
           _state.uses >= _policy.usesUntilPrompt &&
           now - _state.firstLaunch >= _policy.daysUntilPrompt * kSecondsPerDay &&
           (_state.remindAfter == 0 || now >= _state.remindAfter);
}

void RatingPrompt::appLaunched(bool canPromptForRating) {
    // Only the first launch sets firstLaunch; later launches get it back from the file through
    // parse.
    if (_state.firstLaunch == 0) {
        _state.firstLaunch = _clock();
    }
    countUse(canPromptForRating);
}

void RatingPrompt::appEnteredForeground(bool canPromptForRating) {
    countUse(canPromptForRating);
}

void RatingPrompt::countUse(bool canPromptForRating) {
    // Every launch and return is counted and saved before the due check, so a use counts even when
    // prompting is not allowed.
    ++_state.uses;
    save();
    // Marks the prompt pending and tries the presenter at once; if it answers false the request
    // stays pending for retryPending.
    if (canPromptForRating && isDue()) {
        _pending = true;
        retryPending();
    }
}

void RatingPrompt::retryPending() {
    // Rechecks isDue because an answer may have come since the request; with no presenter set the
    // request stays pending.
    if (_pending && isDue() && _presenter && _presenter()) {
        _pending = false;
    }
}

void RatingPrompt::rate(int stars) {
    _state.rated = true;
    // Stars outside 1 to 5 are pulled in, e.g. 0 becomes 1 and 9 becomes 5.
    _state.stars = std::clamp(stars, 1, kMostStars);
    _pending = false;
    save();
}

void RatingPrompt::remindLater() {
    // With the default policy the prompt is not due again until 2 × 86400 = 172800 seconds from
    // now.
    _state.remindAfter = _clock() + _policy.daysBeforeReminding * kSecondsPerDay;
    _pending = false;
    save();
}

void RatingPrompt::decline() {
    _state.declined = true;
    _pending = false;
    save();
}

} // namespace kovra
