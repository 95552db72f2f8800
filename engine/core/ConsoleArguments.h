// Reading the debug console's command lines and arguments: every number and name a client sends is
// checked here before a command acts on it.
#pragma once

#include "engine/math/Vec2.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovra::console {

// Pieces between separators; consecutive separators give empty pieces, an empty text none.
std::vector<std::string> split(std::string_view text, char separator);

// The whole text reads as one float: no white space, an optional sign, a value in float's range
// ("inf" and "nan" included, as the C library reads them).
bool isFloat(std::string_view text);

// A command name and the text after it, leading and trailing blanks (and a carriage return) removed.
struct CommandLine {
    std::string name;
    std::string argument;
};
CommandLine splitCommandLine(std::string_view line);

// What the "touch" command was asked to do.
struct TouchRequest {
    enum class Kind {
        None,    // no directive, or an unknown one: answered with the usage
        Help,    // "help" or "-h"
        Invalid, // a known directive with bad arguments
        Tap,     // at `from`
        Swipe,   // from `from` to `to`
    };
    Kind kind = Kind::None;
    Vec2 from;
    Vec2 to;
};
// Coordinates must be finite floats: infinities and NaN are refused with the other bad arguments.
TouchRequest parseTouchArgument(std::string_view argument);

// The moves of a swipe, between its begin and end points: one per point of distance along the longer
// axis (none when that is at most 1), evenly spread along the straight segment, never more than
// kMaxSwipeMoves (then spread over the whole segment).
constexpr int kMaxSwipeMoves = 4096;
std::vector<Vec2> swipeMoves(Vec2 from, Vec2 to);

// "width height policy": two positive integers up to kMaxResolutionSide and a policy number
// between 0 and 4; nothing for anything else.
constexpr int kMaxResolutionSide = 16384;
struct ResolutionRequest {
    int width = 0;
    int height = 0;
    int policy = 0;
};
std::optional<ResolutionRequest> parseResolutionArgument(std::string_view argument);

// An uploaded file's name stays inside the folder it lands in: not empty, at most kMaxUploadNameLength
// bytes, not "." or "..", and none of the characters that separate paths or that shells and file
// systems treat specially (: / \ ? % * < > " | CR LF TAB), nor a NUL.
constexpr std::size_t kMaxUploadNameLength = 511;
bool isUploadNameCharacter(char c);
bool isSafeUploadName(std::string_view name);

// Upload data: one or more whole groups of four characters of the standard Base64 alphabet, with "="
// only as the padding at the very end (one or two). Anything else (other characters, a group cut short,
// nothing at all) is not Base64, whatever a forgiving decoder would make of it.
bool isBase64Text(std::string_view text);

} // namespace kovra::console
