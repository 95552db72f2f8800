// Where a running match stands, as the match scene reports it to whoever watches the game from outside
// the round (the headless test driver): the lobby's figures, the countdown, the result lines and the
// booked result.
#pragma once

#include "game/shell/EquippedItems.h"

#include <string>
#include <vector>

struct MatchStandingFigure {
    std::string playerId; // "localplayer" for the local player
    std::string alias;
    EquippedItems outfit;
    int wins = 0;
};

struct MatchStandingLine {
    std::string playerId;
    std::string alias;
    int score = 0;     // the latest score received (the local score for the local line)
    int bestScore = 0; // the best score received; the local score for the local line
    bool alive = true;
};

struct MatchStanding {
    bool lobbyShown = false; // a match was kept and the lobby uncovered
    bool countdownStarted = false;
    bool matchRunning = false;
    bool localFinished = false;
    bool resultSettled = false;
    int place = 0; // 0 for first
    int localScore = 0;
    int coinMultiplier = 1;
    int matchBonus = 0;                       // coins booked by the result; 0 until settled
    std::vector<MatchStandingFigure> figures; // the lobby's figures in order of arrival, local first
    std::vector<MatchStandingLine> lines;     // the result lines in order of arrival, local first
};

// Implemented by the match scene's play layer; found under the play-layer tag.
class MatchStandingSource {
public:
    virtual ~MatchStandingSource() = default;
    virtual MatchStanding matchStanding() const = 0;
};
