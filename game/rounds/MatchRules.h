// The match scene's rules as plain values: the lobby's layout, the name labels' scale, the place and
// its text, the ranking of the result lines, the end condition and the match bonus.
#pragma once

#include "engine/math/Color.h"
#include "engine/math/Vec2.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

inline constexpr int kMaxMatchFigures = 4;
inline constexpr int kLastMatchPlace = kMaxMatchFigures - 1;
// A final score must pass this for any match bonus.
inline constexpr int kMatchBonusThreshold = 100;
// The earn-coins reward of a match, times the coin multiplier.
inline constexpr int kMatchVideoRewardUnits = 25;
// The longest peer name drawn, in characters.
inline constexpr std::size_t kMaxPeerNameCharacters = 32;

// The colour of player number n; black outside 0 to 3.
kovra::Color3B matchPlayerColour(int playerNumber);
// What player number n's name and result lines are drawn in: the player's colour lightened until it
// reads on the game's backdrop as small text must.
kovra::Color3B matchTextColour(int playerNumber);

// The room the match screens keep between the screen's edges and what stands at them, and between two
// names side by side, as a share of the screen's width.
inline constexpr float kMatchEdgeMargin = 0.02f;

// One lobby figure's place and size, for k figures on a screen of the size and aspect; B is the
// backdrop's width. `large` picks the large scale. `spread` is how far apart two neighbouring spots
// stand for their names to show: the spots move out from the middle together, or in, keeping their
// proportions, just as far as gives every name that room between its neighbours and to the edges;
// where no place does, to where every name has the same room. `reach` is the room the widest figure
// with its wins line needs from its spot to either edge (the line's with the edge margin): a spot that
// would leave less comes in just enough, its mirror spot with it.
struct LobbySpot {
    kovra::Vec2 position;
    bool large = true;
};
std::vector<LobbySpot> lobbyLayout(int figures, float width, float height, float aspect, float backdropWidth,
                                   float reach, float spread = 0.0f);
// The widest a name may be under the spot: short of the other spots and twice its room to the edges,
// by the edge margin each.
float lobbyNameWidth(const std::vector<LobbySpot>& spots, std::size_t spot, float width);

// The name label's scale before it is divided by the figure's: by the name's length in bytes.
float nameLabelScale(std::size_t nameBytes);

// The name a peer's alias becomes on screen: invalid UTF-8 dropped, at most kMaxPeerNameCharacters.
std::string drawableName(std::string_view alias);

// The local place, 0 for first: opponents whose best is above the local score (an equal one does not
// count), clamped to the table's 0 to 3.
int matchPlace(const std::vector<std::pair<std::string, int>>& bestScores, int localScore);
// "1st/3" while playing, "2nd - " once over; a lone figure reads "1st" or "1st - ".
std::string placeText(int place, int figures, bool gameOver);

// The result lines' scale, as their own size.
inline constexpr float kResultLineScale = 0.6f;
// Lines of players' names (the lobby's, the result's) whose names do not all show whole are drawn
// smaller, all together as they read as one list, by this factor a step, down to the least a player
// reads: only there is a name shortened.
inline constexpr float kNamesShrinkStep = 0.9f;
// The result lines after the round, in heights of a line's label: from one line to the next (the
// letters of one line, a descender included, stay a third of their height clear of the capitals of the
// next), and the gap between the place and the name and between the name and the status.
inline constexpr float kResultLineStep = 1.25f;
inline constexpr float kResultColumnGap = 0.15f;
// Where the result lines' names end and their statuses begin: the screen's middle, moved just enough
// to keep what stands left and right of it inside the edge margin (the right side first).
float resultColumnX(float width, float leftReach, float rightReach);

// One result line as the ranking and the end condition see it.
struct ResultLineState {
    int score = 0;
    bool alive = true;
    bool local = false;
};
// The lines' indices from the top: the highest score first; among equal scores the later arrival.
std::vector<int> rankResultLines(const std::vector<ResultLineState>& lines);
// Whether the local place can no longer change: the local round is over and every opponent has ended
// or already passed the local final score.
bool placeIsDecided(const std::vector<ResultLineState>& lines, int localScore, bool gameOver);

// The coins before the coin multiplier, by figures and place; 0 for a score of 100 or less and for a
// cell the table does not have.
int matchBonusBase(int figures, int place, int score);
