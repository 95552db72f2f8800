// A walk through every page of the menu and the round by their buttons, probing each frame for what
// the page draws. With KOVRA_SCREENSHOT_DIR set, each frame is also saved there as a PNG.
#include "engine/scene/DrawNode.h"
#include "engine/scene/Sprite.h"
#include "game/frontend/TitleLayer.h"
#include "game/rounds/GameScene.h"
#include "tests/game/frontend/FrontEndFixture.h"
#include "tests/game/frontend/StorePageProbes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace kovra::test {
namespace {

class ScreenshotWalkTest : public FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        launch();
        background = game.pixel({2, game.app().winSize.height / 2});
    }

    void snap(const std::string& name) {
        game.advance(0.5f);
        if (const char* folder = std::getenv("KOVRA_SCREENSHOT_DIR")) {
            EXPECT_TRUE(game.saveFrame(std::string(folder) + "/" + name + ".png")) << name;
        }
    }

    bool drawn(const Node* node) { return drawnOver(game, node, background); }

    // A store page drew its window in its colour, its header and its back button.
    void expectStorePageDrawn(const std::string& name) {
        snap(name);
        kovra::test::expectStorePageDrawn(game, storePage(), background, name);
    }
    void expectTilesDrawn(const std::string& name) { kovra::test::expectTilesDrawn(game, storePage(), name); }

    Color4B background;
};

TEST_F(ScreenshotWalkTest, EveryPageDrawsWhatItShows) {
    saveInteger("l2", 1);
    signIn();

    // Title: logo, buttons, strips.
    snap("01-title");
    const FrontEndScene* menu = frontEnd();
    EXPECT_TRUE(coloursDiffer(game.pixel(menu->logo->getPosition()), background));
    for (const int tag : {kStateModeSelect, kStateSettings, kStateCustomiseHome}) {
        EXPECT_TRUE(drawn(button(tag))) << tag;
    }
    EXPECT_TRUE(coloursDiffer(game.pixel(onScreen(menu->strips[2])), background));

    // Mode select, first visit: the unlock popup over it.
    shoot(button(kStateModeSelect));
    ASSERT_EQ(frontEnd()->currentState, kStateModeSelect);
    snap("02-mode-unlocked");
    ASSERT_EQ(popupTitles(), std::vector<std::string>{"VERSUS UNLOCKED!"});
    pressPopup();
    snap("03-mode");
    EXPECT_TRUE(drawn(button(kStateWeaponSelectMulti)));

    // The single-player weapon page with uzis selected.
    shoot(button(kStateWeaponSelectSingle));
    ASSERT_EQ(frontEnd()->currentState, kStateWeaponSelectSingle);
    tapItem(4);
    expectStorePageDrawn("04-weapons-single");
    expectTilesDrawn("04-weapons-single");
    EXPECT_TRUE(drawn(storePage()->buyButton));
    shoot(storePage()->backButton);
    shoot(button(kStateWeaponSelectMulti));
    ASSERT_EQ(frontEnd()->currentState, kStateWeaponSelectMulti);
    tapItem(0);
    expectStorePageDrawn("05-weapons-multi");
    shoot(storePage()->backButton);
    shoot(button(kStateTitle));

    // The store: home, then each category with its first item for sale selected.
    shoot(button(kStateCustomiseHome));
    ASSERT_EQ(frontEnd()->currentState, kStateCustomiseHome);
    expectStorePageDrawn("06-store-home");
    const char* categories[] = {"07-hair", "08-hats", "09-torso", "10-shoes", "11-glasses", "12-face"};
    const int states[] = {kStateCustomiseHair,  kStateCustomiseHats,    kStateCustomiseTorso,
                          kStateCustomiseShoes, kStateCustomiseGlasses, kStateCustomiseFace};
    for (int i = 0; i < 6; ++i) {
        shoot(button(states[i]));
        ASSERT_EQ(frontEnd()->currentState, states[i]);
        tapItem(storePage()->items[4].itemIndex);
        expectStorePageDrawn(categories[i]);
        expectTilesDrawn(categories[i]);
        EXPECT_TRUE(storePage()->pageLabel->isVisible());
        shoot(storePage()->backButton);
    }
    shoot(button(kStateGetCoins));
    expectStorePageDrawn("13-get-coins");
    shoot(storePage()->backButton);
    shoot(storePage()->backButton);

    // Settings and the pages it leads to, reached from the title.
    shoot(button(kStateSettings));
    expectStorePageDrawn("14-settings");
    changeTo(kStateStats);
    expectStorePageDrawn("15-stats");
    changeTo(kStateCredits);
    expectStorePageDrawn("16-credits");
    shoot(storePage()->backButton);
    shoot(storePage()->backButton);
    ASSERT_EQ(frontEnd()->currentState, kStateTitle);

    // A round and its end.
    shoot(button(kStateModeSelect));
    shoot(button(kStateWeaponSelectSingle));
    tapItem(0);
    app().tutorialDue = 0; // straight into the waves, past the intro round
    pressAction();
    game.advance(kPageChange);
    auto* round = dynamic_cast<GameScene*>(game.runningScene()->getChildByTag(kPlayLayerTag));
    ASSERT_NE(round, nullptr);
    snap("17-round");
    ASSERT_TRUE(game.stepUntil([&] { return round->gameOver; }, 30.0f)) << "an enemy fires";
    game.advance(kGameOverPanelSeconds);
    snap("18-game-over");
    shoot(round->backButton);
    ASSERT_TRUE(game.stepUntil([&] { return frontEnd() != nullptr; }, 10.0f));
    snap("19-back-on-the-menu");
}

} // namespace
} // namespace kovra::test
