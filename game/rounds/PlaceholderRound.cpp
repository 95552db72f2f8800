// The placeholder round: the chosen weapon, a tap to end, a tap back to the menu.
#include "game/rounds/PlaceholderRound.h"

#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "game/frontend/FrontEndScene.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/EquipperNode.h"
#include "game/shell/SaveFile.h"
#include "game/shell/SaveKeys.h"

#include <new>
#include <string>

using namespace kovra;

namespace {

// The two text colours: kTextOverlay goes on a label's overlay font and kTextMain on the label
// itself (see addText).
constexpr Color4B kBackground{18, 24, 40, 255};
constexpr const char* kFigureFile = "wirebodyPistols.json";
constexpr float kFigureHeight = 0.6f; // of the visible height
constexpr Color3B kTextOverlay{104, 242, 255};
constexpr Color3B kTextMain{1, 167, 182};
// What a finished stand-in round earns, so that the store can be tried before rounds pay out.
constexpr int kRoundCoins = 100;

} // namespace

// Uses the nothrow-new, init, autorelease pattern. A round whose init fails is deleted and null is
// returned, and deleting a null pointer does nothing.
PlaceholderRound* PlaceholderRound::create() {
    auto* round = new (std::nothrow) PlaceholderRound();
    if (round != nullptr && round->init()) {
        round->autorelease();
        return round;
    }
    delete round;
    return nullptr;
}

bool PlaceholderRound::init() {
    AppDelegate* app = AppDelegate::get();
    // Without the application object there is no outfit or mode to read, so the round refuses to
    // start.
    if (!GameScene::init() || app == nullptr) {
        return false;
    }
    weaponMode = app->equipped.weapon;
    isMatch = app->isMultiplayer;
    tutorialDue = app->tutorialDue != 0;
    // The background sits at z -1, the figure at the default 0 and the texts at 1, so the texts
    // draw over the figure.
    addChild(LayerColor::create(kBackground), -1);
    addFigure();
    title = addText((app->getModeName(false, true, weaponMode) + " ROUND").c_str(), 0.09f, 0.85f);
    hint = addText("TAP TO END THE ROUND", 0.05f, 0.12f);
    // In one-by-one mode each touch reaches onTouchBegan on its own. Each tap then moves the round
    // exactly one step.
    setTouchMode(TouchDispatchMode::ONE_BY_ONE);
    setTouchEnabled(true);
    return true;
}

void PlaceholderRound::addFigure() {
    skSkeletonData* data = AppDelegate::get()->getSkeletonData(kFigureFile);
    auto* figure = data != nullptr ? skel::SkeletonAnimation::createWithData(data) : nullptr;
    // When the skeleton file is missing or cannot be built, the round goes on without a figure.
    if (figure == nullptr) {
        return;
    }
    EquipperNode::equipAll(AppDelegate::get()->equipped, figure);
    // A zero step poses the skeleton so that its bounding box has a real height before it is
    // measured.
    figure->update(0.0f);
    const Size visible = Director::getInstance()->getVisibleSize();
    const float height = figure->getBoundingBox().size.height;
    if (height > 0.0f) {
        // For example, a 1000-point visible height and a 400-point figure give a scale of 0.6 ×
        // 1000 / 400 = 1.5. A zero height is skipped so there is no division by zero.
        figure->setScale(kFigureHeight * visible.height / height);
    }
    figure->setPosition(visible.width / 2, visible.height * 0.2f);
    addChild(figure);
}

DoubleLabel* PlaceholderRound::addText(const char* text, float heightShare, float yShare) {
    auto* label = DoubleLabel::create();
    label->setup("mainFont.fnt", "mainFontOverlay.fnt");
    label->setString(text);
    if (label->overlayLabel != nullptr) {
        label->overlayLabel->setColor(kTextOverlay);
    }
    label->setColor(kTextMain);
    label->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    const Size visible = Director::getInstance()->getVisibleSize();
    const float height = label->getContentSize().height;
    if (height > 0.0f) {
        // The label is scaled so its height is that share of the screen: 0.09 of a 1000-point
        // screen over a 50-point label gives 1.8.
        label->setScale(heightShare * visible.height / height);
    }
    label->setPosition(visible.width / 2, yShare * visible.height);
    addChild(label, 1);
    return label;
}

bool PlaceholderRound::onTouchBegan(Touch*, Event*) {
    // The first tap ends the round and any later tap leaves it. Returning true claims the touch.
    if (roundOver) {
        returnToMenu();
    } else {
        endRound();
    }
    return true;
}

void PlaceholderRound::endRound() {
    roundOver = true;
    // The round count is written and flushed before the coins are added.
    SaveFile(*UserDefault::getInstance()).addToInteger(kSingleRoundsKey, 1);
    UserDefault::getInstance()->flush();
    AppDelegate::get()->addToCoins(kRoundCoins, true);
    title->setString("GAME OVER: +" + std::to_string(kRoundCoins) + " COINS");
    hint->setString("TAP FOR THE MENU");
}

void PlaceholderRound::returnToMenu() {
    // Touch is switched off so that taps made while the scene is being replaced cannot start a
    // second replacement.
    setTouchEnabled(false);
    AppDelegate::get()->frontEndStartPage = 0;
    Director::getInstance()->replaceScene(FrontEndScene::createScene());
}
