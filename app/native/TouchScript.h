// The touches file of --record-touches and --touches: every touch phase the game received, with the
// frame it arrived before and its point in design space.
#pragma once

#include "engine/math/Vec2.h"
#include "engine/platform/linux/InputTranslation.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovra {

// One line of the file: "FRAME PHASE ID X Y", phases "down", "move", "up" and "cancel". The frame
// is the number of frames drawn before the touch arrived; X and Y are design points, origin bottom
// left.
struct TouchRecord {
    unsigned frame = 0;
    TouchPhase phase = TouchPhase::Began;
    int id = 0;
    Vec2 point;

    bool operator==(const TouchRecord&) const = default;
};

// The file's first line.
inline constexpr std::string_view kTouchScriptHeader = "kovra-touches 1";

// The records of a whole file; lines starting with "#" and empty lines are skipped. Frames never go
// back, a touch moves or ends only while down and goes down only while up. Nothing when the text
// breaks a rule, with "NAME:LINE: problem" in error.
std::optional<std::vector<TouchRecord>> parseTouchScript(std::string_view text, const std::string& name,
                                                         std::string& error);
// The same for a file; a file that cannot be read is an error too.
std::optional<std::vector<TouchRecord>> readTouchScript(const std::string& path, std::string& error);

// The record's line, without its line break; numbers in the shortest form that reads back the same.
std::string formatTouchRecord(const TouchRecord& record);

} // namespace kovra
