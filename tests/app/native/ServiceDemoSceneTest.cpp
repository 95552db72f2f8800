// The game service's developer page against a real service: the buttons reach the views with taps,
// a made-up round posts its score, grants its items and shows its world rank, and at every frame size
// the lines stand one under another above the buttons, however they wrap.
#include "app/native/ServiceDemoScene.h"

#include "app/native/overlay/AchievementsView.h"
#include "app/native/overlay/DashboardView.h"
#include "app/native/overlay/LeaderboardView.h"
#include "app/native/overlay/ServiceStatusView.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/KovraPopup.h"
#include "svc/proto/Kinds.h"
#include "tests/app/native/LiveService.h"
#include "tests/app/native/PageFit.h"
#include "tests/support/LayerPopups.h"

namespace kovra::test {
namespace {

// The frame size defaults to HD; the fit tests pass each size they are instantiated with.
class ServiceDemoSceneTest : public LiveServiceTest {
protected:
    explicit ServiceDemoSceneTest(FrameSize frame = kFrameHd) : LiveServiceTest(frame) {}

    // Searches only the running scene's direct children, returning null when none of them is the
    // page.
    ServiceDemoScene* page() const {
        for (Node* child : game.runningScene()->getChildren()) {
            if (auto* found = dynamic_cast<ServiceDemoScene*>(child)) {
                return found;
            }
        }
        return nullptr;
    }
    // Taps at the button's world centre, as a player would, rather than calling its handler; a
    // missing button fails the test and returns from this helper.
    void tapPageButton(const std::string& text) {
        const OverlayButton* button = page()->findButton(text);
        ASSERT_NE(button, nullptr) << text;
        game.tap(button->worldCentre());
    }
};

TEST_F(ServiceDemoSceneTest, SignedInTheButtonsOpenTheViewsAndARoundShowsItsRank) {
    game.app().setFirstScene(&ServiceDemoScene::createScene);
    // Seeds the game so the made-up round plays the same each run.
    game.seed(3);
    ASSERT_TRUE(launchSignedIn("Demo"));
    ASSERT_NE(page(), nullptr);
    game.step();
    // rfind at position 0 is a prefix test, so whatever follows the alias is left unchecked.
    EXPECT_EQ(page()->getPlayerText().rfind("Signed in as Demo (", 0), 0u);

    tapPageButton("LEADERBOARDS");
    ASSERT_NE(shown<LeaderboardView>(), nullptr);
    game.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE);
    tapPageButton("DASHBOARD");
    ASSERT_NE(shown<DashboardView>(), nullptr);
    game.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE);

    // The lookup's answer may come in the next frame already: the line is read as the touch ends.
    const Vec2 round = page()->findButton("PLAY A ROUND")->worldCentre();
    // Pressed, stepped and released by hand: the rank line is read as soon as the touch ends,
    // before an answer that comes in the next frame can replace SEARCHING.
    game.down(1, round);
    game.step();
    game.up(1, round);
    EXPECT_NE(page()->getRankText().find("World rank: SEARCHING"), std::string::npos);
    // Polls until the live lookup turns SEARCHING into a rank.
    ASSERT_TRUE(
        waitUntil([this] { return page()->getRankText().find("World rank: 1") != std::string::npos; }));
}

TEST_F(ServiceDemoSceneTest, SignedOutTheViewsGiveWayToTheStatusPage) {
    game.app().setFirstScene(&ServiceDemoScene::createScene);
    // With the server gone, the launch cannot sign in, and the page says why.
    server.reset();
    game.launch();
    ASSERT_TRUE(waitUntil([this] { return page()->getPlayerText().rfind("Not signed in: ", 0) == 0; }));
    tapPageButton("ACHIEVEMENTS");
    EXPECT_NE(shown<ServiceStatusView>(), nullptr);
    game.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE);

    // One round since the menu makes the coming round the second in a row, which grants an item
    // and so raises exactly one popup.
    game.app().roundsSinceMenu = 1;
    tapPageButton("PLAY A ROUND");
    game.step();
    // Signed out, the rank line asks for a sign-in instead of searching.
    EXPECT_NE(page()->getRankText().find("World rank: SIGN IN"), std::string::npos);
    EXPECT_EQ(popupsOn(page()).size(), 1u) << "the second round in a row grants the sharpshooter shades";
}

class ServiceDemoSceneFitTest : public ServiceDemoSceneTest, public testing::WithParamInterface<FrameSize> {
protected:
    ServiceDemoSceneFitTest() : ServiceDemoSceneTest(GetParam()) {}

    // The page's title, lines and buttons keep apart inside the frame.
    void expectFits(const std::string& when) {
        // Steps once so the layout follows the latest texts before any box is measured.
        game.step();
        std::vector<PagePart> parts;
        for (const Node* child : page()->getChildren()) {
            if (const auto* text = dynamic_cast<const DoubleLabel*>(child)) {
                // The box is measured on the main label, which carries the text.
                parts.push_back(
                    {"the line \"" + text->mainLabel->getString() + "\"", worldContentBox(text->mainLabel)});
            } else if (const auto* button = dynamic_cast<const OverlayButton*>(child)) {
                parts.push_back({"the button " + button->getText(), worldContentBox(button)});
            }
        }
        // Seven parts are expected, so a missing or extra node fails here instead of leaving the
        // fit check to judge the wrong set.
        ASSERT_EQ(parts.size(), 7u) << when;
        // Each fault becomes its own failure, so every overlap at one frame size is reported
        // together.
        for (const std::string& fault : pageFitFaults(parts)) {
            ADD_FAILURE() << when << ": " << fault;
        }
    }
};

TEST_P(ServiceDemoSceneFitTest, TheLongestAliasAndARankStandAboveTheButtons) {
    game.app().setFirstScene(&ServiceDemoScene::createScene);
    // Exactly svc::kMaxAliasBytes long, as the next line checks, so the player line is as wide as
    // an alias can make it.
    const std::string alias = "AbcdefghijKlmnopqrstUvwx";
    ASSERT_EQ(alias.size(), svc::kMaxAliasBytes);
    ASSERT_TRUE(launchSignedIn(alias));
    ASSERT_TRUE(waitUntil([this] { return page()->getPlayerText().rfind("Signed in as", 0) == 0; }));
    expectFits("signed in");

    tapPageButton("PLAY A ROUND");
    ASSERT_TRUE(
        waitUntil([this] { return page()->getRankText().find("World rank: 1") != std::string::npos; }));
    expectFits("after a round");
}

TEST_P(ServiceDemoSceneFitTest, TheSwitchedOffServiceStandsAboveTheButtons) {
    game.app().setFirstScene(&ServiceDemoScene::createScene);
    // The service is switched off through the environment, and the player line names that
    // variable.
    game.setEnvironment("KOVRA_SERVICE", "off");
    game.launch();
    ASSERT_NE(page()->getPlayerText().find("KOVRA_SERVICE=off"), std::string::npos);
    expectFits("switched off");
}

// One instance of each fit test per frame size in kAllFrameSizes.
INSTANTIATE_TEST_SUITE_P(FrameSizes, ServiceDemoSceneFitTest, testing::ValuesIn(kAllFrameSizes),
                         FrameSizeTestName());

} // namespace
} // namespace kovra::test
