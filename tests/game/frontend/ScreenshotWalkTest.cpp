// A walk through every page of the menu and the round by their buttons, probing each frame for what
// the page draws. With KOVRA_SCREENSHOT_DIR set, each frame is also saved there as a PNG.
#include "engine/scene/DrawNode.h"
#include "engine/scene/Sprite.h"
#include "game/frontend/TitleLayer.h"
#include "game/rounds/GameScene.h"
#include "tests/game/frontend/FrontEndFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace kovra::test {
namespace {

int distance(Color4B a, Color3B b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// Whether the pixel is the colour, shaded by the art (at 40 % to full brightness).
bool isShadeOf(Color4B pixel, Color3B colour) {
    const float shade =
        static_cast<float>(pixel.r + pixel.g + pixel.b) / static_cast<float>(colour.r + colour.g + colour.b);
    const Color3B shaded(static_cast<uint8_t>(std::min(255.0f, colour.r * shade)),
                         static_cast<uint8_t>(std::min(255.0f, colour.g * shade)),
                         static_cast<uint8_t>(std::min(255.0f, colour.b * shade)));
    return shade >= 0.4f && shade <= 1.1f && distance(pixel, shaded) < 45;
}

// Whether two colours differ clearly.
bool differs(Color4B a, Color4B b) {
    return distance(a, Color3B(b.r, b.g, b.b)) > 60;
}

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

    // Whether any of the points from one end of the line to the other passes the test.
    template <class Test> bool anyOnLine(Vec2 from, Vec2 to, Test test) {
        constexpr int kPoints = 40;
        for (int i = 0; i <= kPoints; ++i) {
            if (test(game.pixel(from + (to - from) * (static_cast<float>(i) / kPoints)))) {
                return true;
            }
        }
        return false;
    }

    // Something of the node is drawn across its middle.
    bool drawn(const Node* node) {
        const Vec2 centre = onScreen(node);
        const float half = node->getBoundingBox().size.width / 2;
        return anyOnLine(centre - Vec2(half, 0), centre + Vec2(half, 0),
                         [this](Color4B pixel) { return differs(pixel, background); });
    }

    // A store page drew its window in its colour, its header and its back button.
    void expectStorePageDrawn(const std::string& name) {
        snap(name);
        const CustomiseBaseLayer* store = storePage();
        ASSERT_NE(store, nullptr) << name;
        const Color3B colour = store->cornerTopLeft->getColor();
        const float pieceHeight = store->cornerTopLeft->getBoundingBox().size.height;
        EXPECT_TRUE(anyOnLine(Vec2(store->windowCentreX, store->windowTop),
                              Vec2(store->windowCentreX, store->windowTop - pieceHeight),
                              [colour](Color4B pixel) { return isShadeOf(pixel, colour); }))
            << name << ": the window's top edge in its colour";
        EXPECT_TRUE(drawn(store->backButton)) << name << ": back";
        EXPECT_TRUE(drawn(store->headerLabel)) << name << ": header";
        EXPECT_TRUE(drawn(store->headerIcon)) << name << ": header icon";
    }

    // Every visible tile drew its icon over the window's backing.
    void expectTilesDrawn(const std::string& name) {
        const Color4B backing = game.pixel({storePage()->windowCentreX, storePage()->windowBottom + 4});
        int drawn = 0;
        for (const StoreItem* tile : storePage()->tiles) {
            if (tile->isVisible()) {
                ++drawn;
                EXPECT_TRUE(differs(game.pixel(onScreen(tile)), backing) ||
                            differs(game.pixel(onScreen(tile) + Vec2(0, 8)), backing))
                    << name;
            }
        }
        EXPECT_GT(drawn, 0) << name;
    }

    Color4B background;
};

TEST_F(ScreenshotWalkTest, EveryPageDrawsWhatItShows) {
    saveInteger("l2", 1);
    signIn();

    // Title: logo, buttons, strips.
    snap("01-title");
    const FrontEndScene* menu = frontEnd();
    EXPECT_TRUE(differs(game.pixel(menu->logo->getPosition()), background));
    for (const int tag : {kStateModeSelect, kStateSettings, kStateCustomiseHome}) {
        EXPECT_TRUE(drawn(button(tag))) << tag;
    }
    EXPECT_TRUE(differs(game.pixel(onScreen(menu->strips[2])), background));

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
