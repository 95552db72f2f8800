// The round layer's game over: the panel with its lines, buttons and timed fade-in, the lifetime
// statistics and best score, the post-round steps (achievements, thief items, the round popup, the
// separator lines) and the customise button's way to the store.
#include "engine/core/EventListenerTouch.h"
#include "engine/core/Log.h"
#include "engine/core/Touch.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "game/rounds/GameOverRules.h"
#include "game/rounds/GameScene.h"
#include "game/rounds/NodeBoxes.h"
#include "game/shell/AchievementManager.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/ButtonWordCapitals.h"
#include "game/shell/CoinOverLetter.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/FrontEndStates.h"
#include "game/shell/GameCenterIos.h"
#include "game/shell/KovraPopup.h"
#include "game/shell/RoundResult.h"
#include "game/shell/SaveFile.h"
#include "game/shell/SaveKeys.h"
#include "game/shell/ShootButton.h"

#include <algorithm>
#include <array>
#include <string>

using namespace kovra;

namespace {

// The panel's fonts and the atlas for its buttons.
constexpr const char* kGameOverFont = "mainFont.fnt";
constexpr const char* kGameOverOverlayFont = "mainFontOverlay.fnt";
constexpr const char* kGameOverAtlas = "s1.atlas";

constexpr Color3B kTitleColour{251, 3, 15};
constexpr Color3B kBestColour{0, 189, 22};
constexpr Color3B kRankColour{42, 114, 245};
constexpr Color3B kReactionColour{245, 114, 42};
constexpr Color3B kCoinLineColour{214, 182, 3};
constexpr Color3B kShareColour{52, 87, 233};
constexpr Color3B kCustomiseColour{63, 212, 234};
constexpr Color3B kEarnCoinsColour{255, 227, 64};
constexpr Color3B kThiefItemColour{63, 212, 234};
constexpr Color3B kRareThiefItemColour{176, 55, 253};
// Black at alpha 35 of 255, a faint shade over the band between the lines.
constexpr Color4B kBandColour{0, 0, 0, 35};

// This is the same value as kRestartTag, so a tap on the retagged play button is handled as the
// HUD's restart case and calls restartPressed.
constexpr int kRetryTag = 1;
constexpr int kGameOverPopupZ = 2000;
// The height of each small button and of the retry button, as a share of the screen's height.
constexpr float kSmallButtonHeightShare = 0.175f;
constexpr float kPlayButtonHeightShare = 0.25f;
// On a small screen a button grows until its word reads, up to this many times its size: the panel
// keeps room for that.
constexpr float kLargestWordGrowth = 1.5f;
// A word's band keeps this share of its capitals' height from the screen's edge, as a text does.
constexpr float kWordEdgeRoom = 1.0f / 3.0f;
// The title's height as a share of the screen's height.
constexpr float kTitleHeightShare = 0.175f;
// The coin icon is sized to 72.5% of the coin line's box height.
constexpr float kCoinIconLineShare = 0.725f;
// The separator's radius, multiplied by the resource scale so the lines look the same at every
// asset size.
constexpr float kLineRadius = 5.0f;
// The caption is also the name of its label node, and fitScoreRow looks the node up by that name.
constexpr const char* kScoreCaption = "SCORE:";
constexpr const char* kScoreValueName = "scoreValue";
// These keys hold the lifetime counts in the save.
constexpr const char* kLifetimeKillsKey = "l1";
constexpr const char* kLostToMissesKey = "l4";
constexpr const char* kLostToShotKey = "l5";

// A scale that makes the node's box the height; 1 for an empty box.
float scaleToHeight(Node* node, float height) {
    // The scale is reset to 1 first so the box is measured at its natural size. A box 80 high
    // fitted to 140 gives a scale of 1.75.
    node->setScale(1.0f);
    const float box = boxHeight(node);
    return box > 0.0f ? height / box : 1.0f;
}

void setBothAlignments(DoubleLabel* label, TextHAlignment alignment) {
    for (Label* inner : {label->mainLabel, label->overlayLabel}) {
        if (inner != nullptr) {
            inner->setHorizontalAlignment(alignment);
        }
    }
}

void addInnerLabels(DoubleLabel* label, std::vector<Node*>& fadeList) {
    for (Label* inner : {label->mainLabel, label->overlayLabel}) {
        if (inner != nullptr) {
            fadeList.push_back(inner);
        }
    }
}

DoubleLabel* makePanelLabel(Color3B colour) {
    DoubleLabel* label = DoubleLabel::create();
    label->setup(kGameOverFont, kGameOverOverlayFont);
    label->setColor(colour);
    return label;
}

// Returns an empty string when there is no label or no inner label.
std::string labelText(const DoubleLabel* label) {
    return label != nullptr && label->mainLabel != nullptr ? label->mainLabel->getString() : "";
}

// A button's one sizing step: the scale given, then grown until its word reads.
void sizeButtonFrom(ShootButton& button, float scale) {
    // update(0) makes the button's bounds follow the new scale before they are measured. Growth
    // stops at 1.5 times the starting scale: from 0.8, the button can reach 1.2 at most.
    button.setScale(scale);
    button.update(0.0f);
    growUntilWordReads(button, kLargestWordGrowth * scale);
}

// A panel button's: from its share of the screen's height.
void sizePanelButton(ShootButton* button, float heightShare) {
    // The value passed is a height in points; callers multiply the share by the screen's height.
    if (button != nullptr) {
        sizeButtonFrom(*button, scaleToHeight(button, heightShare));
    }
}

} // namespace

// ---- The panel ---------------------------------------------------------------------------------------

void GameScene::showGameOver() {
    // The round's result is handed to the application before any of the panel is built.
    RoundResult result;
    result.weaponMode = weaponMode;
    result.score = score;
    result.kills = kills;
    result.coins = roundCoins;
    result.itemsWon = itemsWon;
    result.rareItemsWon = rareItemsWon;
    result.failedByMisses = failedByMisses;
    result.reactionTimes = reactionTimes;
    app->recordRoundResult(result);

    std::vector<Node*> fadeList;
    // The order matters: the title reads the back button's y, the lines read the title's scale,
    // and the video offer reads the coin icon's position from the lines. The fade starts only
    // after every node has joined the list.
    layOutGameOverButtons(fadeList);
    addGameOverTitle(fadeList);
    // A match round skips the score lines, the coin line and the rank look-up.
    if (!isMatch) {
        addSinglePlayerLines(fadeList);
    }
    offerRewardedVideo(fadeList);
    if (!isMatch) {
        layOutCoinLine();
    }
    fadeInGameOver(fadeList);
    saveLifetimeStatistics();
    scheduleOnce(schedule_selector(GameScene::achievementCheck), kAchievementCheckDelay);
    scheduleOnce(schedule_selector(GameScene::addGameoverLines), kGameOverLinesDelay);
    if (!isMatch) {
        // Old rank data is cleared first, so the first check cannot show a rank left from before.
        GameCenterIos::shared()->clearCurrentRankData();
        scheduleOnce(schedule_selector(GameScene::checkRankInitial), kRankCheckDelay);
    }
}

ShootButton* GameScene::makePanelButton(const char* file, Color3B colour, const char* animation, int tag) {
    // A missing file leaves the panel without that button, and its callers check for null.
    ShootButton* button = ShootButton::createWithFile(file, kGameOverAtlas, app->resourceScale);
    if (button == nullptr) {
        log("GameScene: no %s; the game-over panel goes without it", file);
        return nullptr;
    }
    button->shotColour = colour;
    button->idleAnimation = animation;
    button->returnToIdle = true;
    button->setAnimation(0, animation, true);
    button->update(0.0f);
    // Panel buttons share the retry button's z-order, so they are drawn on the same level as the
    // pause menu.
    addChild(button, playButton != nullptr ? playButton->getLocalZOrder() : 0, tag);
    return button;
}

// Left to right: quit, customise, share, retry (the pause menu's play button, now tagged as restart).
// Every button is sized first, then placed from the widths it ended at: customise and share stand
// either side of the middle, half a quit button apart, and quit as far left of customise.
void GameScene::layOutGameOverButtons(std::vector<Node*>& fadeList) {
    const float w = visibleSize.width;
    const float h = visibleSize.height;
    if (playButton == nullptr || backButton == nullptr) {
        log("GameScene: no pause menu to make the game-over buttons of");
        return;
    }
    // The play button becomes the retry button.
    playButton->setTag(kRetryTag);
    shareButton = makePanelButton("shareiOSButton.json", kShareColour, "shareiOS", kShareTag);
    customiseButton = makePanelButton("customiseButton.json", kCustomiseColour, "customise", kCustomiseTag);
    for (ShootButton* button : {backButton, shareButton, customiseButton}) {
        sizePanelButton(button, kSmallButtonHeightShare * h);
    }
    sizePanelButton(playButton, kPlayButtonHeightShare * h);

    // Worked example: with w = 1000 and a back button 100 wide, the gap is 50. Share's left edge
    // is at 525, and a customise button 120 wide is centred at 415. Back is then centred at 255, a
    // gap left of customise. Its row sits 0.9 of the back button's height above the bottom.
    const float buttonY = 0.9f * boxHeight(backButton);
    const float gap = 0.5f * boxWidth(backButton);
    playButton->setPosition(Vec2(w / 2 + 1.65f * boxWidth(playButton), buttonY));
    float leftOfMiddle = w / 2 - gap / 2;
    // One listener is made. The share button gets a clone and the customise button the original,
    // so each button has its own listener.
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* touch, Event* event) {
        return onPanelButtonTouch(touch, event);
    };
    if (shareButton != nullptr) {
        shareButton->setPosition(Vec2(w / 2 + gap / 2 + boxWidth(shareButton) / 2, buttonY));
        getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener->clone(), shareButton);
    }
    if (customiseButton != nullptr) {
        customiseButton->setPosition(Vec2(leftOfMiddle - boxWidth(customiseButton) / 2, buttonY));
        leftOfMiddle -= boxWidth(customiseButton) + gap;
        customiseButton->createNewLabel();
        getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, customiseButton);
    }
    backButton->setPosition(Vec2(leftOfMiddle - boxWidth(backButton) / 2, buttonY));
    for (ShootButton* button : {playButton, backButton, shareButton, customiseButton}) {
        if (button != nullptr) {
            fadeList.push_back(button);
        }
    }
}

void GameScene::addGameOverTitle(std::vector<Node*>& fadeList) {
    const float buttonY = backButton != nullptr ? backButton->getPositionY() : 0.0f;
    // The overlay's opacity goes to 0 so fadeInGameOver can fade it back in.
    overlayBackground->setOpacity(0);
    DoubleLabel* title = makePanelLabel(kTitleColour);
    title->setString(isMatch ? "VS OVER" : "GAME OVER");
    title->setScale(scaleToHeight(title, kTitleHeightShare * visibleSize.height));
    // Low buttons would lift the title's letters to the screen's top edge.
    const float topRoom = std::max(0.75f * buttonY, kTopRoomLines * boxHeight(title));
    title->setPosition(Vec2(visibleSize.width / 2, visibleSize.height - topRoom));
    addChild(title, playButton != nullptr ? playButton->getLocalZOrder() : 0, kGameOverTitleTag);
    addInnerLabels(title, fadeList);
}

DoubleLabel* GameScene::addLeftRightGameoverLabelPair(std::string left, std::string right, float x, float y,
                                                      float scale, Color3B colour,
                                                      std::vector<Node*>& fadeList) {
    const int z = playButton != nullptr ? playButton->getLocalZOrder() : 0;
    DoubleLabel* leftLabel = makePanelLabel(colour);
    leftLabel->setName(left); // found by its text when the row is fitted to the screen
    leftLabel->setPosition(Vec2(x, y));
    leftLabel->setString(left);
    setBothAlignments(leftLabel, TextHAlignment::RIGHT);
    leftLabel->setScale(scale);
    leftLabel->setAnchorPoint(Vec2::ANCHOR_MIDDLE_RIGHT);
    addChild(leftLabel, z);
    DoubleLabel* rightLabel = makePanelLabel(colour);
    // The gap between the pair is measured in heights of the scaled left text, so it grows and
    // shrinks with the row.
    rightLabel->setPosition(Vec2(x + kRowGapLines * boxHeight(leftLabel), y));
    rightLabel->setString(right);
    setBothAlignments(rightLabel, TextHAlignment::LEFT);
    rightLabel->setScale(scale);
    rightLabel->setAnchorPoint(Vec2::ANCHOR_MIDDLE_LEFT);
    addChild(rightLabel, z);
    addInnerLabels(leftLabel, fadeList);
    addInnerLabels(rightLabel, fadeList);
    return rightLabel;
}

void GameScene::addSinglePlayerLines(std::vector<Node*>& fadeList) {
    const float w = visibleSize.width;
    const float h = visibleSize.height;
    // The average is 0 when the round had no hits.
    averageReaction = ::averageReaction(reactionTimes);
    // The best score is kept under the weapon's own key. A higher score is saved through the
    // application, and the higher value is shown.
    bestScore = UserDefault::getInstance()->getIntegerForKey(bestScoreKey.c_str(), 0);
    if (score > bestScore) {
        app->setNewBest(bestScoreKey.c_str(), score);
        bestScore = score;
    }
    const Node* title = getChildByTag(kGameOverTitleTag);
    // Each row's scale is multiplied by the title's scale, so the rows grow and shrink along with
    // the title.
    const float k = title != nullptr ? title->getScaleX() : 1.0f;
    DoubleLabel* value = addLeftRightGameoverLabelPair(kScoreCaption, "99999", w / 2, kScoreRow.middle * h,
                                                       kScoreRow.scale * k, scoreLabel->getColor(), fadeList);
    value->setName(kScoreValueName);
    addLeftRightGameoverLabelPair("BEST:", std::to_string(bestScore), w / 2, kBestRow.middle * h,
                                  kBestRow.scale * k, kBestColour, fadeList)
        ->setName(kBestValueName);
    DoubleLabel* rank = addLeftRightGameoverLabelPair("WORLD RANK:", "SEARCHING", w / 2, kRankRow.middle * h,
                                                      kRankRow.scale * k, kRankColour, fadeList);
    // The tag lets the rank's value be found later. Its own listener makes the rank tappable.
    rank->setTag(kRankValueTag);
    auto* rankListener = EventListenerTouchOneByOne::create();
    rankListener->setSwallowTouches(true);
    rankListener->onTouchBegan = [this](Touch* touch, Event* event) {
        return onRankTouch(touch, event);
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(rankListener, rank);
    addLeftRightGameoverLabelPair("AVG. REACTION:", averageReactionText(averageReaction), w / 2,
                                  kReactionRow.middle * h, kReactionRow.scale * k, kReactionColour, fadeList);

    // The coin line's first layout, beside the widest score text.
    DoubleLabel* coinLine = makePanelLabel(kCoinLineColour);
    // The leading "C" is the letter the coin icon covers.
    coinLine->setString("C " + std::to_string(roundCoins));
    coinLine->setScale(0.75f * k);
    setBothAlignments(coinLine, TextHAlignment::LEFT);
    coinLine->setAnchorPoint(Vec2::ANCHOR_MIDDLE_LEFT);
    // The line starts past the placeholder score's right edge, with a gap of 0.15 of the coin
    // line's own width.
    coinLine->setPosition(
        Vec2(value->getPositionX() + boxWidth(value) + 0.15f * boxWidth(coinLine), value->getPositionY()));
    addChild(coinLine, playButton != nullptr ? playButton->getLocalZOrder() : 0, kCoinLineTag);
    addInnerLabels(coinLine, fadeList);
    const float iconHeight = coinIcon->getContentSize().height;
    // A zero-height icon keeps scale 1 instead of dividing by zero.
    coinIcon->setScale(iconHeight > 0.0f ? kCoinIconLineShare * boxHeight(coinLine) / iconHeight : 1.0f);
    placeCoinOverCoinLine();
    coinIcon->setLocalZOrder(playButton != nullptr ? playButton->getLocalZOrder() : 0);
    // The icon is not in the fade list. It fades on its own after kPanelDelay, the same delay the
    // panel uses.
    coinIcon->setOpacity(0);
    coinIcon->setVisible(true);
    coinIcon->runAction(
        Sequence::create(DelayTime::create(kPanelDelay), FadeTo::create(kCoinIconFadeSeconds, 255), nullptr));
    // The real score replaces the wide placeholder only after the coin line is placed;
    // layOutCoinLine then lays the line out again for it.
    value->setString(std::to_string(score));
}

// The first letter may be missing (a font without "C"): the icon then stays where it was.
void GameScene::placeCoinOverCoinLine() {
    auto* line = static_cast<DoubleLabel*>(getChildByTag(kCoinLineTag));
    if (!coverLetterWithCoin(coinIcon, line, 0)) {
        log("GameScene: the coin line has no first letter to put the coin on");
    }
}

void GameScene::offerRewardedVideo(std::vector<Node*>& fadeList) {
    // Score and rounds build up on every round and reset only when a video is offered.
    app->scoreSinceVideoOffer += score;
    app->roundsSinceVideoOffer += 1;
    if (app->crossPlat == nullptr || !app->crossPlat->hasVideoAd() ||
        !videoOfferDue(app->roundsSinceVideoOffer, app->scoreSinceVideoOffer)) {
        return;
    }
    app->roundsSinceVideoOffer = 0;
    app->scoreSinceVideoOffer = 0;
    earnCoinsButton = makePanelButton("earnCoinsButton.json", kEarnCoinsColour, "earnCoins", kEarnCoinsTag);
    if (earnCoinsButton == nullptr) {
        return;
    }
    // The button starts at 0.8 of the retry button's scale and then grows until its word reads.
    sizeButtonFrom(*earnCoinsButton, 0.8f * (playButton != nullptr ? playButton->getScaleX() : 1.0f));
    // Over the coin, unless a short score puts the coin so far right on a narrow screen that the
    // button would cross the screen's edge: it stays inside, its word's band the room a word keeps
    // from the edge.
    const float insideX = visibleSize.width - earnCoinsButton->getBoundingBox().size.width / 2 -
                          kWordEdgeRoom * wordCapitalHeight(earnCoinsButton);
    earnCoinsButton->setPosition(
        Vec2(std::min(coinIcon->getPositionX(), insideX), kRankRow.middle * visibleSize.height));
    // It stays hidden until fadeInGameOver shows it and fades it in with the panel.
    earnCoinsButton->setVisible(false);
    fadeList.push_back(earnCoinsButton);
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* touch, Event* event) {
        return onEarnCoinsTouch(touch, event);
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, earnCoinsButton);
}

// The coin line takes the score's scale and moves by the score's length.
void GameScene::layOutCoinLine() {
    // This runs after the real score is set. The line takes the score's scale and starts half a
    // coin width past the score's right edge.
    auto* line = static_cast<DoubleLabel*>(getChildByTag(kCoinLineTag));
    const DoubleLabel* value = static_cast<DoubleLabel*>(getChildByName(kScoreValueName));
    if (line == nullptr || value == nullptr) {
        return;
    }
    const float iconHeight = coinIcon->getContentSize().height;
    line->setScale(value->getScaleX());
    coinIcon->setScale(iconHeight > 0.0f ? kCoinIconLineShare * boxHeight(line) / iconHeight : 1.0f);
    const float valueRight = value->getPositionX() + boxWidth(value);
    line->setPositionX(valueRight + 0.5f * boxWidth(coinIcon));
    placeCoinOverCoinLine();
    // The score's text decides the layout: shrink the line and icon together, move the line a full
    // coin width out, or leave it as it is.
    switch (coinLineLayout(labelText(value))) {
    case CoinLineLayout::Shrunk:
        line->setScale(line->getScaleX() * kShrunkCoinLineScale);
        coinIcon->setScale(coinIcon->getScale() * kShrunkCoinLineScale);
        placeCoinOverCoinLine();
        break;
    case CoinLineLayout::OneCharacter:
        line->setPositionX(valueRight + boxWidth(coinIcon));
        placeCoinOverCoinLine();
        break;
    case CoinLineLayout::Plain:
        break;
    }
    // Fitting comes last, after the line's final scale and position are known.
    fitScoreRow();
}

// Our font is wider than the panel counts on: on a 4:3 screen a score of three digits and a coin count
// of two run the coin line off the right edge. The row moves left as far as its own left edge allows,
// then shrinks about that edge until it fits, keeping its gap's room from both sides of the screen.
void GameScene::fitScoreRow() {
    auto* caption = static_cast<DoubleLabel*>(getChildByName(kScoreCaption));
    auto* value = static_cast<DoubleLabel*>(getChildByName(kScoreValueName));
    auto* line = static_cast<DoubleLabel*>(getChildByTag(kCoinLineTag));
    if (caption == nullptr || value == nullptr || line == nullptr) {
        return;
    }
    // The caption's box starts the union, so it is counted twice, which leaves the union
    // unchanged.
    const std::array<Node*, 4> row{caption, value, line, coinIcon};
    Rect box = caption->getBoundingBox();
    for (const Node* node : row) {
        box = box.unionWithRect(node->getBoundingBox());
    }
    // Worked example with a margin of 20 and w = 1000: a row from 300 to 1100 overflows by 120,
    // shifts left by 120 and keeps its scale. A row from 60 to 1100 can shift only 40, so it
    // shrinks about x = 20 by (1040 - 80) / 1040 ≈ 0.923 and ends at 980.
    const float margin = kRowGapLines * boxHeight(caption);
    const float overflow = box.getMaxX() - (visibleSize.width - margin);
    if (overflow <= 0.0f) {
        return;
    }
    const float shift = std::min(overflow, std::max(0.0f, box.getMinX() - margin));
    const float shrink = (box.size.width - (overflow - shift)) / box.size.width;
    const float pivot = box.getMinX() - shift;
    for (Node* node : row) {
        // Each node's position and scale shrink about the same pivot, so its box moves exactly as
        // the row's box does, whatever its anchor.
        node->setPositionX(pivot + (node->getPositionX() - shift - pivot) * shrink);
        node->setScale(node->getScaleX() * shrink);
    }
    // The icon is placed over the coin line's first letter again, now that the line has moved.
    placeCoinOverCoinLine();
}

void GameScene::fadeInGameOver(const std::vector<Node*>& fadeList) {
    // The overlay waits kBackdropDelay, drops to zero opacity in no time, shows and then fades in,
    // so it cannot flash before its fade.
    overlayBackground->runAction(Sequence::create(DelayTime::create(kBackdropDelay), FadeTo::create(0.0f, 0),
                                                  Show::create(), FadeTo::create(kBackdropFadeSeconds, 255),
                                                  nullptr));
    for (Node* node : fadeList) {
        node->setOpacity(0);
        node->setVisible(true);
        // Every panel node starts invisible at zero opacity and fades in together after
        // kPanelDelay.
        node->runAction(Sequence::create(DelayTime::create(kPanelDelay),
                                         FadeTo::create(kPanelFadeSeconds, 255), nullptr));
    }
}

void GameScene::saveLifetimeStatistics() {
    // Rounds are counted by mode, kills are added, and the loss is counted under misses or under
    // the enemy's shot. The flush writes them to storage at once.
    SaveFile save(*UserDefault::getInstance());
    save.addToInteger(isMatch ? kOnlineRoundsKey : kSingleRoundsKey, 1);
    save.addToInteger(kLifetimeKillsKey, kills);
    save.addToInteger(failedByMisses ? kLostToMissesKey : kLostToShotKey, 1);
    UserDefault::getInstance()->flush();
}

// ---- Post-round steps --------------------------------------------------------------------------------

void GameScene::achievementCheck(float) {
    // Achievements come first, then the "new" tag, the thief items and the popup.
    AchievementManager::getInstance()->checkAchievementsForGameover(weaponMode, score, this);
    if (customiseButton != nullptr && app->areThereNewClothingItems()) {
        customiseButton->addNewLabel();
    }
    grantThiefItems();
    showRoundPopup();
}

void GameScene::grantThiefItems() {
    // Each item won is drawn from the application and awarded with its own popup: itemsWon
    // ordinary ones first, then rareItemsWon rare ones.
    const auto grant = [this](const StoreItemData& item, const char* title, Color3B colour) {
        AchievementManager::getInstance()->awardItem(
            title, "Dropped by the thief", colour, item.iconPath.c_str(), item.label.c_str(),
            static_cast<int>(item.category), static_cast<int>(item.ownedBit), this);
    };
    for (int i = 0; i < itemsWon; ++i) {
        grant(app->awardThiefItem(), "THIEF ITEM!", kThiefItemColour);
    }
    for (int i = 0; i < rareItemsWon; ++i) {
        grant(app->awardRareThiefItem(), "RARE THIEF ITEM!", kRareThiefItemColour);
    }
}

void GameScene::showRoundPopup() {
    UserDefault* store = UserDefault::getInstance();
    const auto bonusRounds = [store] {
        return store->getIntegerForKey(std::string(kBonusRoundsKey).c_str(), 0);
    };
    // chooseRoundPopup picks at most one popup from the lifetime rounds, the bonus and post-bonus
    // flags, the share reminder flag and the score.
    const RoundPopupInputs inputs{app->getLifetimeCombinedRounds(), app->bonusRoundDue,
                                  app->postBonusPopupDue,
                                  store->getBoolForKey(std::string(kShareRemindKey).c_str(), false), score};
    switch (chooseRoundPopup(inputs)) {
    case RoundPopup::PreBonus:
        // The time is saved only when no bonus rounds are stored yet.
        if (bonusRounds() <= 0) {
            app->saveTime();
        }
        app->enableBonusRound();
        app->showPreBonusRoundPopup(this);
        break;
    case RoundPopup::RoundComplete:
        queueRoundPopup(kRoundCompletePopup);
        app->playSfx("thiefItem");
        break;
    case RoundPopup::PostBonus:
        app->postBonusPopupDue = false;
        app->showPostBonusRoundPopup(this);
        // The reminder is added only when the stored bonus count equals kReminderBonusRounds.
        if (bonusRounds() == kReminderBonusRounds) {
            queueRoundPopup(kReminderPopup);
        }
        break;
    case RoundPopup::NiceScore:
        // The reminder flag is saved and flushed, and chooseRoundPopup reads it as an input from
        // then on.
        store->setBoolForKey(std::string(kShareRemindKey).c_str(), true);
        store->flush();
        queueRoundPopup(kNiceScorePopup);
        break;
    case RoundPopup::None:
        break;
    }
}

void GameScene::queueRoundPopup(const RoundPopupText& text) {
    // The popup is built hidden at z 2000, above the panel, and handed to the application's queue,
    // which decides when it shows.
    KovraPopup* popup = KovraPopup::create();
    if (popup == nullptr) {
        return;
    }
    popup->setPurchaseMode();
    popup->showPopup(KovraPopup::LargeIconOk, text.colour, true, text.title, text.message, false, text.icon,
                     "");
    popup->setVisible(false);
    addChild(popup, kGameOverPopupZ);
    app->addPopupToQueue(popup);
}

void GameScene::addGameoverLines(float) {
    const Node* title = getChildByTag(kGameOverTitleTag);
    if (title == nullptr || backButton == nullptr) {
        return;
    }
    const float w = visibleSize.width;
    // The lines run full width at the back button's y and the title's y. With these at 90 and 860,
    // the band between them is 770 high. The band is drawn under the lines, and the lines under
    // the buttons.
    const float bottom = backButton->getPositionY();
    const float top = title->getPositionY();
    const Color4F colour(kTitleColour.r / 255.0f, kTitleColour.g / 255.0f, kTitleColour.b / 255.0f, 1.0f);
    DrawNode* lines = DrawNode::create();
    const float radius = kLineRadius * app->resourceScale;
    lines->drawSegment(Vec2(0, bottom), Vec2(w, bottom), radius, colour);
    lines->drawSegment(Vec2(0, top), Vec2(w, top), radius, colour);
    addChild(lines, backButton->getLocalZOrder() - 1);
    LayerColor* band = LayerColor::create(kBandColour, w, top - bottom);
    band->setPosition(Vec2(0, bottom));
    addChild(band, lines->getLocalZOrder() - 1);
}

// ---- The customise button ----------------------------------------------------------------------------

// A panel button takes a shot only once it has faded in, and not while the round is being left.
ShootButton* GameScene::shootPanelButton(Touch* touch, Event* event) {
    auto* button = dynamic_cast<ShootButton*>(event->getCurrentTarget());
    const Vec2 point = touch->getLocation();
    // The hit test is the button's circle check, not its bounding box.
    if (button == nullptr || !buttonsEnabled || sceneChangePending || !button->isVisible() ||
        button->getOpacity() != 255 || !button->pointCircleCollision(point)) {
        return nullptr;
    }
    button->shot(point);
    return button;
}

// Shared by the customise and share buttons.
bool GameScene::onPanelButtonTouch(Touch* touch, Event* event) {
    ShootButton* button = shootPanelButton(touch, event);
    if (button == nullptr) {
        return false;
    }
    if (button->getTag() == kCustomiseTag) {
        // The store is on its way: no retry or quit may race it.
        buttonsEnabled = false;
        scheduleOnce(schedule_selector(GameScene::visitStore), kVisitStoreDelay);
    } else if (button->getTag() == kShareTag) {
        shareScore();
    }
    return true;
}

void GameScene::visitStore(float) {
    // The start page is set before the front end is built, so the front end opens on the store's
    // home page. sceneChangeCount is left unchanged.
    app->frontEndStartPage = kStateCustomiseHome;
    if (Scene* frontEnd = app->createStartScene()) {
        Director::getInstance()->replaceScene(frontEnd);
    }
}
