// The match layer's set-up, its lobby and figures, what the wrapper hands it, and the start countdown.
#include "game/rounds/MultiScene.h"

#include "engine/core/Log.h"
#include "engine/math/AffineTransform.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "game/rounds/BasicEnemy.h"
#include "game/rounds/MatchRules.h"
#include "game/rounds/NameLabels.h"
#include "game/rounds/NodeBoxes.h"
#include "game/rounds/PlayerCharacter.h"
#include "game/rounds/RoundNames.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/BgLayerColor.h"
#include "game/shell/CrossPlat.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/EquipperNode.h"
#include "game/shell/FontCapitals.h"
#include "game/shell/FrontEndStates.h"
#include "game/shell/GameCenterIos.h"
#include "game/shell/PopupContent.h"
#include "game/shell/SceneTags.h"
#include "game/shell/ShootButton.h"

#include <algorithm>
#include <new>

using namespace kovra;

namespace {

constexpr Color3B kPositionColour{245, 114, 42};
constexpr const char* kLoadingText = "LOADING...";
constexpr float kLoadingDotSeconds = 0.5f;
constexpr float kCountdownStepSeconds = 1.0f;
constexpr int kCountdownSeconds = 10;
constexpr float kLobbyFadeSeconds = 0.5f;
constexpr float kLargeFigureShare = 1.35f;
constexpr float kSmallFigureShare = 0.8f;
constexpr float kBackButtonHeightShare = 0.175f;
constexpr float kWinsScale = 0.5f;
// Of a name's width on one line: the half of its wider line once broken in two, a letter or so included.
constexpr float kNameHalfShare = 0.3f;
// A long name breaks onto at most this many lines under its figure.
constexpr int kMostNameLines = 3;
constexpr float kWinsLineDrop = 0.85f; // wins line heights from the name's bottom to the wins line's middle
// Of a label's height: the room it keeps from a line beside it, so that their letters stay a third of
// their height apart.
constexpr float kLabelRoomShare = 1.0f / 3.0f;

constexpr int kLobbyZ = 2000;
constexpr int kLobbyDetailZ = 1;
constexpr int kLobbyBandZ = 2;
constexpr int kLobbyFigureZ = 3;
constexpr int kPositionZ = 10;
constexpr int kOverlayRestZ = 15;
constexpr int kResultZ = 20;
constexpr int kNameTag = MultiScene::kLobbyNameTag;
constexpr int kWinsTag = MultiScene::kLobbyWinsTag;
constexpr GLubyte kBackdropOpacity = 50;
constexpr int kHighestWeaponMode = 4;

DoubleLabel* makeRoundLabel(Color3B colour, const std::string& text) {
    DoubleLabel* label = DoubleLabel::create();
    label->setup(kRoundFont, kRoundOverlayFont);
    label->setColor(colour);
    label->setString(text);
    return label;
}

// The Part puts the name half the figure's height under its origin; our figures stand on theirs, so
// the name goes under the feet when it would lie over them.
void placeUnderFeet(const skel::SkeletonAnimation* figure, Node* name) {
    const float scale = figure->getScaleY();
    if (scale <= 0.0f) {
        return;
    }
    const float feet = (figure->getBoundingBox().getMinY() - figure->getPositionY()) / scale;
    name->setPositionY(std::min(name->getPositionY(), feet - 0.5f * boxHeight(name)));
}

// The wins line goes under the name with a third of its own line between their lines, so that their
// letters stay a third of their height apart, a name's low-hanging strokes (an underscore) included.
void hangUnderName(const Node* name, Node* wins) {
    wins->setPositionY(name->getPositionY() - 0.5f * boxHeight(name) - kWinsLineDrop * boxHeight(wins));
}

// The room the figure needs from its middle to either edge: its own width's or its wins line's, with
// the edge margin beyond.
float lobbyReach(const skel::SkeletonAnimation* figure, float margin) {
    const Rect box = figure->getBoundingBox();
    const float x = figure->getPositionX();
    float wins = 0.0f;
    if (const Node* winsLabel = figure->getChildByTag(kWinsTag)) {
        wins = 0.5f * figure->getScaleX() * boxWidth(winsLabel);
    }
    return std::max({x - box.getMinX(), box.getMaxX() - x, wins}) + margin;
}

// A name shows whole on as many lines as its room asks, up to kMostNameLines, the last shortened where
// even they do not hold it; true when it shows whole.
bool fitLobbyName(Label* name, const std::string& alias, float width) {
    return wrapNameToWidth(name, alias, width, kMostNameLines);
}

// How far from a neighbour the figure stands for its name, broken in two, to show whole: the name's
// wider line and the edge margin between the two names.
float lobbySpread(const skel::SkeletonAnimation* figure, float margin) {
    const Node* nameLabel = figure->getChildByTag(kNameTag);
    return nameLabel != nullptr ? 2 * kNameHalfShare * figure->getScaleX() * boxWidth(nameLabel) + margin
                                : 0.0f;
}

} // namespace

Scene* MultiScene::createScene() {
    MultiScene* layer = create();
    Scene* scene = layer != nullptr ? Scene::create() : nullptr;
    if (scene == nullptr) {
        log("MultiScene: the match scene cannot be built");
        return nullptr;
    }
    scene->addChild(layer, 0, kPlayLayerTag);
    return scene;
}

MultiScene* MultiScene::create() {
    auto* layer = new (std::nothrow) MultiScene();
    if (layer != nullptr && layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

MultiScene::~MultiScene() {
    if (_matchId) {
        GameCenterIos::shared()->disconnectMatch(*_matchId);
    }
}

// ---- Set-up ------------------------------------------------------------------------------------------

bool MultiScene::init() {
    if (!GameScene::init()) {
        return false;
    }
    if (Label::createWithBMFont(kRoundOverlayFont, "") == nullptr) {
        log("MultiScene: no %s for the names and result lines", kRoundOverlayFont);
        return false;
    }
    isMatch = true;
    place = 0;
    placeDecided = false;
    localFinished = false;
    expectedPlayers = 100;
    playersInLobby = 0;
    float figureScale = 1.0f;
    if (player->figure != nullptr) {
        player->figure->update(0.0f);
        figureScale = player->figure->getScaleX();
    }
    avatarScaleLarge = kLargeFigureShare * figureScale;
    avatarScaleSmall = kSmallFigureShare * avatarScaleLarge;
    equipper = EquipperNode::create();
    addChild(equipper);
    positionLabel = makeRoundLabel(kPositionColour, "POSITION: NA");
    positionLabel->setAnchorPoint(Vec2::ANCHOR_MIDDLE_BOTTOM);
    positionLabel->setVisible(false);
    addChild(positionLabel, kPositionZ);

    introRound = false;
    shootingEnabled = false;
    scoreLabel->setVisible(false);
    unschedule(schedule_selector(GameScene::setupWave));
    enemies.front()->reset();
    countdownStarted = matchRunning = resultSettled = false;
    pauseButton->setVisible(false);
    promptLabel->setVisible(false);

    hourglass = skel::SkeletonAnimation::createWithData(app->getSkeletonData("hourglass.json"));
    if (hourglass != nullptr) {
        hourglass->setVisible(false);
        addChild(hourglass, kResultZ);
    } else {
        log("MultiScene: no hourglass.json; the wait for the place shows none");
    }
    buildLobby();
    addPlayerAvatar(kLocalPlayerId, GameCenterIos::shared()->getDisplayName(), app->equipped,
                    app->getLifetimeMulti(0));
    addLoadingLabel();
    log("multi scene loaded");
    return true;
}

void MultiScene::buildLobby() {
    const float w = visibleSize.width;
    lobby = app->createTiledBgSprite();
    addChild(lobby, kLobbyZ);
    overlayBackground->setLocalZOrder(kLobbyZ + 1);
    overlayBackground->setVisible(true);
    lobbyStatusLabel = makeRoundLabel(scoreLabel->getColor(), "ROUND");
    lobbyStatusLabel->setAnchorPoint(Vec2::ANCHOR_BOTTOM_RIGHT);
    const float statusWidth = lobbyStatusLabel->getBoundingBox().size.width;
    lobbyStatusLabel->setPosition(Vec2(w - 0.1f * statusWidth, 0.1f * statusWidth));
    lobbyStatusLabel->setScale(0.75f);
    lobby->addChild(lobbyStatusLabel, kLobbyDetailZ);
    addRecordLine();
    addLobbyBand();
}

void MultiScene::addRecordLine() {
    std::string text = "RECORD - 1ST: " + std::to_string(app->getLifetimeMulti(0));
    text += "  2ND: " + std::to_string(app->getLifetimeMulti(1));
    text += "  3RD: " + std::to_string(app->getLifetimeMulti(2));
    text += "  4TH: " + std::to_string(app->getLifetimeMulti(3));
    DoubleLabel* record = makeRoundLabel(scoreLabel->getColor(), text);
    record->setAnchorPoint(Vec2::ANCHOR_TOP_LEFT);
    record->setScale(0.5f);
    const float margin = kMatchEdgeMargin * visibleSize.width;
    record->setPosition(Vec2(margin, visibleSize.height - margin));
    lobby->addChild(record, kLobbyDetailZ);
    // On a small window the line grows to what a player reads.
    record->setScale(0.5f * std::max(1.0f, readableFactor(record)));
}

// The band's lines sit by the back button's height, so the lobby matches the game-over panel.
void MultiScene::addLobbyBand() {
    const float w = visibleSize.width;
    float b = kBackButtonHeightShare * visibleSize.height;
    if (backButton != nullptr) {
        backButton->setScale(1.0f);
        backButton->update(0.0f);
        if (boxHeight(backButton) > 0.0f) {
            backButton->setScale(kBackButtonHeightShare * visibleSize.height / boxHeight(backButton));
        }
        backButton->update(0.0f);
        b = boxHeight(backButton);
    }
    const float y1 = 0.9f * b;
    const float y2 = visibleSize.height - 0.75f * y1;
    auto* band = DrawNode::create();
    const Color4F colour(scoreLabel->getColor());
    const float radius = 5.0f * app->resourceScale;
    band->drawSegment(Vec2(0, y1), Vec2(w, y1), radius, colour);
    band->drawSegment(Vec2(0, y2), Vec2(w, y2), radius, colour);
    lobby->addChild(band, kLobbyBandZ);
    _bandFloor = y1 + radius;
    lobbyBackdrop = Sprite::createWithSpriteFrameName("multiBG.png");
    if (lobbyBackdrop == nullptr) {
        log("MultiScene: no frame multiBG.png; the lobby has no backdrop");
        lobbyBackdrop = Sprite::create();
        lobbyBackdrop->setContentSize(Size(0.6f * w, y2 - y1));
    }
    lobbyBackdrop->setPosition(Vec2(w / 2, y1 + (y2 - y1) / 2));
    const float contentHeight = lobbyBackdrop->getContentSize().height;
    lobbyBackdrop->setScale(contentHeight > 0.0f ? 0.9f * (y2 - y1) / contentHeight : 1.0f);
    lobbyBackdrop->setOpacity(kBackdropOpacity);
    lobby->addChild(lobbyBackdrop);
}

void MultiScene::addLoadingLabel() {
    loadingLabel = makeRoundLabel(scoreLabel->getColor(), kLoadingText);
    loadingLabel->setAnchorPoint(Vec2::ANCHOR_MIDDLE_LEFT);
    loadingLabel->setPosition(
        Vec2(visibleSize.width / 2 - loadingLabel->getBoundingBox().size.width / 2, visibleSize.height / 2));
    addChild(loadingLabel, kLobbyZ + 1);
    schedule(schedule_selector(MultiScene::loadingLabelUpdate), kLoadingDotSeconds);
}

void MultiScene::loadingLabelUpdate(float) {
    if (loadingLabel == nullptr || !loadingLabel->isVisible() || loadingLabel->mainLabel == nullptr) {
        return;
    }
    const std::string text = loadingLabel->mainLabel->getString();
    loadingLabel->setString(text == "LOADING.."    ? "LOADING..."
                            : text == "LOADING..." ? "LOADING."
                                                   : "LOADING..");
}

void MultiScene::setAnalyticsScene() {
    if (app != nullptr && app->crossPlat != nullptr) {
        app->crossPlat->setAnalyticsScreen("Game Scene Multiplayer");
    }
}

// ---- The figures -------------------------------------------------------------------------------------

bool MultiScene::hasAvatarOf(const std::string& playerId) const {
    for (const auto& [id, figure] : avatars) {
        if (id == playerId) {
            return true;
        }
    }
    return false;
}

void MultiScene::addPlayerAvatar(const std::string& playerId, const std::string& alias,
                                 const EquippedItems& outfit, int wins) {
    const int n = figureCount();
    if (n >= kMaxMatchFigures) {
        return;
    }
    const std::string name = drawableName(alias);
    skel::SkeletonAnimation* figure = nullptr;
    if (countdownStarted || lobby == nullptr) {
        log("MultiScene: %s arrived after the countdown began; a result line but no figure",
            playerId.c_str());
    } else {
        figure = makeLobbyFigure(outfit, n, name, wins);
    }
    avatars.emplace_back(playerId, figure);
    _figures.push_back({name, outfit, wins});
    if (figure != nullptr) {
        layOutLobby();
    }
    addResultLine(playerId, name, n);
    sortOpponentScoreLabels();
    addActivePlayers(1);
}

// A weapon a peer may send outside the modes, or a file that will not load, leaves the figure out.
skel::SkeletonAnimation* MultiScene::makeLobbyFigure(const EquippedItems& outfit, int playerNumber,
                                                     const std::string& name, int wins) {
    const int weapon = outfit.weapon >= 0 && outfit.weapon <= kHighestWeaponMode ? outfit.weapon : 0;
    skSkeletonData* data = app->getSkeletonData(figureSkeletonFile(weapon));
    auto* figure = data != nullptr ? skel::SkeletonAnimation::createWithData(data) : nullptr;
    if (figure == nullptr) {
        log("MultiScene: no figure for weapon %d; the player stands without one", weapon);
        return nullptr;
    }
    const float w = visibleSize.width;
    const float y = player->figure != nullptr ? player->figure->getPositionY() : visibleSize.height / 2;
    figure->setPosition(Vec2(0.2f * w + playerNumber * 0.2f * w, y));
    lobby->addChild(figure, kLobbyFigureZ);
    figure->update(0.0f);
    const Color3B colour = matchTextColour(playerNumber);
    Label* nameLabel = Label::createWithBMFont(kRoundOverlayFont, name);
    nameLabel->setScale(readableNameScale(nameLabel, nameLabelScale(name.size())));
    nameLabel->setAlignment(TextHAlignment::CENTER);
    nameLabel->setColor(colour);
    nameLabel->setPositionY(-0.5f * boxHeight(figure));
    placeUnderFeet(figure, nameLabel);
    figure->addChild(nameLabel, 1, kNameTag);
    Label* winsLabel = Label::createWithBMFont(kRoundOverlayFont, "wins: " + std::to_string(wins));
    winsLabel->setScale(readableNameScale(winsLabel, kWinsScale));
    winsLabel->setColor(colour);
    hangUnderName(nameLabel, winsLabel);
    figure->addChild(winsLabel, 1, kWinsTag);
    EquipperNode::equipAll(outfit, figure);
    return figure;
}

// The lobby's lines at their own size, or smaller until every name shows whole (kNamesShrinkStep).
void MultiScene::layOutLobby() {
    const float least = leastLobbyShrink();
    float shrink = 1.0f;
    while (!layOutLobbyAt(shrink) && shrink > least) {
        shrink = std::max(least, shrink * kNamesShrinkStep);
    }
}

// The share of their own size under which no lobby line grows smaller: each then stands at the least a
// player reads. 1 where that cannot be measured.
float MultiScene::leastLobbyShrink() const {
    float least = 0.0f;
    for (std::size_t i = 0; i < avatars.size() && i < _figures.size(); ++i) {
        const skel::SkeletonAnimation* figure = avatars[i].second;
        auto* name = figure != nullptr ? static_cast<Label*>(figure->getChildByTag(kNameTag)) : nullptr;
        if (name != nullptr) {
            const float own = std::max(nameLabelScale(_figures[i].alias.size()), kWinsScale);
            least = std::max(least, readableNameScale(name, 0.0f) / own);
        }
    }
    return least > 0.0f ? std::min(least, 1.0f) : 1.0f;
}

// The figures are sized first: how far the widest reaches decides how near the edges the outer ones
// may stand. A name then breaks to the room its spot leaves. True when every name shows whole.
bool MultiScene::layOutLobbyAt(float shrink) {
    const float backdropWidth = lobbyBackdrop != nullptr ? lobbyBackdrop->getBoundingBox().size.width : 0.0f;
    const int count = figureCount();
    const float w = visibleSize.width;
    const float h = visibleSize.height;
    const std::vector<LobbySpot> sizes = lobbyLayout(count, w, h, app->screenAspect, backdropWidth, 0.0f);
    float reach = 0.0f;
    float spread = 0.0f;
    for (std::size_t i = 0; i < sizes.size() && i < avatars.size(); ++i) {
        if (skel::SkeletonAnimation* figure = avatars[i].second) {
            sizeLobbyFigure(figure, sizes[i].large, _figures[i].alias, shrink);
            reach = std::max(reach, lobbyReach(figure, kMatchEdgeMargin * w));
            spread = std::max(spread, lobbySpread(figure, kMatchEdgeMargin * w));
        }
    }
    const std::vector<LobbySpot> spots =
        lobbyLayout(count, w, h, app->screenAspect, backdropWidth, reach, spread);
    bool whole = true;
    for (std::size_t i = 0; i < spots.size() && i < avatars.size(); ++i) {
        skel::SkeletonAnimation* figure = avatars[i].second;
        if (figure == nullptr) {
            continue;
        }
        figure->setPosition(spots[i].position);
        figure->update(0.0f);
        Node* nameLabel = figure->getChildByTag(kNameTag);
        Node* winsLabel = figure->getChildByTag(kWinsTag);
        const float s = figure->getScaleX();
        if (s <= 0.0f || nameLabel == nullptr || winsLabel == nullptr) {
            continue;
        }
        whole = fitLobbyName(static_cast<Label*>(nameLabel), _figures[i].alias,
                             lobbyNameWidth(spots, i, w) / s) &&
                whole;
        placeUnderFeet(figure, nameLabel);
        hangUnderName(nameLabel, winsLabel);
    }
    liftAboveBand();
    return whole;
}

std::string MultiScene::lobbyName(std::size_t figure) const {
    return figure < _figures.size() ? _figures[figure].alias : "";
}

// The wins line at its scale, the name on one line at its own or, larger, the wins line's, both taken
// down by the shrink but never under the readable size, and against the figure's: a long name stands as
// large as the lines beside it.
void MultiScene::sizeLobbyFigure(skel::SkeletonAnimation* figure, bool large, const std::string& name,
                                 float shrink) {
    figure->setScale(large ? avatarScaleLarge : avatarScaleSmall);
    figure->update(0.0f);
    const float s = figure->getScaleX();
    auto* nameLabel = static_cast<Label*>(figure->getChildByTag(kNameTag));
    Node* winsLabel = figure->getChildByTag(kWinsTag);
    if (s <= 0.0f || nameLabel == nullptr || winsLabel == nullptr) {
        return;
    }
    nameLabel->setString(name); // its width on one line decides how far the figures stand apart
    const float winsScale = readableNameScale(static_cast<Label*>(winsLabel), shrink * kWinsScale);
    winsLabel->setScale(winsScale / s);
    nameLabel->setScale(
        std::max(readableNameScale(nameLabel, shrink * nameLabelScale(name.size())), winsScale) / s);
}

// The figures rise together, as they stand, just enough that every wins line keeps a third of its
// height clear of the band's lower rule: a name broken onto more lines hangs lower.
void MultiScene::liftAboveBand() {
    float lift = 0.0f;
    for (const auto& [id, figure] : avatars) {
        const Node* wins = figure != nullptr ? figure->getChildByTag(kWinsTag) : nullptr;
        if (wins != nullptr) {
            const Rect box =
                RectApplyAffineTransform(wins->getBoundingBox(), figure->getNodeToParentAffineTransform());
            lift = std::max(lift, _bandFloor + kLabelRoomShare * box.size.height - box.getMinY());
        }
    }
    for (const auto& [id, figure] : avatars) {
        if (figure != nullptr && lift > 0.0f) {
            figure->setPositionY(figure->getPositionY() + lift);
        }
    }
}

void MultiScene::addResultLine(const std::string& playerId, const std::string& name, int playerNumber) {
    const Color3B colour = matchTextColour(playerNumber);
    OpponentScoreStruct line;
    line.playerId = playerId;
    line.displayName = name;
    line.statusLabel = Label::createWithBMFont(kRoundOverlayFont, "In progress");
    line.statusLabel->setAnchorPoint(Vec2::ANCHOR_MIDDLE_LEFT);
    line.nameLabel = Label::createWithBMFont(kRoundOverlayFont, name + ": ");
    line.nameLabel->setAnchorPoint(Vec2::ANCHOR_MIDDLE_RIGHT);
    for (Label* label : {line.statusLabel, line.nameLabel}) {
        label->setColor(colour);
        label->setVisible(false);
        label->setScale(kResultLineScale);
        addChild(label, kResultZ);
    }
    scoreEntries.push_back(line);
}

// ---- The lobby's waiting state -----------------------------------------------------------------------

void MultiScene::matchSaved(std::uint64_t matchId) {
    _matchId = matchId;
}

void MultiScene::stopLoading() {
    unschedule(schedule_selector(MultiScene::loadingLabelUpdate));
    loadingLabel->setVisible(false);
    overlayBackground->setVisible(false);
    lobbyShown = true;
}

void MultiScene::showLobbyStatus(const std::string& text) {
    if (lobbyStatusLabel == nullptr) {
        return;
    }
    lobbyStatusLabel->setString(text);
    lobbyStatusLabel->setVisible(true);
}

void MultiScene::addActivePlayers(int players) {
    playersInLobby += players;
    if (playersInLobby >= expectedPlayers && !countdownStarted) {
        beginMatchCountdown();
    }
}

void MultiScene::scheduleMatchCountdown(float delay) {
    scheduleOnce(schedule_selector(MultiScene::beginMatchCountdown), delay);
}

// ---- The start countdown -----------------------------------------------------------------------------

void MultiScene::beginMatchCountdown(float) {
    if (countdownStarted || matchFailed) {
        unschedule(schedule_selector(MultiScene::beginMatchCountdown));
        return;
    }
    unschedule(schedule_selector(MultiScene::beginMatchCountdown));
    if (figureCount() < 2) {
        matchFailed = true;
        queueMatchPopup(KovraPopup::OkAction, "ERROR", "Could not create\nmatch",
                        CallFunc::create([this] { matchmakingCancelled(); }));
        return;
    }
    overlayBackground->setVisible(false);
    countdownStarted = true;
    countdown = kCountdownSeconds;
    matchCountdown();
    schedule(schedule_selector(MultiScene::matchCountdown), kCountdownStepSeconds);
    sendScore();
}

void MultiScene::matchCountdown(float) {
    if (countdown <= 0) {
        startRunning();
        return;
    }
    if (countdown == 1) {
        overlayBackground->setOpacity(0);
        overlayBackground->setVisible(true);
        overlayBackground->setLocalZOrder((lobby != nullptr ? lobby->getLocalZOrder() : kLobbyZ) + 1);
        overlayBackground->runAction(Sequence::create(
            FadeTo::create(kLobbyFadeSeconds, 255), CallFunc::create([this] { removeLobby(); }),
            FadeTo::create(kLobbyFadeSeconds, 0), CallFunc::create([this] { resetOverlay(); }), nullptr));
    }
    if (lobbyStatusLabel != nullptr) {
        lobbyStatusLabel->setString("ROUND BEGINS IN ... " + std::to_string(countdown));
    }
    countdown -= 1;
}

void MultiScene::startRunning() {
    unschedule(schedule_selector(MultiScene::matchCountdown));
    if (app->bonusRoundDue) {
        coinMultiplier *= 2;
        app->bonusRoundDue = false;
        app->postBonusPopupDue = true;
    }
    promptLabel->setVisible(false);
    bestScores.clear();
    score = 0;
    matchRunning = true;
    resultSettled = false;
    positionLabel->setString("1st/" + std::to_string(figureCount()));
    positionLabel->setPosition(Vec2(visibleSize.width / 2, 0.25f * boxHeight(positionLabel)));
    positionLabel->setVisible(true);
    shootingEnabled = true;
    addToScore(0);
    setupWave();
}

// The figures were the lobby's children: the players stay, their figures go with it.
void MultiScene::removeLobby() {
    if (lobby != nullptr) {
        removeChild(lobby, true);
        lobby = nullptr;
        lobbyStatusLabel = nullptr;
        lobbyBackdrop = nullptr;
        for (auto& avatar : avatars) {
            avatar.second = nullptr;
        }
    }
}

void MultiScene::resetOverlay() {
    overlayBackground->setVisible(false);
    overlayBackground->setLocalZOrder(kOverlayRestZ);
    overlayBackground->setOpacity(255);
}

void MultiScene::matchmakingCancelled(float) {
    app->frontEndStartPage = kStateWeaponSelectMulti;
    if (Scene* frontEnd = app->createStartScene()) {
        Director::getInstance()->replaceScene(frontEnd);
    }
}

void MultiScene::queueMatchPopup(int config, const std::string& title, const std::string& message,
                                 CallFunc* ok) {
    PopupContent content;
    content.config = static_cast<KovraPopup::ButtonConfig>(config);
    content.tint = Color3B{176, 55, 253};
    content.title = title;
    content.message = message;
    queuePopup(this, content, ok);
}

Color3B MultiScene::getMultiColourWithPlayerNumber(int playerNumber) {
    return matchPlayerColour(playerNumber);
}
