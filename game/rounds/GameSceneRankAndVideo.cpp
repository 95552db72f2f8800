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
#include "game/shell/GameCenterIos.h"
#include "game/shell/ShootButton.h"

using namespace kovra;

namespace {

constexpr Color3B kRewardTextColour{253, 203, 0};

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

// The coins are credited whatever shows; the panel is touched only while it is there.
void GameScene::watchedVideo(bool skipped) {
    if (skipped) {
        return;
    }
    const int coins = kVideoRewardUnits * baseCoinMultiplier;
    app->addToCoins(coins, true);
    roundCoins += coins;
    addFloatingLabel(videoRewardText(coins).c_str(), kRewardTextColour, false);
    if (!gameOver) {
        return;
    }
    if (earnCoinsButton != nullptr) {
        earnCoinsButton->setVisible(false);
    }
    if (auto* line = dynamic_cast<DoubleLabel*>(getChildByTag(kCoinLineTag))) {
        line->setString("C " + std::to_string(roundCoins));
        placeCoinOverCoinLine();
    }
}
