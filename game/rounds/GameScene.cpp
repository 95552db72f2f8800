// The round layer: set-up, the intro round and the round start, pause and resume, the HUD buttons,
// restart and quit with the interstitial step, and the end of the round.
#include "game/rounds/GameScene.h"

#include "engine/audio/SimpleAudioEngine.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/core/Log.h"
#include "engine/core/RandomHelper.h"
#include "engine/core/Touch.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Label.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "engine/skeleton/Slot.h"
#include "game/rounds/BasicEnemy.h"
#include "game/rounds/BoneEffects.h"
#include "game/rounds/EnemyRules.h"
#include "game/rounds/MissDisplay.h"
#include "game/rounds/PanelTable.h"
#include "game/rounds/PlayerCharacter.h"
#include "game/rounds/RoundNames.h"
#include "game/rounds/RoundRules.h"
#include "game/rounds/Unpauser.h"
#include "game/rounds/WaveCreator.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/BgLayerColor.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/GameCenterIos.h"
#include "game/shell/PlatformController.h"
#include "game/shell/SceneTags.h"
#include "game/shell/ShootButton.h"
#include "game/shell/WeaponModes.h"

#include <new>
#include <string>

using namespace kovra;

namespace {

constexpr const char* kSheet = "s2.plist";
constexpr const char* kAtlas = "s1.atlas";
constexpr const char* kPanelImage = "HelloWorld.png";
constexpr const char* kAnalyticsScreen = "Game Scene Singleplayer";

constexpr Color3B kScoreColour{166, 3, 251};
constexpr Color3B kTextColour{245, 114, 42};
constexpr Color3B kPlayColour{13, 217, 2};
constexpr Color3B kRestartColour{252, 144, 3};
constexpr Color3B kBackColour{253, 32, 35};

constexpr float kPanelWidthShare = 0.45f;
constexpr float kScoreScale = 0.85f;
constexpr float kMenuButtonHeightShare = 0.2f;
constexpr float kGradeHeightShare = 0.13f;
constexpr float kGradeHeightShareFourThree = 0.11f;
constexpr float kIntroCoinScale = 0.5f;
constexpr float kBannerSlideSeconds = 0.25f;
constexpr float kBannerHoldSeconds = 1.0f;
constexpr GLubyte kDimmedRestart = 20;

constexpr int kPanelZ = -1000;
constexpr int kBackgroundZ = -2000;
constexpr int kMarksZ = 5;
constexpr int kHudZ = 10;
constexpr int kCoinZ = 11;
constexpr int kOverlayZ = 15;
constexpr int kMenuZ = 20;
constexpr int kUnpauserTag = 1;

constexpr int kPauseTag = 0;
constexpr int kRestartTag = 1;
constexpr int kBackTag = 2;
constexpr int kPlayTag = 3;

constexpr int kPaintball = 1;
constexpr int kShotgun = 2;
constexpr int kLazorz = 3;
constexpr int kUzi = 4;
constexpr int kDeathParticleZ = -10;
constexpr int kPaintDeathParticleZ = 2;
constexpr float kUziParticleSeconds = 0.05f;
constexpr float kEnemyFadeSeconds = 0.5f;

std::uint64_t nextOfferToken() {
    static std::uint64_t last = 0;
    return ++last;
}

KovraAudio::SimpleAudioEngine* audio() {
    return KovraAudio::SimpleAudioEngine::getInstance();
}

// A label whose fonts are missing stays empty (logged by the label) but is still a node to place.
DoubleLabel* makeLabel(Color3B colour) {
    DoubleLabel* label = DoubleLabel::create();
    label->setup(kRoundFont, kRoundOverlayFont);
    label->setColor(colour);
    return label;
}

// A sprite of the sheet's frame; an empty one, logged, when the frame is missing.
Sprite* frameSprite(const char* frame) {
    if (Sprite* sprite = Sprite::createWithSpriteFrameName(frame)) {
        return sprite;
    }
    log("GameScene: no frame %s; an empty sprite stands in", frame);
    return Sprite::create();
}

bool inFourThreeRange(float aspect) {
    return aspect >= 1.3f && aspect <= 1.4f;
}

} // namespace

GameScene::GameScene() : _offerToken(nextOfferToken()) {}

Scene* GameScene::createScene() {
    GameScene* round = create();
    Scene* scene = round != nullptr ? Scene::create() : nullptr;
    if (scene == nullptr) {
        log("GameScene: the round cannot be built");
        return nullptr;
    }
    scene->addChild(round, 0, kPlayLayerTag);
    return scene;
}

GameScene* GameScene::create() {
    auto* round = new (std::nothrow) GameScene();
    if (round != nullptr && round->init()) {
        round->autorelease();
        return round;
    }
    delete round;
    return nullptr;
}

GameScene* GameScene::running() {
    return dynamic_cast<GameScene*>(AppDelegate::findPlayLayer());
}

// ---- Set-up ----------------------------------------------------------------------------------------

bool GameScene::init() {
    if (!Layer::init()) {
        return false;
    }
    visibleSize = Director::getInstance()->getVisibleSize();
    app = AppDelegate::get();
    if (app == nullptr) {
        log("GameScene: no game to build a round in");
        return false;
    }
    app->unlockSave();
    if (app->crossPlat != nullptr) {
        app->crossPlat->hasVideoAd();
    }
    weaponMode = app->getEquippedItem(ItemCategory::Weapons);
    setAnalyticsScene();
    readRoundState();
    buildPanelAreas();
    buildFigures();
    buildShotMarks();
    buildHud();
    buildPauseMenu();
    buildPrompts();
    unpauserHolder = Node::create();
    addChild(unpauserHolder);
    Unpauser* countdown = Unpauser::create();
    unpauserHolder->addChild(countdown, 0, kUnpauserTag);
    countdown->setup(centreLabel);
    background = app->createTiledBgSprite();
    if (background != nullptr) {
        addChild(background, kBackgroundZ);
    }
    loadRoundSounds();
    addListeners();
    startRound();
    unpause();
    app->checkSaveOnRead = true;
    app->currentMusic = -1;
    if (KovraAudio::SimpleAudioEngine* engine = audio()) {
        engine->stopBackgroundMusic();
    }
    return true;
}

void GameScene::readRoundState() {
    introRound = app->tutorialDue != 0;
    app->tutorialDue = 0;
    gameOver = false;
    isMatch = app->isMultiplayer;
    buttonsEnabled = true;
    // The interstitial client's caching for the game-over location has nothing to do here.
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kSheet);
    const WeaponRoundInfo weapon = weaponRoundInfo(weaponMode);
    singleTargetWeapon = weapon.singleTarget;
    leaderboardId = weapon.leaderboard;
    bestScoreKey = weapon.bestKey;
    shootingEnabled = true;
    coinMultiplier = 1;
    baseCoinMultiplier = coinMultiplier;
    if (!isMatch && app->bonusRoundDue) {
        coinMultiplier *= 2;
        app->bonusRoundDue = false;
        app->postBonusPopupDue = true;
    }
}

void GameScene::buildPanelAreas() {
    const float w = visibleSize.width;
    const float h = visibleSize.height;
    const Vec2 anchors[] = {Vec2::ANCHOR_TOP_LEFT,  Vec2::ANCHOR_MIDDLE_LEFT,  Vec2::ANCHOR_BOTTOM_LEFT,
                            Vec2::ANCHOR_TOP_RIGHT, Vec2::ANCHOR_MIDDLE_RIGHT, Vec2::ANCHOR_BOTTOM_RIGHT};
    const Vec2 places[] = {{0, h}, {0, h / 2}, {0, 0}, {w, h}, {w, h / 2}, {w, 0}};
    for (int panel = 0; panel < kPanelCount; ++panel) {
        Sprite* area = Sprite::create(kPanelImage);
        if (area == nullptr) {
            log("GameScene: no %s; panel %d takes no taps", kPanelImage, panel);
            area = Sprite::create();
            area->setContentSize(Size(1, 1));
        }
        const Size content = area->getContentSize();
        area->setScaleX(kPanelWidthShare * w / content.width);
        area->setScaleY(h / 3 / content.height);
        area->setAnchorPoint(anchors[panel]);
        area->setPosition(places[panel]);
        area->setOpacityModifyRGB(true);
        area->setVisible(false);
        addChild(area, kPanelZ, panel);
        panelAreas.push_back(area);
    }
}

void GameScene::buildFigures() {
    waveCreator = WaveCreator::create();
    addChild(waveCreator);
    player = PlayerCharacter::create();
    addChild(player);
    player->setup();
    for (int panel = 0; panel < kPanelCount; ++panel) {
        BasicEnemy* enemy = BasicEnemy::create();
        addChild(enemy);
        enemies.push_back(enemy);
        enemy->setupWithPanel(panel, false);
        enemy->player = player;
    }
    player->enemies = enemies;
}

void GameScene::buildShotMarks() {
    for (int i = 0; i < kPanelCount; ++i) {
        Sprite* decal = frameSprite("miss.png");
        decal->setOpacityModifyRGB(true);
        decal->setOpacity(0);
        addChild(decal, kMarksZ);
        missDecals.push_back(decal);
    }
    missDisplay = MissDisplay::create();
    addChild(missDisplay);
    const float share = inFourThreeRange(app->screenAspect) ? kGradeHeightShareFourThree : kGradeHeightShare;
    for (int i = 0; i < kPanelCount; ++i) {
        auto* tag = skel::SkeletonAnimation::createWithData(app->getSkeletonData("scoreTag.json"));
        if (tag == nullptr) {
            log("GameScene: no grade labels; hits show no grade");
            reactionTags.clear();
            return;
        }
        tag->setAnimation(0, "perfect", false);
        tag->update(0.0f);
        const float height = tag->getBoundingBox().size.height;
        if (height > 0.0f) {
            tag->setScale(share * visibleSize.height / height);
        }
        tag->setOpacityModifyRGB(true);
        tag->setOpacity(0);
        addChild(tag, kMarksZ);
        reactionTags.push_back(tag);
    }
}

void GameScene::buildHud() {
    const float w = visibleSize.width;
    const float h = visibleSize.height;
    scoreLabel = makeLabel(kScoreColour);
    scoreLabel->setScale(kScoreScale);
    addToScore(0);
    scoreLabel->setAnchorPoint(Vec2::ANCHOR_MIDDLE_LEFT);
    const float mainHeight = scoreLabel->mainLabel != nullptr
                                 ? scoreLabel->mainLabel->getBoundingBox().size.height
                                 : scoreLabel->getBoundingBox().size.height;
    scoreLabel->setPosition(
        Vec2(w / 2 - scoreLabel->getBoundingBox().size.width / 2, h - 0.65f * mainHeight));
    addChild(scoreLabel, kHudZ);
    const float marksY = scoreLabel->getPositionY() - 0.75f * scoreLabel->getBoundingBox().size.height;
    for (Sprite* mark : missDisplay->marks) {
        mark->setPositionY(marksY);
    }
    pauseButton = frameSprite("pauseButton.png");
    pauseButton->setPosition(Vec2(w / 2, 0.75f * pauseButton->getBoundingBox().size.height));
    addChild(pauseButton, kHudZ, kPauseTag);
    overlayBackground = app->createTiledBgSprite();
    overlayBackground->setVisible(false);
    addChild(overlayBackground, kOverlayZ);
}

ShootButton* GameScene::makeMenuButton(const char* file, Color3B colour, const char* animation, int tag) {
    ShootButton* button = ShootButton::createWithFile(file, kAtlas, app->resourceScale);
    if (button == nullptr) {
        return nullptr;
    }
    button->shotColour = colour;
    button->idleAnimation = animation;
    button->returnToIdle = true;
    button->setAnimation(0, animation, true);
    button->update(0.0f);
    button->setVisible(false);
    addChild(button, kMenuZ, tag);
    return button;
}

void GameScene::buildPauseMenu() {
    const float w = visibleSize.width;
    const float h = visibleSize.height;
    playButton = makeMenuButton("playButton.json", kPlayColour, "play", kPlayTag);
    restartButton = makeMenuButton("restartButton.json", kRestartColour, "restart", kRestartTag);
    backButton = makeMenuButton("backButton.json", kBackColour, "back", kBackTag);
    if (playButton == nullptr || restartButton == nullptr || backButton == nullptr) {
        log("GameScene: the pause menu is incomplete");
        return;
    }
    const float boxHeight = playButton->getBoundingBox().size.height;
    const float scale = boxHeight > 0.0f ? kMenuButtonHeightShare * h / boxHeight : 1.0f;
    for (ShootButton* button : {playButton, restartButton, backButton}) {
        button->setScale(scale);
    }
    const float step = 1.25f * playButton->getBoundingBox().size.height;
    playButton->setPosition(Vec2(w / 2 - step, h / 2));
    restartButton->setPosition(Vec2(w / 2, h / 2));
    backButton->setPosition(Vec2(w / 2 + step, h / 2));
    if (app->postBonusPopupDue) {
        restartButton->setOpacity(kDimmedRestart);
    }
}

void GameScene::buildPrompts() {
    const float w = visibleSize.width;
    const float h = visibleSize.height;
    centreLabel = makeLabel(kTextColour);
    centreLabel->setVisible(false);
    addChild(centreLabel, kMenuZ);
    promptLabel = makeLabel(kTextColour);
    const float figureY = player->figure != nullptr ? player->figure->getPositionY() : h / 2;
    promptLabel->setPosition(Vec2(w / 2, figureY / 2));
    promptLabel->setString("Tap enemies to shoot!");
    promptLabel->setVisible(false);
    addChild(promptLabel, kHudZ);
    introStage = 0;
    coinIcon = frameSprite("coin.png");
    coinIcon->setPosition(Vec2(w / 2, -5 * h));
    addChild(coinIcon, kCoinZ);
}

// The round's weapon's sounds are loaded, the other weapons' let go.
void GameScene::loadRoundSounds() {
    for (int k = 1; k <= kMissSoundVariants; ++k) {
        app->preloadSfx(("miss" + std::to_string(k)).c_str());
    }
    for (int mode = 0; mode < static_cast<int>(kWeaponRounds.size()); ++mode) {
        std::vector<std::string> names;
        for (int k = 1; k <= kGunshotVariants; ++k) {
            names.push_back(weaponModeName(mode, false, false) + std::to_string(k));
        }
        names.emplace_back(weaponRoundInfo(mode).enemyFire);
        for (const std::string& name : names) {
            mode == weaponMode ? app->preloadSfx(name.c_str()) : app->unloadSfx(name.c_str());
        }
    }
    const std::string_view used = weaponRoundInfo(weaponMode).enemyHit;
    for (const std::string_view hit : kEnemyHitSoundNames) {
        for (int k = 1; k <= kEnemyHitVariants; ++k) {
            const std::string name = "enemyHit" + std::string(hit) + std::to_string(k);
            hit == used ? app->preloadSfx(name.c_str()) : app->unloadSfx(name.c_str());
        }
    }
}

void GameScene::addListeners() {
    EventDispatcher* dispatcher = getEventDispatcher();
    auto* panelListener = EventListenerTouchOneByOne::create();
    panelListener->setSwallowTouches(true);
    panelListener->onTouchBegan = [this](Touch* touch, Event* event) {
        return onPanelTouch(touch, event);
    };
    for (std::size_t i = 0; i < panelAreas.size(); ++i) {
        dispatcher->addEventListenerWithSceneGraphPriority(i == 0 ? panelListener : panelListener->clone(),
                                                           panelAreas[i]);
    }
    auto* hudListener = EventListenerTouchOneByOne::create();
    hudListener->setSwallowTouches(true);
    hudListener->onTouchBegan = [this](Touch* touch, Event* event) {
        return onHudTouch(touch, event);
    };
    bool first = true;
    for (Node* button : {static_cast<Node*>(pauseButton), static_cast<Node*>(playButton),
                         static_cast<Node*>(restartButton), static_cast<Node*>(backButton)}) {
        if (button != nullptr) {
            dispatcher->addEventListenerWithSceneGraphPriority(first ? hudListener : hudListener->clone(),
                                                               button);
            first = false;
        }
    }
    auto* keys = EventListenerKeyboard::create();
    Unpauser* countdown = unpauser();
    keys->onKeyReleased = [countdown](EventKeyboard::KeyCode code, Event* event) {
        countdown->onKeyReleased(code, event);
    };
    dispatcher->addEventListenerWithSceneGraphPriority(keys, countdown);
}

void GameScene::startRound() {
    if (isMatch) {
        return;
    }
    if (!introRound) {
        shootingEnabled = false;
        scheduleOnce(schedule_selector(GameScene::postTuteBeginGame), kRoundStartDelay);
        return;
    }
    scoreLabel->setVisible(false);
    for (Sprite* mark : missDisplay->marks) {
        mark->setVisible(false);
    }
    enemies[1]->spawnInTute();
    promptLabel->setString("Tap enemies to shoot!");
    promptLabel->setVisible(true);
}

Unpauser* GameScene::unpauser() const {
    return unpauserHolder != nullptr ? static_cast<Unpauser*>(unpauserHolder->getChildByTag(kUnpauserTag))
                                     : nullptr;
}

void GameScene::setAnalyticsScene() {
    if (app != nullptr && app->crossPlat != nullptr) {
        app->crossPlat->setAnalyticsScreen(kAnalyticsScreen);
    }
}

// ---- Intro round and round start -------------------------------------------------------------------

void GameScene::postTuteBeginGame(float) {
    const float w = visibleSize.width;
    coinIcon->setVisible(false);
    promptLabel->setVisible(false);
    promptLabel->setString("READY?");
    promptLabel->setPositionX(-w / 2);
    const float y = promptLabel->getPositionY();
    promptLabel->runAction(Sequence::create(Show::create(),
                                            MoveTo::create(kBannerSlideSeconds, Vec2(w / 2, y)),
                                            DelayTime::create(kBannerHoldSeconds),
                                            MoveTo::create(kBannerSlideSeconds, Vec2(1.5f * w, y)), nullptr));
    shootingEnabled = false;
    introRound = false;
    if (skel::SkeletonAnimation* figure = player->currentFigure) {
        figure->stopAllActions();
        figure->addAnimation(0, player->modifyAnimName("ready"), true);
        figure->setOpacity(255);
    }
    scheduleOnce(schedule_selector(GameScene::setupWave), kFirstWaveDelay);
}

void GameScene::spawnTuteDoubleEnemies(float) {
    enemies[1]->spawnInTute();
    enemies[4]->spawnInTute();
    promptLabel->setString("Now shoot both at once!");
    promptLabel->setVisible(true);
}

void GameScene::endTuteTransition() {
    promptLabel->setString("100 points = " + std::to_string(kCoinUnitsPerAward * coinMultiplier) + "  C");
    coinIcon->setScale(kIntroCoinScale);
    placeCoinOverPrompt();
    scheduleOnce(schedule_selector(GameScene::postTuteBeginGame), kIntroEndDelay);
}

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
    if (gameOver || sceneChangePending) {
        return;
    }
    if (Unpauser* countdown = unpauser()) {
        countdown->cancelCountdown();
    }
    pause();
    // The "READY?" banner slides by an action of its own.
    promptLabel->pause();
    player->pause();
    missDisplay->pause();
    for (BasicEnemy* enemy : enemies) {
        enemy->pause();
    }
    if (KovraAudio::SimpleAudioEngine* engine = audio()) {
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
    centreLabel->setPosition(
        Vec2(visibleSize.width / 2, visibleSize.height - centreLabel->getBoundingBox().size.height));
    centreLabel->setVisible(true);
    pauseButton->setVisible(false);
    buttonsEnabled = true;
    paused = true;
}

void GameScene::unpause() {
    buttonsEnabled = !sceneChangePending;
    for (ShootButton* button : {playButton, restartButton, backButton}) {
        if (button != nullptr) {
            button->setVisible(false);
        }
    }
    overlayBackground->setVisible(false);
    pauseButton->setVisible(true);
    if (KovraAudio::SimpleAudioEngine* engine = audio()) {
        engine->resumeBackgroundMusic();
        engine->resumeAllEffects();
    }
    player->resume();
    missDisplay->resume();
    for (BasicEnemy* enemy : enemies) {
        enemy->resume();
    }
    promptLabel->resume();
    resume();
    paused = false;
}

// ---- HUD buttons -------------------------------------------------------------------------------------

bool GameScene::hudButtonClaims(const Node* button, Vec2 point) const {
    if (!buttonsEnabled || sceneChangePending || !button->isVisible() || button->getOpacity() != 255) {
        return false;
    }
    Rect area = button->getBoundingBox();
    if (button->getTag() == kPauseTag) {
        const float width = area.size.width;
        const float height = area.size.height;
        area = Rect(visibleSize.width / 2 - 1.5f * width, 0.0f, 3.0f * width,
                    button->getPositionY() + 1.5f * height);
    }
    return area.containsPoint(convertToNodeSpace(point));
}

bool GameScene::onHudTouch(Touch* touch, Event* event) {
    Node* button = event->getCurrentTarget();
    const Vec2 point = touch->getLocation();
    if (button == nullptr || !hudButtonClaims(button, point)) {
        return false;
    }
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
    unpauser()->runAction(Sequence::create(DelayTime::create(kSceneChangeDelay),
                                           CallFunc::create([this] { attemptSceneChange(); }), nullptr));
}

// The buttons stay off until the scene is replaced: a second press would count a second change.
void GameScene::attemptSceneChange() {
    const int changes = app->sceneChangeCount;
    app->sceneChangeCount = changes + 1;
    PlatformController* controller = app->platformController;
    if (changes >= kScenesBetweenInterstitials && controller != nullptr &&
        controller->hasAdmobInterstitial()) {
        app->sceneChangeCount = 0;
        controller->showAdmobInterstitial();
        return;
    }
    didDismissAd(0);
}

// The sounds come back for the next scene; the round itself stays frozen until its scene goes, so
// that nothing of it runs in the frames before the change.
void GameScene::didDismissAd(int) {
    if (!sceneChangePending || _sceneReplaced) {
        log("GameScene: an interstitial closed with no change of scene waiting; ignored");
        return;
    }
    _sceneReplaced = true;
    if (paused) {
        if (KovraAudio::SimpleAudioEngine* engine = audio()) {
            engine->resumeBackgroundMusic();
            engine->resumeAllEffects();
        }
    }
    if (quitting) {
        if (Scene* start = app->createStartScene()) {
            Director::getInstance()->replaceScene(start);
        }
        return;
    }
    resetScene(0.0f);
}

void GameScene::cancelSceneChange() {
    sceneChangePending = false;
    _sceneReplaced = false;
    buttonsEnabled = true;
}

void GameScene::resetScene(float) {
    if (Scene* next = createScene()) {
        Director::getInstance()->replaceScene(next);
    }
}

// ---- End of the round --------------------------------------------------------------------------------

void GameScene::enemyFired(BasicEnemy* enemy) {
    if (gameOver || enemy == nullptr) {
        return;
    }
    stopAllActions();
    unscheduleAllCallbacks();
    shootingEnabled = false;
    gameOver = true;
    pauseButton->setVisible(false);
    app->roundsSinceMenu += 1;
    GameCenterIos::shared()->postScore(leaderboardId, score);
    freezeOtherEnemies(enemy);
    app->playSfx(std::string(weaponRoundInfo(weaponMode).enemyFire).c_str());
    if (weaponMode == kPaintball) {
        app->playSfx("enemyHitPaintball1");
    } else if (weaponMode == kLazorz) {
        app->playSfx("enemyHitLazorz1");
    }
    playFigureDeath(enemy->panel);
    showGameOver();
}

void GameScene::freezeOtherEnemies(const BasicEnemy* shooter) {
    for (BasicEnemy* enemy : enemies) {
        if (enemy == shooter) {
            continue;
        }
        for (skel::SkeletonAnimation* figure : {enemy->skeleton, enemy->deathSkeleton}) {
            if (figure != nullptr) {
                figure->stopAllActions();
                figure->clearTracks();
                figure->runAction(FadeTo::create(kEnemyFadeSeconds, 0));
            }
        }
        enemy->unscheduleAllCallbacks();
    }
}

// With Lazorz the enemy's beam brings the death itself.
void GameScene::playFigureDeath(int killerPanel) {
    player->isAlive = false;
    player->killerPanel = killerPanel;
    if (player->weaponMode == kLazorz) {
        return;
    }
    player->playDeathAnimation(killerPanel);
    if (player->weaponMode == kUzi) {
        player->uziParticleCount = 0;
        player->uziDeathUpdate();
        player->schedule(schedule_selector(PlayerCharacter::uziDeathUpdate), kUziParticleSeconds);
        player->schedule(schedule_selector(PlayerCharacter::multiParticleUpdate));
        return;
    }
    std::string letter = PlayerCharacter::getOppositeLetterAppendage(killerPanel);
    if (player->weaponMode == kShotgun) {
        letter = killerPanel >= 3 ? "B" : "E";
    }
    const int z = player->weaponMode == kPaintball ? kPaintDeathParticleZ : kDeathParticleZ;
    ParticleSystemQuad* particle =
        addParticle(player, weaponParticleFile(player->weaponMode, letter), app->resourceScale, z);
    if (particle == nullptr) {
        return;
    }
    if (player->weaponMode == kPaintball) {
        const Color3B paint =
            kPaintColours[static_cast<std::size_t>(random(0, int(kPaintColours.size()) - 1))];
        if (skSlot* decal = player->currentFigure->findSlot("shot decal")) {
            decal->r = paint.r / 255.0f;
            decal->g = paint.g / 255.0f;
            decal->b = paint.b / 255.0f;
        }
        const Color4F colour(paint.r / 255.0f, paint.g / 255.0f, paint.b / 255.0f, 1.0f);
        particle->setStartColor(colour);
        particle->setEndColor(colour);
    }
    player->deathParticle = particle;
    player->particlePosUpdate();
    player->schedule(schedule_selector(PlayerCharacter::particlePosUpdate));
}
