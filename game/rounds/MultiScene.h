// The online match's play layer: the round of GameScene with a lobby where the players' figures gather,
// a ten-second start countdown, the live place, the result lines and the match bonus. The game-service
// wrapper finds it under the play-layer tag and feeds it the other players' figures, scores and
// departures through MatchPlayLayer.
#pragma once

#include "game/rounds/GameScene.h"
#include "game/rounds/MatchRules.h"
#include "game/rounds/MatchStanding.h"
#include "game/shell/MatchPlayLayer.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class EquipperNode;
class KovraPopup;

namespace kovra {
class CallFunc;
class Label;
class Sprite;
} // namespace kovra

// Stages, never going back: loading (the matchmaker is up), lobby (a match was kept), countdown,
// playing, waiting (the local round is over, the place is not decided), settled (bonus and place
// booked). Main thread only.
class MultiScene : public GameScene, public MatchPlayLayer, public MatchStandingSource {
public:
    // One result line, entry 0 the local player's.
    struct OpponentScoreStruct {
        std::string playerId;
        std::string displayName;
        int score = 0;
        kovra::Label* statusLabel = nullptr; // "In progress", the final score, or the local score and coins
        kovra::Label* nameLabel = nullptr;   // the name followed by kResultNameEnd
        bool alive = true;
    };

    static constexpr const char* kLocalPlayerId = "localplayer";
    // What follows a name on its result line, before the status.
    static constexpr const char* kResultNameEnd = ": ";

    // A new scene holding a new match layer under the play-layer tag; null when it cannot be built.
    // The caller sets the application object's isMultiplayer first.
    static kovra::Scene* createScene();
    static MultiScene* create();

    // Leaves the match this scene belongs to, and no newer one.
    ~MultiScene() override;
    bool init() override;

    // ---- MatchPlayLayer: what the wrapper hands the lobby ----

    void matchSaved(std::uint64_t matchId) override;
    void stopLoading() override;
    void setExpectedPlayers(int players) override { expectedPlayers = players; }
    void showLobbyStatus(const std::string& text) override;
    void addActivePlayers(int players) override;
    void scheduleMatchCountdown(float delay) override;
    void receivedOpponentScore(int score, bool alive, const std::string& playerId) override;
    bool hasAvatarOf(const std::string& playerId) const override;
    // Once the countdown has begun no figure is added (the lobby is going or gone); the player still
    // gets a result line, so his scores and departure count.
    void addPlayerAvatar(const std::string& playerId, const std::string& alias, const EquippedItems& outfit,
                         int wins) override;
    // Two figures or more: the countdown. One: the "ERROR" popup, once.
    void beginMatchCountdown(float delay = 0.0f) override;

    // ---- MatchStandingSource ----

    MatchStanding matchStanding() const override;

    // ---- GameScene's operations, for a match ----

    void addToScore(int points) override;
    void enemyFired(BasicEnemy* enemy) override;
    // A match is never paused.
    void localpause() override {}
    // A match has no world rank.
    void lateCheckRank() override {}
    void watchedVideo(bool skipped) override;
    // Before the result is settled they ask first: leaving forfeits the bonus and the placing.
    void restartPressed() override;
    void quitPressed() override;
    // Reports "Game Scene Multiplayer".
    void setAnalyticsScene() override;
    // A new match when signed in; else the "NOT LOGGED IN" popup.
    void resetScene(float = 0.0f) override;

    // ---- The match's own steps ----

    void matchCountdown(float = 0.0f);
    void loadingLabelUpdate(float = 0.0f);
    void sendScore(float = 0.0f);
    void workOutPositions();
    void sortOpponentScoreLabels();
    // Books bonus and place once, after the local round ended, unless the player forfeited.
    void matchOverProcessing(bool = false);
    // The round's coin icon over the "C" of the local result line.
    void positionGameoverCoin();
    void warningPopup(kovra::CallFunc* action);
    void forfeitRestart();
    void forfeitQuit();
    void openDashboard();
    // Back to the front end on the match weapon page.
    void matchmakingCancelled(float = 0.0f);
    void removeLobby();
    void resetOverlay();
    static kovra::Color3B getMultiColourWithPlayerNumber(int playerNumber);

    // ---- State ----

    std::vector<OpponentScoreStruct> scoreEntries;
    kovra::skel::SkeletonAnimation* hourglass = nullptr;
    EquipperNode* equipper = nullptr;
    kovra::Node* lobby = nullptr; // null once removed
    kovra::Sprite* lobbyBackdrop = nullptr;
    DoubleLabel* lobbyStatusLabel = nullptr;
    DoubleLabel* loadingLabel = nullptr;
    DoubleLabel* positionLabel = nullptr;
    int place = 0;
    int expectedPlayers = 100;
    int playersInLobby = 0;
    bool countdownStarted = false;
    bool matchRunning = false;
    bool resultSettled = false;
    bool localFinished = false;
    bool placeDecided = false;
    // The player confirmed leaving early: the scene change may take a while (the wait, an
    // interstitial), and a place decided meanwhile books nothing.
    bool forfeited = false;
    bool lobbyShown = false;
    // The one-figure "ERROR" popup was queued; the start check and the timer may both ask for it.
    bool matchFailed = false;
    int countdown = 0;
    int matchBonus = 0;
    float avatarScaleLarge = 1.0f;
    float avatarScaleSmall = 0.8f;
    std::vector<std::pair<std::string, int>> bestScores;
    // The figure is null for a player who arrived once the countdown had begun, and for every player
    // once the lobby is gone.
    std::vector<std::pair<std::string, kovra::skel::SkeletonAnimation*>> avatars;
    // A lobby figure's children under these tags: its name and its wins line.
    static constexpr int kLobbyNameTag = 1;
    static constexpr int kLobbyWinsTag = 2;
    // The name the figure of avatars at the index stands for; "" past them.
    std::string lobbyName(std::size_t figure) const;

private:
    struct Figure {
        std::string alias;
        EquippedItems outfit;
        int wins = 0;
    };

    // ---- Set-up ----
    void buildLobby();
    void addRecordLine();
    void addLobbyBand();
    void addLoadingLabel();
    kovra::skel::SkeletonAnimation* makeLobbyFigure(const EquippedItems& outfit, int playerNumber,
                                                    const std::string& name, int wins);
    void layOutLobby();
    float leastLobbyShrink() const;
    bool layOutLobbyAt(float shrink);
    void sizeLobbyFigure(kovra::skel::SkeletonAnimation* figure, bool large, const std::string& name,
                         float shrink);
    void liftAboveBand();
    void addResultLine(const std::string& playerId, const std::string& name, int playerNumber);
    void startRunning();

    // ---- Results ----
    std::vector<ResultLineState> lineStates() const;
    float resultColumn(float gap) const;
    float rightOfColumn(float gap) const;
    void fitResultLines();
    bool fitResultNames(float gap);
    void rewriteLocalLine();
    void placeOffer();
    void placeResultPanel();
    void floatRewardUnderLines(const std::string& text);
    void fadeInLater(kovra::Node* node, float seconds);
    int figureCount() const { return static_cast<int>(avatars.size()); }
    void queueMatchPopup(int config, const std::string& title, const std::string& message,
                         kovra::CallFunc* ok);

    std::optional<std::uint64_t> _matchId;
    std::vector<Figure> _figures;
    float _bandFloor = 0.0f; // the top of the lobby band's lower rule, in the lobby's points
    // Each opponent's best score of the whole match (bestScores starts again when the round does).
    std::map<std::string, int> _bestLineScores;
};
