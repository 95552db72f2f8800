// Achievements and award items through the harness with a signed-in scripted service: what a game
// over posts and grants, the popups one after another (in pixels too), the new marks, the bonus
// item's colour by page, a save that fails its check, purchases, thief drops, and the tables against
// the catalogue.
#include "game/shell/AchievementManager.h"

#include "engine/platform/UserDefault.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/frontend/FrontEndScene.h"
#include "game/rounds/GameScene.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/AwardRules.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/GameServiceIds.h"
#include "game/shell/KovraPopup.h"
#include "game/shell/PopupRules.h"
#include "game/shell/SceneTags.h"
#include "tests/support/FakeGameService.h"
#include "tests/support/GameHarness.h"
#include "tests/support/LayerPopups.h"
#include "tests/support/RecordingPlayLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kovra::test {
namespace {

// Each test runs the launched game with a scripted game service that is already signed in, and
// with a recording play layer as the screen that receives the popups.
class AchievementManagerTest : public GameTest {
protected:
    // The raw pointer is taken before the move because `fake` is empty afterwards. The service
    // object itself is then owned by the app's platform, so `service` stays usable for the whole
    // test.
    void SetUp() override {
        auto fake = std::make_unique<FakeGameService>();
        service = fake.get();
        game.app().platform.gameService = std::move(fake);
        game.app().platform.gameServiceViews = std::make_unique<RecordingGameServiceViews>();
        game.launch();
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile("s2.plist");
        // Sign-in happens on the scripted service, and one frame is stepped before the first
        // screen is made.
        service->signIn();
        game.step();
        newScreen();
    }

    // A fresh play layer, without the round's own nodes, to take the popups.
    void newScreen() {
        // Each call runs a new layer under kPlayLayerTag and repoints `screen`, so `popups()` and
        // later grants see only this layer's popups.
        screen = makeNode<RecordingPlayLayer>();
        game.runNode(screen, kPlayLayerTag);
    }

    std::vector<KovraPopup*> popups() const { return popupsOn(screen); }
    static std::string caption(const KovraPopup* popup) {
        return popup->captionLabel->mainLabel->getString();
    }
    static std::string title(const KovraPopup* popup) { return popup->titleLabel->mainLabel->getString(); }
    // The mask is read as unsigned so that a high bit such as 0x80000000 tests the same as a low
    // one.
    bool owns(ItemCategory category, std::uint32_t bit) {
        return (static_cast<std::uint32_t>(game.app().getEquipmentInt(category)) & bit) != 0;
    }

    // The manager is a shared singleton. Per-row isolation therefore comes from resetting the
    // save, the screen and the posted subjects, not from a new manager.
    AchievementManager& manager() { return *AchievementManager::getInstance(); }
    FakeGameService* service = nullptr;
    GameScene* screen = nullptr;
};

// Rows pair a weapon mode, score and rounds-since-menu with what is posted and granted. For
// example, shotgun at 1499 posts nothing, while 1500 posts its pro achievement and grants ASSAULT
// BOOTS. Already owning that boot still posts the achievement but shows no popup.
TEST_F(AchievementManagerTest, AGameOverPostsItsAchievementsAndGrantsTheirItems) {
    struct Case {
        int mode;
        int score;
        int roundsSinceMenu;
        bool alreadyOwned;
        std::vector<std::string> posted;
        std::vector<std::string> granted;
    };
    const Case cases[] = {
        {0, 1500, 1, false, {"kAchKVWB2PistolPro"}, {}},
        {1, 1500, 1, false, {"kAchKVWB2PaintballPro"}, {}},
        {2, 1499, 1, false, {}, {}},
        {2, 1500, 1, false, {"kAchKVWB2ShotgunPro"}, {"ASSAULT BOOTS"}},
        {2, 1500, 1, true, {"kAchKVWB2ShotgunPro"}, {}},
        {3, 40, 2, false, {"kAchKVWB2Play2Lazorz"}, {"ROBOT ANTENNAE"}},
        {0, 0, 3, false, {"kAchKVWB2Play2Pistols"}, {"SHARPSHOOTER SHADES"}},
        {4,
         1500,
         2,
         false,
         {"kAchKVWB2UziPro", "kAchKVWB2Play2Uzi"},
         {"GREY MILITARY CUT", "DAPPER MOUSTACHE"}},
        {5, 2000, 2, false, {}, {}},
        {-1, 2000, 2, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + ", score " + std::to_string(c.score) + ", rounds " +
                     std::to_string(c.roundsSinceMenu));
        // Each row starts from a reset save, a fresh screen and an empty list of posted subjects,
        // so it sees only its own results.
        game.app().resetSaveFile();
        newScreen();
        service->achievements.subjects.clear();
        if (c.alreadyOwned) {
            // Bit 16384 in Shoes is the ASSAULT BOOTS bit, the same one the shotgun pro award
            // would grant.
            game.app().addOwnedItem(ItemCategory::Shoes, 16384);
        }
        game.app().roundsSinceMenu = c.roundsSinceMenu;
        manager().checkAchievementsForGameover(c.mode, c.score, screen);
        EXPECT_EQ(service->achievements.subjects, c.posted);
        // Popups are read in order on the screen, so the captions also check the order of the
        // grants. Every one must carry the achievement title.
        std::vector<std::string> captions;
        for (const KovraPopup* popup : popups()) {
            captions.push_back(caption(popup));
            EXPECT_EQ(title(popup), "ACHIEVEMENT ITEM!");
        }
        EXPECT_EQ(captions, c.granted);
    }
    // Only the mode 5 row writes this log line. Mode -1 posts nothing without it, so the count
    // over the whole loop is exactly 1.
    EXPECT_EQ(game.logs().count("weapon mode 5 has no achievements; nothing is posted"), 1);
}

// Uzi at 1500 after two rounds earns both uzi awards. The second popup stays hidden until the
// first is dismissed.
TEST_F(AchievementManagerTest, GrantsShowOneAfterAnotherWithTheirSoundAndColour) {
    game.app().roundsSinceMenu = 2;
    manager().checkAchievementsForGameover(4, 1500, screen);
    const std::vector<KovraPopup*> shown = popups();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[0]->isVisible());
    EXPECT_FALSE(shown[1]->isVisible());
    EXPECT_EQ(shown[0]->overlayPieces[0]->getColor(), kAchievementItemColour);
    const KovraPopup& first = *shown[0];
    // The message keeps the title's scale, shrunk only by the factor messageShrink gives for its
    // own text.
    EXPECT_FLOAT_EQ(first.messageLabel->getScaleX(),
                    first.titleLabel->getScaleX() * messageShrink(first.messageLabel->mainLabel->getString()))
        << "the message is as large as the popup's other texts";
    // The message box's top edge may touch, but not cross, the caption box's bottom edge.
    EXPECT_LE(first.messageLabel->getBoundingBox().getMaxY(), first.captionLabel->getBoundingBox().getMinY())
        << "the message stands under the item's name";
    // Each of the two posted achievements is reported at 100 percent.
    EXPECT_EQ(service->reportedPercents, (std::vector<double>{100.0, 100.0}));
    // One frame is stepped so the popup is actually drawn before its pixels are read.
    game.step();

    // The top band of the panel is drawn in the achievement orange (shaded by its frame), seen left
    // of the title standing on it.
    const Rect band = shown[0]->overlayPieces[0]->getBoundingBox();
    // The sample x lies halfway between the band's left edge and the title's left edge, so it hits
    // the band and never the title's glyphs.
    const float beside = (band.getMinX() + shown[0]->titleLabel->getBoundingBox().getMinX()) / 2;
    const Color4B drawn = game.pixel(shown[0]->convertToWorldSpace(Vec2(beside, band.getMidY())));
    // The thresholds describe orange without an exact colour, since the frame shades it. Red must
    // be above 150 and 40 above green, and green must be 80 above blue.
    EXPECT_GT(drawn.r, 150);
    EXPECT_GT(drawn.r, drawn.g + 40);
    EXPECT_GT(drawn.g, drawn.b + 80);

    // The OK button's position is in the popup's own space, so it is converted to world space for
    // the tap.
    game.tap(shown[0]->convertToWorldSpace(shown[0]->okButton->getPosition()));
    EXPECT_TRUE(shown[1]->isVisible());
    // The count of 2 covers both popups: one sound when the first is shown and one when the second
    // is shown after the tap.
    EXPECT_EQ(game.audio().effectPlays("itemPopup.caf"), 2);
}

// After a reset, the granted bit is the only new mark. So both the category's mask slot and its
// stored new-key value must equal that bit exactly.
TEST_F(AchievementManagerTest, AGrantedItemIsOwnedAndMarkedNewInItsCategorysSlot) {
    for (const AwardRow& row : kAwardRows) {
        SCOPED_TRACE(std::string(row.label));
        game.app().resetSaveFile();
        const CategoryInfo& info = *categoryInfo(row.category);
        EXPECT_TRUE(manager().awardItem("T", "M", kBonusItemColour, std::string(row.iconPath).c_str(),
                                        std::string(row.label).c_str(), static_cast<int>(row.category),
                                        static_cast<int>(row.ownedBit), screen));
        EXPECT_TRUE(owns(row.category, row.ownedBit));
        EXPECT_EQ(static_cast<std::uint32_t>(game.app().newItemMasks[info.maskSlot]), row.ownedBit);
        EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey(std::string(info.newKey).c_str()),
                  static_cast<int>(row.ownedBit));
    }
}

// Mode 3's bought-mode item is BIONIC GLASSES. It takes the match-page colour only on the front
// end in the multi weapon-select state. The same state on a play layer keeps the plain bonus
// colour.
TEST_F(AchievementManagerTest, ABoughtModesItemTakesTheMatchPagesColourThere) {
    struct Case {
        bool frontEnd;
        int state;
        Color3B colour;
    };
    const Case cases[] = {{true, kStateWeaponSelectMulti, kBonusItemMatchPageColour},
                          {true, kStateWeaponSelectSingle, kBonusItemColour},
                          {false, kStateWeaponSelectMulti, kBonusItemColour}};
    for (const Case& c : cases) {
        game.app().resetSaveFile();
        Layer* layer = nullptr;
        if (c.frontEnd) {
            FrontEndScene* frontEnd = FrontEndScene::create();
            ASSERT_NE(frontEnd, nullptr);
            game.runNode(frontEnd, kFrontEndLayerTag);
            // The state is set after the scene is running, so the award reads this state and not
            // the one the scene started with.
            frontEnd->currentState = c.state;
            layer = frontEnd;
        } else {
            newScreen();
            layer = screen;
        }
        manager().checkFreeItem(3, static_cast<int>(AwardReason::BoughtMode), layer);
        const std::vector<KovraPopup*> shown = popupsOn(layer);
        ASSERT_EQ(shown.size(), 1u) << "front end " << c.frontEnd << ", state " << c.state;
        const KovraPopup* popup = shown[0];
        EXPECT_EQ(title(popup), "BONUS ITEM!");
        EXPECT_EQ(caption(popup), "BIONIC GLASSES");
        EXPECT_EQ(popup->overlayPieces[0]->getColor(), c.colour);
    }
    newScreen();
    // Both modes go to the same fresh screen, so one empty check covers them together.
    for (const int mode : {0, 1}) {
        manager().checkFreeItem(mode, static_cast<int>(AwardReason::BoughtMode), screen);
    }
    EXPECT_TRUE(popups().empty()) << "pistols and paintball bring no item";
}

// A game over reads the owned mask first, so its check resets the save before the grant; a thief drop
// goes straight to the grant, which then fails.
TEST_F(AchievementManagerTest, ASaveThatFailsItsCheckAtTheGrantClaimsNothing) {
    // The flush writes c1 to storage before the grant reads the save.
    UserDefault::getInstance()->setIntegerForKey("c1", 987654);
    UserDefault::getInstance()->flush();
    EXPECT_FALSE(manager().awardItem(std::string(kThiefItemTitle).c_str(),
                                     std::string(kThiefItemMessage).c_str(), kThiefItemColour,
                                     "shoes/ICONSHOESassaultBoot.png", "ASSAULT BOOTS",
                                     static_cast<int>(ItemCategory::Shoes), 16384, screen));
    EXPECT_TRUE(popups().empty());
    EXPECT_FALSE(owns(ItemCategory::Shoes, 16384));
    EXPECT_EQ(game.app().newItemMasks[categoryInfo(ItemCategory::Shoes)->maskSlot], 0);
    EXPECT_EQ(game.logs().count("\"ASSAULT BOOTS\" was not granted; no popup is shown"), 1);
}

TEST_F(AchievementManagerTest, AThiefDropIsGrantedThroughTheSamePopup) {
    // A category of at least 0 shows that a rare item was actually drawn; the assertions that
    // follow depend on it.
    const StoreItemData item = game.app().awardRareThiefItem();
    ASSERT_GE(item.category, 0);
    EXPECT_TRUE(manager().awardItem(std::string(kRareThiefItemTitle).c_str(),
                                    std::string(kThiefItemMessage).c_str(), kRareThiefItemColour,
                                    item.iconPath.c_str(), item.label.c_str(), item.category,
                                    static_cast<int>(item.ownedBit), screen));
    ASSERT_EQ(popups().size(), 1u);
    EXPECT_EQ(title(popups()[0]), "RARE THIEF ITEM!");
    EXPECT_EQ(caption(popups()[0]), item.label);
    EXPECT_TRUE(owns(static_cast<ItemCategory>(item.category), item.ownedBit));
    // The granted item must have left the rare-item list, so it cannot be drawn again.
    EXPECT_TRUE(std::none_of(game.app().rareThiefItems.begin(), game.app().rareThiefItems.end(),
                             [&](const StoreItemData& left) { return left.label == item.label; }));
}

// A null screen skips only the popup: the grant still succeeds and writes a single log line.
TEST_F(AchievementManagerTest, WithoutAScreenTheItemIsStillGranted) {
    EXPECT_TRUE(
        manager().awardItem("T", "M", kBonusItemColour, "hats/ICONHATpd.png", "P.D. HAT", 0, 4096, nullptr));
    EXPECT_TRUE(owns(ItemCategory::Hats, 4096));
    EXPECT_EQ(game.logs().count("the popup for \"P.D. HAT\" cannot be shown"), 1);
}

// Every purchase milestone reached after one more buy is posted, not only the new one. For
// example, 4 bought before makes 5 and posts Buy1 and Buy5, and 25 makes 26 and posts all four.
TEST_F(AchievementManagerTest, APurchasePostsEveryCountItReached) {
    struct Case {
        int boughtBefore;
        std::vector<std::string> posted;
    };
    const Case cases[] = {
        {0, {"kAchKVWB2Buy1"}},
        {4, {"kAchKVWB2Buy1", "kAchKVWB2Buy5"}},
        {9, {"kAchKVWB2Buy1", "kAchKVWB2Buy5", "kAchKVWB2Buy10"}},
        {25, {"kAchKVWB2Buy1", "kAchKVWB2Buy5", "kAchKVWB2Buy10", "kAchKVWB2Buy20"}},
    };
    for (const Case& c : cases) {
        // Posted subjects are cleared per case, so each list holds only that call's posts.
        service->achievements.subjects.clear();
        manager().postPurchaseAchievements(c.boughtBefore);
        EXPECT_EQ(service->achievements.subjects, c.posted) << c.boughtBefore;
    }
}

// ---- The tables ----

TEST(AwardRules, EveryAwardIsACatalogueRowAndEveryIdentifierTheServicesOwn) {
    // Each award must appear in the store table for its category and bit with the same bit and
    // icon. Looking it up by weapon mode and reason must return this very row, so no earlier row
    // shares that key.
    for (const AwardRow& row : kAwardRows) {
        const std::vector<StoreItemData> table = buildStoreTable(row.category, row.ownedBit, true);
        const auto found = std::find_if(table.begin(), table.end(),
                                        [&](const StoreItemData& item) { return item.label == row.label; });
        ASSERT_NE(found, table.end()) << row.label;
        EXPECT_EQ(found->ownedBit, row.ownedBit) << row.label;
        EXPECT_EQ(found->iconPath, row.iconPath) << row.label;
        EXPECT_EQ(awardRow(row.weaponMode, row.reason), &row);
    }
    // Every pro, play-twice and purchase identifier must be known to the achievement table.
    for (const auto& ids : {kProAchievementIds, kPlayTwiceAchievementIds}) {
        for (const std::string_view id : ids) {
            EXPECT_NE(achievementInfo(id), nullptr) << id;
        }
    }
    for (const PurchaseAchievement& purchase : kPurchaseAchievements) {
        EXPECT_NE(achievementInfo(purchase.id), nullptr) << purchase.id;
    }
    // Pistols have no pro-score award, which matches the pistol row above that posts but grants
    // nothing. Mode 7 has no played-twice award.
    EXPECT_EQ(awardRow(0, AwardReason::ProScore), nullptr);
    EXPECT_EQ(awardRow(7, AwardReason::PlayedTwice), nullptr);
}

} // namespace
} // namespace kovra::test
