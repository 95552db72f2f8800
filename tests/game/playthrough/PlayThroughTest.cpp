// The whole game played as a player meets it, at every frame size, from a clean home: the title, the
// store (an item bought with coins given to the save and worn), settings, statistics and credits, the
// first round (the intro, then the waves) played by touches to game over, the score shared through
// the share panel, free coins claimed, the mode and weapon pages, a match against one scripted opponent
// (search, lobby, countdown, round, placings), and back to the title. On the way it meets the long values
// and the notices a player meets: a purchase refused, an achievement's banner, a round that earns
// coins, a picture saved twice, a balance of five digits, a balance that grows a digit on the page, a
// double-coins round made due, statistics of three digits. Every screen is saved into the gallery and
// probed: not blank, its own marks drawn, its key nodes inside the window, everything on it readable
// (ScreenFit.h), the share picture too; the run must log no missing asset.
#include "app/native/overlay/OverlayGameServiceViews.h"
#include "app/native/overlay/ShareView.h"
#include "app/native/overlay/UrlConfirmView.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/TextureCache.h"
#include "game/frontend/CustomiseIAPLayer.h"
#include "game/frontend/SettingsLayer.h"
#include "game/frontend/StoreRules.h"
#include "game/frontend/WeaponSelectSingleLayer.h"
#include "game/rounds/BasicEnemy.h"
#include "game/rounds/GameOverRules.h"
#include "game/rounds/GameScene.h"
#include "game/rounds/MissDisplay.h"
#include "game/rounds/MultiScene.h"
#include "game/rounds/PlayerCharacter.h"
#include "game/rounds/RoundRules.h"
#include "game/shell/ItemCatalogue.h"
#include "tests/app/native/OverlayTesting.h"
#include "tests/game/frontend/FrontEndFixture.h"
#include "tests/game/frontend/StorePageProbes.h"
#include "tests/game/playthrough/Gallery.h"
#include "tests/game/playthrough/ScreenFit.h"
#include "tests/support/MatchFakes.h"
#include "tests/support/MissingAssetLog.h"
#include "tests/support/PixelProbes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace kovra::test {
namespace {

// The art each frame size must load: the folder its sprite sheet comes from and the content scale.
struct ArtChoice {
    const char* folder;
    float contentScale;
};

// Picks by the frame's height first, in the order shown, so a height matching an earlier constant
// wins. Only the hd fallback looks at the width: a frame as wide as kFrameWideHd expects
// 1.1764705, and any other unmatched frame expects 1.0. For example, a frame with kFrameSixPlus's
// height expects the "sixplus" folder at 0.75.
ArtChoice expectedArt(FrameSize frame) {
    if (frame.height == kFrameSd.height) {
        return {"sd", 1.0f};
    }
    if (frame.height == kFrameIpadHd.height) {
        return {"ipadhd", 1.0f};
    }
    if (frame.height == kFrameSixPlus.height) {
        return {"sixplus", 0.75f};
    }
    return {"hd", frame.width == kFrameWideHd.width ? 1.1764705f : 1.0f};
}

// The middle of a node's box in design points.
Vec2 middleOf(const Node* node) {
    // Used both as a tap point and as a pixel probe point, so it must be where the node is
    // actually drawn.
    const Rect box = worldBox(node);
    return {box.getMidX(), box.getMidY()};
}

// Gives the main label's text only for a DoubleLabel that has one. Null or any other kind of node
// gives an empty string, so a comparison fails instead of crashing.
std::string textOf(const Node* node) {
    const auto* label = dynamic_cast<const DoubleLabel*>(node);
    return label != nullptr && label->mainLabel != nullptr ? label->mainLabel->getString() : "";
}

// Walks from the node up through every parent, because a hidden ancestor hides the node even when
// its own flag is set. A null node gives false: the loop does not run and the final check fails.
bool shown(const Node* node) {
    for (const Node* n = node; n != nullptr; n = n->getParent()) {
        if (!n->isVisible()) {
            return false;
        }
    }
    return node != nullptr;
}

// Each instantiation runs the whole walk once, at the one frame size given as its parameter.
class PlayThroughTest : public FrontEndTest, public testing::WithParamInterface<FrameSize> {
protected:
    // The gallery gets the same frame size as the fixture, so the saved screens belong to this
    // run's frame.
    PlayThroughTest() : FrontEndTest(GetParam()), gallery(GetParam()) {}

    // The fakes go in before launch() and signIn(), so they are in place from the first frame the
    // game runs.
    void SetUp() override {
        FrontEndTest::SetUp();
        matching = installFake<MatchingGameService>(game.app().platform.gameService);
        // The game service's own panels and banners, as the host shows them.
        game.app().platform.gameServiceViews = std::make_unique<OverlayGameServiceViews>(*matching);
        // The fixture's own service pointer is set to the same fake, so the fixture helpers and
        // this test act on one object.
        gameService = matching;
        installFake<RecordingMatchmakerViews>(game.app().platform.matchmakerViews);
        launch();
        signIn();
        // A pixel two points in from the left edge at mid height, taken after sign-in. Later
        // checks treat it as the empty backdrop that drawn nodes must differ from.
        background = game.pixel({2, game.app().winSize.height / 2});
    }

    void TearDown() override {
        // Checks the whole log, not only the lines after the last snap, so an asset that goes
        // missing after the final screen still fails the run.
        EXPECT_EQ(missingAssetLines(game.logs()), std::vector<std::string>{}) << "in the whole run";
        FrontEndTest::TearDown();
    }

    // ---- Each screen ----

    // Lets the screen settle, saves it into the gallery and checks what every screen must: drawn (not
    // one flat colour), its key nodes inside the window, and no missing asset logged since the last.
    void snap(const std::string& name, const std::string& caption, const std::vector<const Node*>& keyNodes) {
        // Half a second of game time lets transitions and fades finish before the frame is saved
        // and probed.
        game.advance(0.5f);
        EXPECT_NE(gallery.save(game, name, caption), "") << name;
        const Size size = Director::getInstance()->getVisibleSize();
        // At least two distinct colours over the visible area is the floor for "something was
        // drawn".
        EXPECT_GE(distinctColours(game, Vec2(size.width, size.height)), 2) << name << ": a blank frame";
        for (const Node* node : keyNodes) {
            // Hidden and null nodes are skipped, so a key-node list may name nodes that a given
            // page does not show, such as a missing tag or a hidden coin counter.
            if (shown(node)) {
                expectInsideWindow(name, worldBox(node));
            }
        }
        // Each fault is a separate non-fatal failure, so one run reports every unreadable item on
        // every screen.
        for (const std::string& fault : screenFitFaults()) {
            ADD_FAILURE() << name << ": " << fault;
        }
        const std::vector<std::string> lines = game.logs().lines();
        const std::vector<std::string> fresh(
            lines.begin() + static_cast<long>(std::min(logsChecked, lines.size())), lines.end());
        logsChecked = lines.size();
        EXPECT_EQ(missingAssetLines(fresh), std::vector<std::string>{}) << name;
    }

    void expectInsideWindow(const std::string& name, Rect box) {
        const Vec2 origin = Director::getInstance()->getVisibleOrigin();
        const Size size = Director::getInstance()->getVisibleSize();
        constexpr float kSlack = 1.0f; // rounding of the art's edges
        // All four edges are compared in design points against the visible rectangle. With origin
        // (0, 0) and size 480 x 320, a box whose right edge is at 480.8 passes and one at 481.2
        // fails.
        EXPECT_TRUE(box.getMinX() >= origin.x - kSlack && box.getMinY() >= origin.y - kSlack &&
                    box.getMaxX() <= origin.x + size.width + kSlack &&
                    box.getMaxY() <= origin.y + size.height + kSlack)
            << name << ": a key node at (" << box.origin.x << ", " << box.origin.y << ") size "
            << box.size.width << " x " << box.size.height << " leaves the window of " << size.width << " x "
            << size.height;
    }

    // The page's shootable buttons, the logo and the coin counter when shown.
    std::vector<const Node*> menuNodes() const {
        // Only direct children of the page that are ShootButtons are collected. The logo, coin
        // counter and figure are always listed and are filtered later by shown().
        std::vector<const Node*> nodes{frontEnd()->logo, frontEnd()->coinsLabel, frontEnd()->figure};
        for (const Node* child : page()->getChildren()) {
            if (dynamic_cast<const ShootButton*>(child) != nullptr) {
                nodes.push_back(child);
            }
        }
        return nodes;
    }
    // Needs a store page: storePage() is dereferenced without a check, so this is only called
    // while one is shown.
    std::vector<const Node*> storeNodes() const {
        std::vector<const Node*> nodes = menuNodes();
        const CustomiseBaseLayer* store = storePage();
        for (const Node* piece : store->windowPieces) {
            nodes.push_back(piece);
        }
        for (const Node* tile : store->tiles) {
            nodes.push_back(tile);
        }
        nodes.insert(nodes.end(), {store->headerLabel, store->headerIcon, store->pageLabel});
        return nodes;
    }
    // Only visible popups contribute, each with its box, both buttons and its title.
    static std::vector<const Node*> popupNodes(const Node* layer) {
        std::vector<const Node*> nodes;
        for (const KovraPopup* popup : popupsOn(layer)) {
            if (popup->isVisible()) {
                nodes.insert(nodes.end(), {popup, popup->okButton, popup->noButton, popup->titleLabel});
            }
        }
        return nodes;
    }
    // Empty when no overlay view is up, so a snap then checks no key nodes.
    static std::vector<const Node*> overlayNodes() {
        std::vector<const Node*> nodes;
        if (const OverlayView* view = shownOverlayView()) {
            for (const OverlayButton* button : view->getButtons()) {
                nodes.push_back(button);
            }
        }
        return nodes;
    }

    // A store page: its snap and its window, header, back button and tiles drawn, the header's text.
    void snapStorePage(const std::string& name, const std::string& caption, const std::string& header) {
        // The snap runs before the header assertion, so a wrong page is still saved into the
        // gallery for inspection.
        snap(name, caption, storeNodes());
        expectStorePageDrawn(game, storePage(), background, name);
        ASSERT_NE(storePage()->headerLabel, nullptr) << name;
        EXPECT_EQ(storePage()->headerLabel->mainLabel->getString(), header) << name;
    }
    void snapPopup(const std::string& name, const std::string& caption, const Node* layer,
                   const std::string& title) {
        snap(name, caption, popupNodes(layer));
        const std::vector<KovraPopup*> all = popupsOn(layer);
        // The first visible popup in popupsOn's order is the one whose title and OK button are
        // checked.
        const auto up =
            std::find_if(all.begin(), all.end(), [](const KovraPopup* p) { return p->isVisible(); });
        ASSERT_NE(up, all.end()) << name;
        EXPECT_EQ((*up)->titleLabel->mainLabel->getString(), title) << name;
        EXPECT_TRUE(drawnOver(game, (*up)->okButton, background)) << name;
    }
    void snapOverlay(const std::string& name, const std::string& caption) {
        snap(name, caption, overlayNodes());
        ASSERT_NE(shownOverlayView(), nullptr) << name;
        // The colour 40 points above the first button's middle is taken as the panel's colour.
        // Each button must then differ from it. at(0) requires the view to have at least one
        // button.
        const Color4B panel = game.pixel(middleOf(shownOverlayView()->getButtons().at(0)) + Vec2(0, 40));
        for (const OverlayButton* button : shownOverlayView()->getButtons()) {
            EXPECT_TRUE(drawnOver(game, button, panel)) << name << ": a button";
        }
    }

    // ---- The walk's parts ----

    void checkArt() {
        const ArtChoice art = expectedArt(GetParam());
        EXPECT_FLOAT_EQ(Director::getInstance()->getContentScaleFactor(), art.contentScale);
        // The sheet's resolved full path must contain "/<folder>/s2.png", and the texture cache
        // must hold a texture under that same path. Together these show the menu drew from the
        // expected folder and not from a fallback.
        const std::string sheet = FileUtils::getInstance()->fullPathForFilename("s2.png");
        EXPECT_NE(sheet.find(std::string("/") + art.folder + "/s2.png"), std::string::npos) << sheet;
        EXPECT_NE(Director::getInstance()->getTextureCache()->getTextureForKey(sheet), nullptr)
            << "the menu drew from " << sheet;
    }

    void visitTitle(const std::string& name, const std::string& caption) {
        // A hard stop: the later pixel checks would probe the wrong page if the state were
        // anything else.
        ASSERT_EQ(frontEnd()->currentState, kStateTitle);
        snap(name, caption, menuNodes());
        // The logo's on-screen point must show a colour other than the backdrop.
        EXPECT_TRUE(coloursDiffer(game.pixel(onScreen(frontEnd()->logo)), background)) << name << ": logo";
        for (const int tag : {kStateModeSelect, kStateSettings, kStateCustomiseHome}) {
            EXPECT_TRUE(drawnOver(game, button(tag), background)) << name << ": button " << tag;
        }
    }

    // A hat bought with coins given to the save, worn at once, then taken off and put on again: it shows
    // on the preview figure's head.
    void buyAndWearAHat() {
        // A copy: buying rebuilds the table.
        const auto forSale =
            std::find_if(app().hatsTable.begin(), app().hatsTable.end(),
                         [](const StoreItemData& item) { return !item.isOwned() && item.price > 0; });
        // The walk needs at least one hat that is not owned and costs more than zero.
        ASSERT_NE(forSale, app().hatsTable.end());
        const StoreItemData bought = *forSale;
        const StoreItemData* hat = &bought;
        // addToCoins adds the difference, so the balance becomes exactly the price plus 40. For
        // example, a price of 60 with 10 coins adds 90, giving 100; after the purchase 40 remain,
        // as checked further down.
        app().addToCoins(hat->price + 40 - app().coins, false);
        shoot(button(kStateCustomiseHats));
        ASSERT_EQ(frontEnd()->currentState, kStateCustomiseHats);
        snapStorePage("store-hats", "HATS: the hats for sale on the grid, the coins given to the save",
                      "HATS");
        expectTilesDrawn(game, storePage(), "store-hats");
        // Selecting the tile, then pressing the action button, opens the BUY ITEM? confirmation.
        tapItem(hat->itemIndex);
        pressAction();
        snapPopup("store-buy-confirm", "BUY ITEM? over the hats page", frontEnd(), "BUY ITEM?");
        // Accepts the purchase.
        pressPopup();
        // The first purchase completes an achievement: the service says so and its banner shows.
        matching->acknowledgeAchievements(true);
        // One frame lets the service's answer reach the overlay, so the banner is up for the next
        // snaps.
        game.step();
        snapPopup("store-bought", "ITEM BOUGHT!: the hat is worn; the achievement's banner", frontEnd(),
                  "ITEM BOUGHT!");
        pressPopup();
        snapStorePage("store-bought-banner", "the achievement's banner over the hats page", "HATS");
        // The banner goes before the figure's head is looked at: it may stand over the figure.
        game.advance(SystemOverlayHost::kToastSeconds);
        EXPECT_EQ(app().equipped.hat, hat->itemIndex);
        EXPECT_EQ(app().coins, 40);
        // The figure's hat attachment name; a non-empty name means a hat is attached, and it is
        // kept to compare after re-equipping.
        const std::string worn = attachmentIn(frontEnd()->figure, "hat");
        EXPECT_NE(worn, "");
        // Once an item is bought and worn, the action button becomes unequip. Pressing it takes
        // the hat off, and the mode then turns to equip.
        ASSERT_EQ(storePage()->buyMode, kBuyModeUnequip);
        pressAction();
        game.step();
        // Probes taken with the hat off. The same probes are taken again with it on, and the two
        // sets are paired by index.
        const std::vector<Color4B> bare = headPixels();
        EXPECT_EQ(attachmentIn(frontEnd()->figure, "hat"), "");
        ASSERT_EQ(storePage()->buyMode, kBuyModeEquip);
        pressAction();
        game.step();
        EXPECT_EQ(attachmentIn(frontEnd()->figure, "hat"), worn);
        EXPECT_EQ(app().equipped.hat, hat->itemIndex);
        const std::vector<Color4B> dressed = headPixels();
        int changed = 0;
        // Out of the 128 probes, at least 8 must change colour between bare and dressed for the
        // hat to count as drawn.
        for (std::size_t i = 0; i < bare.size(); ++i) {
            changed += coloursDiffer(bare[i], dressed[i]) ? 1 : 0;
        }
        EXPECT_GE(changed, 8) << "the hat is drawn on the figure's head";
        snapStorePage("store-hat-worn", "the bought hat worn by the preview figure", "HATS");
        // Kept so the round can check that its figure wears the same attachment.
        boughtHat = worn;
        refuseADearerHat();
        shoot(storePage()->backButton);
    }

    // The 40 coins left do not buy another hat: asked to buy one, the store says so and offers more
    // coins, declined.
    void refuseADearerHat() {
        // The hat must cost more than the 40 coins left and have a tile on the current page, since
        // tapItem can only select what is shown.
        const auto dearer =
            std::find_if(app().hatsTable.begin(), app().hatsTable.end(), [this](const auto& item) {
                return !item.isOwned() && item.price > app().coins && tileOf(item.itemIndex) != nullptr;
            });
        ASSERT_NE(dearer, app().hatsTable.end());
        tapItem(dearer->itemIndex);
        pressAction();
        pressPopup(); // BUY ITEM?
        snapPopup("store-too-few-coins", "ERROR PURCHASING: too few coins for another hat", frontEnd(),
                  "ERROR PURCHASING");
        // false answers the popup's second button, turning down the offer of more coins.
        pressPopup(false);
    }

    // Probes over the top third of the preview figure.
    std::vector<Color4B> headPixels() const {
        // 16 columns span the figure's full width. 8 rows are spaced by a 24th of its height from
        // the top, so the deepest row centre sits 7.5/24 of the way down, inside the top third.
        // For a box 240 points tall, the rows fall 5, 15, ..., 75 points below the top. The order
        // is fixed, so two calls pair up by index.
        const Rect box = worldBox(frontEnd()->figure);
        std::vector<Color4B> pixels;
        for (int column = 0; column < 16; ++column) {
            for (int row = 0; row < 8; ++row) {
                pixels.push_back(
                    game.pixel({box.getMinX() + box.size.width * (static_cast<float>(column) + 0.5f) / 16,
                                box.getMaxY() - box.size.height * (static_cast<float>(row) + 0.5f) / 24}));
            }
        }
        return pixels;
    }

    void visitStore() {
        shoot(button(kStateCustomiseHome));
        ASSERT_EQ(frontEnd()->currentState, kStateCustomiseHome);
        snapStorePage("store-home", "CUSTOMIZE: the store's home with its six categories and GET COINS",
                      "CUSTOMIZE");
        // Runs from the hats page and leaves the walk back on the store's home.
        buyAndWearAHat();
        struct Category {
            int state;
            const char* name;
            const char* header;
        };
        for (const Category& c : {Category{kStateCustomiseHair, "store-hair", "HAIR"},
                                  Category{kStateCustomiseTorso, "store-torso", "TORSO"},
                                  Category{kStateCustomiseShoes, "store-shoes", "SHOES"},
                                  Category{kStateCustomiseGlasses, "store-glasses", "GLASSES"},
                                  Category{kStateCustomiseFace, "store-face", "FACE"}}) {
            shoot(button(c.state));
            ASSERT_EQ(frontEnd()->currentState, c.state);
            // Previews the fifth item of each category, so every category needs at least five
            // items.
            tapItem(storePage()->items[4].itemIndex);
            snapStorePage(c.name, std::string(c.header) + ": an item for sale previewed on the figure",
                          c.header);
            expectTilesDrawn(game, storePage(), c.name);
            shoot(storePage()->backButton);
        }
        shoot(button(kStateGetCoins));
        snapStorePage("store-get-coins", "GET COINS: the two free-coin offers", "GET COINS");
        // Two backs: from GET COINS to the store's home, then from the home to the title.
        shoot(storePage()->backButton);
        shoot(storePage()->backButton);
    }

    void visitSettings(const std::string& name) {
        shoot(button(kStateSettings));
        ASSERT_EQ(frontEnd()->currentState, kStateSettings);
        snapStorePage(name, "SETTINGS: music, sound effects, alerts, ranks, achievements, stats, credits",
                      "SETTINGS");
    }

    void visitSettingsPages() {
        visitSettings("settings");
        // The later settings buttons are reached through this cast, so the page must really be a
        // SettingsLayer.
        auto* settings = pageAs<SettingsLayer>();
        ASSERT_NE(settings, nullptr);
        // A settings button acts 0.25 s after its hit, and the page change follows.
        shoot(settings->buttonWithTag(SettingsLayer::kStats));
        // Waits out the delay and the page change before the state is checked.
        game.advance(kPageChange);
        ASSERT_EQ(frontEnd()->currentState, kStateStats);
        snapStorePage("stats", "STATS: the lifetime statistics of a clean save", "STATS");
        shoot(storePage()->backButton);
        shoot(pageAs<SettingsLayer>()->buttonWithTag(SettingsLayer::kCredits));
        game.advance(kPageChange);
        ASSERT_EQ(frontEnd()->currentState, kStateCredits);
        snapStorePage("credits", "CREDITS", "CREDITS");
        shoot(storePage()->backButton);
        // Runs from the settings page and leaves it there. The back that follows returns to the
        // title.
        visitRanks();
        shoot(storePage()->backButton);
    }

    // RANKS opens the game service's leaderboards over the settings page.
    void visitRanks() {
        shoot(pageAs<SettingsLayer>()->buttonWithTag(SettingsLayer::kLeaderboards));
        game.advance(kPageChange);
        // Every pending leaderboard request gets the same two rows, whatever the board's name.
        matching->boards.answerAll([](const std::string&) {
            return std::vector<BoardRow>{{1, "Alpha", 2450, false}, {2, "Tester", 47, true}};
        });
        matching->ranks.answerAll([](const std::string& board) { return RankAnswer{board, 2, 47, 2}; });
        // One frame lets the answers reach the overlay before it is saved.
        game.step();
        snapOverlay("settings-ranks", "RANKS: the game service's leaderboards over the settings page");
        tapOverlayButton(game, "CLOSE");
        game.advance(0.2f);
        EXPECT_EQ(shownOverlayView(), nullptr);
    }

    // Statistics a long-time player has: three digits each.
    void visitStatsWithLongValues() {
        // Each value is written to the save under its key before the stats page is opened, so the
        // page reads them as it builds. The walk must already be on the settings page.
        for (const auto& [key, value] :
             {std::pair{"l1", 888}, {"l2", 345}, {"l3", 123}, {"l4", 456}, {"l5", 321}, {"l6", 999}}) {
            saveInteger(key, value);
        }
        shoot(pageAs<SettingsLayer>()->buttonWithTag(SettingsLayer::kStats));
        game.advance(kPageChange);
        ASSERT_EQ(frontEnd()->currentState, kStateStats);
        snapStorePage("stats-long-values", "STATS of a long-time player: three digits each", "STATS");
        shoot(storePage()->backButton);
    }

    // ---- The round ----

    Vec2 panelPoint(int panel) const { return middleOf(round->panelAreas[static_cast<std::size_t>(panel)]); }
    BasicEnemy* enemy(int panel) const { return round->enemies[static_cast<std::size_t>(panel)]; }
    std::vector<const Node*> roundNodes() const {
        std::vector<const Node*> nodes{round->scoreLabel, round->pauseButton, round->player->currentFigure};
        for (const Node* mark : round->missDisplay->marks) {
            nodes.push_back(mark);
        }
        return nodes;
    }
    // Waits up to 10 s of game time for every listed panel's enemy to be active, then 0.3 s more
    // before shooting.
    void waitForEnemies(std::initializer_list<int> panels) {
        ASSERT_TRUE(game.stepUntil(
            [&] {
                return std::all_of(panels.begin(), panels.end(), [this](int p) { return enemy(p)->active; });
            },
            10.0f));
        game.advance(0.3f);
    }
    // One finger per panel, all in one frame, then frames until the shot is resolved.
    void shootPanels(std::initializer_list<int> panels) {
        int finger = 0;
        for (const int panel : panels) {
            game.down(finger++, panelPoint(panel));
        }
        game.step();
        finger = 0;
        for (const int panel : panels) {
            game.up(finger++, panelPoint(panel));
        }
        // Up to half a second for the round to resolve its pending taps. The result is not
        // asserted; the callers' loops wait on the same count.
        game.stepUntil([this] { return round->pendingTapCount == 0; }, 0.5f);
    }
    // The lowest-numbered of panels 0 to 5 whose enemy is out, not dying and still has hits to
    // take. -1 when there is none, and the callers then step instead.
    int targetPanel() const {
        for (int panel = 0; panel < 6; ++panel) {
            if (enemy(panel)->active && !enemy(panel)->dying && enemy(panel)->hitsLeft > 0) {
                return panel;
            }
        }
        return -1;
    }

    void playIntro() {
        waitForEnemies({1});
        snap("round-intro", "the intro round: the first enemy out and \"Tap enemies to shoot!\"",
             roundNodes());
        EXPECT_EQ(round->promptLabel->mainLabel->getString(), "Tap enemies to shoot!");
        EXPECT_TRUE(drawnOver(game, round->promptLabel, background));
        // The enemy is compared with the pixel at the middle of the bottom edge, not with the
        // backdrop sampled on the menu.
        EXPECT_TRUE(drawnOver(game, enemy(1)->skeleton, game.pixel({round->visibleSize.width / 2, 2})));
        shootPanels({1});
        // The intro's second step needs panels 1 and 4 out together.
        waitForEnemies({1, 4});
        snap("round-intro-both", "the intro's second step: two enemies to shoot at once", roundNodes());
        EXPECT_EQ(round->promptLabel->mainLabel->getString(), "Now shoot both at once!");
        shootPanels({1, 4});
        ASSERT_TRUE(
            game.stepUntil([this] { return round->promptLabel->mainLabel->getString() == "READY?"; }, 5.0f));
        game.advance(0.4f);
        snap("round-ready", "READY? sliding across before the first wave", roundNodes());
    }

    // Shoots every enemy as it comes out until the kills reach the count, then lets one fire.
    void playWavesToGameOver(int kills) {
        // The waves only take shots once shooting is enabled, given at most 5 s after the intro.
        ASSERT_TRUE(game.stepUntil([this] { return round->shootingEnabled; }, 5.0f));
        bool snapped = false;
        // Stops at the kill target, at game over, or once 600 s of game time have passed in the
        // whole run.
        while (round->kills < kills && !round->gameOver && game.elapsed() < 600.0f) {
            // No new target is chosen while taps are still pending, so a shot is never fired twice
            // at one enemy.
            const int panel = round->pendingTapCount == 0 ? targetPanel() : -1;
            if (panel < 0) {
                game.step();
                continue;
            }
            // Saved once, when the kills first reach half the target; with a target of 12, that is
            // at the sixth kill.
            if (!snapped && round->kills >= kills / 2) {
                snapped = true;
                snap("round", "the waves: an enemy out, the score line and the miss marks", roundNodes());
                EXPECT_TRUE(drawnOver(game, round->scoreLabel, background)) << "score line";
            }
            shootPanels({panel});
            // gradeSnapped is a member, so this screen is saved once for the whole run, at the
            // first shot on panel 0 or 3.
            if (!gradeSnapped && panel % 3 == 0) {
                gradeSnapped = true;
                snap("round-grade", "a hit on a top panel: its grade under the score line", roundNodes());
            }
        }
        EXPECT_GE(round->kills, kills);
        // The points of further perfect hits, until the round has earned ten coins.
        while (round->roundCoins < 10) {
            // Scores added directly, bypassing enemies, until the round's coins reach 10, so the
            // game-over page shows a round that earned coins.
            round->addToScore(gradeFor(0.0f).points);
        }
        // The score line must show the score's digits as a substring, whatever its prefix.
        EXPECT_NE(round->scoreLabel->mainLabel->getString().find(std::to_string(round->score)),
                  std::string::npos)
            << round->scoreLabel->mainLabel->getString();
        // With no more shots fired, the round must end within 30 s.
        ASSERT_TRUE(game.stepUntil([this] { return round->gameOver; }, 30.0f)) << "an enemy fires";
    }

    std::vector<const Node*> gameOverNodes() const {
        std::vector<const Node*> nodes{round->playButton, round->backButton};
        for (const int tag :
             {kRankValueTag, kGameOverTitleTag, kCoinLineTag, kEarnCoinsTag, kCustomiseTag, kShareTag}) {
            // getChildByTag may give null for a tag the page lacks. snap skips such nodes through
            // shown().
            nodes.push_back(round->getChildByTag(tag));
        }
        return nodes;
    }

    void showGameOver() {
        game.advance(kGameOverPanelSeconds);
        int popup = 0;
        // Popups are numbered from 1 in the order they appear. One frame between answers lets the
        // next popup show. The loop ends when none is visible or an answer fails.
        while (pressShownPopupAfterSnap(++popup)) {
            game.step();
        }
        snap("game-over", "GAME OVER: score, best, world rank, coins, and quit, store, share and retry",
             gameOverNodes());
        EXPECT_EQ(textOf(round->getChildByTag(kGameOverTitleTag)), "GAME OVER");
        for (const Node* button :
             {static_cast<const Node*>(round->shareButton), static_cast<const Node*>(round->customiseButton),
              static_cast<const Node*>(round->playButton), static_cast<const Node*>(round->backButton)}) {
            // Compared with the top-left corner pixel, since the game-over page's backdrop differs
            // from the menu one.
            EXPECT_TRUE(drawnOver(game, button, game.pixel({2, 2}))) << "a game-over button";
        }
    }
    // The round's own popups after its end (first round, items won), each saved, then answered.
    bool pressShownPopupAfterSnap(int number) {
        const std::vector<KovraPopup*> all = popupsOn(round);
        const auto up =
            std::find_if(all.begin(), all.end(), [](const KovraPopup* p) { return p->isVisible(); });
        // No visible popup means the round has none left to answer.
        if (up == all.end()) {
            return false;
        }
        const std::string title = (*up)->titleLabel->mainLabel->getString();
        snapPopup("game-over-popup-" + std::to_string(number), title + " at game over", round, title);
        return pressShownPopup(round);
    }

    void shareTheScore() {
        game.tap(middleOf(round->shareButton));
        game.advance(0.3f);
        snapPopup("share-question", "SHARE SCORE? with the score picture", round, "SHARE SCORE?");
        // Each fault in the score picture is its own failure.
        for (const std::string& fault : sharePictureFaults(*round)) {
            ADD_FAILURE() << "share picture: " << fault;
        }
        const std::string picture = FileUtils::getInstance()->getWritablePath() + kSharePictureFile;
        EXPECT_TRUE(std::filesystem::exists(picture)) << picture;
        ASSERT_TRUE(pressShownPopup(round));
        game.step();
        ASSERT_NE(dynamic_cast<ShareView*>(shownOverlayView()), nullptr) << "the share panel";
        snapOverlay("share-panel", "the share panel: copy the text, save the picture, open the link");
        // Pressed twice, 0.2 s apart, so the panel meets a picture saved twice.
        for (int press = 0; press < 2; ++press) {
            tapOverlayButton(game, "SAVE PICTURE");
            game.advance(0.2f);
        }
        // At least one file must be inside the "shared" folder of the writable path.
        const std::filesystem::path shared = FileUtils::getInstance()->getWritablePath() + "shared";
        EXPECT_TRUE(std::filesystem::exists(shared) && !std::filesystem::is_empty(shared))
            << "a picture saved";
        snapOverlay("share-saved-twice", "the share panel after SAVE PICTURE was pressed twice");
        tapOverlayButton(game, "COPY TEXT");
        snapOverlay("share-copied", "the share panel once the text was copied: its button says so");
        tapOverlayButton(game, "CLOSE");
        game.advance(0.2f);
        EXPECT_EQ(shownOverlayView(), nullptr);
    }

    // From five coins, so the counter grows a digit on the page.
    void claimFreeCoins() {
        // The balance is set to exactly 5, one digit.
        app().addToCoins(5 - app().coins, false);
        shoot(button(kStateGetCoins));
        ASSERT_EQ(frontEnd()->currentState, kStateGetCoins);
        // Read once the GET COINS page is open, so the check below measures only the offer's
        // coins.
        const int coins = app().coins;
        tapItem(CustomiseIAPLayer::kSocialPageItem);
        pressAction();
        game.step();
        snapPopup("free-coins-offer", "FREE COIN OFFER! for following the maker's page", frontEnd(),
                  "FREE COIN OFFER!");
        pressPopup();
        game.step();
        ASSERT_NE(dynamic_cast<UrlConfirmView*>(shownOverlayView()), nullptr) << "the link's question";
        snapOverlay("free-coins-link", "the question before the maker's page opens in the browser");
        // The link is turned down, yet the thanks still follow after the delay.
        tapOverlayButton(game, "CANCEL");
        game.advance(CustomiseIAPLayer::kThanksDelay + 0.1f);
        snapPopup("free-coins-thanks", "YOU GOT COINS!", frontEnd(), "YOU GOT COINS!");
        pressPopup();
        EXPECT_EQ(app().coins, coins + CustomiseIAPLayer::kOfferCoins);
        // The counter shows "C", two spaces, then the balance, so 5 coins become "C  30". The two
        // checks agree only while kOfferCoins is 25.
        EXPECT_EQ(frontEnd()->coinsLabel->mainLabel->getString(), "C  " + std::to_string(coins + 25));
        snapStorePage("free-coins-claimed", "GET COINS with one offer left", "GET COINS");
        shoot(storePage()->backButton);
    }

    void visitModeAndWeaponPages() {
        shoot(button(kStateModeSelect));
        ASSERT_EQ(frontEnd()->currentState, kStateModeSelect);
        // The first visit to the mode page after a round opens this popup before anything else can
        // be touched.
        snapPopup("mode-versus-unlocked", "VERSUS UNLOCKED! on the first visit after a round", frontEnd(),
                  "VERSUS UNLOCKED!");
        pressPopup();
        snap("mode", "the mode page: single player, versus and back", menuNodes());
        for (const int tag : {kStateWeaponSelectSingle, kStateWeaponSelectMulti}) {
            EXPECT_TRUE(drawnOver(game, button(tag), background)) << "mode button " << tag;
        }
        shoot(button(kStateWeaponSelectSingle));
        ASSERT_EQ(frontEnd()->currentState, kStateWeaponSelectSingle);
        // Selects the item at index 4 on the one-player weapon page.
        tapItem(4);
        snapStorePage("weapons-single", "MODE SELECT for one player: the Uzis selected", "MODE SELECT");
        expectTilesDrawn(game, storePage(), "weapons-single");
        shoot(storePage()->backButton);
        shoot(button(kStateWeaponSelectMulti));
        ASSERT_EQ(frontEnd()->currentState, kStateWeaponSelectMulti);
        // Index 0 on the versus page; this leaves the walk on that page for playAMatch.
        tapItem(0);
        snapStorePage("weapons-versus", "MODE SELECT for versus: the Pistols selected", "MODE SELECT");
        expectTilesDrawn(game, storePage(), "weapons-versus");
    }

    // ---- The match, against one scripted opponent ----

    MultiScene* matchScene() const { return dynamic_cast<MultiScene*>(AppDelegate::findPlayLayer()); }
    std::vector<const Node*> lobbyNodes(const MultiScene* match) const {
        std::vector<const Node*> nodes{match->lobbyStatusLabel};
        // One figure per entry in avatars, each checked against the window.
        for (const auto& [id, figure] : match->avatars) {
            nodes.push_back(figure);
        }
        return nodes;
    }

    // Hosted from the versus page: the search, the lobby with the opponent's figure, the countdown,
    // the round played against his scores, and the placings once both rounds have ended.
    void playAMatch() {
        // The action button on the versus page starts hosting, and the fake records the search.
        pressAction();
        ASSERT_TRUE(game.stepUntil([this] { return !matching->fake.searches.empty(); }, 2.0f));
        MultiScene* match = matchScene();
        ASSERT_NE(match, nullptr);
        snap("match-search", "the match scene searching: LOADING over the lobby", {match->loadingLabel});
        EXPECT_TRUE(drawnOver(game, match->loadingLabel, game.pixel({2, 2})));
        // The fake answers the search with a match joined by kAlpha; the data sent next is taken
        // as his figure.
        matching->fake.find(FakeMatchService::match(kMatch, {kAlpha}));
        game.step();
        matching->fake.deliver(kMatch, kAlpha.handle, avatarOf("Alpha", 2, 3));
        game.step();
        // Two figures, the player's own and the opponent's, and the countdown must be running once
        // both are known.
        ASSERT_EQ(match->avatars.size(), 2u);
        ASSERT_TRUE(match->countdownStarted);
        snap("match-lobby", "the lobby: both figures with their names and wins, the countdown running",
             lobbyNodes(match));
        for (const auto& [id, figure] : match->avatars) {
            EXPECT_TRUE(drawnOver(game, figure, game.pixel({2, 2}))) << id;
        }
        // Up to 11 s of game time for the countdown to end and the match round to start.
        ASSERT_TRUE(game.stepUntil([match] { return match->matchRunning; }, 11.0f));
        // The match scene is handled through the round helpers from here on, so roundNodes,
        // targetPanel and shootPanels work on it unchanged.
        round = match;
        // An opponent score of 20 is delivered while his round is still running.
        matching->fake.deliver(kMatch, kAlpha.handle, encodeMatchScore(20, true));
        // Plays until 4 kills; 900 s is a cap on the whole run's game time, not on this loop
        // alone.
        while (round->kills < 4 && !round->gameOver && game.elapsed() < 900.0f) {
            const int panel = round->pendingTapCount == 0 ? targetPanel() : -1;
            panel < 0 ? game.step() : shootPanels({panel});
        }
        snap("match-round", "the match round: the live place under the score", roundNodes());
        // The live place must read as a place out of two players.
        EXPECT_NE(textOf(match->positionLabel).find("/2"), std::string::npos) << textOf(match->positionLabel);
        // The opponent's final score; his round ends with it, so the placings can settle once the
        // player's round is over.
        matching->fake.deliver(kMatch, kAlpha.handle, encodeMatchScore(30, false));
        ASSERT_TRUE(game.stepUntil([match] { return match->gameOver; }, 30.0f)) << "an enemy fires";
        game.advance(kGameOverPanelSeconds);
        ASSERT_TRUE(match->resultSettled);
        snap("match-result", "VS OVER: the placings of both players and the match bonus", gameOverNodes());
        EXPECT_EQ(textOf(match->getChildByTag(kGameOverTitleTag)), "VS OVER");
        for (const MultiScene::OpponentScoreStruct& line : match->scoreEntries) {
            EXPECT_TRUE(drawnOver(game, line.nameLabel, game.pixel({2, 2}))) << line.playerId;
        }
        shoot(match->backButton);
        ASSERT_TRUE(game.stepUntil([this] { return frontEnd() != nullptr && page() != nullptr; }, 5.0f));
        game.advance(kPageChange);
        // Leaving must tell the service once, for exactly this match.
        EXPECT_EQ(matching->fake.left, std::vector<std::uint64_t>{kMatch});
        // No round runs any more; the pointer is cleared so no helper reaches the finished scene.
        round = nullptr;
    }

    Gallery gallery;
    Color4B background;
    // How many log lines earlier snaps have already checked.
    std::size_t logsChecked = 0;
    // The running round, or the match scene during a match; null on the menus.
    GameScene* round = nullptr;
    // Shared by the round and the match, so the grade screen is saved once.
    bool gradeSnapped = false;
    // The hat attachment bought in the store, set before the first round starts.
    std::string boughtHat;
    MatchingGameService* matching = nullptr;
};

// The steps run in one fixed order and each relies on the last. The hat is bought before the round
// checks it, the first round ends before VERSUS UNLOCKED can show, and the versus page is left
// open for the match.
TEST_P(PlayThroughTest, EveryScreenFromAFreshStartToGameOverAndBack) {
    checkArt();
    visitTitle("title", "the title page of a clean home: play, settings and the store under the logo");
    visitStore();
    visitSettingsPages();
    visitTitle("title-again", "the title again, the figure in its new hat");

    // A clean home's first play goes straight to the weapons, and its first round is the intro.
    shoot(button(kStateModeSelect));
    ASSERT_NE(pageAs<WeaponSelectSingleLayer>(), nullptr);
    tapItem(0);
    snapStorePage("weapons-first", "MODE SELECT on the first play: the Pistols", "MODE SELECT");
    pressAction();
    // The assignment inside the condition records the running round, at most 2 s after the weapon
    // is chosen.
    ASSERT_TRUE(game.stepUntil([this] { return (round = GameScene::running()) != nullptr; }, 2.0f));
    EXPECT_EQ(attachmentIn(round->player->currentFigure, "hat"), boughtHat) << "the round's figure wears it";
    playIntro();
    // 12 kills; the grade and midway snaps fall inside this count.
    playWavesToGameOver(12);
    showGameOver();
    shareTheScore();

    // A long-time player's balance: five digits.
    app().addToCoins(12345 - app().coins, false);
    // The game-over store button leads to the store's home, through a scene change that the wait
    // below covers.
    shoot(round->customiseButton);
    ASSERT_TRUE(game.stepUntil([this] { return frontEnd() != nullptr && page() != nullptr; }, 5.0f));
    game.advance(kPageChange);
    ASSERT_EQ(frontEnd()->currentState, kStateCustomiseHome);
    snapStorePage("store-after-round", "the store's home, reached from game over", "CUSTOMIZE");
    claimFreeCoins();
    // From the store's home back to the title.
    shoot(storePage()->backButton);

    visitTitle("title-after-round", "the title after the first round");
    visitModeAndWeaponPages();
    playAMatch();
    // At most three backs to get from wherever the match left the walk to the title. Each uses the
    // store page's back button when there is one, and otherwise the menu button tagged
    // kStateTitle.
    for (int page = 0; page < 3 && frontEnd()->currentState != kStateTitle; ++page) {
        shoot(storePage() != nullptr ? storePage()->backButton : button(kStateTitle));
    }
    // The bonus timer runs out while the player is on the menus.
    app().enableBonusRound();
    // One frame for the popup to appear over the title.
    game.step();
    snapPopup("bonus-round-due", "DOUBLE COINS ROUND! when the bonus timer runs out", frontEnd(),
              "DOUBLE COINS ROUND!");
    pressPopup();
    visitSettings("settings-after-round");
    visitStatsWithLongValues();
    // From the stats page back to the settings page, then the title follows on.
    shoot(storePage()->backButton);
    visitTitle("title-end", "back on the title");
}

// One instance per frame size in kLayoutFrameSizes, named by FrameSizeTestName.
INSTANTIATE_TEST_SUITE_P(FrameSizes, PlayThroughTest, testing::ValuesIn(kLayoutFrameSizes),
                         FrameSizeTestName());

} // namespace
} // namespace kovra::test
