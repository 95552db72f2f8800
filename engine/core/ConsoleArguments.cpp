// The debug console's argument readers.
#include "engine/core/ConsoleArguments.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace kovra::console {
namespace {

// Space, tab and carriage return; a line ending in \r\n keeps its \r after the split at the
// newline, and trimming removes it.
constexpr std::string_view kBlanks = " \t\r";

// Empty or all-blank text gives an empty view; otherwise the view runs from the first to the last
// non-blank, so "  ab \r" becomes "ab".
std::string_view trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

std::optional<float> readFloat(std::string_view text) {
    // from_chars takes no plus sign; one is allowed in front of a number that follows.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
            return std::nullopt;
        }
    }
    float value = 0.0f;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // stop != end refuses trailing characters such as "1.5x"; an empty text, or a lone "+", is
    // refused as well.
    if (text.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

std::optional<float> readFiniteFloat(std::string_view text) {
    const std::optional<float> value = readFloat(text);
    if (!value || !std::isfinite(*value)) {
        return std::nullopt;
    }
    return value;
}

// No plus sign and no blanks are accepted, text beyond int's range fails through error, and both
// bounds are inclusive.
std::optional<int> readInt(std::string_view text, int low, int high) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

// A directive and its coordinates: exactly `count` finite floats after the directive's name.
TouchRequest parsePoints(const std::vector<std::string>& pieces, TouchRequest::Kind kind, std::size_t count) {
    TouchRequest request;
    request.kind = TouchRequest::Kind::Invalid;
    // pieces holds the directive then its numbers; any other count is Invalid, including a double
    // space, which split turns into an empty piece: "tap  1 2" has 4 pieces.
    if (pieces.size() != count + 1) {
        return request;
    }
    // Four slots cover a swipe; a tap fills only the first two, so its `to` stays (0, 0).
    float values[4] = {};
    for (std::size_t i = 0; i < count; ++i) {
        const std::optional<float> value = readFiniteFloat(pieces[i + 1]);
        if (!value) {
            return request;
        }
        values[i] = *value;
    }
    request.kind = kind;
    request.from = Vec2(values[0], values[1]);
    request.to = Vec2(values[2], values[3]);
    return request;
}

} // namespace

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    if (text.empty()) {
        return pieces;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t stop = text.find(separator, start);
        // With stop == npos the count is huge and substr clamps it to the rest, so "a,,b" gives
        // "a", "" and "b".
        pieces.emplace_back(text.substr(start, stop - start));
        if (stop == std::string_view::npos) {
            return pieces;
        }
        start = stop + 1;
    }
}

bool isFloat(std::string_view text) {
    return readFloat(text).has_value();
}

CommandLine splitCommandLine(std::string_view line) {
    const std::string_view trimmed = trim(line);
    // The first blank after trimming ends the name and the trimmed rest is the argument: "  touch
    // tap 1 2\r" gives "touch" and "tap 1 2".
    const std::size_t blank = trimmed.find_first_of(kBlanks);
    if (blank == std::string_view::npos) {
        return {std::string(trimmed), {}};
    }
    return {std::string(trimmed.substr(0, blank)), std::string(trim(trimmed.substr(blank)))};
}

TouchRequest parseTouchArgument(std::string_view argument) {
    if (argument == "help" || argument == "-h") {
        return {TouchRequest::Kind::Help, {}, {}};
    }
    const std::vector<std::string> pieces = split(argument, ' ');
    // An empty argument yields no pieces and so Kind::None.
    if (pieces.empty()) {
        return {};
    }
    if (pieces[0] == "tap") {
        return parsePoints(pieces, TouchRequest::Kind::Tap, 2);
    }
    if (pieces[0] == "swipe") {
        return parsePoints(pieces, TouchRequest::Kind::Swipe, 4);
    }
    return {};
}

std::vector<Vec2> swipeMoves(Vec2 from, Vec2 to) {
    // The differences are taken in double, so that distances between floats far apart are not
    // rounded in float.
    const double dx = std::fabs(static_cast<double>(to.x) - from.x);
    const double dy = std::fabs(static_cast<double>(to.y) - from.y);
    const double distance = std::max(dx, dy);
    std::vector<Vec2> moves;
    // Written as !(distance > 1.0) so that a NaN distance also returns no moves.
    if (!(distance > 1.0)) {
        return moves;
    }
    // One move per whole point while more than one point remains, as a finger dragged point by point.
    const double unitMoves = std::ceil(distance) - 1.0;
    const int count = static_cast<int>(std::min(unitMoves, static_cast<double>(kMaxSwipeMoves)));
    const double step = unitMoves > kMaxSwipeMoves ? distance / (kMaxSwipeMoves + 1) : 1.0;
    moves.reserve(static_cast<std::size_t>(count));
    for (int i = 1; i <= count; ++i) {
        const double t = i * step / distance;
        moves.emplace_back(static_cast<float>(from.x + (static_cast<double>(to.x) - from.x) * t),
                           static_cast<float>(from.y + (static_cast<double>(to.y) - from.y) * t));
    }
    return moves;
}

std::optional<ResolutionRequest> parseResolutionArgument(std::string_view argument) {
    std::vector<std::string> pieces = split(argument, ' ');
    // Empty pieces are removed, so unlike touch, repeated spaces between the three numbers are
    // accepted.
    pieces.erase(std::remove(pieces.begin(), pieces.end(), std::string()), pieces.end());
    if (pieces.size() != 3) {
        return std::nullopt;
    }
    const auto width = readInt(pieces[0], 1, kMaxResolutionSide);
    const auto height = readInt(pieces[1], 1, kMaxResolutionSide);
    const auto policy = readInt(pieces[2], 0, 4);
    if (!width || !height || !policy) {
        return std::nullopt;
    }
    return ResolutionRequest{*width, *height, *policy};
}

bool isUploadNameCharacter(char c) {
    // strchr also matches the set's own terminating zero when asked for '\0', so NUL has to be
    // ruled out separately.
    return c != '\0' && std::strchr(":/\\?%*<>\"|\r\n\t", c) == nullptr;
}

bool isSafeUploadName(std::string_view name) {
    if (name.empty() || name.size() > kMaxUploadNameLength || name == "." || name == "..") {
        return false;
    }
    return std::all_of(name.begin(), name.end(), isUploadNameCharacter);
}

bool isBase64Text(std::string_view text) {
    if (text.empty() || text.size() % 4 != 0) {
        return false;
    }
    // Only the padding is left out of the alphabet check, so a "=" anywhere else, as in "A=BC",
    // fails it, and so does "====".
    const std::size_t padding = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
    const auto inAlphabet = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
               c == '/';
    };
    return std::all_of(text.begin(), text.end() - static_cast<std::ptrdiff_t>(padding), inAlphabet);
}

} // namespace kovra::console
