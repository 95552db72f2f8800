// The match scene's rules as plain values.
#include "game/rounds/MatchRules.h"

#include "game/shell/TextContrast.h"

#include <algorithm>
#include <array>
#include <cmath>

using namespace kovra;

namespace {

// Colours are indexed by player number, 0 to 3.
constexpr std::array<Color3B, kMaxMatchFigures> kPlayerColours{Color3B{2, 170, 232}, Color3B{251, 3, 15},
                                                               Color3B{251, 155, 3}, Color3B{20, 187, 2}};

// Rows by figures (4, 3, 2, any other), columns by place.
constexpr std::array<std::array<int, kMaxMatchFigures>, kMaxMatchFigures> kBonusTable{{
    {20, 15, 10, 5}, // 4 figures
    {15, 10, 5, 0},  // 3
    {10, 5, 0, 0},   // 2
    {5, 0, 0, 0},    // any other
}};

// Names under 15 bytes draw at 0.5, names of 15 to 20 bytes at 0.35, and names of 21 bytes or more
// at 0.25.
constexpr float kLargeNameScale = 0.5f;
constexpr float kMediumNameScale = 0.35f;
constexpr float kSmallNameScale = 0.25f;
constexpr std::size_t kMediumNameBytes = 15;
constexpr std::size_t kSmallNameBytes = 21;

bool between(float value, float low, float high) {
    return value >= low && value <= high;
}

// The length of the UTF-8 sequence starting at `at`, or 0 when it is not a valid one.
std::size_t utf8SequenceLength(std::string_view text, std::size_t at) {
    // The lead byte sets the length and the least code point, so a byte shorter form (overlong)
    // can be rejected.
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    unsigned int min = 0;
    unsigned int code = 0;
    if (lead < 0x80) {
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, min = 0x80, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, min = 0x800, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, min = 0x10000, code = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid.
    if (at + length > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (next & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // Overlong forms, code points above 0x10FFFF and surrogates all give 0. For example, C0 80
    // decodes to 0, which is below 0x80.
    return code < min || code > 0x10FFFF || surrogate ? 0 : length;
}

// The spots as the game designs them, before any is brought in from the edges.
std::vector<LobbySpot> designSpots(int figures, float width, float height, float aspect,
                                   float backdropWidth) {
    const float middle = width / 2;
    const float y = height / 2;
    const float b = backdropWidth;
    switch (figures) {
    case 1:
        return {{{middle, y}, true}};
    case 2:
        return {{{middle - 0.4f * b, y}, true}, {{middle + 0.4f * b, y}, true}};
    case 3:
        return {{{middle, y}, true}, {{middle - 0.65f * b, y}, false}, {{middle + 0.65f * b, y}, false}};
    case 4: {
        // With four figures, the front row drops by 0.025 of the height except at aspects from 1.3
        // to 1.4. At aspects from 1.7 to 1.8 the row spreads 1.25 times wider, and the back row
        // stands 0.075 of the height above the front.
        const float y0 = between(aspect, 1.3f, 1.4f) ? y : y - 0.025f * height;
        const float f = between(aspect, 1.7f, 1.8f) ? 1.25f : 1.0f;
        const float back = y0 + 0.075f * height;
        return {{{middle - 0.25f * f * b, y0}, false},
                {{middle + 0.25f * f * b, y0}, false},
                {{middle - 0.75f * f * b, back}, false},
                {{middle + 0.75f * f * b, back}, false}};
    }
    default:
        // Figure counts other than 1 to 4 get no spots.
        return {};
    }
}

// What the spots' distances from the middle are multiplied by for every name to have the room the
// spread asks (the spread less the edge margin): between neighbours, and to the edges, twice the room to
// the edge margin. 1 where every name has it already; else the factor nearest 1 that gives it; where
// none does, the one that gives every name the same room, which moves the spots in where the design set
// the far ones near the edges.
float spreadFactor(const std::vector<LobbySpot>& spots, float width, float spread) {
    const float middle = width / 2;
    std::vector<float> xs;
    float outmost = 0.0f;
    for (const LobbySpot& spot : spots) {
        xs.push_back(spot.position.x);
        outmost = std::max(outmost, std::abs(spot.position.x - middle));
    }
    std::sort(xs.begin(), xs.end());
    float closest = 0.0f;
    for (std::size_t i = 1; i < xs.size(); ++i) {
        const float apart = xs[i] - xs[i - 1];
        closest = i == 1 ? apart : std::min(closest, apart);
    }
    // With one spot, or with every spot in the middle, the spots stay where they are.
    if (closest <= 0.0f || outmost <= 0.0f) {
        return 1.0f;
    }
    const float margin = kMatchEdgeMargin * width;
    // The smallest factor that keeps the closest pair spread apart.
    const float leastForNeighbours = spread / closest;
    // The largest factor that keeps the outmost spot at least (margin + spread) / 2 from the edge.
    const float mostForEdges = (middle - (margin + spread) / 2) / outmost;
    if (leastForNeighbours <= mostForEdges) {
        // Clamping 1 into the allowed range yields the factor nearest 1.
        return std::clamp(1.0f, leastForNeighbours, mostForEdges);
    }
    // Here the closest gap and the two outer distances to the edges are scaled to share width less
    // the margin.
    return (width - margin) / (closest + 2 * outmost);
}

} // namespace

Color3B matchPlayerColour(int playerNumber) {
    // Numbers outside 0 to kMaxMatchFigures − 1 get black.
    if (playerNumber < 0 || playerNumber >= kMaxMatchFigures) {
        return Color3B{0, 0, 0};
    }
    return kPlayerColours[static_cast<std::size_t>(playerNumber)];
}

Color3B matchTextColour(int playerNumber) {
    return readableOnBackdrop(matchPlayerColour(playerNumber));
}

std::vector<LobbySpot> lobbyLayout(int figures, float width, float height, float aspect, float backdropWidth,
                                   float reach, float spread) {
    const float middle = width / 2;
    // No spot's offset from the middle may exceed middle − reach, never less than 0. With a width
    // of 1000 and a reach of 100, offsets clamp to ±400.
    const float farthest = std::max(0.0f, middle - reach);
    std::vector<LobbySpot> spots = designSpots(figures, width, height, aspect, backdropWidth);
    const float widen = spreadFactor(spots, width, spread);
    for (LobbySpot& spot : spots) {
        spot.position.x = middle + std::clamp(widen * (spot.position.x - middle), -farthest, farthest);
    }
    return spots;
}

float lobbyNameWidth(const std::vector<LobbySpot>& spots, std::size_t spot, float width) {
    const float margin = kMatchEdgeMargin * width;
    const float x = spots[spot].position.x;
    // The room is twice the distance to the nearer edge, less the margin, and at most each other
    // spot's distance less the margin, never below 0. With a margin of 50, a spot at 300 with
    // another at 700 gets min(500, 350) = 350.
    float room = 2 * (std::min(x, width - x) - margin);
    for (std::size_t other = 0; other < spots.size(); ++other) {
        if (other != spot) {
            room = std::min(room, std::abs(spots[other].position.x - x) - margin);
        }
    }
    return std::max(room, 0.0f);
}

// The scale goes by bytes, not characters.
float nameLabelScale(std::size_t nameBytes) {
    if (nameBytes >= kSmallNameBytes) {
        return kSmallNameScale;
    }
    return nameBytes >= kMediumNameBytes ? kMediumNameScale : kLargeNameScale;
}

std::string drawableName(std::string_view alias) {
    std::string name;
    std::size_t characters = 0;
    // Valid characters are kept up to kMaxPeerNameCharacters, and invalid bytes are skipped one at
    // a time. NUL characters are dropped and not counted, so "A\xFFB" gives "AB".
    for (std::size_t at = 0; at < alias.size() && characters < kMaxPeerNameCharacters;) {
        const std::size_t length = utf8SequenceLength(alias, at);
        if (length == 0) {
            ++at;
            continue;
        }
        if (alias[at] != '\0') {
            name.append(alias.substr(at, length));
            ++characters;
        }
        at += length;
    }
    return name;
}

float resultColumnX(float width, float leftReach, float rightReach) {
    const float margin = kMatchEdgeMargin * width;
    // The column starts at the middle, moves right until the left reach fits, then left until the
    // right reach fits. The right side wins when both cannot fit.
    return std::min(std::max(width / 2, margin + leftReach), width - margin - rightReach);
}

int matchPlace(const std::vector<std::pair<std::string, int>>& bestScores, int localScore) {
    // The place is the count of strictly higher scores, so equal scores share a place. It is
    // clamped to kLastMatchPlace.
    const auto ahead = std::count_if(bestScores.begin(), bestScores.end(),
                                     [localScore](const auto& best) { return best.second > localScore; });
    return std::clamp(static_cast<int>(ahead), 0, kLastMatchPlace);
}

std::string placeText(int place, int figures, bool gameOver) {
    // A lone figure is always first.
    if (figures <= 1) {
        return gameOver ? "1st - " : "1st";
    }
    static constexpr std::array<const char*, 3> kOrdinals{"1st", "2nd", "3rd"};
    // For example, place 1 of 3 reads "2nd/3" during the match and "2nd - " at its end, and place
    // 4 reads "5th".
    std::string text = place >= 0 && place < 3 ? kOrdinals[static_cast<std::size_t>(place)]
                                               : std::to_string(place + 1) + "th";
    return text + (gameOver ? " - " : "/" + std::to_string(figures));
}

std::vector<int> rankResultLines(const std::vector<ResultLineState>& lines) {
    std::vector<int> order(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The indices start in reverse, and the stable sort by score then keeps later lines ahead
        // of earlier equals. For example, scores 10, 20, 10 rank as 1, 2, 0.
        order[i] = static_cast<int>(lines.size() - 1 - i); // later arrivals first among equals
    }
    std::stable_sort(order.begin(), order.end(), [&lines](int a, int b) {
        return lines[static_cast<std::size_t>(a)].score > lines[static_cast<std::size_t>(b)].score;
    });
    return order;
}

bool placeIsDecided(const std::vector<ResultLineState>& lines, int localScore, bool gameOver) {
    std::size_t finished = gameOver ? 1 : 0;
    for (const ResultLineState& line : lines) {
        // Non-local lines count as finished once they are out or already ahead. The end of the
        // match counts one more. With one local line among three, the count reaches three only at
        // the end, once both others are out or ahead.
        if (!line.local && (!line.alive || line.score > localScore)) {
            ++finished;
        }
    }
    return finished >= lines.size();
}

int matchBonusBase(int figures, int place, int score) {
    // There is no bonus at or under kMatchBonusThreshold, nor for a place outside 0 to
    // kLastMatchPlace.
    if (score <= kMatchBonusThreshold || place < 0 || place > kLastMatchPlace) {
        return 0;
    }
    // Four figures use row 0, three row 1 and two row 2, and any other count uses the last row.
    // For example, second place among three gets 10.
    const std::size_t row = figures >= 2 && figures <= kMaxMatchFigures ? kMaxMatchFigures - figures : 3;
    return kBonusTable[row][static_cast<std::size_t>(place)];
}
