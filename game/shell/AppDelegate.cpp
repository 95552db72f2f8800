// The game's application object: start-up, the lifecycle, the screens it finds, the popup queue and
// the shared data. The save, the bonus round and sound are in the AppDelegate*.cpp files beside it.
#include "game/shell/AppDelegate.h"

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/GLViewImpl.h"
#include "engine/platform/UserDefault.h"
#include "engine/platform/linux/NativeSurfaceFactory.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "game/shell/BgLayerColor.h"
#include "game/shell/FrontEndLayer.h"
#include "game/shell/GameCenterIos.h"
#include "game/shell/KovraPopup.h"
#include "game/shell/PlayLayer.h"
#include "game/shell/ResolutionChoice.h"
#include "game/shell/SaveKeys.h"
#include "game/shell/SceneTags.h"
#include "game/shell/StartupAssets.h"
#include "game/shell/WeaponModes.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace kovra;

namespace {

// A 60 frames per second frame interval.
constexpr double kFrameInterval = 1.0 / 60;
constexpr const char* kViewName = "My Game";
// The frame laid out for when the view reports no usable size (a window minimised at launch).
constexpr float kFallbackFrameWidth = 1136.0f;
constexpr float kFallbackFrameHeight = 640.0f;
// A mode argument of -10 in getModeName means the currently equipped weapon.
constexpr int kEquippedWeaponMode = -10;
constexpr const char* kBackgroundTile = "bgTile.png";
constexpr const char* kPopupSound = "itemPopup";

bool isUsableFrame(const Size& frame) {
    // This rejects NaN, infinity, zero and negative sizes, so a 0x0 minimised window gets the
    // fallback frame.
    return std::isfinite(frame.width) && std::isfinite(frame.height) && frame.width > 0 && frame.height > 0;
}

// Null before a scene runs or when the running scene has no child under the tag.
Node* runningSceneChild(int tag) {
    // hasInstance is checked first so that looking up a child does not bring the Director into
    // being.
    const Scene* scene = Director::hasInstance() ? Director::getInstance()->getRunningScene() : nullptr;
    return scene != nullptr ? scene->getChildByTag(tag) : nullptr;
}

} // namespace

AppDelegate* AppDelegate::s_instance = nullptr;

AppDelegate::AppDelegate() : skeletonCache(std::string(kSkeletonAtlasFile)) {
    // Only one delegate may exist. get() hands out this pointer, and UserDefault is told which
    // keys belong to the game's save.
    assert(s_instance == nullptr && "one application delegate at a time");
    s_instance = this;
    UserDefault::setOwnKeys(&isGameSaveKey);
}

AppDelegate::~AppDelegate() {
    // The pointer is cleared so that get() returns null once the delegate is gone.
    s_instance = nullptr;
}

AppDelegate* AppDelegate::get() {
    return s_instance;
}

// ---- Application object ----

void AppDelegate::initGLContextAttrs() {
    GLView::setGLContextAttrs({8, 8, 8, 8, 24, 8});
}

bool AppDelegate::applicationDidFinishLaunching() {
    // The view must exist before the resolution step reads its frame size. The first scene runs
    // last, after the save, the store tables, the preloads and the platform facade are set up.
    ensureGLView();
    Director* director = Director::getInstance();
    director->setDisplayStats(false);
    director->setAnimationInterval(kFrameInterval);
    // A fixed seed makes std::rand give the same sequence on every launch.
    std::srand(0);
    chooseResolutionAndSearchPaths();
    resetSessionState();
    initialiseSaveFile();
    buildStoreTables();
    preloadEffects();
    preloadSkeletons();
    createPlatformFacade();
    signInToGameService();
    runFirstScene();
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    if (PlayLayer* round = findPlayLayer()) {
        // A running round is paused before animation stops, and the store is flushed to disk on
        // the way into the background.
        round->localpause();
    }
    Director::getInstance()->stopAnimation();
    flushStore();
}

void AppDelegate::applicationWillEnterForeground() {
    // Only drawing restarts. A round paused on entering the background stays paused.
    Director::getInstance()->startAnimation();
}

PlayLayer* AppDelegate::findPlayLayer() {
    return dynamic_cast<PlayLayer*>(runningSceneChild(kPlayLayerTag));
}

FrontEndLayer* AppDelegate::findFrontEndLayer() {
    return dynamic_cast<FrontEndLayer*>(runningSceneChild(kFrontEndLayerTag));
}

// ---- Start-up steps ----

void AppDelegate::ensureGLView() {
    Director* director = Director::getInstance();
    if (director->getOpenGLView() != nullptr) {
        // A view that is already installed is kept.
        return;
    }
    NativeSurfaceOptions options;
    options.title = kViewName;
    options.attributes = GLView::getGLContextAttrs();
    // If the surface cannot be made, no view is set. chooseResolutionAndSearchPaths then finds no
    // frame and lays out for 1136x640.
    if (GLViewImpl* view = GLViewImpl::createWithSurface(createNativeSurface(options))) {
        view->setViewName(kViewName);
        director->setOpenGLView(view);
    }
}

void AppDelegate::chooseResolutionAndSearchPaths() {
    Director* director = Director::getInstance();
    const GLView* view = director->getOpenGLView();
    Size frame = view != nullptr ? view->getFrameSize() : Size::ZERO;
    if (!isUsableFrame(frame)) {
        log("AppDelegate: the frame is %gx%g; laying out for %gx%g", frame.width, frame.height,
            kFallbackFrameWidth, kFallbackFrameHeight);
        frame = Size(kFallbackFrameWidth, kFallbackFrameHeight);
    }
    winSize = director->getWinSize();
    const ResolutionChoice choice = chooseResolution(frame.width, frame.height);
    std::puts(choice.banner);
    // The aspect ratio comes from the frame, for example 1136 / 640 = 1.775.
    screenAspect = frame.width / frame.height;
    resourceScale = choice.resourceScale;
    screenClass = choice.screenClass;
    isIpad = choice.isIpad;
    isSixPlus = choice.isSixPlus;
    director->setContentScaleFactor(choice.contentScale);
    // The search paths follow the chosen resolution, so assets load from that choice's folders.
    FileUtils::getInstance()->setSearchPaths(searchPathsFor(choice));
}

void AppDelegate::resetSessionState() {
    // These flags start fresh on each launch, whatever the save holds.
    alertsPermitted = false;
    currentMusic = kOtherMusic;
    checkSaveOnRead = true;
    bonusRoundDue = false;
    preBonusPopupShown = false;
    postBonusPopupDue = false;
}

void AppDelegate::buildStoreTables() {
    populateStoreHair();
    populateStoreHats();
    populateStoreTorso();
    populateStoreFaces();
    populateStoreGlasses();
    populateStoreShoes();
    populateStoreWeapons();
    rebuildThiefLists();
}

void AppDelegate::preloadEffects() {
    for (const std::string_view effect : kPreloadedEffects) {
        preloadSfx(std::string(effect).c_str());
    }
}

void AppDelegate::preloadSkeletons() {
    for (const std::string_view skeleton : kPreloadedSkeletons) {
        // Each skeleton is loaded into the cache now. The returned pointer is not needed here.
        getSkeletonData(std::string(skeleton));
    }
}

void AppDelegate::createPlatformFacade() {
    // Missing platform entries are filled before the facade is built from them.
    platform.fillMissing();
    crossPlat = std::make_unique<CrossPlat>(platform);
}

void AppDelegate::signInToGameService() {
    GameCenterIos::shared()->login();
}

void AppDelegate::runFirstScene() {
    if (Scene* scene = createStartScene()) {
        Director::getInstance()->runWithScene(scene);
    }
}

Scene* AppDelegate::createStartScene() {
    // An installed first-scene maker takes precedence over the front end's maker.
    const std::function<Scene*()>& maker = _firstSceneMaker ? _firstSceneMaker : sceneMakers.frontEnd;
    if (!maker) {
        log("AppDelegate: no start scene was installed");
        return nullptr;
    }
    return maker();
}

// ---- Rounds ----

void AppDelegate::recordRoundResult(const RoundResult& result) {
    lastRoundResult = result;
    log("AppDelegate: round over in %s: score %d, kills %d, coins %d, items %d and %d rare, %s",
        weaponModeName(result.weaponMode, true, false).c_str(), result.score, result.kills, result.coins,
        result.itemsWon, result.rareItemsWon, result.failedByMisses ? "lost to misses" : "shot");
}

// ---- Popup queue ----

void AppDelegate::addPopupToQueue(KovraPopup* popup) {
    if (crossPlat == nullptr || popup == nullptr) {
        log("AppDelegate: no popup to queue, or no queue before start-up");
        return;
    }
    // A popup must already have a parent and may be queued only once. A duplicate would be shown
    // twice.
    if (popup->getParent() == nullptr || crossPlat->popupQueue.contains(popup)) {
        log("AppDelegate: a popup is queued once, after it was added to its screen's layer; refused");
        return;
    }
    crossPlat->popupQueue.push(popup);
    // The new popup is shown at once only if it is at the front. Otherwise it waits behind the
    // visible one.
    processPopupQueue();
}

void AppDelegate::processPopupQueue() {
    KovraPopup* front = crossPlat != nullptr ? crossPlat->popupQueue.front() : nullptr;
    // A visible front popup is the one on screen, so this returns and only one popup shows at a
    // time.
    if (front == nullptr || front->isVisible()) {
        return;
    }
    front->setVisible(true);
    if (front->playsSound) {
        playSfx(kPopupSound);
    }
}

void AppDelegate::popupClosed(KovraPopup* popup) {
    if (crossPlat == nullptr || crossPlat->popupQueue.empty()) {
        return;
    }
    // Removing the closed popup brings the next one to the front, where it is shown.
    crossPlat->popupQueue.remove(popup);
    processPopupQueue();
}

void AppDelegate::popupLeftScene(KovraPopup* popup) {
    if (crossPlat == nullptr || !crossPlat->popupQueue.remove(popup)) {
        return;
    }
    const KovraPopup* next = crossPlat->popupQueue.front();
    // The next popup is shown only if its layer is running, so popups left on a departing scene
    // stay hidden.
    if (next != nullptr && next->getParent() != nullptr && next->getParent()->isRunning()) {
        processPopupQueue();
    }
}

// ---- Shared widgets ----

BgLayerColor* AppDelegate::createTiledBgSprite() {
    return BgLayerColor::createTiled(winSize, kBackgroundTile);
}

// ---- Skeleton data and names ----

skSkeletonData* AppDelegate::getSkeletonData(std::string name) {
    return skeletonCache.get(name);
}

std::string AppDelegate::getModeName(bool keepCapital, bool upperCase, int mode) const {
    // Example: getModeName(true, false, -10) names whichever weapon is equipped, while 0 to 4 name
    // that mode directly.
    return weaponModeName(mode == kEquippedWeaponMode ? equipped.weapon : mode, keepCapital, upperCase);
}
