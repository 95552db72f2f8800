// The store through the harness: the clothing pages and the store's home, paging, the action button's
// modes, buying with and without enough coins (read back after a restart), a tampered save, double
// taps, equipping and unequipping on the figure, new items, and touches racing a page change.
#include "engine/scene/Sprite.h"
#include "game/frontend/CustomiseClothingLayer.h"
#include "game/frontend/CustomiseHomeLayer.h"
#include "game/frontend/StoreRules.h"
#include "tests/game/frontend/FrontEndFixture.h"
#include "tests/support/AssetTreeWithout.h"
#include "tests/support/TextProbes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kovra::test {
namespace {

class StorePagesTest : public FrontEndTest {
protected:
    // The frame defaults to HD; the layout tests pass their own size through this constructor.
    explicit StorePagesTest(FrameSize frame = kFrameHd) : FrontEndTest(frame) {}

    void SetUp() override {
        FrontEndTest::SetUp();
        launch();
        signIn();
    }

    // Adds the difference from the current balance, so the total becomes exactly `coins`: from
    // 120, setCoins(50) adds -70.
    void setCoins(int coins) { app().addToCoins(coins - app().coins, false); }

    // The first item of the page's grid that is not owned yet.
    const StoreItemData& firstItemForSale() const {
        // Only the first nine items are searched, at most one page of the grid, so the item found
        // is one that is on screen.
        const std::vector<StoreItemData>& items = storePage()->items;
        const auto found = std::find_if(items.begin(), items.begin() + std::min<std::size_t>(9, items.size()),
                                        [](const StoreItemData& item) { return !item.isOwned(); });
        EXPECT_NE(found, items.end());
        return *found;
    }
    // Unlike the search above, this one covers the whole list, including items on later pages.
    const StoreItemData& itemOf(int itemIndex) const {
        const std::vector<StoreItemData>& items = storePage()->items;
        const auto found = std::find_if(items.begin(), items.end(), [itemIndex](const StoreItemData& item) {
            return item.itemIndex == itemIndex;
        });
        EXPECT_NE(found, items.end());
        return *found;
    }

    // Selects the item, presses buy and answers the confirmation with OK.
    void buy(int itemIndex) {
        // Asserts at each step, so a wrong action mode or an unexpected popup stops the test
        // before OK is pressed.
        tapItem(itemIndex);
        ASSERT_EQ(storePage()->buyMode, kBuyModeBuy);
        pressAction();
        ASSERT_EQ(popupTitles(), std::vector<std::string>{"BUY ITEM?"});
        pressPopup();
    }

    // Reads a category's saved ownership as bits, which callers test against an item's `ownedBit`.
    static int owned(const char* key) { return savedInteger(key); }
};

// ---- The clothing pages and the home ----

struct ClothingCase {
    int state;
    // A pointer to the AppDelegate member holding the category's catalogue; it is read back
    // through `app().*c.table`.
    std::vector<StoreItemData> AppDelegate::*table;
    const char* header;
    const char* screen;
    ItemCategory category;
};

// gtest prints a case by its header alone.
void PrintTo(const ClothingCase& c, std::ostream* out) {
    *out << c.header;
}

class ClothingPageTest : public StorePagesTest, public testing::WithParamInterface<ClothingCase> {};

TEST_P(ClothingPageTest, ShowsItsCategoryWithItsHeaderAndLeadsBackHome) {
    // The page must list exactly the catalogue's items, in catalogue order, and each catalogue
    // entry must belong to the case's category.
    const ClothingCase& c = GetParam();
    changeTo(kStateCustomiseHome);
    shoot(button(c.state));
    ASSERT_EQ(frontEnd()->currentState, c.state);
    std::vector<int> shown;
    for (const StoreItemData& item : storePage()->items) {
        shown.push_back(item.itemIndex);
    }
    std::vector<int> catalogue;
    for (const StoreItemData& item : app().*c.table) {
        catalogue.push_back(item.itemIndex);
        // The category is compared as an int, the type it is stored as in StoreItemData.
        EXPECT_EQ(item.category, static_cast<int>(c.category));
    }
    EXPECT_EQ(shown, catalogue);
    EXPECT_EQ(storePage()->headerLabel->mainLabel->getString(), c.header);
    EXPECT_EQ(storePage()->backButton->getTag(), kStateCustomiseHome);
    EXPECT_EQ(screens().back(), c.screen);
    // The default item is worn, equipped and cannot be bought or taken off.
    const StoreItem* first = tileOf(0);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->equippedMark->isVisible());
    EXPECT_FALSE(first->priceLabel->isVisible());
    tapItem(0);
    EXPECT_EQ(storePage()->buyMode, kBuyModeNone);
    EXPECT_FALSE(storePage()->buyButton->isVisible());
    shoot(storePage()->backButton);
    EXPECT_EQ(frontEnd()->currentState, kStateCustomiseHome);
}

INSTANTIATE_TEST_SUITE_P(Categories, ClothingPageTest,
                         testing::Values(ClothingCase{kStateCustomiseHair, &AppDelegate::hairTable, "HAIR",
                                                      "Store Hair", ItemCategory::Hair},
                                         ClothingCase{kStateCustomiseHats, &AppDelegate::hatsTable, "HATS",
                                                      "Store Hats", ItemCategory::Hats},
                                         ClothingCase{kStateCustomiseTorso, &AppDelegate::torsoTable, "TORSO",
                                                      "Store Torso", ItemCategory::Torso},
                                         ClothingCase{kStateCustomiseShoes, &AppDelegate::shoesTable, "SHOES",
                                                      "Store Shoes", ItemCategory::Shoes},
                                         ClothingCase{kStateCustomiseGlasses, &AppDelegate::glassesTable,
                                                      "GLASSES", "Store Glasses", ItemCategory::Glasses},
                                         ClothingCase{kStateCustomiseFace, &AppDelegate::facesTable, "FACE",
                                                      "Store Face", ItemCategory::Faces}),
                         [](const testing::TestParamInfo<ClothingCase>& info) {
                             // The generated tests are named by header, such as "HAIR".
                             return std::string(info.param.header);
                         });

// A new item of a category marks its button on the home page and its tile on the category's page;
// seen there, both marks are gone for good.
TEST_P(ClothingPageTest, ANewItemIsMarkedOnItsButtonAndTileUntilSeen) {
    const ClothingCase& c = GetParam();
    const CategoryInfo* info = categoryInfo(c.category);
    // Items 0 and 1 share a bit; any later item has one of its own.
    const StoreItemData awarded =
        *std::find_if((app().*c.table).begin(), (app().*c.table).end(),
                      [](const StoreItemData& item) { return item.itemIndex >= 2; });
    // The item is marked new in both the in-memory mask and the saved key, so the home page and
    // the category page both find it new.
    app().newItemMasks[info->maskSlot] = static_cast<int>(awarded.ownedBit);
    saveInteger(std::string(info->newKey).c_str(), static_cast<int>(awarded.ownedBit));
    changeTo(kStateCustomiseHome);
    for (const int state :
         {kStateCustomiseHair, kStateCustomiseHats, kStateCustomiseTorso, kStateCustomiseShoes,
          kStateCustomiseGlasses, kStateCustomiseFace, kStateGetCoins}) {
        const Sprite* tag = button(state)->newLabel;
        // Only this category's button shows a blinking "new" label; every other category's button
        // and Get Coins show none.
        EXPECT_EQ(tag != nullptr && tag->getNumberOfRunningActions() > 0, state == c.state) << state;
    }
    shoot(button(c.state));
    const StoreItem* tile = tileOf(awarded.itemIndex);
    ASSERT_NE(tile, nullptr);
    ASSERT_NE(tile->newTag, nullptr);
    EXPECT_GT(tile->newTag->getNumberOfRunningActions(), 0) << "blinking";
    // Exactly one tile, the awarded one, carries a "new" tag.
    EXPECT_EQ(std::count_if(storePage()->tiles.begin(), storePage()->tiles.end(),
                            [](const StoreItem* shown) { return shown->newTag != nullptr; }),
              1);
    // Opening the page clears the mark both in the save and in memory; reopening the page then
    // shows no tag, and the home button stops blinking.
    EXPECT_EQ(savedInteger(std::string(info->newKey).c_str()), 0);
    EXPECT_EQ(app().newItemMasks[info->maskSlot], 0);
    changeTo(c.state);
    EXPECT_EQ(tileOf(awarded.itemIndex)->newTag, nullptr) << "seen once";
    shoot(storePage()->backButton);
    const Sprite* homeTag = button(c.state)->newLabel;
    EXPECT_TRUE(homeTag == nullptr || homeTag->getNumberOfRunningActions() == 0);
}

TEST_F(StorePagesTest, APreviewIsUndoneOnTheWayHome) {
    // The hat is reset to the default, so any hat on the figure can only come from the preview.
    app().equipped.hat = 0;
    changeTo(kStateCustomiseHats);
    const StoreItemData preview = firstItemForSale();
    tapItem(preview.itemIndex);
    EXPECT_NE(attachmentIn(frontEnd()->figure, "hat"), "");
    EXPECT_EQ(app().equipped.hat, 0) << "a preview is not worn";
    shoot(storePage()->backButton);
    EXPECT_EQ(frontEnd()->currentState, kStateCustomiseHome);
    EXPECT_EQ(attachmentIn(frontEnd()->figure, "hat"), "");
    // The store's track was started once, so going back home did not restart it.
    EXPECT_EQ(game.audio().musicStarts("store.aifc"), 1);
    EXPECT_EQ(screens().back(), "Store Home");
}

TEST_F(StorePagesTest, HomeButtonsLeadToTheirPagesAndBackLeadsToTheTitle) {
    changeTo(kStateCustomiseHome);
    for (const int state :
         {kStateCustomiseHair, kStateCustomiseHats, kStateCustomiseTorso, kStateCustomiseShoes,
          kStateCustomiseGlasses, kStateCustomiseFace, kStateGetCoins}) {
        shoot(button(state));
        EXPECT_EQ(frontEnd()->currentState, state);
        shoot(storePage()->backButton);
        EXPECT_EQ(frontEnd()->currentState, kStateCustomiseHome);
    }
    shoot(storePage()->backButton);
    EXPECT_EQ(frontEnd()->currentState, kStateTitle);
}

// ---- The window and paging ----

TEST_F(StorePagesTest, TheWindowHasTenColumnsOnlyOnWideScreens) {
    // Exactly the aspects from 1.7 to 1.8 get ten columns; 1.69 and 1.81 fall back to eight, as
    // does 4:3.
    const std::pair<float, int> cases[] = {{1.69f, 8}, {1.7f, 10}, {1136.0f / 640.0f, 10},
                                           {1.8f, 10}, {1.81f, 8}, {4.0f / 3.0f, 8}};
    for (const auto& [aspect, columns] : cases) {
        EXPECT_EQ(storeWindowColumns(aspect), columns) << aspect;
    }
    changeTo(kStateCustomiseHats);
    // The HD frame is one of the ten-column aspects, and the test expects 80 window pieces in all.
    EXPECT_EQ(storePage()->windowPieces.size(), 80u);
}

struct PagingCase {
    int items;
    bool controlsShown;
    const char* counter;
    int lastPage;
};

TEST_F(StorePagesTest, TheCounterAndArrowsFollowTheNumberOfItems) {
    // The counter and arrows appear from nine items up. With 9 items the counter reads "PAGE 1/1"
    // and the last page is 0, and each further nine add a page: for example, 19 items give "PAGE
    // 1/3" and a last page of 2.
    const PagingCase cases[] = {
        {0, false, "", 0},         {8, false, "", 0},         {9, true, "PAGE 1/1", 0},
        {10, true, "PAGE 1/2", 1}, {18, true, "PAGE 1/2", 1}, {19, true, "PAGE 1/3", 2},
    };
    changeTo(kStateCustomiseHair);
    const std::vector<StoreItemData> table = app().hairTable;
    for (const PagingCase& c : cases) {
        CustomiseBaseLayer* store = storePage();
        store->items.clear();
        for (int i = 0; i < c.items; ++i) {
            // Items are drawn by wrapping the hair catalogue, so lists longer than the catalogue
            // can be built.
            store->items.push_back(table[static_cast<std::size_t>(i) % table.size()]);
        }
        store->pageIndex = 0;
        store->updateStoreGrid();
        EXPECT_EQ(store->lastPage, c.lastPage) << c.items;
        EXPECT_EQ(store->pageLabel->isVisible(), c.controlsShown) << c.items;
        EXPECT_EQ(store->arrowRight->isVisible(), c.controlsShown) << c.items;
        EXPECT_EQ(store->arrowLeft->isVisible(), c.controlsShown) << c.items;
        if (c.controlsShown) {
            EXPECT_EQ(store->pageLabel->mainLabel->getString(), c.counter) << c.items;
        }
        // An index past the end is clamped to the last page.
        store->pageIndex = 7; // past the end, as after the list shrank
        store->updateStoreGrid();
        EXPECT_EQ(store->pageIndex, c.lastPage) << c.items;
        // The tiles on the last page are the remainder: 19 items with a last page of 2 leave 19 -
        // 18 = 1 visible tile, and 8 items leave all 8.
        const int onLastPage = c.items - 9 * c.lastPage;
        EXPECT_EQ(std::count_if(store->tiles.begin(), store->tiles.end(),
                                [](const StoreItem* tile) { return tile->isVisible(); }),
                  onLastPage)
            << c.items;
    }
}

// The window's border takes the outer fifth of its pieces (19 of their 96 art pixels).
constexpr float kWindowBorder = 0.2f;

// The hats page at every frame size: the page counter and its arrows stand under the window, clear
// of its bottom line, and each price under its tile, clear of the tile's edge and of the buttons in
// the window's corners; no line of the window's colour runs through either.
class StoreLayoutTest : public StorePagesTest, public testing::WithParamInterface<FrameSize> {
protected:
    // gtest sets the parameter before fixture construction, so the frame size can be passed up to
    // the base fixture.
    StoreLayoutTest() : StorePagesTest(GetParam()) {}

    // Whether a pixel of the window's colour (its frame, a tile's edge) shows within the box, looked
    // for in steps finer than those lines are thick.
    bool windowColourWithin(const Rect& box) const {
        // The step is a sixteenth of the box's height, but never under one pixel, and samples sit
        // at cell centres: a 32-pixel-high box is sampled every 2 pixels, starting 1 in from its
        // edges.
        const float step = std::max(1.0f, box.size.height / 16);
        for (float y = box.getMinY() + step / 2; y < box.getMaxY(); y += step) {
            for (float x = box.getMinX() + step / 2; x < box.getMaxX(); x += step) {
                if (isShadeOf(game.pixel({x, y}), kStoreWindowColour)) {
                    return true;
                }
            }
        }
        return false;
    }
};

TEST_P(StoreLayoutTest, TheCounterAndThePricesStayOffTheWindowsLines) {
    changeTo(kStateCustomiseHats);
    tapItem(firstItemForSale().itemIndex); // the action button shows in the window's corner
    // The frame settles before any pixel or box is read.
    game.advance(0.5f);
    const CustomiseBaseLayer* store = storePage();
    ASSERT_TRUE(store->buyButton->isVisible());
    ASSERT_TRUE(store->pageLabel->isVisible());
    const Rect counter = printedBox(store->pageLabel);
    // The window's bottom is kept in layer space and converted to world space, so it compares with
    // the world boxes measured here.
    const float windowBottom = store->convertToWorldSpace({0, store->windowBottom}).y;
    const float pieceHeight = worldBox(store->cornerBottomRight).size.height;
    // The counter must clear the window's bottom by at least a third of its own height.
    EXPECT_GE(windowBottom - counter.getMaxY(), counter.size.height / 3) << "the counter under the window";
    for (const ShootButton* arrow : {store->arrowLeft, store->arrowRight}) {
        EXPECT_LT(worldBox(arrow).getMaxY(), windowBottom) << "an arrow under the window";
        // The arrows must also stay inside the visible area, not drop below it.
        EXPECT_GE(worldBox(arrow).getMinY(), ScreenContents::visibleArea().getMinY());
    }
    EXPECT_FALSE(windowColourWithin(counter)) << "the window's line runs through the counter";
    int prices = 0;
    for (const StoreItem* tile : store->tiles) {
        if (!tile->isVisible() || !tile->priceLabel->isVisible()) {
            continue;
        }
        ++prices;
        const Rect price = printedBox(tile->priceLabel); // its digits: the coin stands for the C
        EXPECT_LE(price.getMaxY(), worldBox(tile).getMinY()) << "the price of item " << tile->itemIndex;
        // The price must sit above the border band of the window's bottom pieces, not just above
        // their outer edge.
        EXPECT_GE(price.getMinY(), windowBottom + kWindowBorder * pieceHeight)
            << "the price of item " << tile->itemIndex << " over the window's bottom line";
        EXPECT_FALSE(windowColourWithin(price))
            << "a tile's edge runs through the price of item " << tile->itemIndex;
        // The price must not run under the buy button or the back button in the window's corners.
        for (const ShootButton* corner : {store->buyButton, store->backButton}) {
            EXPECT_FALSE(price.intersectsRect(worldBox(corner)))
                << "the price of item " << tile->itemIndex << " under a corner button";
        }
    }
    EXPECT_GT(prices, 0);
}

INSTANTIATE_TEST_SUITE_P(FrameSizes, StoreLayoutTest, testing::ValuesIn(kAllFrameSizes), FrameSizeTestName());

TEST_F(StorePagesTest, ArrowsTurnPagesAndTheSelectionSurvivesATurn) {
    changeTo(kStateCustomiseHair);
    // Paging needs more than nine items, so that a second page exists.
    ASSERT_GT(storePage()->items.size(), 9u);
    const StoreItemData selected = firstItemForSale();
    tapItem(selected.itemIndex);
    EXPECT_TRUE(storePage()->buyButton->isVisible());
    game.tap(onScreen(storePage()->arrowLeft));
    // Left on the first page is ignored, and later right on the last page is ignored too.
    EXPECT_EQ(storePage()->pageIndex, 0) << "no page before the first";
    game.tap(onScreen(storePage()->arrowRight));
    EXPECT_EQ(storePage()->pageIndex, 1);
    EXPECT_EQ(storePage()->pageLabel->mainLabel->getString(), "PAGE 2/2");
    // On page 2 the selected item has no tile, so the action button hides; turning back restores
    // the tile's mark, the button and its buy mode.
    EXPECT_EQ(tileOf(selected.itemIndex), nullptr);
    EXPECT_FALSE(storePage()->buyButton->isVisible()) << "the selected item is on the other page";
    game.tap(onScreen(storePage()->arrowRight));
    EXPECT_EQ(storePage()->pageIndex, 1) << "no page after the last";
    game.tap(onScreen(storePage()->arrowLeft));
    EXPECT_EQ(storePage()->pageIndex, 0);
    ASSERT_NE(tileOf(selected.itemIndex), nullptr);
    EXPECT_TRUE(tileOf(selected.itemIndex)->selectedMark->isVisible());
    EXPECT_TRUE(storePage()->buyButton->isVisible());
    EXPECT_EQ(storePage()->buyMode, kBuyModeBuy);
}

// ---- The action button ----

TEST_F(StorePagesTest, TheActionButtonFollowsTheSelectedItem) {
    changeTo(kStateCustomiseHats);
    const StoreItemData forSale = firstItemForSale();
    const std::vector<StoreItemData>& items = storePage()->items;
    // The search starts past item 0, the default, and needs a second item for sale to make owned.
    const StoreItemData other = *std::find_if(items.begin() + 1, items.end(), [&](const StoreItemData& item) {
        return item.itemIndex != forSale.itemIndex && !item.isOwned();
    });
    // Ownership is granted behind the page's back, so the page is rebuilt to show the item as
    // owned; the rebuilt page has nothing selected.
    app().addOwnedItem(ItemCategory::Hats, other.ownedBit);
    changeTo(kStateCustomiseHats);
    EXPECT_EQ(storePage()->buyMode, kBuyModeNone) << "nothing selected";
    struct Case {
        int itemIndex;
        int mode;
    };
    // The default offers nothing, an item for sale offers Buy, and an owned but unworn item offers
    // Equip.
    for (const Case& c : {Case{0, kBuyModeNone}, Case{forSale.itemIndex, kBuyModeBuy},
                          Case{other.itemIndex, kBuyModeEquip}}) {
        tapItem(c.itemIndex);
        EXPECT_EQ(storePage()->buyMode, c.mode) << c.itemIndex;
        EXPECT_EQ(storePage()->buyButton->isVisible(), c.mode != kBuyModeNone) << c.itemIndex;
    }
    // Equipping the last selected item turns the same button into Unequip.
    pressAction();
    EXPECT_EQ(storePage()->buyMode, kBuyModeUnequip) << "the equipped item";
}

// Both presses replace the button inside its own touch handler.
TEST_F(StorePagesTest, EquipAndUnequipDressTheFigureAndTheSave) {
    changeTo(kStateCustomiseHats);
    const StoreItemData hat = firstItemForSale();
    app().addOwnedItem(ItemCategory::Hats, hat.ownedBit);
    changeTo(kStateCustomiseHats);
    tapItem(hat.itemIndex);
    // Equipping saves the hat under "e1", puts it on the figure and moves the equipped mark off
    // item 0.
    pressAction();
    EXPECT_EQ(app().equipped.hat, hat.itemIndex);
    EXPECT_EQ(savedInteger("e1"), hat.itemIndex);
    const std::string worn = attachmentIn(frontEnd()->figure, "hat");
    EXPECT_NE(worn, "");
    EXPECT_TRUE(tileOf(hat.itemIndex)->equippedMark->isVisible());
    EXPECT_FALSE(tileOf(0)->equippedMark->isVisible());
    ASSERT_EQ(storePage()->buyMode, kBuyModeUnequip);
    // Unequipping goes back to hat 0 and an empty slot, and the button offers Equip again;
    // equipping once more restores the same attachment.
    pressAction();
    EXPECT_EQ(app().equipped.hat, 0);
    EXPECT_EQ(savedInteger("e1"), 0);
    EXPECT_EQ(attachmentIn(frontEnd()->figure, "hat"), "");
    EXPECT_EQ(storePage()->buyMode, kBuyModeEquip);
    pressAction();
    EXPECT_EQ(attachmentIn(frontEnd()->figure, "hat"), worn);
    // A restart reads the hat back from "e1".
    relaunch();
    EXPECT_EQ(app().equipped.hat, hat.itemIndex);
}

struct UnequipCase {
    int state;
    ItemCategory category;
    // For each slot the category uses, the attachment expected there after unequipping.
    std::vector<std::pair<const char*, const char*>> slotsAfter; // slot, attachment
};

TEST_F(StorePagesTest, UnequippingPutsBackWhatTheFigureWearsWithoutIt) {
    // Hats, hair, torso and face fall back to an empty slot, glasses to "GLASSESwirebody", and
    // both feet to "leftFoot".
    const UnequipCase cases[] = {
        {kStateCustomiseHats, ItemCategory::Hats, {{"hat", ""}}},
        {kStateCustomiseHair, ItemCategory::Hair, {{"hair", ""}}},
        {kStateCustomiseGlasses, ItemCategory::Glasses, {{"glasses", "GLASSESwirebody"}}},
        {kStateCustomiseShoes, ItemCategory::Shoes, {{"left foot", "leftFoot"}, {"right foot", "leftFoot"}}},
        {kStateCustomiseTorso, ItemCategory::Torso, {{"torso front", ""}, {"torso back", ""}}},
        {kStateCustomiseFace, ItemCategory::Faces, {{"face", ""}}},
    };
    for (const UnequipCase& c : cases) {
        const CategoryInfo* info = categoryInfo(c.category);
        changeTo(c.state);
        const StoreItemData item = firstItemForSale();
        app().addOwnedItem(c.category, item.ownedBit);
        // The category's equipped member is set through a member pointer, saved, and then the page
        // is rebuilt so the item shows as worn and offers Unequip.
        app().equipped.*info->member = item.itemIndex;
        app().saveOutfit();
        changeTo(c.state);
        tapItem(item.itemIndex);
        ASSERT_EQ(storePage()->buyMode, kBuyModeUnequip) << c.state;
        pressAction();
        for (const auto& [slot, attachment] : c.slotsAfter) {
            EXPECT_EQ(attachmentIn(frontEnd()->figure, slot), attachment) << c.state << " " << slot;
        }
        EXPECT_EQ(savedInteger(std::string(info->equippedKey).c_str()), 0) << c.state;
        EXPECT_EQ(app().equipped.*info->member, 0) << c.state;
    }
}

// ---- Buying ----

struct BuyCase {
    // Purchases counted in the save before this one.
    int boughtBefore; // "c4"
    std::vector<std::string> achievements;
};

TEST_F(StorePagesTest, BuyingWithJustEnoughCoinsIsKeptAcrossARestart) {
    // Each report lists every purchase threshold reached so far. With 4 bought before, this
    // purchase is the fifth, so Buy1 and Buy5 are reported; with 3 bought before, only Buy1 is.
    const BuyCase cases[] = {
        {0, {"kAchKVWB2Buy1"}},
        {3, {"kAchKVWB2Buy1"}},
        {4, {"kAchKVWB2Buy1", "kAchKVWB2Buy5"}},
        {9, {"kAchKVWB2Buy1", "kAchKVWB2Buy5", "kAchKVWB2Buy10"}},
        {19, {"kAchKVWB2Buy1", "kAchKVWB2Buy5", "kAchKVWB2Buy10", "kAchKVWB2Buy20"}},
    };
    for (const BuyCase& c : cases) {
        SCOPED_TRACE(c.boughtBefore);
        saveInteger("c4", c.boughtBefore);
        changeTo(kStateCustomiseHats);
        const StoreItemData hat = firstItemForSale();
        // Coins are set to exactly the price, so the buy must leave a balance of 0.
        setCoins(hat.price);
        // Signing in makes achievements reportable, and the logs are cleared after it, so only
        // this purchase's reports, events and sounds are counted.
        signIn();
        gameService->achievements.subjects.clear();
        gameService->reportedPercents.clear();
        analytics->lines.clear();
        game.audio().clear();
        buy(hat.itemIndex);
        EXPECT_EQ(app().coins, 0);
        EXPECT_EQ(frontEnd()->coinsLabel->mainLabel->getString(), "C  0");
        EXPECT_EQ(popupTitles(), std::vector<std::string>{"ITEM BOUGHT!"});
        EXPECT_EQ(game.audio().effectPlays("coinsAwarded.caf"), 1);
        // Every achievement is reported at 100 percent.
        EXPECT_EQ(reportedAchievements(), c.achievements);
        for (const double percent : gameService->reportedPercents) {
            EXPECT_EQ(percent, 100.0);
        }
        EXPECT_EQ(events(), std::vector<std::string>{"StorePurchase/SuccessfulHatPurchase/" + hat.label +
                                                     "/" + std::to_string(hat.price)});
        // A bought item is worn at once, and the button moves on to Unequip.
        EXPECT_EQ(app().equipped.hat, hat.itemIndex);
        EXPECT_NE(attachmentIn(frontEnd()->figure, "hat"), "");
        EXPECT_EQ(storePage()->buyMode, kBuyModeUnequip);
        pressPopup();
        relaunch();
        // After the restart the balance, the saved "c1", the count in "c4", the ownership bit and
        // the equipped hat all persist, and the save passes its integrity check.
        EXPECT_EQ(app().coins, 0);
        EXPECT_EQ(savedInteger("c1"), 0);
        EXPECT_EQ(savedInteger("c4"), c.boughtBefore + 1);
        EXPECT_NE(owned("o1") & static_cast<int>(hat.ownedBit), 0);
        EXPECT_EQ(savedInteger("e1"), hat.itemIndex);
        EXPECT_TRUE(app().checkIntegrity(false));
    }
}

TEST_F(StorePagesTest, OneCoinShortNothingIsSpentAndMoreCoinsAreOffered) {
    changeTo(kStateCustomiseHats);
    const StoreItemData hat = firstItemForSale();
    setCoins(hat.price - 1);
    buy(hat.itemIndex);
    // One coin short, the buy is refused with an offer of more coins, and the refusal is logged as
    // an InsufficientFunds event.
    ASSERT_EQ(popupTitles(), std::vector<std::string>{"ERROR PURCHASING"});
    EXPECT_EQ(popups().front()->messageLabel->mainLabel->getString(), "Not enough coins.\nGet more?");
    EXPECT_EQ(events(), std::vector<std::string>{"StorePurchase/InsufficientFunds/" + hat.label + "/" +
                                                 std::to_string(hat.price)});
    // Nothing changes: the balance, the ownership bit and the purchase count stay as they were,
    // and no achievement is reported.
    EXPECT_EQ(app().coins, hat.price - 1);
    EXPECT_EQ(owned("o1") & static_cast<int>(hat.ownedBit), 0);
    EXPECT_EQ(savedInteger("c4"), 0);
    EXPECT_TRUE(reportedAchievements().empty());
    // OK on the refusal leads to the Get Coins page, and a restart shows the balance still
    // untouched.
    pressPopup();
    game.advance(kPageChange);
    EXPECT_EQ(frontEnd()->currentState, kStateGetCoins);
    relaunch();
    EXPECT_EQ(app().coins, hat.price - 1);
}

// The save is edited while the confirmation is up: the charge finds it, resets the save and stops.
TEST_F(StorePagesTest, OnATamperedSaveNothingIsBoughtAndNothingAnnounced) {
    changeTo(kStateCustomiseHats);
    const StoreItemData hat = firstItemForSale();
    setCoins(hat.price + 50);
    tapItem(hat.itemIndex);
    pressAction();
    // The save is checked on read from here on, and "s1" is changed by hand so that check fails
    // when OK triggers the charge.
    app().checkSaveOnRead = true;
    saveInteger("s1", savedInteger("s1") + 100000);
    pressPopup();
    // The failed check is logged once, and no popup, ownership, equip, achievement or event
    // follows.
    EXPECT_EQ(game.logs().count("failed its check"), 1);
    EXPECT_TRUE(popupTitles().empty()) << testing::PrintToString(popupTitles());
    EXPECT_EQ(owned("o1") & static_cast<int>(hat.ownedBit), 0);
    EXPECT_EQ(app().equipped.hat, 0);
    EXPECT_TRUE(reportedAchievements().empty());
    EXPECT_TRUE(events().empty());
    // The coins label shows whatever balance the reset left, so label and balance agree.
    EXPECT_EQ(frontEnd()->coinsLabel->mainLabel->getString(), "C  " + std::to_string(app().coins));
}

TEST_F(StorePagesTest, ADoubleTapNeverBuysTwice) {
    changeTo(kStateCustomiseHats);
    const StoreItemData hat = firstItemForSale();
    setCoins(3 * hat.price);
    tapItem(hat.itemIndex);
    pressAction();
    // The second press lands on the confirmation, not on the action button, so only one popup is
    // queued.
    pressAction();
    ASSERT_EQ(popupTitles(), std::vector<std::string>{"BUY ITEM?"}) << "the popup takes the second tap";
    KovraPopup* confirm = popups().front();
    const Vec2 ok = confirm->convertToWorldSpace(confirm->okButton->getPosition());
    // Two taps on OK make only one charge: 3 prices less one leaves 2 prices, and the count in
    // "c4" becomes 1.
    game.tap(ok);
    game.tap(ok);
    game.advance(0.5f);
    EXPECT_EQ(app().coins, 2 * hat.price);
    EXPECT_EQ(savedInteger("c4"), 1);
    EXPECT_EQ(popupTitles(), std::vector<std::string>{"ITEM BOUGHT!"});
}

// ---- Touches while the page is leaving ----

TEST_F(StorePagesTest, TilesArrowsAndTheActionButtonIgnoreTouchesWhileThePageLeaves) {
    changeTo(kStateCustomiseHair);
    const StoreItemData item = firstItemForSale();
    setCoins(item.price);
    tapItem(item.itemIndex);
    // Tapping back starts the page change, and from then on the action button, the arrows and the
    // tiles ignore touches.
    game.tap(onScreen(storePage()->backButton));
    ASSERT_TRUE(frontEnd()->changePending);
    pressAction();
    game.tap(onScreen(storePage()->arrowRight));
    game.tap(onScreen(storePage()->tiles[1]));
    EXPECT_TRUE(popups().empty());
    EXPECT_EQ(storePage()->pageIndex, 0);
    game.advance(kPageChange);
    EXPECT_EQ(frontEnd()->currentState, kStateCustomiseHome);
    // After the change completes, no popup was raised, no page turned and no coin spent.
    EXPECT_EQ(app().coins, item.price);
}

// The confirmation outlives its page: answered after the page is gone, it does nothing.
TEST_F(StorePagesTest, AConfirmationAnsweredAfterItsPageLeftBuysNothing) {
    changeTo(kStateCustomiseHats);
    const StoreItemData hat = firstItemForSale();
    setCoins(hat.price);
    tapItem(hat.itemIndex);
    pressAction();
    // The confirmation survives the page change, and OK on it spends nothing and raises no further
    // popup.
    changeTo(kStateCustomiseHome);
    ASSERT_EQ(popupTitles(), std::vector<std::string>{"BUY ITEM?"});
    pressPopup();
    EXPECT_EQ(app().coins, hat.price);
    EXPECT_EQ(owned("o1") & static_cast<int>(hat.ownedBit), 0);
    EXPECT_TRUE(popupTitles().empty());
}

// ---- Missing assets ----

// Without the figure's and the action button's skeletons the menu and the store still work: the
// figure and the button are left out, said in the log, and a selection changes nothing else.
TEST(FrontEndWithMissingAssets, PagesBuildWithoutTheFigureAndTheActionButton) {
    // A copy of the generated assets without the figure's and the buy button's skeletons.
    const AssetTreeWithout assets{GameHarness::generatedAssetRoot(),
                                  {"json/wirebodyPistols.json", "json/buyButton.json"}};
    GameHarness game{kFrameHd, assets.root()};
    game.launch();
    auto* menu = dynamic_cast<FrontEndScene*>(game.runningScene()->getChildByTag(kFrontEndLayerTag));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->figure, nullptr);
    EXPECT_EQ(game.logs().count("no preview figure"), 1);
    // The menu goes straight from the title to the hats page without its buttons.
    menu->changeState(kStateTitle, kStateCustomiseHats);
    game.advance(kPageChange);
    auto* store = dynamic_cast<CustomiseBaseLayer*>(menu->currentPage);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->buyButton, nullptr);
    EXPECT_EQ(game.logs().count("no skeleton data for buyButton.json"), 1);
    // Selecting tile 1 still sets the buy mode and the selection, though no button is drawn; back
    // still leads home.
    const StoreItem* tile = store->tiles[1];
    game.tap(onScreen(tile));
    EXPECT_EQ(store->buyMode, kBuyModeBuy);
    EXPECT_EQ(store->selectedIndex, 1);
    game.tap(onScreen(store->backButton));
    game.advance(kPageChange);
    EXPECT_EQ(menu->currentState, kStateCustomiseHome);
}

} // namespace
} // namespace kovra::test
