// The round layer's identity for video rewards, its floating texts and thief-item icons.
#include "game/rounds/GameScene.h"

#include "engine/core/Log.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "game/rounds/BoneEffects.h"
#include "game/shell/DoubleLabel.h"

using namespace kovra;

namespace {

std::uint64_t nextOfferToken() {
    static std::uint64_t last = 0;
    return ++last;
}

constexpr const char* kFont = "mainFont.fnt";
constexpr const char* kOverlayFont = "mainFontOverlay.fnt";
constexpr int kFloatingZ = 10;
constexpr int kFloatingZAfterGameOver = 20;
constexpr float kFloatingSeconds = 1.5f;
constexpr float kLongerFloatingSeconds = 2.0f;
constexpr float kFloatingFadeSeconds = 0.5f;
constexpr float kFloatingRiseShare = 0.3f; // of the height
constexpr float kFloatingEaseRate = 5.0f;

constexpr float kIconHeightShare = 0.7f; // of the score line's height
constexpr float kIconPopDelay = 1.25f;

} // namespace

GameScene::GameScene() : _offerToken(nextOfferToken()) {}

void GameScene::addFloatingLabel(const char* text, Color3B colour, bool longer) {
    DoubleLabel* label = DoubleLabel::create();
    if (label == nullptr || !label->setup(kFont, kOverlayFont)) {
        return;
    }
    label->setString(text);
    label->setColor(colour);
    label->setAnchorPoint(Vec2::ANCHOR_MIDDLE_TOP);
    label->setPosition(Vec2(visibleSize.width / 2, 0.0f));
    addChild(label, gameOver ? kFloatingZAfterGameOver : kFloatingZ);
    const float seconds = longer ? kLongerFloatingSeconds : kFloatingSeconds;
    auto* fade = Sequence::create(DelayTime::create(seconds - kFloatingFadeSeconds),
                                  FadeTo::create(kFloatingFadeSeconds, 0), nullptr);
    auto* rise = EaseOut::create(
        MoveTo::create(seconds, Vec2(visibleSize.width / 2, kFloatingRiseShare * visibleSize.height)),
        kFloatingEaseRate);
    label->runAction(Sequence::create(Spawn::create(fade, rise, nullptr), removeSelf(), nullptr));
}

void GameScene::addThiefItemIcon(bool rare) {
    if (scoreLabel == nullptr) {
        log("GameScene: no score line to put the thief's item beside");
        return;
    }
    Sprite* icon = Sprite::createWithSpriteFrameName(rare ? "thiefItemIconRare.png" : "thiefItemIcon.png");
    if (icon == nullptr || icon->getContentSize().height <= 0.0f) {
        return;
    }
    icon->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    const float scale =
        kIconHeightShare * scoreLabel->getBoundingBox().size.height / icon->getContentSize().height;
    icon->setScale(scale);
    const float width = icon->getBoundingBox().size.width;
    icon->setPosition(Vec2(scoreLabel->getPositionX() - 0.75f * width -
                               1.2f * width * static_cast<float>(thiefItemIcons.size()),
                           scoreLabel->getPositionY()));
    thiefItemIcons.push_back(icon);
    icon->setScale(0.0f);
    addChild(icon, scoreLabel->getLocalZOrder());
    icon->runAction(Sequence::create(DelayTime::create(kIconPopDelay), ScaleTo::create(0.25f, 1.1f * scale),
                                     ScaleTo::create(0.25f, 0.9f * scale), ScaleTo::create(0.15f, scale),
                                     nullptr));
}
