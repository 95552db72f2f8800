// The round layer's world rank and rewarded video at game over: the rank line polled from the game
// service, a sign-in from it, and the earn-coins button's video with its reward.
#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "engine/core/Touch.h"
#include "engine/scene/Label.h"
#include "game/rounds/GameOverRules.h"
#include "game/rounds/GameScene.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/FontCapitals.h"
#include "game/shell/GameCenterIos.h"
#include "game/shell/ShootButton.h"

#include <algorithm>

using namespace kovra;

namespace {

constexpr Color3B kRewardTextColour{253, 203, 0};
constexpr float kRewardSeconds = 1.5f;
// A text keeps this share of its height from the texts beside it and from the screen's edge.
constexpr float kRewardRoom = 1.0f / 3.0f;

} // namespace

// ---- World rank --------------------------------------------------------------------------------------

DoubleLabel* GameScene::rankLabel() const {
    return dynamic_cast<DoubleLabel*>(getChildByTag(kRankValueTag));
}

void GameScene::checkRankInitial(float) {
    DoubleLabel* label = rankLabel();
    if (label == nullptr) {
        return;
    }
    label->setString(GameCenterIos::shared()->getRankForLeaderboardName(leaderboardId));
    schedule(schedule_selector(GameScene::checkRank), kRankPollSeconds);
}

void GameScene::checkRank(float) {
    DoubleLabel* label = rankLabel();
    if (label == nullptr) {
        return;
    }
    if (const auto text =
            GameCenterIos::rankLineText(GameCenterIos::shared()->getCurrentRankData(), leaderboardId)) {
        label->setString(*text);
    }
}

void GameScene::lateCheckRank() {
    DoubleLabel* label = rankLabel();
    if (!gameOver || isMatch || label == nullptr) {
        return;
    }
    label->setString(std::string(GameCenterIos::kSearchingText));
    unschedule(schedule_selector(GameScene::checkRank));
    unschedule(schedule_selector(GameScene::checkRankInitial));
    GameCenterIos* service = GameCenterIos::shared();
    service->postScore(leaderboardId, score);
    service->clearCurrentRankData();
    scheduleOnce(schedule_selector(GameScene::checkRankInitial), kRankCheckDelay);
}

bool GameScene::onRankTouch(Touch* touch, Event* event) {
    auto* label = dynamic_cast<DoubleLabel*>(event->getCurrentTarget());
    if (label == nullptr || label->mainLabel == nullptr ||
        label->mainLabel->getString() != GameCenterIos::kSignInText || !label->isVisible() ||
        label->mainLabel->getOpacity() != 255 ||
        !label->getBoundingBox().containsPoint(convertToNodeSpace(touch->getLocation()))) {
        return false;
    }
    GameCenterIos::shared()->showDashboard();
    return true;
}

// ---- Rewarded video ----------------------------------------------------------------------------------

// A pending retry or quit leaves no time for a video: the button takes no shot then.
bool GameScene::onEarnCoinsTouch(Touch* touch, Event* event) {
    if (shootPanelButton(touch, event) == nullptr) {
        return false;
    }
    app->sceneChangeCount = -1;
    if (app->crossPlat == nullptr) {
        return true;
    }
    CrossPlat& crossPlat = *app->crossPlat;
    const bool played = tryVideoProviders(
        crossPlat.videoProvider, [this](int provider) { return tryVideoProvider(provider); },
        [&crossPlat](int provider) { crossPlat.videoProvider = provider; });
    if (!played) {
        log("GameScene: no rewarded video could play");
    }
    return true;
}

// Each show carries the offer's token, so that its reward finds this round.
bool GameScene::tryVideoProvider(int provider) {
    AdService& ads = *app->platform.ads;
    switch (provider) {
    case 0:
        if (!ads.isReady(AdSlot::Video0)) {
            return false;
        }
        ads.setZone(AdSlot::Video0, kRewardedVideoZone);
        return ads.show(AdSlot::Video0, getOfferToken());
    case 1:
        return app->crossPlat->showVideoAdAdColony();
    case 2:
        return ads.isReady(AdSlot::Video2) && ads.show(AdSlot::Video2, getOfferToken());
    default:
        return false;
    }
}

// The coins are credited whatever shows, and announced when the save took them; the panel is touched
// only while it is there.
void GameScene::watchedVideo(bool skipped) {
    if (skipped) {
        return;
    }
    const int coins = kVideoRewardUnits * baseCoinMultiplier;
    const bool credited = creditCoins(coins);
    if (!gameOver) {
        if (credited) {
            addFloatingLabel(videoRewardText(coins).c_str(), kRewardTextColour, false);
        }
        return;
    }
    if (credited) {
        floatRewardToCoinLine(videoRewardText(coins));
    }
    if (earnCoinsButton != nullptr) {
        earnCoinsButton->setVisible(false);
    }
    if (auto* line = dynamic_cast<DoubleLabel*>(getChildByTag(kCoinLineTag))) {
        line->setString("C " + std::to_string(roundCoins));
        placeCoinOverCoinLine();
        fitScoreRow();
    }
}

// The panel's buttons fill its bottom: the reward rises from the button it replaces to the room under
// the coin line, right of the BEST row's value and above the rank row.
void GameScene::floatRewardToCoinLine(const std::string& text) {
    const Node* line = getChildByTag(kCoinLineTag);
    const Node* rank = rankLabel();
    const Node* best = getChildByName(kBestValueName);
    const Vec2 from = earnCoinsButton != nullptr ? earnCoinsButton->getPosition() : Vec2::ZERO;
    if (line == nullptr || rank == nullptr || best == nullptr) {
        if (DoubleLabel* label = makeFloatingLabel(text, kRewardTextColour)) {
            label->setPosition(from);
            floatTo(label, from, kRewardSeconds);
        }
        return;
    }
    const float left = best->getBoundingBox().getMaxX();
    const float bottom = rank->getBoundingBox().getMaxY();
    const Rect room(left, bottom, visibleSize.width - left, line->getBoundingBox().getMinY() - bottom);
    floatRewardInto(text, {{room, line->getBoundingBox().getMidX()}}, from);
}

void GameScene::floatRewardInto(const std::string& text, std::initializer_list<RewardRoom> rooms,
                                std::optional<Vec2> from) {
    DoubleLabel* label = makeFloatingLabel(text, kRewardTextColour);
    if (label == nullptr || rooms.size() == 0) {
        return;
    }
    const float natural = label->getScaleX();
    const RewardRoom* room =
        std::find_if(rooms.begin(), rooms.end(), [label, natural](const RewardRoom& candidate) {
            return fitRewardInto(*label, natural, candidate.box);
        });
    if (room == rooms.end()) {
        room = rooms.begin();
        fitRewardInto(*label, natural, room->box);
    }
    const Rect& box = room->box;
    const Size size = label->getBoundingBox().size;
    const float margin = kRewardRoom * size.height;
    const float leftmost = box.getMinX() + margin + size.width / 2;
    const float rightmost = box.getMaxX() - margin - size.width / 2;
    // Placed by its top: in the room's middle up and down.
    const Vec2 to(std::max(leftmost, std::min(room->x, rightmost)), box.getMidY() + size.height / 2);
    const float lowest = std::min(to.y, box.getMinY() + margin + size.height);
    label->setPosition(from.value_or(Vec2(to.x, lowest)));
    floatTo(label, to, kRewardSeconds);
}

// The room at each side is a share of the shrunk label's own height.
bool GameScene::fitRewardInto(DoubleLabel& label, float naturalScale, const Rect& room) {
    label.setScale(naturalScale);
    const Size natural = label.getBoundingBox().size;
    const float fit = std::min({1.0f, room.size.width / (natural.width + 2 * kRewardRoom * natural.height),
                                room.size.height / ((1 + 2 * kRewardRoom) * natural.height)});
    const float readable = readableFactor(&label);
    label.setScale(naturalScale * std::max(fit, readable));
    return fit >= readable;
}
