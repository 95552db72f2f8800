// What the game-service wrapper hands the running match scene: the lobby's waiting state, the other
// players' figures and scores, and the start of the countdown. The match scene's play layer implements
// it beside PlayLayer; the wrapper finds it under the play-layer tag and keeps no pointer to it.
#pragma once

#include "game/shell/EquippedItems.h"

#include <cstdint>
#include <string>

class MatchPlayLayer {
public:
    virtual ~MatchPlayLayer() = default;

    // ---- The lobby's waiting state, in the order the wrapper sets it ----

    // The scene belongs to this match from now on: leaving the scene leaves this match and no other.
    virtual void matchSaved(std::uint64_t matchId) = 0;
    // Stops the loading dots and uncovers the lobby (the loading line and the round's overlay go).
    virtual void stopLoading() = 0;
    virtual void setExpectedPlayers(int players) = 0;
    virtual void showLobbyStatus(const std::string& text) = 0;
    virtual void addActivePlayers(int players) = 0;
    // beginMatchCountdown runs once after the delay unless it ran before.
    virtual void scheduleMatchCountdown(float delay) = 0;

    // ---- The other players ----

    // `playerId` is the service's handle of the sender; alive false: the player's round is over.
    virtual void receivedOpponentScore(int score, bool alive, const std::string& playerId) = 0;
    // Whether the player's figure stands in the lobby.
    virtual bool hasAvatarOf(const std::string& playerId) const = 0;
    virtual void addPlayerAvatar(const std::string& playerId, const std::string& alias,
                                 const EquippedItems& outfit, int wins) = 0;
    virtual void beginMatchCountdown(float delay) = 0;
};
