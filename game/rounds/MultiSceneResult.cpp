// The match layer while and after the round runs: scores sent and received, the place, the result
// lines and the end condition, the local game over, the match bonus, the reward, and leaving.
#include "game/rounds/MultiScene.h"

#include "engine/core/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "game/rounds/GameOverRules.h"
#include "game/rounds/MatchRules.h"
#include "game/rounds/NameLabels.h"
#include "game/rounds/NodeBoxes.h"
#include "game/rounds/PlayerCharacter.h"
#include "game/rounds/RoundNames.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/CoinOverLetter.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/GameCenterIos.h"
#include "game/shell/KovraPopup.h"
#include "game/shell/ShootButton.h"
#include "game/shell/ShortenedText.h"

#include <algorithm>

using namespace kovra;

namespace {

constexpr Color3B kBonusColour{214, 182, 3};
constexpr int kResultPanelZ = 20;
constexpr float kResultFadeDelay = 3.0f;
constexpr float kResultFadeSeconds = 0.5f;
constexpr float kCoinFadeSeconds = 0.2f;
constexpr float kPositionResultScale = 0.7f;
constexpr float kGameoverCoinShare = 0.725f;
constexpr const char* kSettledCoinFrame = "storeCoin.png";

int decimalDigits(int value) {
    return static_cast<int>(std::to_string(std::max(value, 0)).size());
}

} // namespace

// ---- Scores ------------------------------------------------------------------------------------------

void MultiScene::addToScore(int points) {
    GameScene::addToScore(points);
    if (matchRunning) {
        sendScore();
        workOutPositions();
        sortOpponentScoreLabels();
    }
}

void MultiScene::sendScore(float) {
    GameCenterIos::shared()->sendScore(score, player->isAlive);
    OpponentScoreStruct& local = scoreEntries.front();
    local.score = score;
    local.statusLabel->setString(std::to_string(score));
    local.alive = !gameOver;
}

// A line that has ended keeps its result: a later record for it (the player leaving the finished match)
// changes nothing.
void MultiScene::receivedOpponentScore(int opponentScore, bool alive, const std::string& playerId) {
    auto line =
        std::find_if(scoreEntries.begin() + 1, scoreEntries.end(),
                     [&playerId](const OpponentScoreStruct& entry) { return entry.playerId == playerId; });
    if (line != scoreEntries.end() && !line->alive) {
        log("MultiScene: %s has finished already; the record changes nothing", playerId.c_str());
        return;
    }
    auto best = std::find_if(bestScores.begin(), bestScores.end(),
                             [&playerId](const auto& entry) { return entry.first == playerId; });
    if (best != bestScores.end()) {
        best->second = std::max(best->second, opponentScore);
    } else {
        bestScores.emplace_back(playerId, opponentScore);
    }
    int& bestOfLine = _bestLineScores[playerId];
    bestOfLine = std::max(bestOfLine, opponentScore);
    if (line != scoreEntries.end()) {
        line->score = opponentScore;
        if (!alive) {
            line->statusLabel->setString(std::to_string(opponentScore));
            line->alive = false;
        }
    }
    if (!alive) {
        log("PlayerID %s just died", playerId.c_str());
    }
    workOutPositions();
    sortOpponentScoreLabels();
}

void MultiScene::workOutPositions() {
    if (positionLabel == nullptr) {
        return;
    }
    place = figureCount() <= 1 ? 0 : matchPlace(bestScores, score);
    positionLabel->setString(placeText(place, figureCount(), gameOver));
}

std::vector<ResultLineState> MultiScene::lineStates() const {
    std::vector<ResultLineState> states;
    for (std::size_t i = 0; i < scoreEntries.size(); ++i) {
        states.push_back({scoreEntries[i].score, scoreEntries[i].alive, i == 0});
    }
    return states;
}

void MultiScene::sortOpponentScoreLabels() {
    if (scoreEntries.empty()) {
        return;
    }
    if (gameOver) {
        positionLabel->setAnchorPoint(Vec2::ANCHOR_MIDDLE_RIGHT);
        positionLabel->setScale(kPositionResultScale);
    }
    fitResultLines();
    const float lineHeight = boxHeight(scoreEntries.front().nameLabel);
    const float step = kResultLineStep * lineHeight;
    const float gap = kResultColumnGap * lineHeight;
    // A third line or a fourth raises the top by half a step each, so that the lines stay centred.
    const std::size_t linesPastTwo = scoreEntries.size() > 2 ? scoreEntries.size() - 2 : 0;
    const float top = 0.65f * visibleSize.height + 0.5f * step * static_cast<float>(linesPastTwo);
    const float column = resultColumn(gap);
    const std::vector<int> order = rankResultLines(lineStates());
    for (std::size_t rank = 0; rank < order.size(); ++rank) {
        const OpponentScoreStruct& line = scoreEntries[static_cast<std::size_t>(order[rank])];
        const float y = top - static_cast<float>(rank) * step;
        line.nameLabel->setPosition(Vec2(column, y));
        line.statusLabel->setPosition(Vec2(column + gap, y));
    }
    if (placeIsDecided(lineStates(), score, gameOver)) {
        matchOverProcessing();
        placeDecided = true;
    }
    if (gameOver) {
        const Label* localName = scoreEntries.front().nameLabel;
        positionLabel->setPosition(
            Vec2(localName->getPositionX() - boxWidth(localName) - gap, localName->getPositionY()));
        if (localFinished) {
            positionGameoverCoin();
        }
    }
}

// The names reach left of the column, the local one with the place before it once the round is over.
float MultiScene::resultColumn(float gap) const {
    float left = 0.0f;
    for (const OpponentScoreStruct& line : scoreEntries) {
        left = std::max(left, boxWidth(line.nameLabel));
    }
    if (gameOver) {
        left = std::max(left, boxWidth(scoreEntries.front().nameLabel) + gap + boxWidth(positionLabel));
    }
    return resultColumnX(visibleSize.width, left, rightOfColumn(gap));
}

// The statuses reach right of the column; where the video's offer is shown beside the lines, they
// also keep a gap left of it, which reaches in past the edge margin; its place stays clear once it is
// watched, for the reward.
float MultiScene::rightOfColumn(float gap) const {
    float right = 0.0f;
    for (const OpponentScoreStruct& line : scoreEntries) {
        right = std::max(right, gap + boxWidth(line.statusLabel));
    }
    if (earnCoinsButton == nullptr) {
        return right;
    }
    const float edge = (1.0f - kMatchEdgeMargin) * visibleSize.width;
    return right + std::max(0.0f, edge - earnCoinsButton->getBoundingBox().getMinX() + gap);
}

// Lines wider than the screen within its edge margins (and left of the video's offer) are drawn smaller,
// all together, down to the least a player reads (kNamesShrinkStep); past that they give up room from
// their names, each shortened with its start kept (the local one with the place before it once the
// round is over); the statuses and the place stay whole.
void MultiScene::fitResultLines() {
    Label* first = scoreEntries.front().nameLabel;
    const float own = readableNameScale(first, kResultLineScale);
    const float readable = readableNameScale(first, 0.0f); // 0 where it cannot be measured
    const float least = readable > 0.0f ? readable : own;
    for (float scale = own;; scale = std::max(least, scale * kNamesShrinkStep)) {
        for (const OpponentScoreStruct& line : scoreEntries) {
            line.nameLabel->setScale(scale);
            line.statusLabel->setScale(scale);
        }
        if (fitResultNames(kResultColumnGap * boxHeight(first)) || scale <= least) {
            return;
        }
    }
}

// Each name whole where its line fits, else shortened; true when every one shows whole.
bool MultiScene::fitResultNames(float gap) {
    const float room = (1.0f - 2.0f * kMatchEdgeMargin) * visibleSize.width - rightOfColumn(gap);
    bool whole = true;
    for (std::size_t i = 0; i < scoreEntries.size(); ++i) {
        Label* label = scoreEntries[i].nameLabel;
        const float place = i == 0 && gameOver ? boxWidth(positionLabel) + gap : 0.0f;
        const auto fits = [label, place, room](const std::string& name) {
            label->setString(name + kResultNameEnd);
            return place + boxWidth(label) <= room;
        };
        const std::string shown = shortenedToFit(scoreEntries[i].displayName, fits);
        label->setString(shown + kResultNameEnd);
        whole = whole && shown == scoreEntries[i].displayName;
    }
    return whole;
}

// ---- The local round ends ----------------------------------------------------------------------------

void MultiScene::enemyFired(BasicEnemy* enemy) {
    if (gameOver || enemy == nullptr) {
        return;
    }
    GameScene::enemyFired(enemy);
    placeOffer();
    addToScore(0);
    rewriteLocalLine();
    sortOpponentScoreLabels();
    positionGameoverCoin();
    coinIcon->setOpacity(0);
    coinIcon->setVisible(true);
    coinIcon->runAction(Sequence::create(DelayTime::create(kResultFadeDelay),
                                         FadeTo::create(kCoinFadeSeconds, 255), nullptr));
    placeResultPanel();
    localFinished = true;
    if (placeDecided && !resultSettled) {
        matchOverProcessing();
    }
}

// The local line: the score, four spaces, "C", two spaces and the round's coins.
void MultiScene::rewriteLocalLine() {
    OpponentScoreStruct& local = scoreEntries.front();
    local.score = score;
    local.statusLabel->setString(std::to_string(score) + "    C  " + std::to_string(roundCoins));
    local.statusLabel->setTag(kCoinLineTag);
}

void MultiScene::placeResultPanel() {
    positionLabel->setOpacity(0);
    if (!resultSettled) {
        positionLabel->setColor(scoreEntries.front().nameLabel->getColor());
    }
    positionLabel->setLocalZOrder(kResultPanelZ);
    const float playY = playButton != nullptr ? playButton->getPositionY() : 0.0f;
    const float playHeight = playButton != nullptr ? boxHeight(playButton) : 0.0f;
    promptLabel->stopAllActions();
    promptLabel->setVisible(false);
    promptLabel->setColor(kBonusColour);
    promptLabel->setAnchorPoint(Vec2::ANCHOR_MIDDLE_BOTTOM);
    promptLabel->setString("MATCH BONUS: ");
    promptLabel->setPosition(
        Vec2(visibleSize.width / 2 - boxHeight(promptLabel), playY + 0.55f * playHeight));
    promptLabel->setLocalZOrder(kResultPanelZ);
    if (hourglass != nullptr) {
        hourglass->setAnimation(0, "hourglass", true);
        hourglass->update(0.0f);
        if (boxHeight(hourglass) > 0.0f) {
            hourglass->setScale(boxHeight(promptLabel) / boxHeight(hourglass));
        }
        hourglass->update(0.0f);
        hourglass->setPosition(
            Vec2(promptLabel->getPositionX() + 0.5f * boxWidth(promptLabel) + 0.65f * boxWidth(hourglass),
                 promptLabel->getPositionY()));
        fadeInLater(hourglass, kResultFadeSeconds);
    }
    fadeInLater(positionLabel, kResultFadeSeconds);
    fadeInLater(promptLabel, kResultFadeSeconds);
    for (const OpponentScoreStruct& line : scoreEntries) {
        fadeInLater(line.statusLabel, kResultFadeSeconds);
        fadeInLater(line.nameLabel, kResultFadeSeconds);
    }
}

// The video's offer: raised by the play button's height, its middle over the play button's right end.
// It stands before the lines are laid out, which keep clear of it.
void MultiScene::placeOffer() {
    if (earnCoinsButton != nullptr && playButton != nullptr) {
        earnCoinsButton->setPosition(Vec2(playButton->getPositionX() + 0.5f * boxWidth(playButton),
                                          earnCoinsButton->getPositionY() + boxHeight(playButton)));
    }
}

void MultiScene::fadeInLater(Node* node, float seconds) {
    node->setOpacity(0);
    node->setVisible(true);
    node->runAction(
        Sequence::create(DelayTime::create(kResultFadeDelay), FadeTo::create(seconds, 255), nullptr));
}

// The "C" sits three characters and the coins' digits from the end of the local line; any other text
// (the line not rewritten yet) has no coin to place.
void MultiScene::positionGameoverCoin() {
    Label* line = scoreEntries.front().statusLabel;
    const std::string text = line->getString();
    const int index = static_cast<int>(text.size()) - 3 - decimalDigits(roundCoins);
    if (index < 0 || text[static_cast<std::size_t>(index)] != 'C') {
        return;
    }
    if (!coverLetterWithCoin(coinIcon, line, index)) {
        log("MultiScene: the local line has no letter to put the coin on");
        return;
    }
    const float contentHeight = coinIcon->getContentSize().height;
    if (contentHeight > 0.0f) {
        coinIcon->setScale(kGameoverCoinShare * boxHeight(line) / contentHeight);
    }
    if (playButton != nullptr) {
        coinIcon->setLocalZOrder(playButton->getLocalZOrder());
    }
}

// ---- The result --------------------------------------------------------------------------------------

void MultiScene::matchOverProcessing(bool) {
    if (resultSettled || forfeited || !localFinished) {
        return;
    }
    resultSettled = true;
    positionLabel->setColor(promptLabel->getColor());
    const int bookedPlace = std::clamp(place, 0, kLastMatchPlace);
    matchBonus = matchBonusBase(figureCount(), bookedPlace, score) * coinMultiplier;
    if (matchBonus > 0) {
        app->addToCoins(matchBonus, true);
    }
    app->addToLifetimeMulti(bookedPlace);
    const int z = hourglass != nullptr ? hourglass->getLocalZOrder() : kResultPanelZ;
    const Vec2 where = hourglass != nullptr ? hourglass->getPosition() : promptLabel->getPosition();
    const float height = hourglass != nullptr ? boxHeight(hourglass) : boxHeight(promptLabel);
    Sprite* coin = Sprite::createWithSpriteFrameName(kSettledCoinFrame);
    if (coin == nullptr) {
        log("MultiScene: no frame %s; the bonus shows without its coin", kSettledCoinFrame);
        coin = Sprite::create();
    }
    if (coin->getContentSize().height > 0.0f) {
        coin->setScale(height / coin->getContentSize().height);
    }
    coin->setAnchorPoint(Vec2::ANCHOR_MIDDLE_BOTTOM);
    coin->setPosition(where);
    addChild(coin, z);
    DoubleLabel* bonusLabel = DoubleLabel::create();
    bonusLabel->setup(kRoundFont, kRoundOverlayFont);
    bonusLabel->setString(std::to_string(matchBonus));
    bonusLabel->setColor(promptLabel->getColor());
    bonusLabel->setScale(promptLabel->getScaleX());
    bonusLabel->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    bonusLabel->setPosition(Vec2(coin->getPositionX() + 0.55f * boxWidth(coin), promptLabel->getPositionY()));
    addChild(bonusLabel, z);
    if (hourglass != nullptr) {
        hourglass->setVisible(false);
        hourglass->clearTracks();
    }
    fadeInLater(coin, kResultFadeSeconds);
    fadeInLater(bonusLabel, kResultFadeSeconds);
}

// ---- The reward --------------------------------------------------------------------------------------

// After the round its coin text stands where the result leaves room, once the lines show the coins.
void MultiScene::watchedVideo(bool skipped) {
    if (skipped) {
        return;
    }
    if (earnCoinsButton != nullptr) {
        earnCoinsButton->setVisible(false);
    }
    if (!gameOver) {
        addToCoins(kMatchVideoRewardUnits);
        return;
    }
    const int coins = kMatchVideoRewardUnits * coinMultiplier;
    const bool credited = creditCoins(coins);
    rewriteLocalLine();
    sortOpponentScoreLabels();
    if (credited) {
        floatRewardUnderLines(coinAwardText(coins));
    }
}

// The panel's buttons fill its bottom and the result lines its middle: the reward rises in the room
// between the lowest line and the match bonus, in the screen's middle; where four lines leave too
// little of it on a low screen, in the place of the video's button, gone once it was watched, and on
// to the screen's right edge.
void MultiScene::floatRewardUnderLines(const std::string& text) {
    float lines = visibleSize.height;
    for (const OpponentScoreStruct& line : scoreEntries) {
        lines = std::min({lines, line.nameLabel->getBoundingBox().getMinY(),
                          line.statusLabel->getBoundingBox().getMinY()});
    }
    const float bonus = promptLabel->getBoundingBox().getMaxY();
    const RewardRoom underLines{Rect(0.0f, bonus, visibleSize.width, lines - bonus), visibleSize.width / 2};
    if (earnCoinsButton == nullptr) {
        floatRewardInto(text, {underLines}, std::nullopt);
        return;
    }
    const Rect button = earnCoinsButton->getBoundingBox();
    const Rect toTheEdge(button.getMinX(), button.getMinY(), visibleSize.width - button.getMinX(),
                         button.size.height);
    floatRewardInto(text, {underLines, {toTheEdge, button.getMidX()}}, std::nullopt);
}

// ---- Leaving -----------------------------------------------------------------------------------------

void MultiScene::restartPressed() {
    if (resultSettled) {
        GameScene::restartPressed();
    } else {
        warningPopup(CallFunc::create([this] { forfeitRestart(); }));
    }
}

void MultiScene::quitPressed() {
    if (resultSettled) {
        GameScene::quitPressed();
    } else {
        warningPopup(CallFunc::create([this] { forfeitQuit(); }));
    }
}

void MultiScene::warningPopup(CallFunc* action) {
    queueMatchPopup(KovraPopup::OkNoQuit, "QUIT EARLY?",
                    "Leaving early\nforfeits Match Bonus\ncoins and win record.\nContinue?", action);
}

void MultiScene::forfeitRestart() {
    forfeited = true;
    GameScene::restartPressed();
}

void MultiScene::forfeitQuit() {
    forfeited = true;
    GameScene::quitPressed();
}

// Signed out, no match is hosted and the scene stays: the game-over buttons work again, so the player
// can still quit.
void MultiScene::resetScene(float) {
    GameCenterIos* service = GameCenterIos::shared();
    if (service->isLoggedIn()) {
        service->hostMatch();
        return;
    }
    queueMatchPopup(KovraPopup::OkNoLogIn, "NOT LOGGED IN", GameCenterIos::logInMessage(),
                    CallFunc::create([this] { openDashboard(); }));
    cancelSceneChange();
}

void MultiScene::openDashboard() {
    GameCenterIos::shared()->showDashboard();
}

// ---- Where the match stands --------------------------------------------------------------------------

MatchStanding MultiScene::matchStanding() const {
    MatchStanding standing;
    standing.lobbyShown = lobbyShown;
    standing.countdownStarted = countdownStarted;
    standing.matchRunning = matchRunning;
    standing.localFinished = localFinished;
    standing.resultSettled = resultSettled;
    standing.place = place;
    standing.localScore = score;
    standing.coinMultiplier = coinMultiplier;
    standing.matchBonus = resultSettled ? matchBonus : 0;
    for (std::size_t i = 0; i < _figures.size(); ++i) {
        standing.figures.push_back(
            {avatars[i].first, _figures[i].alias, _figures[i].outfit, _figures[i].wins});
    }
    for (std::size_t i = 0; i < scoreEntries.size(); ++i) {
        const OpponentScoreStruct& line = scoreEntries[i];
        int best = line.score;
        if (i == 0) {
            best = score;
        } else if (auto found = _bestLineScores.find(line.playerId); found != _bestLineScores.end()) {
            best = found->second;
        }
        standing.lines.push_back({line.playerId, line.displayName, line.score, best, line.alive});
    }
    return standing;
}
