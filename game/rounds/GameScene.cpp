// The round layer: creation and set-up (the panels, the figures, the shot marks, the HUD, the pause
// menu, the prompts, the round's sounds and listeners) and the round start.
#include "game/rounds/GameScene.h"

#include "engine/audio/SimpleAudioEngine.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/core/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/skeleton/Animation.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "game/rounds/BasicEnemy.h"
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
#include "game/shell/SceneTags.h"
#include "game/shell/ShootButton.h"
#include "game/shell/WeaponModes.h"

#include <algorithm>
#include <new>
#include <string>

using namespace kovra;

namespace {

// The sheet's frames are added to the frame cache in readRoundState. The atlas backs the pause
// menu's buttons.
constexpr const char* kRoundSheet = "s2.plist";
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
// The restart button's opacity, out of 255, while a post-bonus popup is due.
constexpr GLubyte kDimmedRestart = 20;

// The tap panels and the background sit behind the figures, which are at z 0. Marks, HUD, coin,
// overlay and menu stack above them in that order.
constexpr int kPanelZ = -1000;
constexpr int kBackgroundZ = -2000;
constexpr int kMarksZ = 5;
constexpr const char* kWidestGrade = "perfect";
// The sweep's step, in seconds; a 0.5 s grade animation takes about 15 steps.
constexpr float kSweepStep = 1.0f / 30.0f; // seconds
constexpr int kHudZ = 10;
constexpr int kCoinZ = 11;
constexpr int kOverlayZ = 15;
constexpr int kMenuZ = 20;
constexpr int kUnpauserTag = 1;

// The counter is shared by every round layer, so each new GameScene gets the next token, starting
// at 1.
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

// Inclusive bounds: 4:3 (1.333) is in range, 16:9 (1.778) is not.
bool inFourThreeRange(float aspect) {
    return aspect >= 1.3f && aspect <= 1.4f;
}

} // namespace

GameScene::GameScene() : _offerToken(nextOfferToken()) {}

Scene* GameScene::createScene() {
    GameScene* round = create();
    // The scene is only made when the layer was, and the layer is tagged so it can be found as the
    // play layer. Either failure returns null.
    Scene* scene = round != nullptr ? Scene::create() : nullptr;
    if (scene == nullptr) {
        log("GameScene: the round cannot be built");
        return nullptr;
    }
    scene->addChild(round, 0, kPlayLayerTag);
    return scene;
}

GameScene* GameScene::create() {
    // Follows the engine's create pattern: an init failure deletes the object here, and a success
    // hands it to the autorelease pool.
    auto* round = new (std::nothrow) GameScene();
    if (round != nullptr && round->init()) {
        round->autorelease();
        return round;
    }
    delete round;
    return nullptr;
}

GameScene* GameScene::running() {
    // Null when the play layer is missing or is not a round layer.
    return dynamic_cast<GameScene*>(AppDelegate::findPlayLayer());
}

// ---- Set-up ----------------------------------------------------------------------------------------

bool GameScene::init() {
    if (!Layer::init()) {
        return false;
    }
    // Read first, since every builder below sizes and places by it.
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
    // Needed before readRoundState and loadRoundSounds, which both look up this weapon's round
    // info.
    weaponMode = app->getEquippedItem(ItemCategory::Weapons);
    setAnalyticsScene();
    // The order matters. readRoundState sets introRound and isMatch, which startRound reads.
    // buildShotMarks makes the miss marks that buildHud places. buildPrompts uses the player's
    // figure and makes centreLabel, which the countdown is given. Every tappable node must exist
    // before addListeners.
    readRoundState();
    buildPanelAreas();
    buildFigures();
    buildShotMarks();
    buildHud();
    buildPauseMenu();
    buildPrompts();
    // The countdown hangs under its own holder at kUnpauserTag. unpauser() finds it there, and the
    // keyboard listener is tied to it.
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
    // The round plays without music: the stored track is set to none and any playing track is
    // stopped.
    app->currentMusic = -1;
    if (KovraAudio::SimpleAudioEngine* engine = audio()) {
        engine->stopBackgroundMusic();
    }
    return true;
}

void GameScene::readRoundState() {
    // The tutorial flag is consumed, so only the first round after it was set runs as an intro.
    introRound = app->tutorialDue != 0;
    app->tutorialDue = 0;
    gameOver = false;
    isMatch = app->isMultiplayer;
    buttonsEnabled = true;
    // The interstitial client's caching for the game-over location has nothing to do here.
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kRoundSheet);
    const WeaponRoundInfo weapon = weaponRoundInfo(weaponMode);
    singleTargetWeapon = weapon.singleTarget;
    leaderboardId = weapon.leaderboard;
    bestScoreKey = weapon.bestKey;
    shootingEnabled = true;
    // A due bonus round doubles the coins in single play only (1 becomes 2), while
    // baseCoinMultiplier keeps the undoubled 1. The due flag moves to postBonusPopupDue, which
    // buildPauseMenu reads to dim restart.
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
    // Both arrays hold six entries indexed by panel: 0 to 2 run top to bottom down the left edge,
    // 3 to 5 down the right edge.
    const Vec2 anchors[] = {Vec2::ANCHOR_TOP_LEFT,  Vec2::ANCHOR_MIDDLE_LEFT,  Vec2::ANCHOR_BOTTOM_LEFT,
                            Vec2::ANCHOR_TOP_RIGHT, Vec2::ANCHOR_MIDDLE_RIGHT, Vec2::ANCHOR_BOTTOM_RIGHT};
    const Vec2 places[] = {{0, h}, {0, h / 2}, {0, 0}, {w, h}, {w, h / 2}, {w, 0}};
    for (int panel = 0; panel < kPanelCount; ++panel) {
        Sprite* area = Sprite::create(kPanelImage);
        // A 1x1 content size keeps the scale divisions below from dividing by zero.
        if (area == nullptr) {
            log("GameScene: no %s; panel %d takes no taps", kPanelImage, panel);
            area = Sprite::create();
            area->setContentSize(Size(1, 1));
        }
        const Size content = area->getContentSize();
        // Each area covers 45% of the width and a third of the height. At 1000x600 with 200x100
        // art, that is scaleX 2.25 and scaleY 2. It is hidden but still carries a panel listener,
        // tagged with its index.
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
    // One enemy per panel, in panel order, so enemies[i] stands at panel i. The player gets the
    // full list once all exist.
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
        // One mark per panel, fully transparent until a miss shows it.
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
        // Without the data, the list is emptied and gradeSweep is never measured.
        auto* tag = skel::SkeletonAnimation::createWithData(app->getSkeletonData("scoreTag.json"));
        if (tag == nullptr) {
            log("GameScene: no grade labels; hits show no grade");
            reactionTags.clear();
            return;
        }
        tag->setAnimation(0, kWidestGrade, false);
        // update(0) applies the widest grade's first pose so the box can be measured. At share
        // 0.13, a 600-high screen and a 39-high box, the scale is 78 / 39 = 2. A zero height
        // leaves the scale as it was.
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
    // Measured once, on the first tag. All tags share the same data and scale.
    gradeSweep = sweptBox(reactionTags.front(), kWidestGrade);
}

// Played through once, by small steps, and set back to its start.
Rect GameScene::sweptBox(skel::SkeletonAnimation* tag, const char* animation) {
    const Vec2 place = tag->getPosition();
    Rect swept = tag->getBoundingBox();
    const skTrackEntry* entry = tag->getCurrent(0);
    const float length = entry != nullptr && entry->animation != nullptr ? entry->animation->duration : 0.0f;
    // Empty frames, with zero width, are left out of the union so they cannot drag the box toward
    // the origin.
    for (float time = 0.0f; time < length; time += kSweepStep) {
        tag->update(kSweepStep);
        const Rect box = tag->getBoundingBox();
        if (box.size.width > 0.0f) {
            swept = swept.unionWithRect(box);
        }
    }
    // The tag is left at its animation's start, as if the sweep never ran.
    tag->setToSetupPose();
    tag->setAnimation(0, animation, false);
    tag->update(0.0f);
    // Made relative to the tag's position: a union at (110, 205) for a tag at (100, 200) gives
    // origin (10, 5).
    return Rect(swept.origin - place, swept.size);
}

void GameScene::buildHud() {
    const float w = visibleSize.width;
    const float h = visibleSize.height;
    scoreLabel = makeLabel(kScoreColour);
    scoreLabel->setScale(kScoreScale);
    // Sets the text "0" before the label is measured and centred.
    addToScore(0);
    scoreLabel->setAnchorPoint(Vec2::ANCHOR_MIDDLE_LEFT);
    const float mainHeight = scoreLabel->mainLabel != nullptr
                                 ? scoreLabel->mainLabel->getBoundingBox().size.height
                                 : scoreLabel->getBoundingBox().size.height;
    // The anchor is middle-left, so half the measured width is taken off to centre it. The label
    // sits kTopRoomLines main-line heights below the top.
    scoreLabel->setPosition(
        Vec2(w / 2 - scoreLabel->getBoundingBox().size.width / 2, h - kTopRoomLines * mainHeight));
    addChild(scoreLabel, kHudZ);
    // The marks hang under the score line; at small sizes our font's letters reach down to them.
    const Rect score = scoreLabel->getBoundingBox();
    for (Sprite* mark : missDisplay->marks) {
        const float under = score.getMinY() - mark->getBoundingBox().size.height / 2;
        // std::min takes the lower of the two: 0.75 score heights below the label's y, or half a
        // mark's height below the label's bottom.
        mark->setPositionY(std::min(scoreLabel->getPositionY() - 0.75f * score.size.height, under));
    }
    pauseButton = frameSprite("pauseButton.png");
    // The button's centre is 0.75 of its height up, leaving a quarter of its height below it.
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
    // Loops the idle animation, and update(0) applies its first pose so the box can be measured.
    // Buttons stay hidden until the pause menu shows them.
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
    // With any button missing, none is scaled or placed. addListeners skips the null ones.
    if (playButton == nullptr || restartButton == nullptr || backButton == nullptr) {
        log("GameScene: the pause menu is incomplete");
        return;
    }
    const float boxHeight = playButton->getBoundingBox().size.height;
    // All three take the play button's scale, so it stands 20% of the screen height tall. They are
    // spaced 1.25 of its scaled height apart around the centre.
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
    // Halfway between the screen's bottom and the figure's position, or a quarter of the height
    // when no figure was built.
    promptLabel->setPosition(Vec2(w / 2, figureY / 2));
    promptLabel->setString("Tap enemies to shoot!");
    promptLabel->setVisible(false);
    addChild(promptLabel, kHudZ);
    introStage = 0;
    coinIcon = frameSprite("coin.png");
    // Parked five screen heights below the screen until it is needed.
    coinIcon->setPosition(Vec2(w / 2, -5 * h));
    addChild(coinIcon, kCoinZ);
}

// The round's weapon's sounds are loaded, the other weapons' let go.
void GameScene::loadRoundSounds() {
    // Miss sounds are loaded whatever the weapon.
    for (int k = 1; k <= kMissSoundVariants; ++k) {
        app->preloadSfx(("miss" + std::to_string(k)).c_str());
    }
    for (int mode = 0; mode < static_cast<int>(kWeaponRounds.size()); ++mode) {
        std::vector<std::string> names;
        for (int k = 1; k <= kGunshotVariants; ++k) {
            // Each weapon's gunshots are its mode name plus 1 to kGunshotVariants, together with
            // its enemy-fire sound.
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
            // For example, "enemyHitPistol1" is loaded only when the round's weapon hits as
            // "Pistol".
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
        // The first area takes the listener itself and the rest take clones with the same
        // callback. Each is bound to its own area's scene-graph priority.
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
            // The first button that exists takes the HUD listener; later ones take clones.
            dispatcher->addEventListenerWithSceneGraphPriority(first ? hudListener : hudListener->clone(),
                                                               button);
            first = false;
        }
    }
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyReleased = [this](EventKeyboard::KeyCode code, Event*) {
        onBackKey(code);
    };
    // The key listener is bound to the countdown node, so it follows that node's life in the
    // scene.
    dispatcher->addEventListenerWithSceneGraphPriority(keys, unpauser());
}

void GameScene::startRound() {
    // Match rounds start nothing here.
    if (isMatch) {
        return;
    }
    if (!introRound) {
        // Shooting stays off until postTuteBeginGame runs, kRoundStartDelay seconds later.
        shootingEnabled = false;
        scheduleOnce(schedule_selector(GameScene::postTuteBeginGame), kRoundStartDelay);
        return;
    }
    scoreLabel->setVisible(false);
    for (Sprite* mark : missDisplay->marks) {
        mark->setVisible(false);
    }
    // An intro round hides the score and marks, spawns only panel 1's enemy (middle left), and
    // shows the tap prompt.
    enemies[1]->spawnInTute();
    promptLabel->setString("Tap enemies to shoot!");
    promptLabel->setVisible(true);
}

Unpauser* GameScene::unpauser() const {
    // Null when the holder is missing or holds no child at that tag. The child is assumed to be
    // the Unpauser added in init.
    return unpauserHolder != nullptr ? static_cast<Unpauser*>(unpauserHolder->getChildByTag(kUnpauserTag))
                                     : nullptr;
}

void GameScene::setAnalyticsScene() {
    if (app != nullptr && app->crossPlat != nullptr) {
        app->crossPlat->setAnalyticsScreen(kAnalyticsScreen);
    }
}
