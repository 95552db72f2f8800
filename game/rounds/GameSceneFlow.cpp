// The round layer's flow: the intro round and the "READY?" banner, pause and resume, the HUD buttons,
// and restart and quit with the interstitial step.
#include "engine/audio/SimpleAudioEngine.h"
#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "engine/core/Touch.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "game/rounds/BasicEnemy.h"
#include "game/rounds/GameScene.h"
#include "game/rounds/MissDisplay.h"
#include "game/rounds/PlayerCharacter.h"
#include "game/rounds/RoundRules.h"
#include "game/rounds/Unpauser.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/PlatformController.h"
#include "game/shell/ShootButton.h"

#include <string>

using namespace kovra;

namespace {

// Half scale for the coin icon while it sits over the intro's closing text.
constexpr float kIntroCoinScale = 0.5f;
// The banner's pass takes 0.25 s to slide in, 1 s to hold and 0.25 s to slide out, 1.5 s in all.
constexpr float kBannerSlideSeconds = 0.25f;
constexpr float kBannerHoldSeconds = 1.0f;

// Every caller checks the engine for null before using it.
KovraAudio::SimpleAudioEngine* flowAudio() {
    return KovraAudio::SimpleAudioEngine::getInstance();
}

} // namespace

// ---- Intro round and round start -------------------------------------------------------------------

void GameScene::postTuteBeginGame(float) {
    // The banner starts half a screen off the left edge, stops centred and leaves past the right
    // edge: with w = 1000 it goes from x = -500 to 500 and then to 1500.
    const float w = visibleSize.width;
    // The coin and the prompt hide before the text changes, so the intro's closing text is gone at
    // once and the banner appears only through the Show step of its own action.
    coinIcon->setVisible(false);
    promptLabel->setVisible(false);
    promptLabel->setString("READY?");
    promptLabel->setPositionX(-w / 2);
    const float y = promptLabel->getPositionY();
    promptLabel->runAction(Sequence::create(Show::create(),
                                            MoveTo::create(kBannerSlideSeconds, Vec2(w / 2, y)),
                                            DelayTime::create(kBannerHoldSeconds),
                                            MoveTo::create(kBannerSlideSeconds, Vec2(1.5f * w, y)), nullptr));
    // Shooting stays off through the banner; setupWave turns it on again unless the round is
    // already lost.
    shootingEnabled = false;
    introRound = false;
    // The player may have no figure; the rest of the set-up goes ahead without one.
    if (skel::SkeletonAnimation* figure = player->currentFigure) {
        figure->stopAllActions();
        figure->addAnimation(0, player->modifyAnimName("ready"), true);
        // Full opacity, so the figure is seen at once in its ready pose.
        figure->setOpacity(255);
    }
    scheduleOnce(schedule_selector(GameScene::setupWave), kFirstWaveDelay);
}

// The intro's second stage puts enemies on panels 1 and 4 together, so one shot has to hit two
// targets.
void GameScene::spawnTuteDoubleEnemies(float) {
    enemies[1]->spawnInTute();
    enemies[4]->spawnInTute();
    promptLabel->setString("Now shoot both at once!");
    promptLabel->setVisible(true);
}

void GameScene::endTuteTransition() {
    // The number is the coins one award gives at this round's multiplier. The two spaces before
    // "C" give the coin icon room to cover that letter.
    promptLabel->setString("100 points = " + std::to_string(kCoinUnitsPerAward * coinMultiplier) + "  C");
    // The coin is shrunk before it is placed, so that placing it uses the coin's final size.
    coinIcon->setScale(kIntroCoinScale);
    placeCoinOverPrompt();
    scheduleOnce(schedule_selector(GameScene::postTuteBeginGame), kIntroEndDelay);
}

// The index is a byte count minus one, so an empty prompt gives -1 and no letter, which is logged.
// The letter belongs to the inner label, so its position goes through world space into this
// layer's space.
void GameScene::placeCoinOverPrompt() {
    Label* text = promptLabel->mainLabel;
    const int last = text != nullptr ? static_cast<int>(text->getString().size()) - 1 : -1;
    Sprite* letter = last >= 0 ? text->getLetter(last) : nullptr;
    if (letter == nullptr || letter->getParent() == nullptr) {
        log("GameScene: the prompt has no last letter to put the coin on");
        return;
    }
    coinIcon->setPosition(
        convertToNodeSpace(letter->getParent()->convertToWorldSpace(letter->getPosition())));
}

// ---- Pause and resume --------------------------------------------------------------------------------

// A change under way has the round paused already and its menu switched off; a pause now would
// switch the menu back on for a second press.
void GameScene::localpause() {
    // A finished round has no pause menu to show.
    if (gameOver || sceneChangePending) {
        return;
    }
    // Stopping a running countdown keeps the round from resuming by itself behind the new pause.
    if (Unpauser* countdown = unpauser()) {
        countdown->cancelCountdown();
    }
    pause();
    // The "READY?" banner slides by an action of its own.
    promptLabel->pause();
    // The figure, the miss display and the enemies run actions of their own, and pausing the layer
    // does not stop those.
    player->pause();
    missDisplay->pause();
    for (BasicEnemy* enemy : enemies) {
        enemy->pause();
    }
    if (KovraAudio::SimpleAudioEngine* engine = flowAudio()) {
        engine->pauseBackgroundMusic();
        engine->pauseAllEffects();
    }
    overlayBackground->setVisible(true);
    for (ShootButton* button : {playButton, restartButton, backButton}) {
        if (button != nullptr) {
            button->setVisible(true);
        }
    }
    centreLabel->setString("PAUSED");
    // The label sits one label height below the top edge: on a 1000-high screen with an 80-high
    // label, y = 920.
    centreLabel->setPosition(
        Vec2(visibleSize.width / 2, visibleSize.height - centreLabel->getBoundingBox().size.height));
    centreLabel->setVisible(true);
    pauseButton->setVisible(false);
    // This lets the play, restart and back buttons answer while paused.
    buttonsEnabled = true;
    paused = true;
}

void GameScene::unpause() {
    // A restart or quit that is under way keeps the buttons off even after the round resumes.
    buttonsEnabled = !sceneChangePending;
    for (ShootButton* button : {playButton, restartButton, backButton}) {
        if (button != nullptr) {
            button->setVisible(false);
        }
    }
    overlayBackground->setVisible(false);
    pauseButton->setVisible(true);
    if (KovraAudio::SimpleAudioEngine* engine = flowAudio()) {
        engine->resumeBackgroundMusic();
        engine->resumeAllEffects();
    }
    player->resume();
    missDisplay->resume();
    for (BasicEnemy* enemy : enemies) {
        enemy->resume();
    }
    // The layer itself resumes last, in the reverse order from localpause.
    promptLabel->resume();
    resume();
    paused = false;
}

// ---- HUD buttons -------------------------------------------------------------------------------------

bool GameScene::hudButtonActs(const Node* button) const {
    // Opacity 255 means the button has finished fading in, so a half-faded button cannot be
    // pressed.
    return buttonsEnabled && !sceneChangePending && button->isVisible() && button->getOpacity() == 255;
}

bool GameScene::hudButtonClaims(const Node* button, Vec2 point) const {
    if (!hudButtonActs(button)) {
        return false;
    }
    Rect area = button->getBoundingBox();
    // The pause button gets a larger touch area: a strip three button widths wide centred on the
    // screen's middle, reaching from the bottom to 1.5 heights above its position. For a 40×40
    // button at y = 50 on a screen 1000 wide, the strip covers x 440–560 and y 0–110.
    if (button->getTag() == kPauseTag) {
        const float width = area.size.width;
        const float height = area.size.height;
        area = Rect(visibleSize.width / 2 - 1.5f * width, 0.0f, 3.0f * width,
                    button->getPositionY() + 1.5f * height);
    }
    return area.containsPoint(convertToNodeSpace(point));
}

// Returning true claims the touch. A tap outside every button that can act returns false and
// passes on to the panels.
bool GameScene::onHudTouch(Touch* touch, Event* event) {
    Node* button = event->getCurrentTarget();
    const Vec2 point = touch->getLocation();
    if (button == nullptr || !hudButtonClaims(button, point)) {
        return false;
    }
    // The cast is used only for the buttons that show a shot; the pause button never reaches the
    // cast's result.
    auto* shootButton = dynamic_cast<ShootButton*>(button);
    switch (button->getTag()) {
    case kPauseTag:
        localpause();
        break;
    case kRestartTag:
        shootButton->shot(point);
        restartPressed();
        break;
    case kBackTag:
        shootButton->shot(point);
        quitPressed();
        break;
    // Play only acts while paused. The buttons go off for the countdown, and the countdown runs on
    // the Unpauser, which keeps running while the layer is paused.
    case kPlayTag:
        if (paused) {
            shootButton->shot(point);
            buttonsEnabled = false;
            unpauser()->beginUnpauseCountdown();
        }
        break;
    default:
        break;
    }
    return true;
}

void GameScene::onBackKey(EventKeyboard::KeyCode code) {
    if (!EventKeyboard::isBackKey(code) || !gameOver || backButton == nullptr || !hudButtonActs(backButton)) {
        return;
    }
    // The shot is shown at the button's own position, so a key press looks the same as a tap.
    backButton->shot(backButton->getPosition());
    quitPressed();
}

// ---- Restart, quit and the interstitial --------------------------------------------------------------

void GameScene::restartPressed() {
    beginSceneChange(false);
}

void GameScene::quitPressed() {
    beginSceneChange(true);
}

void GameScene::beginSceneChange(bool toStart) {
    quitting = toStart;
    buttonsEnabled = false;
    sceneChangePending = true;
    // The delay runs on the Unpauser rather than the layer, because the layer may be paused and
    // its actions would not run.
    unpauser()->runAction(Sequence::create(DelayTime::create(kSceneChangeDelay),
                                           CallFunc::create([this] { attemptSceneChange(); }), nullptr));
}

// The buttons stay off until the scene is replaced: a second press would count a second change.
void GameScene::attemptSceneChange() {
    // The check uses the number of changes before this one. When it reaches the limit, the count
    // goes back to 0 and the interstitial shows; the change then waits for didDismissAd.
    const int changes = app->sceneChangeCount;
    app->sceneChangeCount = changes + 1;
    PlatformController* controller = app->platformController;
    if (changes >= kScenesBetweenInterstitials && controller != nullptr &&
        controller->hasAdmobInterstitial()) {
        app->sceneChangeCount = 0;
        controller->showAdmobInterstitial();
        return;
    }
    // With no interstitial, the change goes ahead at once through the same path.
    didDismissAd(0);
}

// The sounds come back for the next scene; the round itself stays frozen until its scene goes, so
// that nothing of it runs in the frames before the change.
void GameScene::didDismissAd(int) {
    // _sceneReplaced makes a repeated dismissal, or one that arrives after the change was made, do
    // nothing.
    if (!sceneChangePending || _sceneReplaced) {
        log("GameScene: an interstitial closed with no change of scene waiting; ignored");
        return;
    }
    _sceneReplaced = true;
    // Only a paused round had its sounds paused.
    if (paused) {
        if (KovraAudio::SimpleAudioEngine* engine = flowAudio()) {
            engine->resumeBackgroundMusic();
            engine->resumeAllEffects();
        }
    }
    if (quitting) {
        // If no start scene can be built, the current scene stays on screen.
        if (Scene* start = app->createStartScene()) {
            Director::getInstance()->replaceScene(start);
        }
        return;
    }
    resetScene(0.0f);
}

// Clearing _sceneReplaced lets a later change go through didDismissAd again.
void GameScene::cancelSceneChange() {
    sceneChangePending = false;
    _sceneReplaced = false;
    buttonsEnabled = true;
}

// If no new round can be built, the current scene stays on screen.
void GameScene::resetScene(float) {
    if (Scene* next = createScene()) {
        Director::getInstance()->replaceScene(next);
    }
}
