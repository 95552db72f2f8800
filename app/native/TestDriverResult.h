// What the test driver writes when a round or match has settled: test-result.json.
#pragma once

#include "game/rounds/MatchStanding.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kovra {

struct DriverResult {
    std::string scene;                            // "round" or "match"; empty when nothing settled
    std::string error;                            // why the script gave up; empty when it did not
    int score = 0;                                // the local player's own score
    std::string title;                            // the game-over title, empty before the panel
    std::string rank;                             // the panel's world rank ("SEARCHING", "2", ...)
    std::optional<std::int64_t> countdownBeganMs; // wall clock (Unix ms) when the match countdown began
    std::map<std::string, int> saves;             // save keys of interest and their values
    std::optional<MatchStanding> match;           // a match's standing
};

// The result as a JSON object, keys in a fixed order, ending with a line break.
std::string formatDriverResult(const DriverResult& result);

// How every result begins: what tells a result file from any other.
inline constexpr std::string_view kResultSignature = "{\n  \"scene\": ";

} // namespace kovra
