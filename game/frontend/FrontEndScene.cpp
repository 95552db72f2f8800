// The front end: its shared decor, the coin counter, the pose strips and the page machine.
#include "game/frontend/FrontEndScene.h"

#include "engine/core/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/Director.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "game/frontend/CustomiseBaseLayer.h"
#include "game/frontend/FrontEndLogo.h"
#include "game/frontend/FrontEndPages.h"
#include "game/frontend/FrontEndServices.h"
#include "game/frontend/SettingsLayer.h"
#include "game/rounds/GameScene.h"
#include "game/rounds/RoundStart.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/BgLayerColor.h"
#include "game/shell/CoinOverLetter.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/EquipperNode.h"
#include "game/shell/FrontEndStates.h"
#include "game/shell/PopupContent.h"
#include "game/shell/SceneTags.h"
#include "game/shell/ScreenShape.h"

#include <algorithm>
#include <new>
#include <string>

using namespace kovra;

namespace {

// Time between a change request and the page swap; changePending drops further requests until
// then.
constexpr float kChangeDelay = 0.25f;
constexpr const char* kSheet = "s2.plist";
// Far behind the figure (-1) and the logo lines, strips and pages (-2).
constexpr int kBackgroundDepth = -2000;
constexpr int kPageDepth = -2;

// The preview figure.
constexpr const char* kFigureFile = "wirebodyPistols.json";
constexpr const char* kFigurePose = "ready";
constexpr float kFigureSettleSeconds = 1.0f;
constexpr float kFigureHeightWide = 0.675f; // of the visible height
constexpr float kFigureHeightOther = 0.6f;
// Figure x as multiples of its scaled width; the six-plus flag is checked before the wide test.
constexpr float kFigureXSixPlus = 1.05f; // figure widths from the left edge
constexpr float kFigureXWide = 1.0f;
constexpr float kFigureXOther = 0.85f;
constexpr float kFigureYOfScreen = 0.43f;
constexpr int kFigureDepth = -1;

// The logo lines.
constexpr float kLogoLineOffset = 0.65f; // logo heights above and below its centre
constexpr float kLogoLineRadius = 5.0f;  // times the resource scale
constexpr Color4F kLogoLineColour{251 / 255.0f, 3 / 255.0f, 15 / 255.0f, 1.0f};
constexpr int kLogoLinesDepth = -2;

// The coin counter.
constexpr const char* kFrontEndFont = "mainFont.fnt";
constexpr const char* kFrontEndOverlayFont = "mainFontOverlay.fnt";
constexpr Color3B kCoinsOverlayColour{254, 233, 1};
constexpr Color3B kCoinsMainColour{151, 138, 5};
// Inset from both the right and the top edge by the figure's width, so the counter needs addFigure
// to have run.
constexpr float kCoinsInset = 0.2f; // figure widths from the top right corner
constexpr float kCoinsScale = 1.25f;
constexpr int kCoinsDepth = 10;
constexpr const char* kCoinFrame = "storeCoin.png";
constexpr float kCoinIconHeight = 0.75f; // of the counter's height
constexpr int kCoinIconDepth = 11;
constexpr const char* kCoinsPrefix = "C  ";
// Balances under 100, and every balance on a wide screen, hang right of the corner anchor; larger
// ones sit left of it.
constexpr int kCoinsCentredBelow = 100;
constexpr float kCoinsRightOfAnchor = 0.4f; // anchor widths
constexpr float kCoinsLeftOfAnchor = 0.5f;  // counter widths
constexpr float kCoinsEdgeMargin = 0.02f;   // of the screen's width, kept free right of the counter
constexpr float kCoinsHeaderGap = 0.5f;     // header heights kept free between the header and counter

// The pose strips.
constexpr const char* kStripBackingFrame = "poseStripBacking.png";
constexpr const char* kStripTileFrame = "poseStrip.png";
constexpr uint8_t kStripBackingOpacity = 40;
constexpr float kStripBackingShareFourThree = 0.6f; // of the space above the upper logo line
constexpr float kStripBackingShareOther = 0.8f;
constexpr float kStripTileHeight = 0.95f; // of the lower backing's height
constexpr float kLowerTileY = 0.55f;      // tile heights above the bottom
constexpr float kStripSpeed = 0.1f;       // tile widths per second
// The tags tell upper tiles, lower tiles and backings apart among the scene's children.
constexpr int kUpperTileTag = 0;
constexpr int kLowerTileTag = 1;
constexpr int kBackingTag = 2;
constexpr int kStripBackingDepth = -2;
constexpr int kStripTileDepth = -1;
// strips holds the two backings first, then one (upper, lower) tile pair after another;
// stripUpdate skips this many entries.
constexpr std::size_t kBackingCount = 2;

// The popup for a player not signed in to the game service.
constexpr Color3B kNotLoggedInTint{176, 55, 253};
constexpr const char* kNotLoggedInTitle = "NOT LOGGED IN";

// The scale that draws contentHeight at height; a zero or negative content height gives 1, so
// nothing is divided by zero.
float heightScale(float height, float contentHeight) {
    return contentHeight > 0.0f ? height / contentHeight : 1.0f;
}

} // namespace

// When the layer cannot be built the empty scene is still returned, and the failure is only
// logged.
Scene* FrontEndScene::createScene() {
    Scene* scene = Scene::create();
    if (scene == nullptr) {
        return nullptr;
    }
    if (FrontEndScene* layer = create()) {
        scene->addChild(layer, 0, kFrontEndLayerTag);
    } else {
        log("FrontEndScene: the menu layer could not be built");
    }
    return scene;
}

// A failed init deletes the object instead of autoreleasing it.
FrontEndScene* FrontEndScene::create() {
    auto* layer = new (std::nothrow) FrontEndScene();
    if (layer != nullptr && layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

// ---- Building ----

bool FrontEndScene::init() {
    app = AppDelegate::get();
    if (!Layer::init() || app == nullptr) {
        return false;
    }
    visibleSize = Director::getInstance()->getVisibleSize();
    app->tutorialDue = 1;
    app->roundsSinceMenu = 0;
    // The requested start page is used once and reset to the title, so only the first entry after
    // a request opens elsewhere; the page itself is built in onEnter.
    targetState = app->frontEndStartPage;
    app->frontEndStartPage = kStateTitle;
    changePending = false;
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kSheet);
    outfitHelper = EquipperNode::create();
    addChild(outfitHelper);
    if (BgLayerColor* background = app->createTiledBgSprite()) {
        addChild(background, kBackgroundDepth);
    }
    // The order matters: the counter is inset by the figure's box, and the strip backings are
    // measured from the logo's upper line.
    addFigure();
    addLogo();
    addCoinCounter();
    addPoseStrips();
    // Runs every frame from now on, moving the tiles even while showStrips has hidden them.
    schedule(schedule_selector(FrontEndScene::stripUpdate));
    // Shown once: the flag is cleared before the popup is queued.
    if (app->postBonusPopupDue) {
        app->postBonusPopupDue = false;
        app->showPostBonusRoundPopup(this);
    }
    return true;
}

void FrontEndScene::addFigure() {
    skSkeletonData* data = app->getSkeletonData(kFigureFile);
    figure = data != nullptr ? skel::SkeletonAnimation::createWithData(data) : nullptr;
    if (figure == nullptr) {
        log("FrontEndScene: no preview figure, %s cannot be read", kFigureFile);
        return;
    }
    figure->setAnimation(0, kFigurePose, true);
    // Playing one second of the pose before measuring gives the settled pose's box, not frame
    // zero's.
    figure->update(kFigureSettleSeconds);
    const bool wide = isWideScreen(app->screenAspect);
    // On a wide 640-high screen the figure is scaled to 0.675 * 640 = 432 high.
    figure->setScale(heightScale((wide ? kFigureHeightWide : kFigureHeightOther) * visibleSize.height,
                                 figure->getBoundingBox().size.height));
    const float share = app->isSixPlus ? kFigureXSixPlus : wide ? kFigureXWide : kFigureXOther;
    figure->setPosition(share * figure->getBoundingBox().size.width, kFigureYOfScreen * visibleSize.height);
    addChild(figure, kFigureDepth);
    figureX = figure->getPositionX();
    figureY = figure->getPositionY();
    figureBox = figure->getBoundingBox();
    EquipperNode::equipAll(app->equipped, figure);
}

void FrontEndScene::addLogo() {
    logo = makeLogo(app->screenAspect, visibleSize);
    if (logo == nullptr) {
        return;
    }
    addChild(logo);
    logoLines = DrawNode::create();
    // Two red lines run across the full width, 0.65 logo heights above and below the logo's
    // centre, and their thickness follows resourceScale.
    const float offset = kLogoLineOffset * logo->getBoundingBox().size.height;
    for (const float y : {logo->getPositionY() + offset, logo->getPositionY() - offset}) {
        logoLines->drawSegment(Vec2(0, y), Vec2(visibleSize.width, y), kLogoLineRadius * app->resourceScale,
                               kLogoLineColour);
    }
    addChild(logoLines, kLogoLinesDepth);
}

void FrontEndScene::addCoinCounter() {
    coinsLabel = DoubleLabel::create();
    coinsLabel->setup(kFrontEndFont, kFrontEndOverlayFont);
    if (coinsLabel->overlayLabel != nullptr) {
        coinsLabel->overlayLabel->setColor(kCoinsOverlayColour);
    }
    coinsLabel->setColor(kCoinsMainColour);
    // Anchored on the right, so a longer balance grows leftwards from the inset corner.
    coinsLabel->setAnchorPoint(Vec2::ANCHOR_MIDDLE_RIGHT);
    const float inset = kCoinsInset * figureBox.size.width;
    coinsLabel->setPosition(visibleSize.width - inset, visibleSize.height - inset);
    coinsLabel->setScale(kCoinsScale);
    // Counter and coin start hidden; keepCounterOffHeader does nothing while the counter is
    // hidden.
    coinsLabel->setVisible(false);
    addChild(coinsLabel, kCoinsDepth);
    coinIcon = Sprite::createWithSpriteFrameName(kCoinFrame);
    if (coinIcon != nullptr) {
        coinIcon->setScale(heightScale(kCoinIconHeight * coinsLabel->getBoundingBox().size.height,
                                       coinIcon->getContentSize().height));
        coinIcon->setVisible(false);
        addChild(coinIcon, kCoinIconDepth);
    }
    // No page is built before onEnter, so this takes the plain path and only fills in the balance.
    updateCoinsLabel();
}

float FrontEndScene::addStripBackings() {
    Sprite* upper = Sprite::createWithSpriteFrameName(kStripBackingFrame);
    Sprite* lower = Sprite::createWithSpriteFrameName(kStripBackingFrame);
    // Without both backings this returns 0, and addPoseStrips then builds no tiles.
    if (upper == nullptr || lower == nullptr) {
        return 0.0f;
    }
    // The backings fill 0.6 (4:3) or 0.8 of the space above the upper logo line: with a 640-high
    // screen and the line at 560, 0.8 * 80 = 64. Without a logo that space is zero.
    const float upperLineY = logo != nullptr
                                 ? logo->getPositionY() + kLogoLineOffset * logo->getBoundingBox().size.height
                                 : visibleSize.height;
    const float share =
        isFourThreeScreen(app->screenAspect) ? kStripBackingShareFourThree : kStripBackingShareOther;
    const float scaleY =
        heightScale(share * (visibleSize.height - upperLineY), lower->getContentSize().height);
    for (Sprite* backing : {upper, lower}) {
        backing->setScaleX(visibleSize.width / backing->getContentSize().width);
        backing->setScaleY(scaleY);
        backing->setOpacityModifyRGB(true);
        backing->setOpacity(kStripBackingOpacity);
    }
    upper->setAnchorPoint(Vec2::ANCHOR_MIDDLE_TOP);
    upper->setPosition(visibleSize.width / 2, visibleSize.height);
    lower->setAnchorPoint(Vec2::ANCHOR_MIDDLE_BOTTOM);
    // Turned 180 degrees about its bottom anchor it hangs downward, so putting the anchor at its
    // own height sets it flush on the screen's bottom.
    lower->setRotation(180.0f);
    lower->setPosition(visibleSize.width / 2, lower->getBoundingBox().size.height);
    for (Sprite* backing : {upper, lower}) {
        addChild(backing, kStripBackingDepth, kBackingTag);
        strips.push_back(backing);
    }
    // The lower backing's scaled height, which sizes the tiles.
    return lower->getBoundingBox().size.height;
}

void FrontEndScene::addPoseStrips() {
    const float backingHeight = addStripBackings();
    Sprite* first = backingHeight > 0.0f ? Sprite::createWithSpriteFrameName(kStripTileFrame) : nullptr;
    if (first == nullptr) {
        return;
    }
    const float scale = heightScale(kStripTileHeight * backingHeight, first->getContentSize().height);
    first->setScale(scale);
    const Size tile = first->getBoundingBox().size;
    // A count of 0 leaves strips holding only the backings, which stripUpdate then skips.
    const int count = poseStripTileCount(visibleSize.width, tile.width);
    if (count == 0) {
        log("FrontEndScene: the pose strip tile is %g wide; no strips", tile.width);
        return;
    }
    // Both rows share the tile width and count and start at offset 0; the third field is +1 for
    // the upper row and -1 for the lower.
    upperRow = PoseStripRow{tile.width, count, 1.0f, 0.0f};
    lowerRow = PoseStripRow{tile.width, count, -1.0f, 0.0f};
    for (int i = 0; i < count; ++i) {
        // The tile already made for measuring becomes the upper row's tile 0.
        Sprite* upper = i == 0 ? first : Sprite::createWithSpriteFrameName(kStripTileFrame);
        Sprite* lower = Sprite::createWithSpriteFrameName(kStripTileFrame);
        // Both rows start from the same x positions, since both offsets are 0; from the next frame
        // they drift apart.
        const float x = upperRow.tileX(i);
        upper->setScale(scale);
        // Upper tiles hang flush from the top edge; lower tile centres sit 0.55 tile heights above
        // the bottom.
        upper->setPosition(x, visibleSize.height - tile.height / 2);
        lower->setScale(scale);
        lower->setPosition(x, kLowerTileY * tile.height);
        addChild(upper, kStripTileDepth, kUpperTileTag);
        addChild(lower, kStripTileDepth, kLowerTileTag);
        strips.push_back(upper);
        strips.push_back(lower);
    }
    // In points per second: a 200-wide tile moves 20 per second.
    stripSpeed = kStripSpeed * tile.width;
    stripRowLength = upperRow.length();
}

// ---- The coin counter ----

// A balance grown by a digit widens the counter: a store page places it again as it did when built.
void FrontEndScene::updateCoinsLabel() {
    if (coinsLabel == nullptr) {
        return;
    }
    // A store page that has both a bottom-right corner and a header gets the counter placed
    // against them; any other page only gets its text updated.
    const auto* page = dynamic_cast<const CustomiseBaseLayer*>(currentPage);
    if (page != nullptr && page->cornerBottomRight != nullptr && page->headerLabel != nullptr) {
        updateCoinsLabelCentering(page->cornerBottomRight, page->headerLabel);
        return;
    }
    showBalance();
}

void FrontEndScene::showBalance() {
    // The text is the prefix and then the balance, as "C  250"; the coin is placed over it again
    // after each move or resize below.
    coinsLabel->setString(kCoinsPrefix + std::to_string(app->coins));
    coverLetterWithCoin(coinIcon, coinsLabel, 0);
}

void FrontEndScene::updateCoinsLabelCentering(Sprite* anchor, DoubleLabel* reference) {
    if (anchor == nullptr || reference == nullptr || coinsLabel == nullptr) {
        return;
    }
    // The placing below reads the counter's width, so the balance goes in first.
    showBalance();
    // Scaled to the header's height: a 40-high header and 32-high content give 1.25.
    coinsLabel->setScale(
        heightScale(reference->getBoundingBox().size.height, coinsLabel->getContentSize().height));
    if (coinIcon != nullptr) {
        coinIcon->setScale(heightScale(kCoinIconHeight * coinsLabel->getBoundingBox().size.height,
                                       coinIcon->getContentSize().height));
    }
    // On a 4:3 screen, 99 coins sit right-anchored at the corner plus 0.4 anchor widths; 100 coins
    // sit left-anchored half the counter's width left of the corner, so about centred on it.
    if (app->coins < kCoinsCentredBelow || isWideScreen(app->screenAspect)) {
        coinsLabel->setAnchorPoint(Vec2::ANCHOR_MIDDLE_RIGHT);
        coinsLabel->setPosition(anchor->getPositionX() +
                                    kCoinsRightOfAnchor * anchor->getBoundingBox().size.width,
                                reference->getPositionY());
    } else {
        coinsLabel->setAnchorPoint(Vec2::ANCHOR_MIDDLE_LEFT);
        coinsLabel->setPosition(anchor->getPositionX() -
                                    kCoinsLeftOfAnchor * coinsLabel->getBoundingBox().size.width,
                                reference->getPositionY());
    }
    // Centred on the window's corner, a balance of three digits or more runs off a 4:3 screen.
    const float overflow = coinsLabel->getBoundingBox().getMaxX() - coinsRightLimit();
    if (overflow > 0.0f) {
        coinsLabel->setPositionX(coinsLabel->getPositionX() - overflow);
    }
    showBalance();
    // The coin has followed the counter to its final place before the header check reads
    // counterBox.
    keepCounterOffHeader(reference);
}

float FrontEndScene::coinsRightLimit() const {
    return (1.0f - kCoinsEdgeMargin) * visibleSize.width;
}

// The counter with the coin over its C.
Rect FrontEndScene::counterBox() const {
    // The union also covers the coin where it sticks out of the label.
    const Rect label = coinsLabel->getBoundingBox();
    return coinIcon != nullptr ? label.unionWithRect(coinIcon->getBoundingBox()) : label;
}

// Our header texts are wider than the layout counts on, so on 4:3 and 3:2 screens a long header meets
// the counter. The counter first moves right, up to the screen's margin; what is still missing shrinks
// the header and the counter together, the header keeping its left edge.
void FrontEndScene::keepCounterOffHeader(DoubleLabel* header) {
    if (!coinsLabel->isVisible()) {
        return;
    }
    const Rect headerBox = header->getBoundingBox();
    const float gap = kCoinsHeaderGap * headerBox.size.height;
    // A header ending at 600 and 40 high gives a gap of 20; a counter starting at 610 gives a
    // clash of 10. With 30 of room to the margin, the counter moves 10 right and nothing shrinks.
    const float clash = headerBox.getMaxX() + gap - counterBox().getMinX();
    if (clash <= 0.0f) {
        return;
    }
    const float room = std::max(0.0f, coinsRightLimit() - counterBox().getMaxX());
    coinsLabel->setPositionX(coinsLabel->getPositionX() + std::min(clash, room));
    showBalance();
    if (clash <= room) {
        return;
    }
    const float counterWidth = counterBox().size.width;
    // Fits header, gap and counter between the header's left edge and the margin: a 500-wide
    // header at 100, gap 20 and counter 400 with a limit of 980 give 880 / 920, about 0.957.
    const float shrink =
        (coinsRightLimit() - headerBox.getMinX()) / (headerBox.size.width + gap + counterWidth);
    header->setScale(header->getScaleX() * shrink);
    // Placed at the old left edge plus half the new width, so the left edge stays put.
    header->setPositionX(headerBox.getMinX() + 0.5f * header->getBoundingBox().size.width);
    coinsLabel->setScale(coinsLabel->getScaleX() * shrink);
    if (coinIcon != nullptr) {
        coinIcon->setScale(coinIcon->getScaleX() * shrink);
    }
    showBalance();
    // Last, the counter's right edge, coin included, is pushed onto the margin.
    coinsLabel->setPositionX(coinsLabel->getPositionX() + coinsRightLimit() - counterBox().getMaxX());
    showBalance();
}

// ---- The pose strips ----

void FrontEndScene::showStrips(bool shown) {
    for (Sprite* strip : strips) {
        strip->setVisible(shown);
    }
}

void FrontEndScene::stripUpdate(float dt) {
    if (strips.size() <= kBackingCount) {
        return;
    }
    const float step = stripSpeed * dt;
    upperRow.advance(step);
    lowerRow.advance(step);
    // Pair k is tile k of each row: entries 2 and 3 are tile 0.
    for (std::size_t tile = kBackingCount; tile + 1 < strips.size(); tile += 2) {
        const int index = static_cast<int>((tile - kBackingCount) / 2);
        strips[tile]->setPositionX(upperRow.tileX(index));
        strips[tile + 1]->setPositionX(lowerRow.tileX(index));
    }
}

// ---- The page machine ----

// Built here rather than in init: the bonus check and the pages look for the running front end, which
// during init is still the scene this one replaces.
void FrontEndScene::onEnter() {
    Layer::onEnter();
    // The flag stops any later onEnter from building the start page again.
    if (!startPageBuilt) {
        startPageBuilt = true;
        // Called directly, without the change delay, with the target set in init.
        finishChangeScene(0.0f);
    }
}

void FrontEndScene::changeState(int from, int to) {
    // A second request before the swap is dropped, not queued, so the first target wins.
    if (changePending) {
        return;
    }
    changePending = true;
    targetState = to;
    fromState = from;
    scheduleOnce(schedule_selector(FrontEndScene::finishChangeScene), kChangeDelay);
}

void FrontEndScene::finishChangeScene(float) {
    // If the round cannot start, control falls through; carryOutChange builds no page for the
    // start state, so the current page stays.
    if (targetState == kStateStartSinglePlayer && startSinglePlayerRound()) {
        return; // the flag stays set until this scene goes, so no second round starts
    }
    carryOutChange();
    // Covers a failed build, a rejected state, a popup and a hosted match; the title is built only
    // when there is still no page at all.
    if (currentPage == nullptr) {
        buildPage(kStateTitle); // a front end never stands without a page
    }
    changePending = false;
}

void FrontEndScene::carryOutChange() {
    if (!isFrontEndState(targetState)) {
        log("ChangeState error: fromScene: %i toScene: %i", fromState, targetState);
        return;
    }
    // Multiplayer weapon select and multiplayer start both need the game service; when the player
    // is not logged in, the popup takes the place of the change.
    const bool needsService = targetState == kStateWeaponSelectMulti || targetState == kStateStartMultiplayer;
    if (needsService && !FrontEndServices::isLoggedIn()) {
        showNotLoggedInPopup();
    } else if (targetState == kStateStartMultiplayer) {
        FrontEndServices::hostMatch();
    } else if (targetState != kStateStartSinglePlayer) {
        buildPage(targetState);
    }
}

void FrontEndScene::buildPage(int state) {
    Layer* page = createFrontEndPage(state, this);
    if (page == nullptr) {
        log("FrontEndScene: page %d could not be built; the page shown stays", state);
        return;
    }
    // Runs for every page built, before the old page is removed.
    checkBonusRound();
    if (currentPage != nullptr) {
        // Removed with cleanup, and currentPage is overwritten at once, so no pointer to the
        // removed page stays here.
        removeChild(currentPage, true);
    }
    currentState = state;
    currentPage = page;
    addChild(page, kPageDepth);
}

void FrontEndScene::checkBonusRound() {
    if (app->bonusRoundDue) {
        app->showPreBonusRoundPopup(this);
    } else {
        app->timeUntilBonus();
    }
}

bool FrontEndScene::startSinglePlayerRound() {
    app->isMultiplayer = false;
    GameScene* round = createSinglePlayerRound();
    Scene* scene = round != nullptr ? Scene::create() : nullptr;
    if (scene == nullptr) {
        log("FrontEndScene: the round could not be built; the menu stays");
        return false;
    }
    scene->addChild(round, 0, kPlayLayerTag);
    // Replacing the scene ends this front end, and changePending stays set so no further change
    // runs meanwhile.
    Director::getInstance()->replaceScene(scene);
    return true;
}

void FrontEndScene::showNotLoggedInPopup() {
    PopupContent content;
    content.config = KovraPopup::OkNoLogIn;
    content.tint = kNotLoggedInTint;
    content.title = kNotLoggedInTitle;
    content.message = FrontEndServices::logInMessage();
    // Queued on this scene, with a callback that opens the game service's dashboard.
    queuePopup(this, content, CallFunc::create([this] { openDashboard(); }));
}

void FrontEndScene::openDashboard() {
    FrontEndServices::showDashboard();
}

void FrontEndScene::checkAlertsSettings() {
    // Forwarded only while settings is the current page, and the dynamic_cast checks that the page
    // really is a SettingsLayer.
    if (currentState != kStateSettings) {
        return;
    }
    if (auto* settings = dynamic_cast<SettingsLayer*>(currentPage)) {
        settings->checkAlertsSettings();
    }
}
