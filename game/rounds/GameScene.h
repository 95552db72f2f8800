// The round's play layer: a single-player round of six panels, the player's figure and six enemies,
// its HUD, pause menu and flow, the shots and their scoring, and the waves. Found by platform
// callbacks and by the enemies under the play-layer tag of a round's scene.
#pragma once

#include "engine/core/EventKeyboard.h"
#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/math/Size.h"
#include "engine/math/Vec2.h"
#include "engine/scene/Layer.h"
#include "game/shell/PlayLayer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AppDelegate;
class BasicEnemy;
class DoubleLabel;
class MissDisplay;
class PlayerCharacter;
struct RoundPopupText;
class ShootButton;
class Unpauser;
class WaveCreator;

namespace kovra {
class Event;
class Scene;
class Sprite;
class Touch;
namespace skel {
class SkeletonAnimation;
}
} // namespace kovra

// A round reads what it plays from the application object when it is built: the equipped weapon,
// tutorialDue (the intro round), isMultiplayer and bonusRoundDue (the double-coins round, consumed
// here). Every delay is a timer or action on this layer (paused with the round) or, for the resume
// countdown and the delayed restart or quit, on the Unpauser, which is never paused. The round ends
// when an enemy's shot goes off. Main thread only.
class GameScene : public kovra::Layer, public PlayLayer {
public:
    GameScene();

    // A new scene holding a new round under the play-layer tag: the front end's way into a round
    // (set isMultiplayer false first; set tutorialDue for the intro round). Null when it cannot be
    // built.
    static kovra::Scene* createScene();
    // An autoreleased, built round layer; null when the layer cannot be built.
    static GameScene* create();
    // The running scene's play layer as the round it is; null when no round runs.
    static GameScene* running();
    // Builds the round and starts it: the banner then the waves, or the intro round.
    bool init() override;

    // ---- The round's operations, called by the rest of the game ----

    // Adds points: the score line, the coins every 100 points and the thief allowance.
    virtual void addToScore(int points);
    // The enemy's shot went off: the round ends.
    virtual void enemyFired(BasicEnemy* enemy);
    // Pauses a running round: the pause menu shows, a running resume countdown stops. Nothing after
    // the round has ended.
    void localpause() override;
    // A sign-in completed while this finished single-player round was on screen: the score is posted
    // again and the world rank looked up again.
    void lateCheckRank() override;
    // A rewarded video offered by this layer was watched (false; true does nothing): 25 coins to the
    // balance and, while the panel shows, to its coin line.
    void watchedVideo(bool skipped) override;
    virtual void restartPressed();
    virtual void quitPressed();
    // Reports the analytics screen "Game Scene Singleplayer".
    virtual void setAnalyticsScene();
    // Replaces the running scene with a new round.
    virtual void resetScene(float = 0.0f);
    // The interstitial of a pending restart or quit has been dismissed (or none was shown): the
    // change goes ahead. Ignored when no change is pending.
    void didDismissAd(int) override;

    // Unique to this layer for the life of the process: a video reward is handed only to the layer
    // whose offer started the video.
    std::uint64_t getOfferToken() const override { return _offerToken; }
    kovra::Node* popupLayer() override { return this; }

    // ---- Flow ----

    // Undoes localpause: the pause button, the sounds, the figures and the layer run again.
    void unpause();
    // The interstitial on every third change, then the change.
    void attemptSceneChange();
    // The "READY?" banner, then the waves 1.5 s later.
    void postTuteBeginGame(float = 0.0f);
    void spawnTuteDoubleEnemies(float = 0.0f);
    // The intro's closing text "100 points = 5  C" with the coin over its "C"; the banner follows.
    void endTuteTransition();

    // ---- Shots and scoring ----

    // Resolves the pending shot: the pose, the beams, the gunshots, the hits and misses.
    void lockTouch(float = 0.0f);
    void playGunshotSfx(bool = false);
    void shotgunRecoilSfx(float = 0.0f);
    // Grades a hit by the enemy's reaction time, shows its label and scores it.
    void showReactionLabelAndAddScore(BasicEnemy* enemy);
    // Awards units times the coin multiplier coins, written to the save at once.
    void addToCoins(int units);
    // The coins added to the balance and the round's coins, unannounced; false when the save did not
    // take them.
    bool creditCoins(int coins);
    // Books a thief's drop: 0 coins, 1 an item, 2 a rare item.
    void killedThief(int dropKind);
    void showMissGraphic(kovra::Vec2 where);
    // A text that rises from the bottom middle and fades: 1.5 s, or 2 s when longer.
    void addFloatingLabel(const char* text, kovra::Color3B colour, bool longer);
    // A floating text, placed by its top's middle, in the layer; null without the fonts.
    DoubleLabel* makeFloatingLabel(const std::string& text, kovra::Color3B colour);
    // Rises to the point over the seconds, fading in the last of them, and goes.
    static void floatTo(DoubleLabel* label, kovra::Vec2 to, float seconds);
    // A room the video's reward may stand in, and the point across it the reward keeps as near to as
    // the room lets it.
    struct RewardRoom {
        kovra::Rect box;
        float x = 0.0f;
    };
    // The video's reward rising on the panel to stand in the first of the rooms it fits, a third of its
    // height from the room's edges (in the first when it fits none): shrunk to the room but no further
    // than a player reads. It rises from the point given; without one, from as low in the room as it
    // keeps that room.
    void floatRewardInto(const std::string& text, std::initializer_list<RewardRoom> rooms,
                         std::optional<kovra::Vec2> from);
    // Scales the reward from its natural scale to fit the room, no smaller than a player reads;
    // whether it fits so.
    static bool fitRewardInto(DoubleLabel& label, float naturalScale, const kovra::Rect& room);
    // The icon of an item won from a thief, popping up left of the score line after the ones before.
    void addThiefItemIcon(bool rare);
    static void removeNode(kovra::Node* node);

    // ---- Waves ----

    // Shows the HUD, lets the player shoot (unless the round is lost already) and starts the tier
    // steps.
    void setupWave(float = 0.0f);
    // Reads the tier by kills, hands its timings to the enemies and restarts the spawn timer.
    void buildWave(float = 0.0f);
    void spawnEnemy(float = 0.0f);
    // Sends a random idle enemy out, a thief when the allowance and the tier's roll say so; nothing
    // when every enemy is out.
    void buildAndSpawnEnemy();

    // ---- Game over (the panel's nodes are children under the tags of GameOverRules.h) ----

    // One line of the panel: the left text right-aligned, the value left-aligned a gap to the right
    // (kRowGapLines); their inner labels join the fade list. The value label.
    DoubleLabel* addLeftRightGameoverLabelPair(std::string left, std::string right, float x, float y,
                                               float scale, kovra::Color3B colour,
                                               std::vector<kovra::Node*>& fadeList);
    // Achievements, the customise button's "new" tag, thief items and the round popup.
    void achievementCheck(float = 0.0f);
    // The separator lines and the band between them.
    void addGameoverLines(float = 0.0f);
    // "SIGN IN" or "SEARCHING", then the rank polled every second.
    void checkRankInitial(float = 0.0f);
    void checkRank(float = 0.0f);
    // The front end on the store's home page, without an interstitial.
    void visitStore(float = 0.0f);
    // The share sheet with the text, the link and the picture when it was saved.
    void showShareSheet(float = 0.0f);
    // The last share picture's pieces, as they were drawn into it; empty before the first.
    const std::vector<kovra::Node*>& sharePictureNodes() const { return _sharePieces; }

    // ---- State (read by the enemies, the figure and the platform side) ----

    kovra::Size visibleSize;
    AppDelegate* app = nullptr;
    bool singleTargetWeapon = false;
    bool shootingEnabled = false;
    int pendingTapCount = 0; // 1 while a tap waits for its shot to be resolved
    int kills = 0;
    int firstTarget = -1; // panels of the pending shot, -1 none
    int secondTarget = -1;
    kovra::Vec2 firstTouchLocation;
    kovra::Vec2 secondTouchLocation;
    int nextMissDecal = 0;
    int nextReactionTag = 0;
    int score = 0;
    bool introRound = false;
    int thievesSpawned = 0;
    int thiefPointsCounter = 0; // toward the next thief allowance
    int coinPointsCounter = 0;  // toward the next coin award
    int coinMultiplier = 0;     // coins per coin unit: 1, or 2 in a double-coins round
    int baseCoinMultiplier = 0; // before the double-coins doubling
    int roundCoins = 0;         // coins credited this round
    int maxThieves = 0;         // thieves allowed so far
    int tierExtraThieves = 0;
    int thiefAllowance = 0; // thieves earned by points
    int weaponMode = 0;
    int itemsWon = 0; // items won from thieves this round
    int rareItemsWon = 0;
    bool failedByMisses = false;
    kovra::Node* unpauserHolder = nullptr; // never paused; holds the Unpauser under tag 1
    bool paused = false;
    kovra::Sprite* pauseButton = nullptr; // tag 0
    ShootButton* playButton = nullptr;    // tag 3
    ShootButton* restartButton = nullptr; // tag 1
    ShootButton* backButton = nullptr;    // tag 2
    kovra::Node* overlayBackground = nullptr;
    bool quitting = false; // the pending change leads to the start scene, not a new round
    bool isMatch = false;
    std::string leaderboardId;
    std::string bestScoreKey;
    std::vector<float> reactionTimes; // of every hit, in hundredths of a second
    kovra::Sprite* coinIcon = nullptr;
    bool buttonsEnabled = false;
    PlayerCharacter* player = nullptr;
    WaveCreator* waveCreator = nullptr;
    MissDisplay* missDisplay = nullptr;
    DoubleLabel* scoreLabel = nullptr;
    DoubleLabel* promptLabel = nullptr;
    DoubleLabel* centreLabel = nullptr;
    int introStage = 0; // 0 one enemy, 1 two enemies
    kovra::Node* background = nullptr;
    std::vector<BasicEnemy*> enemies; // children, by panel
    std::vector<kovra::Sprite*> missDecals;
    std::vector<kovra::skel::SkeletonAnimation*> reactionTags;
    kovra::Rect gradeSweep;                 // what a grade covers as it pops and drifts, about its position
    std::vector<kovra::Sprite*> panelAreas; // by panel
    std::vector<kovra::Sprite*> thiefItemIcons; // children, in the order won
    bool sceneChangePending = false;            // a restart or quit is under way
    float averageReaction = 0.0f;               // hundredths of a second; 0 without a hit
    int bestScore = 0;                          // the weapon's best after this round
    ShootButton* customiseButton = nullptr;     // the game-over panel's; null before
    ShootButton* shareButton = nullptr;
    ShootButton* earnCoinsButton = nullptr; // only when a video was offered

protected:
    // The wave holder, the player's figure and the six enemies given the figure: the round's set-up
    // step that a stand-in round for tests shares.
    void buildFigures();
    // A restart or quit that did not happen after all: the buttons work again.
    void cancelSceneChange();

private:
    // ---- Set-up steps ----
    void readRoundState();
    void buildPanelAreas();
    void buildShotMarks();
    // The box a grade sweeps over its animation, about its position.
    static kovra::Rect sweptBox(kovra::skel::SkeletonAnimation* tag, const char* animation);
    void buildHud();
    void buildPauseMenu();
    void buildPrompts();
    void loadRoundSounds();
    void addListeners();
    void startRound();

    ShootButton* makeMenuButton(const char* file, kovra::Color3B colour, const char* animation, int tag);
    Unpauser* unpauser() const;
    // The coin icon over the prompt's last letter.
    void placeCoinOverPrompt();

    // ---- Touches ----
    // The HUD's buttons, children of the layer under these tags.
    static constexpr int kPauseTag = 0;
    static constexpr int kRestartTag = 1;
    static constexpr int kBackTag = 2;
    static constexpr int kPlayTag = 3;
    bool onPanelTouch(kovra::Touch* touch, kovra::Event* event);
    bool onHudTouch(kovra::Touch* touch, kovra::Event* event);
    // Whether the button acts now: shown whole, with the buttons on and no change of scene on its way.
    bool hudButtonActs(const kovra::Node* button) const;
    bool hudButtonClaims(const kovra::Node* button, kovra::Vec2 point) const;
    // Escape is the back key once the round is over, as on every other page: it does what the panel's
    // BACK does. In a running round, paused too, keys do nothing.
    void onBackKey(kovra::EventKeyboard::KeyCode code);
    void beginSceneChange(bool toStart);

    // ---- Shots ----
    void playShotPose();
    void fireLazorzBeams();
    void resolveIntroShot();
    void resolveRoundShot();
    // Whether the enemy on the panel took the shot; a hit is graded and scored.
    bool shootAt(int panel);
    kovra::Vec2 gradePlaceClearOfHud(kovra::Vec2 place) const;
    void countMiss(kovra::Vec2 where);
    void failByMisses();

    // ---- End of the round ----
    void freezeOtherEnemies(const BasicEnemy* shooter);
    void playFigureDeath(int killerPanel);
    // The game-over panel, the statistics and the post-round steps.
    void showGameOver();
    void layOutGameOverButtons(std::vector<kovra::Node*>& fadeList);
    void addGameOverTitle(std::vector<kovra::Node*>& fadeList);
    void addSinglePlayerLines(std::vector<kovra::Node*>& fadeList);
    void offerRewardedVideo(std::vector<kovra::Node*>& fadeList);
    void layOutCoinLine();
    // The score, its caption and the coin line moved and shrunk to stay inside the screen.
    void fitScoreRow();
    // The coin icon over the coin line's first letter.
    void placeCoinOverCoinLine();
    void fadeInGameOver(const std::vector<kovra::Node*>& fadeList);
    void saveLifetimeStatistics();
    void grantThiefItems();
    void showRoundPopup();
    void queueRoundPopup(const RoundPopupText& text);
    ShootButton* makePanelButton(const char* file, kovra::Color3B colour, const char* animation, int tag);
    // The touched panel button, shot, when it may act; else null.
    ShootButton* shootPanelButton(kovra::Touch* touch, kovra::Event* event);
    bool onPanelButtonTouch(kovra::Touch* touch, kovra::Event* event);
    bool onRankTouch(kovra::Touch* touch, kovra::Event* event);
    bool onEarnCoinsTouch(kovra::Touch* touch, kovra::Event* event);
    // Whether the provider's video started for this layer's offer.
    bool tryVideoProvider(int provider);
    // The video's reward rising on the panel from the offer it replaces to stand under the coin line.
    void floatRewardToCoinLine(const std::string& text);
    DoubleLabel* rankLabel() const;
    // The score picture saved to the writable folder, and its popup.
    void shareScore();
    void removeSharePieces();

    std::uint64_t _offerToken;
    std::vector<kovra::Node*> _sharePieces; // the last share picture's, children of the layer and background
    // Whether the last share picture reached its file; shared with its save, which may end after this.
    std::shared_ptr<bool> _sharePictureSaved = std::make_shared<bool>(false);
    bool _sceneReplaced = false; // the pending change has been made
};
