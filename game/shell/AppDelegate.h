// The game's application object: start-up, the application's lifecycle, the save data with its
// checksum, coins and statistics, sound by short name, the skeleton-data cache, and the state that
// rounds, front end and shell share.
#pragma once

#include "engine/math/Size.h"
#include "engine/platform/Application.h"
#include "game/shell/CrossPlat.h"
#include "game/shell/EquippedItems.h"
#include "game/shell/ItemCatalogue.h"
#include "game/shell/PlatformServices.h"
#include "game/shell/RoundResult.h"
#include "game/shell/SceneMakers.h"
#include "game/shell/SkeletonCache.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class BgLayerColor;
class FrontEndLayer;
class KovraPopup;
class PlatformController;
class PlayLayer;
class SaveFile;

namespace kovra {
class Node;
class Scene;
} // namespace kovra

// The one instance is built by the process entry and lives until it returns; every game class
// reaches it through get(). Main thread only.
class AppDelegate : public kovra::Application {
public:
    AppDelegate();
    ~AppDelegate() override;

    // The instance; null before it is built and after it is gone.
    static AppDelegate* get();

    // ---- Application object ----

    // RGBA 8 bits each, depth 24, stencil 8.
    void initGLContextAttrs() override;
    // The game's start-up; ends by running the first scene.
    bool applicationDidFinishLaunching() override;
    // Pauses a running round, stops the frame loop and writes the save out.
    void applicationDidEnterBackground() override;
    // Restarts the frame loop.
    void applicationWillEnterForeground() override;

    // Starts on the scene the maker builds in place of the front end (the host's developer pages),
    // at the end of the same start-up. Before launching.
    void setFirstScene(std::function<kovra::Scene*()> maker) { _firstSceneMaker = std::move(maker); }

    // The game's screens that the shell opens; the game installs them before launching.
    SceneMakers sceneMakers;

    // The running scene's play layer, or null when no round runs.
    static PlayLayer* findPlayLayer();
    // The running scene's front end, or null when the menu is not shown.
    static FrontEndLayer* findFrontEndLayer();
    // The scene start-up runs first (the front end, or the host's developer page); a round that is
    // left or over goes back to it. Null when it cannot be built or none was installed.
    kovra::Scene* createStartScene();

    // ---- Rounds ----

    // Keeps a finished round's result (the statistics and best scores are the game-over screen's).
    void recordRoundResult(const RoundResult& result);
    std::optional<RoundResult> lastRoundResult; // the last round finished in this run

    // ---- Save data, coins and statistics ----

    // Loads the save at start-up: an unmarked or tampered save is reset first.
    void initialiseSaveFile();
    // Writes every reset value, signs the save, writes it out and loads it again.
    void resetSaveFile();
    // Writing (true) signs the save and writes it out. Reading passes while checkSaveOnRead is
    // clear, else tells whether the signature matches.
    bool checkIntegrity(bool write);
    // One reading check; on failure the save is reset and the result is false. On success
    // checkSaveOnRead is cleared.
    bool unlockSave();
    // Whether the free-coin offer was claimed; a tampered save is reset and reads claimed once.
    bool hasClaimedFB();
    bool hasClaimedTW();
    // Adds to the balance ("c1") and, for a positive amount, to the coins earned ("l6"), then signs.
    // A tampered save is reset (false) when resetOnFailure is set; without it the coins are added
    // and the save signed regardless.
    bool addToCoins(int amount, bool resetOnFailure);
    // Stores the score under one of "s1" to "s5" and signs; a tampered save is reset (false).
    bool setNewBest(const char* key, int score);
    // Single-player plus online rounds played.
    int getLifetimeCombinedRounds();
    // Matches finished in place 0 to 3; a stored count above 99999 reads 0.
    int getLifetimeMulti(int place);
    void addToLifetimeMulti(int place);

    // ---- Item catalogue and inventory ----

    // Each rebuilds its category's table from the catalogue and the owned mask (a checked read) and
    // returns a copy.
    std::vector<StoreItemData> populateStoreHats();
    std::vector<StoreItemData> populateStoreHair();
    std::vector<StoreItemData> populateStoreTorso();
    std::vector<StoreItemData> populateStoreFaces();
    std::vector<StoreItemData> populateStoreGlasses();
    std::vector<StoreItemData> populateStoreShoes();
    std::vector<StoreItemData> populateStoreWeapons();
    // The category's owned mask; 0 after a failed check (the save is reset) or outside 0 to 6.
    int getEquipmentInt(ItemCategory category);
    // The category's equipped index; 0 after a failed check (the save is reset) or outside 0 to 6.
    int getEquippedItem(ItemCategory category);
    // Writes the outfit to the e-keys and signs, with no check first.
    bool saveOutfit();
    // Sets the item's bit in the category's owned mask, signs, rebuilds the category's table and
    // takes the item out of the thief lists. False after a failed check (the save is reset) or
    // outside 0 to 6.
    bool addOwnedItem(ItemCategory category, std::uint32_t ownedBit);
    // A purchase: the price leaves the balance and the item joins the owned mask in one signed write,
    // so both change or neither. False, with nothing spent, after a failed check (the save is reset),
    // outside 0 to 6, or for a price that is negative or above the balance.
    bool spendCoinsOnItem(ItemCategory category, std::uint32_t ownedBit, int price);
    // A copy of a row drawn uniformly from the list; an empty list is refused with a log line and
    // answers noThiefItem().
    StoreItemData awardThiefItem();
    StoreItemData awardRareThiefItem();
    // Whether a clothing category has new items; the weapons mask is not looked at.
    bool areThereNewClothingItems() const;

    // ---- Popup queue ----

    // Queues a popup already added to its screen's layer and runs the queue. A null popup, one
    // without a parent (it could never be seen or closed) or one queued already is refused with a
    // log line.
    void addPopupToQueue(KovraPopup* popup);
    // Shows the front popup when it is hidden, with "itemPopup" when it asks for it.
    void processPopupQueue();
    // Takes the popup's first entry out of the queue and runs the queue.
    void popupClosed(KovraPopup* popup);
    // A popup left the scene: it leaves the queue, and the next one is shown if its screen is running
    // (one left behind by a scene being replaced shows when its own scene starts).
    void popupLeftScene(KovraPopup* popup);

    // ---- Bonus round timer ----

    // Makes the double-coins round due and shows its popup on a finished round or the front end.
    void enableBonusRound();
    // Queues "DOUBLE COINS ROUND!" on the layer, once per due bonus round.
    void showPreBonusRoundPopup(kovra::Node* layer);
    // Closes a bonus round: counts it, stores both clocks and the next wait, and queues its popups on
    // the layer ("SET ALERT?" too when the next wait is an hour).
    void showPostBonusRoundPopup(kovra::Node* layer);
    // Stores the boot clock ("st1", "st3") and starts the internet-time save.
    void saveTime();
    // Seconds between bonus rounds: 0 before the first, else "st5" within the schedule or 8 hours.
    int getWaitTime();
    // Seconds until the next bonus round, making it due when the wait is over; kNoBonusTime while no
    // bonus round has ended on this save.
    std::int64_t timeUntilBonus();
    // The stored internet time of the last bonus round's end; 0 when none or tampered.
    std::int64_t getSavedInternetTime();

    // ---- Shared widgets ----

    // The window tiled with the background tile from its centre outwards (autoreleased); empty, with
    // a log line, when the tile cannot be loaded.
    BgLayerColor* createTiledBgSprite();

    // ---- Sound and skeleton data ----

    // The effect's file: the short name with ".caf".
    static std::string getSfxFullName(const char* name);
    // Plays the effect once: no loop, pitch 1, pan 0, gain 1.
    void playSfx(const char* name);
    void preloadSfx(const char* name);
    void unloadSfx(const char* name);
    // Starts the track ("<name>.aifc") unless it is the menu track ("title" or "store") that already
    // plays; remembers the menu track in currentMusic (-1 for any other).
    void playBGM(const char* name, bool loop);
    // The cached data of the skeleton file; null when it cannot be read. Never build a node from null.
    kovra::skSkeletonData* getSkeletonData(std::string name);
    // The weapon mode's display name (mode -10: the equipped weapon), see weaponModeName.
    std::string getModeName(bool keepCapital, bool upperCase, int mode) const;

    // ---- State shared by the screens ----

    float resourceScale = 0.0f;    // the chosen art set against the largest: 1.0, 0.75, 0.5 or 0.25
    int sceneChangeCount = 0;      // restarts and quits since the last interstitial
    int tutorialDue = 0;           // set by every front-end start, consumed by the round's set-up
    float screenAspect = 0.0f;     // frame width / frame height
    int screenClass = 0;           // see ScreenClass
    kovra::Size winSize;           // the director's window size at start-up
    bool isSixPlus = false;        // the "sixplus" art was chosen
    bool isIpad = false;           // a tablet frame height was seen
    int roundsSinceVideoOffer = 0; // rounds since the last rewarded-video offer
    int scoreSinceVideoOffer = 0;  // points since that offer
    EquippedItems equipped;
    std::array<int, 7> newItemMasks{}; // per category, in the EquippedItems order
    int coins = 0;                     // the in-memory copy of "c1"
    int roundsSinceMenu = 0;
    int frontEndStartPage = 0; // the page the next front end opens with
    int currentMusic = 0;      // the menu track last started: 0 "title", 1 "store", -1 another or none
    bool checkSaveOnRead = false;
    bool isMultiplayer = false;
    bool alertsPermitted = false;
    bool bonusRoundDue = false;
    bool preBonusPopupShown = false;
    bool postBonusPopupDue = false;
    timespec bonusEndClock{};
    SkeletonCache skeletonCache;

    // ---- Platform ----

    // The platform's services: the host fills them before launch, start-up the gaps with Null ones.
    PlatformServices platform;
    // The native application controller's advertising and permission side; null without one.
    PlatformController* platformController = nullptr;
    std::unique_ptr<CrossPlat> crossPlat; // made at start-up, over the services

    // The store tables in display order, and the items thieves drop.
    std::vector<StoreItemData> hatsTable;
    std::vector<StoreItemData> hairTable;
    std::vector<StoreItemData> torsoTable;
    std::vector<StoreItemData> facesTable;
    std::vector<StoreItemData> glassesTable;
    std::vector<StoreItemData> shoesTable;
    std::vector<StoreItemData> weaponsTable;
    std::vector<StoreItemData> thiefItems;     // unowned items priced at most 200
    std::vector<StoreItemData> rareThiefItems; // unowned items priced at least 200

private:
    // ---- Start-up steps ----
    void ensureGLView();
    void chooseResolutionAndSearchPaths();
    void resetSessionState();
    // The store tables (checked reads) and the thief lists.
    void buildStoreTables();
    void preloadEffects();
    void preloadSkeletons();
    // The platform facade over the services the host gave (the rest Null).
    void createPlatformFacade();
    // Starts signing in to the game service; the answer comes later.
    void signInToGameService();
    void runFirstScene();

    // The save data over the key-value store, and the store written out.
    static SaveFile saveFile();
    static void flushStore();
    // Loads the save; resets it at most once, so a store that cannot keep a signed save never makes
    // loading go round for ever.
    void loadSave(bool mayReset);
    void applySoundSwitches();
    // A reading check; on failure resets the save (resetRejectedSave) and answers false.
    bool passesCheckOrResets(const char* occasion);
    // Keeps the save file beside the fresh one, logs what was wrong with it ("failed its check at
    // start-up") and where it is kept, and resets the save.
    void resetRejectedSave(const std::string& fault);
    bool hasClaimedOffer(std::string_view key, int unclaimedMarker);
    // The outfit of the save's e-keys; an index no table holds is worn as the default, logged.
    EquippedItems loadOutfit() const;

    std::vector<StoreItemData> populateStore(ItemCategory category);
    // The category's table member.
    std::vector<StoreItemData>& storeTable(ItemCategory category);
    // Rebuilds the category's table from the mask and returns a copy.
    std::vector<StoreItemData> rebuildStoreTable(ItemCategory category, std::uint32_t ownedMask);
    // After an item joined its category's mask: the table rebuilt, the item out of the thief lists.
    void itemNowOwned(ItemCategory category, std::uint32_t ownedBit);
    // Every table from the masks as stored, with no check, and the thief lists: after a reset.
    void rebuildInventory();
    void rebuildThiefLists();
    StoreItemData drawThiefItem(const std::vector<StoreItemData>& list, const char* which);

    // The values of currentMusic; start-up sets it to none, the music operations keep it.
    static constexpr int kTitleMusic = 0;
    static constexpr int kStoreMusic = 1;
    static constexpr int kOtherMusic = -1;

    std::function<kovra::Scene*()> _firstSceneMaker; // empty: the front end

    static AppDelegate* s_instance;
};
