// The game's application object: start-up, lifecycle, save data, sound and skeleton data.
#include "game/shell/AppDelegate.h"

#include "engine/audio/SimpleAudioEngine.h"
#include "engine/core/Log.h"
#include "engine/core/RandomHelper.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/GLViewImpl.h"
#include "engine/platform/UserDefault.h"
#include "engine/platform/linux/NativeSurfaceFactory.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "game/shell/BgLayerColor.h"
#include "game/shell/BonusSchedule.h"
#include "game/shell/BootClock.h"
#include "game/shell/FrontEndLayer.h"
#include "game/shell/GameCenterIos.h"
#include "game/shell/KovraPopup.h"
#include "game/shell/PlayLayer.h"
#include "game/shell/ResolutionChoice.h"
#include "game/shell/SaveFile.h"
#include "game/shell/SaveKeys.h"
#include "game/shell/SceneTags.h"
#include "game/shell/StartupAssets.h"
#include "game/shell/WeaponModes.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

using namespace kovra;

namespace {

constexpr double kFrameInterval = 1.0 / 60;
constexpr const char* kViewName = "My Game";
// The frame laid out for when the view reports no usable size (a window minimised at launch).
constexpr float kFallbackFrameWidth = 1136.0f;
constexpr float kFallbackFrameHeight = 640.0f;
constexpr int kEquippedWeaponMode = -10;
constexpr std::string_view kTitleTrack = "title";
constexpr std::string_view kStoreTrack = "store";
constexpr int kTitleMusic = 0;
constexpr int kStoreMusic = 1;
constexpr int kOtherMusic = -1;
constexpr std::string_view kBestScoreKeys[] = {"s1", "s2", "s3", "s4", "s5"};
constexpr const char* kBackgroundTile = "bgTile.png";
constexpr const char* kPopupSound = "itemPopup";

SaveFile saveFile() {
    return SaveFile(*UserDefault::getInstance());
}

void flushStore() {
    UserDefault::getInstance()->flush();
}

bool isUsableFrame(const Size& frame) {
    return std::isfinite(frame.width) && std::isfinite(frame.height) && frame.width > 0 && frame.height > 0;
}

bool isBestScoreKey(const char* key) {
    if (key == nullptr) {
        return false;
    }
    for (const std::string_view bestKey : kBestScoreKeys) {
        if (bestKey == key) {
            return true;
        }
    }
    return false;
}

KovraAudio::SimpleAudioEngine* audio() {
    return KovraAudio::SimpleAudioEngine::getInstance();
}

// Null before a scene runs or when the running scene has no child under the tag.
Node* runningSceneChild(int tag) {
    const Scene* scene = Director::hasInstance() ? Director::getInstance()->getRunningScene() : nullptr;
    return scene != nullptr ? scene->getChildByTag(tag) : nullptr;
}

} // namespace

AppDelegate* AppDelegate::s_instance = nullptr;

AppDelegate::AppDelegate() : skeletonCache(std::string(kSkeletonAtlasFile)) {
    assert(s_instance == nullptr && "one application delegate at a time");
    s_instance = this;
}

AppDelegate::~AppDelegate() {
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
    ensureGLView();
    Director* director = Director::getInstance();
    director->setDisplayStats(false);
    director->setAnimationInterval(kFrameInterval);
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
        round->localpause();
    }
    Director::getInstance()->stopAnimation();
    flushStore();
}

void AppDelegate::applicationWillEnterForeground() {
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
        return;
    }
    NativeSurfaceOptions options;
    options.title = kViewName;
    options.attributes = GLView::getGLContextAttrs();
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
    screenAspect = frame.width / frame.height;
    resourceScale = choice.resourceScale;
    screenClass = choice.screenClass;
    isIpad = choice.isIpad;
    isSixPlus = choice.isSixPlus;
    director->setContentScaleFactor(choice.contentScale);
    FileUtils::getInstance()->setSearchPaths(searchPathsFor(choice));
}

void AppDelegate::resetSessionState() {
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
        getSkeletonData(std::string(skeleton));
    }
}

void AppDelegate::createPlatformFacade() {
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

// ---- Save data ----

void AppDelegate::initialiseSaveFile() {
    loadSave(true);
}

void AppDelegate::loadSave(bool mayReset) {
    SaveFile save = saveFile();
    const bool unmarked = save.getInteger(kFormatKey) == 0;
    if ((unmarked || !checkIntegrity(false)) && mayReset) {
        log(unmarked ? "AppDelegate: no save yet; starting a fresh one"
                     : "AppDelegate: the save failed its check; it is reset, lifetime statistics kept");
        resetSaveFile();
        return;
    }
    if (unmarked || !checkIntegrity(false)) {
        log("AppDelegate: a fresh save fails its check; the store did not keep it");
    }
    applySoundSwitches();
    for (std::size_t i = 0; i < kEquippedKeys.size(); ++i) {
        newItemMasks[i] = save.getInteger(kNewItemMaskKeys[i]);
    }
    equipped = loadOutfit();
    coins = save.getInteger(kCoinsKey);
    flushStore();
    roundsSinceMenu = 0;
    sceneChangeCount = 0;
    roundsSinceVideoOffer = 0;
    scoreSinceVideoOffer = 0;
    frontEndStartPage = 0;
}

void AppDelegate::applySoundSwitches() {
    UserDefault* store = UserDefault::getInstance();
    KovraAudio::SimpleAudioEngine* engine = audio();
    if (engine == nullptr) {
        return;
    }
    if (!store->getBoolForKey(std::string(kEffectsKey).c_str(), true)) {
        engine->setEffectsVolume(0.0f);
    }
    if (!store->getBoolForKey(std::string(kMusicKey).c_str(), true)) {
        engine->setBackgroundMusicVolume(0.0f);
    }
}

EquippedItems AppDelegate::loadOutfit() const {
    const SaveFile save = saveFile();
    EquippedItems outfit;
    for (const CategoryInfo& info : kCategories) {
        const int stored = save.getInteger(info.equippedKey);
        const int worn = equippableIndex(info.category, stored);
        if (worn != stored) {
            log("AppDelegate: equipped item %d under %.*s is in no table; the default is worn", stored,
                static_cast<int>(info.equippedKey.size()), info.equippedKey.data());
        }
        outfit.*info.member = worn;
    }
    return outfit;
}

// The reset values and their signature reach the disk in one write, so that a crash can never leave
// a reset save that fails its own check. The tables are rebuilt so that nothing reads as owned that
// the reset took away.
void AppDelegate::resetSaveFile() {
    saveFile().writeResetValues();
    checkIntegrity(true);
    loadSave(false);
    rebuildInventory();
}

bool AppDelegate::checkIntegrity(bool write) {
    if (write) {
        saveFile().sign();
        flushStore();
        return true;
    }
    return !checkSaveOnRead || saveFile().isSigned();
}

bool AppDelegate::passesCheckOrResets(const char* occasion) {
    if (checkIntegrity(false)) {
        return true;
    }
    log("AppDelegate: the save failed its check %s; it is reset, lifetime statistics kept", occasion);
    resetSaveFile();
    return false;
}

bool AppDelegate::unlockSave() {
    if (!passesCheckOrResets("before a round")) {
        return false;
    }
    checkSaveOnRead = false;
    return true;
}

bool AppDelegate::hasClaimedFB() {
    return hasClaimedOffer(kFacebookOfferKey, kFacebookOfferUnclaimed);
}

bool AppDelegate::hasClaimedTW() {
    return hasClaimedOffer(kTwitterOfferKey, kTwitterOfferUnclaimed);
}

// A tampered save reads as claimed this once, so that no coins are handed out over it.
bool AppDelegate::hasClaimedOffer(std::string_view key, int unclaimedMarker) {
    return !passesCheckOrResets("at the free-coin offers") || saveFile().isOfferClaimed(key, unclaimedMarker);
}

// The new balance and its signature reach the disk in one write: a crash in between would leave a
// save that fails its check and is reset at the next start.
bool AppDelegate::addToCoins(int amount, bool resetOnFailure) {
    if (resetOnFailure && !passesCheckOrResets("when adding coins")) {
        return false;
    }
    SaveFile save = saveFile();
    coins = wrappingAdd(coins, amount);
    save.setInteger(kCoinsKey, coins);
    if (amount >= 1) {
        save.addToInteger(kCoinsEarnedKey, amount);
    }
    return checkIntegrity(true);
}

bool AppDelegate::setNewBest(const char* key, int score) {
    if (!isBestScoreKey(key)) {
        log("AppDelegate: best score key %s refused, the keys are s1 to s5", key != nullptr ? key : "(null)");
        return false;
    }
    if (!passesCheckOrResets("at a new best score")) {
        return false;
    }
    saveFile().setInteger(key, score);
    return checkIntegrity(true);
}

int AppDelegate::getLifetimeCombinedRounds() {
    return saveFile().lifetimeCombinedRounds();
}

int AppDelegate::getLifetimeMulti(int place) {
    return saveFile().lifetimeMulti(place);
}

void AppDelegate::addToLifetimeMulti(int place) {
    saveFile().addToLifetimeMulti(place);
    flushStore();
}

// ---- Item catalogue and inventory ----

std::vector<StoreItemData> AppDelegate::populateStoreHats() {
    return populateStore(ItemCategory::Hats);
}

std::vector<StoreItemData> AppDelegate::populateStoreHair() {
    return populateStore(ItemCategory::Hair);
}

std::vector<StoreItemData> AppDelegate::populateStoreTorso() {
    return populateStore(ItemCategory::Torso);
}

std::vector<StoreItemData> AppDelegate::populateStoreFaces() {
    return populateStore(ItemCategory::Faces);
}

std::vector<StoreItemData> AppDelegate::populateStoreGlasses() {
    return populateStore(ItemCategory::Glasses);
}

std::vector<StoreItemData> AppDelegate::populateStoreShoes() {
    return populateStore(ItemCategory::Shoes);
}

std::vector<StoreItemData> AppDelegate::populateStoreWeapons() {
    return populateStore(ItemCategory::Weapons);
}

std::vector<StoreItemData> AppDelegate::populateStore(ItemCategory category) {
    return rebuildStoreTable(category, static_cast<std::uint32_t>(getEquipmentInt(category)));
}

int AppDelegate::getEquipmentInt(ItemCategory category) {
    if (!passesCheckOrResets("at an owned-items read")) {
        return 0;
    }
    const CategoryInfo* info = categoryInfo(category);
    return info != nullptr ? saveFile().getInteger(info->ownedKey) : 0;
}

int AppDelegate::getEquippedItem(ItemCategory category) {
    if (!passesCheckOrResets("at an outfit read")) {
        return 0;
    }
    const CategoryInfo* info = categoryInfo(category);
    return info != nullptr ? equipped.*info->member : 0;
}

// The outfit and its signature reach the disk in one write.
bool AppDelegate::saveOutfit() {
    SaveFile save = saveFile();
    for (const ItemCategory category :
         {ItemCategory::Faces, ItemCategory::Hats, ItemCategory::Hair, ItemCategory::Torso,
          ItemCategory::Glasses, ItemCategory::Shoes, ItemCategory::Weapons}) {
        const CategoryInfo& info = *categoryInfo(category);
        save.setInteger(info.equippedKey, equipped.*info.member);
    }
    return checkIntegrity(true);
}

// The bit is or-ed in: an item already owned leaves the mask as it was. The mask and its signature
// reach the disk in one write.
bool AppDelegate::addOwnedItem(ItemCategory category, std::uint32_t ownedBit) {
    if (!passesCheckOrResets("when an item was added")) {
        return false;
    }
    const CategoryInfo* info = categoryInfo(category);
    if (info == nullptr) {
        log("AppDelegate: item category %d refused, categories are 0 to 6", static_cast<int>(category));
        return false;
    }
    SaveFile save = saveFile();
    save.setInteger(info->ownedKey,
                    static_cast<int>(static_cast<std::uint32_t>(save.getInteger(info->ownedKey)) | ownedBit));
    checkIntegrity(true);
    itemNowOwned(category, ownedBit);
    return true;
}

bool AppDelegate::spendCoinsOnItem(ItemCategory category, std::uint32_t ownedBit, int price) {
    if (!passesCheckOrResets("at a purchase")) {
        return false;
    }
    const CategoryInfo* info = categoryInfo(category);
    if (info == nullptr || price < 0 || price > coins) {
        log("AppDelegate: purchase of category %d at %d coins refused (balance %d)",
            static_cast<int>(category), price, coins);
        return false;
    }
    SaveFile save = saveFile();
    coins -= price;
    save.setInteger(kCoinsKey, coins);
    save.setInteger(info->ownedKey,
                    static_cast<int>(static_cast<std::uint32_t>(save.getInteger(info->ownedKey)) | ownedBit));
    checkIntegrity(true);
    itemNowOwned(category, ownedBit);
    return true;
}

void AppDelegate::itemNowOwned(ItemCategory category, std::uint32_t ownedBit) {
    rebuildStoreTable(category,
                      static_cast<std::uint32_t>(saveFile().getInteger(categoryInfo(category)->ownedKey)));
    for (std::vector<StoreItemData>* list : {&thiefItems, &rareThiefItems}) {
        const auto found = std::find_if(list->begin(), list->end(), [&](const StoreItemData& item) {
            return item.category == static_cast<std::int32_t>(category) && item.ownedBit == ownedBit;
        });
        if (found != list->end()) {
            list->erase(found);
        }
    }
}

StoreItemData AppDelegate::awardThiefItem() {
    return drawThiefItem(thiefItems, "common");
}

StoreItemData AppDelegate::awardRareThiefItem() {
    return drawThiefItem(rareThiefItems, "rare");
}

StoreItemData AppDelegate::drawThiefItem(const std::vector<StoreItemData>& list, const char* which) {
    if (list.empty()) {
        log("AppDelegate: a %s thief item was asked for, but every such item is owned", which);
        return noThiefItem();
    }
    return list[static_cast<std::size_t>(RandomHelper::random_int<std::size_t>(0, list.size() - 1))];
}

bool AppDelegate::areThereNewClothingItems() const {
    const std::size_t weaponSlot = categoryInfo(ItemCategory::Weapons)->maskSlot;
    for (std::size_t slot = 0; slot < newItemMasks.size(); ++slot) {
        if (slot != weaponSlot && newItemMasks[slot] != 0) {
            return true;
        }
    }
    return false;
}

std::vector<StoreItemData>& AppDelegate::storeTable(ItemCategory category) {
    switch (category) {
    case ItemCategory::Hats:
        return hatsTable;
    case ItemCategory::Hair:
        return hairTable;
    case ItemCategory::Glasses:
        return glassesTable;
    case ItemCategory::Shoes:
        return shoesTable;
    case ItemCategory::Torso:
        return torsoTable;
    case ItemCategory::Faces:
        return facesTable;
    case ItemCategory::Weapons:
        break;
    }
    return weaponsTable;
}

std::vector<StoreItemData> AppDelegate::rebuildStoreTable(ItemCategory category, std::uint32_t ownedMask) {
    const bool markerSet = saveFile().getInteger(kWeaponRowMarkerKey) == kWeaponRowMarker;
    std::vector<StoreItemData>& table = storeTable(category);
    table = buildStoreTable(category, ownedMask, markerSet);
    return table;
}

void AppDelegate::rebuildInventory() {
    const SaveFile save = saveFile();
    for (const CategoryInfo& info : kCategories) {
        rebuildStoreTable(info.category, static_cast<std::uint32_t>(save.getInteger(info.ownedKey)));
    }
    rebuildThiefLists();
}

void AppDelegate::rebuildThiefLists() {
    std::array<const std::vector<StoreItemData>*, kThiefListOrder.size()> tables{};
    for (std::size_t i = 0; i < kThiefListOrder.size(); ++i) {
        tables[i] = &storeTable(kThiefListOrder[i]);
    }
    ThiefLists lists = buildThiefLists(tables);
    thiefItems = std::move(lists.common);
    rareThiefItems = std::move(lists.rare);
}

// ---- Popup queue ----

void AppDelegate::addPopupToQueue(KovraPopup* popup) {
    if (crossPlat == nullptr || popup == nullptr) {
        log("AppDelegate: no popup to queue, or no queue before start-up");
        return;
    }
    if (popup->getParent() == nullptr || crossPlat->popupQueue.contains(popup)) {
        log("AppDelegate: a popup is queued once, after it was added to its screen's layer; refused");
        return;
    }
    crossPlat->popupQueue.push(popup);
    processPopupQueue();
}

void AppDelegate::processPopupQueue() {
    KovraPopup* front = crossPlat != nullptr ? crossPlat->popupQueue.front() : nullptr;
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
    crossPlat->popupQueue.remove(popup);
    processPopupQueue();
}

void AppDelegate::popupLeftScene(KovraPopup* popup) {
    if (crossPlat == nullptr || !crossPlat->popupQueue.remove(popup)) {
        return;
    }
    const KovraPopup* next = crossPlat->popupQueue.front();
    if (next != nullptr && next->getParent() != nullptr && next->getParent()->isRunning()) {
        processPopupQueue();
    }
}

// ---- Bonus round timer ----

namespace {

constexpr Color3B kBonusTint{255, 227, 64};
constexpr int kPopupZ = 2000;
constexpr int kOneHour = 3600;

std::int64_t storedSeconds(std::string_view key) {
    return parseTimerSeconds(UserDefault::getInstance()->getStringForKey(std::string(key).c_str()));
}

// One of the bonus round's popups in the large-icon layout, hidden on the layer until the queue shows
// it; null (logged by the popup) when its art is missing.
KovraPopup* bonusPopup(Node* layer, KovraPopup::ButtonConfig config, const char* title,
                       const std::string& message, const char* iconFrame) {
    KovraPopup* popup = layer != nullptr ? KovraPopup::create() : nullptr;
    if (popup == nullptr) {
        return nullptr;
    }
    popup->setPurchaseMode();
    popup->showPopup(config, kBonusTint, true, title, message, false, iconFrame, "");
    popup->setVisible(false);
    layer->addChild(popup, kPopupZ);
    return popup;
}

} // namespace

void AppDelegate::enableBonusRound() {
    if (!bonusRoundDue) {
        bonusRoundDue = true;
        preBonusPopupShown = false;
    }
    const Scene* scene = Director::hasInstance() ? Director::getInstance()->getRunningScene() : nullptr;
    if (scene == nullptr) {
        return;
    }
    if (PlayLayer* round = findPlayLayer()) {
        if (round->gameOver) {
            showPreBonusRoundPopup(round->popupLayer());
        }
        return;
    }
    if (Node* frontEnd = scene->getChildByTag(kFrontEndLayerTag)) {
        showPreBonusRoundPopup(frontEnd);
    }
}

void AppDelegate::showPreBonusRoundPopup(Node* layer) {
    if (preBonusPopupShown) {
        return;
    }
    KovraPopup* popup = bonusPopup(layer, KovraPopup::LargeIconOk, "DOUBLE COINS ROUND!",
                                   "Next round you'll earn\ndouble coins!", "bonusRoundIcon.png");
    if (popup == nullptr) {
        return;
    }
    preBonusPopupShown = true;
    addPopupToQueue(popup);
    playSfx("itemPopup");
}

void AppDelegate::showPostBonusRoundPopup(Node* layer) {
    SaveFile save = saveFile();
    save.addToInteger(kBonusRoundsKey, 1);
    flushStore();
    saveTime();
    if (const std::optional<int> next = nextBonusWait(getLifetimeCombinedRounds(), getWaitTime())) {
        save.setInteger(kBonusWaitKey, *next * kBonusWaitMultiple);
        flushStore();
    }
    preBonusPopupShown = false;
    const int wait = getWaitTime();
    if (KovraPopup* over = bonusPopup(layer, KovraPopup::LargeIconOk, "BONUS ROUND OVER!",
                                      nextBonusMessage(wait), "bonusRoundIcon.png")) {
        addPopupToQueue(over);
    }
    if (wait == kOneHour) {
        if (KovraPopup* alert = bonusPopup(layer, KovraPopup::LargeIconOkNo, "SET ALERT?",
                                           "Get a reminder for\nyour next bonus!", "alertsIcon.png")) {
            alert->setCallback(CallFunc::create([this] { crossPlat->setAlertsOn(true); }));
            alert->setCallback2(CallFunc::create([this] { crossPlat->setAlertsOn(false); }));
            addPopupToQueue(alert);
        }
    }
    playSfx("coinsAwarded");
}

void AppDelegate::saveTime() {
    current_utc_time(&bonusEndClock);
    const std::int64_t seconds = bonusEndClock.tv_sec;
    UserDefault* store = UserDefault::getInstance();
    store->setStringForKey(std::string(kBonusEndClockKey).c_str(), std::to_string(seconds));
    store->setStringForKey(std::string(kBonusEndClockCheckKey).c_str(),
                           std::to_string(seconds * kBonusCheckMultiple));
    flushStore();
    if (crossPlat != nullptr) {
        crossPlat->saveInternetTimeAsynch();
    }
}

int AppDelegate::getWaitTime() {
    return bonusWait(saveFile().getInteger(kBonusRoundsKey), saveFile().getInteger(kBonusWaitKey));
}

std::int64_t AppDelegate::timeUntilBonus() {
    timespec clock{};
    current_utc_time(&clock);
    std::int64_t now = clock.tv_sec;
    const std::int64_t ended = storedSeconds(kBonusEndClockKey);
    if (ended == 0 || checkedTimerSeconds(ended, storedSeconds(kBonusEndClockCheckKey)) != ended) {
        if (crossPlat != nullptr) {
            crossPlat->getInternetTimeAsynch();
        }
        return kNoBonusTime;
    }
    // The clock since boot started again: the time since the restart is taken as the time elapsed.
    if (now < ended) {
        now += ended;
    }
    const std::int64_t remaining = ended - now + getWaitTime();
    if (remaining < 1) {
        enableBonusRound();
    } else if (crossPlat != nullptr) {
        crossPlat->getInternetTimeAsynch();
    }
    return remaining;
}

std::int64_t AppDelegate::getSavedInternetTime() {
    return checkedTimerSeconds(storedSeconds(kBonusEndTimeKey), storedSeconds(kBonusEndTimeCheckKey));
}

// ---- Shared widgets ----

BgLayerColor* AppDelegate::createTiledBgSprite() {
    return BgLayerColor::createTiled(winSize, kBackgroundTile);
}

// ---- Sound and skeleton data ----

std::string AppDelegate::getSfxFullName(const char* name) {
    return std::string(name != nullptr ? name : "") + std::string(kEffectExtension);
}

void AppDelegate::playSfx(const char* name) {
    if (KovraAudio::SimpleAudioEngine* engine = audio()) {
        engine->playEffect(getSfxFullName(name).c_str(), false, 1.0f, 0.0f, 1.0f);
    }
}

void AppDelegate::preloadSfx(const char* name) {
    if (KovraAudio::SimpleAudioEngine* engine = audio()) {
        engine->preloadEffect(getSfxFullName(name).c_str());
    }
}

void AppDelegate::unloadSfx(const char* name) {
    if (KovraAudio::SimpleAudioEngine* engine = audio()) {
        engine->unloadEffect(getSfxFullName(name).c_str());
    }
}

void AppDelegate::playBGM(const char* name, bool loop) {
    const std::string_view track = name != nullptr ? name : "";
    if ((track == kTitleTrack && currentMusic == kTitleMusic) ||
        (track == kStoreTrack && currentMusic == kStoreMusic)) {
        return;
    }
    currentMusic = track == kTitleTrack ? kTitleMusic : track == kStoreTrack ? kStoreMusic : kOtherMusic;
    if (KovraAudio::SimpleAudioEngine* engine = audio()) {
        engine->playBackgroundMusic((std::string(track) + std::string(kMusicExtension)).c_str(), loop);
    }
}

skSkeletonData* AppDelegate::getSkeletonData(std::string name) {
    return skeletonCache.get(name);
}

std::string AppDelegate::getModeName(bool keepCapital, bool upperCase, int mode) const {
    return weaponModeName(mode == kEquippedWeaponMode ? equipped.weapon : mode, keepCapital, upperCase);
}
