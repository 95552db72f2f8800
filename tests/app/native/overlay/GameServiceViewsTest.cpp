// The game service's views over a real service on loopback, in state and in pixels: the dashboard
// with its rename, the sign-in view typed through the engine's text input, the achievements and
// leaderboard pages, and the completion banner.
#include "app/native/overlay/AchievementsView.h"
#include "app/native/overlay/AliasEntry.h"
#include "app/native/overlay/DashboardView.h"
#include "app/native/overlay/LeaderboardView.h"
#include "app/native/overlay/ServiceStatusView.h"
#include "app/native/overlay/SignInView.h"
#include "engine/platform/IMEDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "tests/app/native/LiveService.h"
#include "tests/support/TextProbes.h"

#include <functional>

namespace kovra::test {
namespace {

constexpr const char* kPistolsBoard = "kLeaderboardKVWB2Pistols";

void type(const std::string& text) {
    // The text goes through the engine's IME dispatcher, as if typed, to whichever view holds text
    // focus.
    IMEDispatcher::sharedDispatcher()->dispatchInsertText(text.data(), text.size());
}

void backspace(int times) {
    for (int i = 0; i < times; ++i) {
        IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
    }
}

// The label under the node that shows the text; null when none does.
Label* findLabel(Node* node, const std::string& text) {
    // The search is depth first: the node itself, then each child in order. The first label whose
    // text matches exactly wins.
    if (auto* label = dynamic_cast<Label*>(node); label != nullptr && label->getString() == text) {
        return label;
    }
    for (Node* child : node->getChildren()) {
        if (Label* found = findLabel(child, text)) {
            return found;
        }
    }
    return nullptr;
}

class GameServiceViewsTest : public LiveServiceTest {
protected:
    // The share of sampled pixels in the label's box that pass the test.
    float shareOfPixels(const Label* label, const std::function<bool(Color4B)>& test) {
        const Rect box = label->getBoundingBox();
        // The bounding box is in the parent's space, so its origin is converted to world space,
        // where pixels are read.
        const Vec2 origin = label->getParent()->convertToWorldSpace(box.origin);
        int passed = 0;
        int sampled = 0;
        // Every other point is sampled, and a one-point border is skipped. Worked example: a 10 by
        // 6 box samples x at 1, 3, 5, 7 and y at 1, 3, which is 8 samples. A box too small for any
        // sample gives 0, not a division by zero.
        for (float x = 1; x < box.size.width - 1; x += 2) {
            for (float y = 1; y < box.size.height - 1; y += 2) {
                passed += test(game.pixel(origin + Vec2(x, y))) ? 1 : 0;
                ++sampled;
            }
        }
        return sampled > 0 ? static_cast<float>(passed) / static_cast<float>(sampled) : 0.0f;
    }
    // These are broad colour thresholds so that anti-aliased letter edges still count.
    static bool isGreen(Color4B c) { return c.g > 180 && c.r < 150 && c.b < 130; }
    static bool isYellow(Color4B c) { return c.r > 200 && c.g > 180 && c.b < 120; }
    static bool isWhite(Color4B c) { return c.r > 220 && c.g > 220 && c.b > 220; }
};

TEST_F(GameServiceViewsTest, TheDashboardShowsThePlayerAndRenamesThemOnTheService) {
    ASSERT_TRUE(launchSignedIn("Alpha"));
    ASSERT_TRUE(wrapper().showDashboard());
    game.step();
    auto* dashboard = shown<DashboardView>();
    ASSERT_NE(dashboard, nullptr);
    const std::string code = service().player()->playerCode;
    EXPECT_EQ(code.size(), 8u);
    EXPECT_EQ(dashboard->getTexts(),
              (std::vector<std::string>{"Signed in as Alpha", "Player code: " + code,
                                        "Service: 127.0.0.1:" + std::to_string(server->port())}));
    Label* name = findLabel(dashboard, "Signed in as Alpha");
    ASSERT_NE(name, nullptr);
    EXPECT_GT(shareOfPixels(name, isWhite), 0.05f) << "the name is drawn in white letters";
    const Size window = game.app().winSize;
    // This samples a point at 20% of the width and 30% of the height, inside the dashboard's
    // panel.
    const Color4B panel = game.pixel({window.width * 0.2f, window.height * 0.3f});
    EXPECT_GT(panel.b, 150) << "the blue panel";
    EXPECT_LT(panel.r, 90);

    tapButton(dashboard, "RENAME");
    EXPECT_TRUE(dashboard->isRenaming());
    // While renaming, the second text shows the name being edited, followed by an underscore.
    EXPECT_EQ(dashboard->getTexts().at(1), "Alpha_");
    // Five backspaces clear "Alpha", leaving a lone space to be refused.
    backspace(5);
    type(" ");
    tapButton(dashboard, "SAVE");
    EXPECT_EQ(dashboard->getTexts().at(2), AliasEntry::kRules) << "a name may not start with a space";
    backspace(1);
    // The non-ASCII bytes and the control byte are dropped. The newline ends the entry, and the
    // rename then completes on the service in the background, hence the wait.
    type("Zed\xC3\xA9\x01!\n");
    EXPECT_EQ(dashboard->getTypedName(), "Zed!") << "only printable ASCII is taken";
    ASSERT_TRUE(waitUntil([&] { return !dashboard->isRenaming(); }));
    EXPECT_EQ(dashboard->getTexts().at(0), "Signed in as Zed!");

    // Posting a score puts the player on a board, so topScores can show which alias the service
    // now holds.
    wrapper().postScore(kPistolsBoard, 700);
    std::optional<GameServiceResult<std::vector<BoardRow>>> rows;
    service().topScores(kPistolsBoard, 10, [&](const auto& result) { rows = result; });
    ASSERT_TRUE(waitUntil([&] { return rows.has_value(); }));
    ASSERT_TRUE(rows->ok());
    EXPECT_EQ(rows->value->at(0).alias, "Zed!") << "the service keeps the new name";

    tapButton(dashboard, "ACHIEVEMENTS");
    game.step();
    EXPECT_NE(shown<AchievementsView>(), nullptr) << "the dashboard gives way to the achievements";
}

TEST_F(GameServiceViewsTest, AchievementsShowTheirPercentsAndCompletedOnesInGreen) {
    ASSERT_TRUE(launchSignedIn());
    wrapper().postAchievement("kAchKVWB2UziPro", 100);
    wrapper().postAchievement("kAchKVWB2Buy1", 50);
    ASSERT_TRUE(wrapper().showAchievements());
    auto* view = shownWhenLoaded<AchievementsView>();
    ASSERT_NE(view, nullptr);
    // The first seven texts are the first page's achievements, and the eighth is the page
    // indicator.
    const std::vector<std::string> firstPage(view->getTexts().begin(), view->getTexts().begin() + 7);
    EXPECT_EQ(firstPage, (std::vector<std::string>{"PISTOLS PRO  0%", "PAINTBALL PRO  0%", "SHOTGUN PRO  0%",
                                                   "LAZORZ PRO  0%", "UZIS PRO  100%", "PISTOLS TWICE  0%",
                                                   "PAINTBALL TWICE  0%"}));
    EXPECT_EQ(view->getTexts().at(7), "PAGE 1 OF 2");
    EXPECT_GT(shareOfPixels(findLabel(view, "UZIS PRO  100%"), isGreen), 0.05f);
    EXPECT_EQ(shareOfPixels(findLabel(view, "LAZORZ PRO  0%"), isGreen), 0.0f);
    // PREV is disabled on the first page.
    EXPECT_FALSE(view->findButton("PREV")->isEnabled());

    tapButton(view, "NEXT");
    // getPage counts from 0, so page 1 here is the second and last page, which is why NEXT is
    // disabled.
    EXPECT_EQ(view->getPage(), 1);
    EXPECT_EQ(view->getTexts().at(3), "FIRST BUY  50%");
    EXPECT_FALSE(view->findButton("NEXT")->isEnabled());
    game.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE);
    EXPECT_EQ(shown<AchievementsView>(), nullptr) << "Escape closes";
}

TEST_F(GameServiceViewsTest, TheLeaderboardShowsTheBestAndThePlayersOwnRowInYellow) {
    ASSERT_TRUE(launchSignedIn("Alpha"));
    otherPlayerScores("Bravo", kPistolsBoard, 1500);
    otherPlayerScores("Charlie", kPistolsBoard, 300);
    wrapper().postScore(kPistolsBoard, 900);
    ASSERT_TRUE(wrapper().showScores());
    auto* view = shownWhenLoaded<LeaderboardView>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getTexts().at(0), "PISTOLS");
    // Rows are ranked from the highest score down and written as rank, alias and score, each
    // separated by two spaces.
    EXPECT_EQ(view->getTexts().at(1), "1.  Bravo  1500");
    EXPECT_EQ(view->getTexts().at(2), "2.  Alpha  900");
    EXPECT_EQ(view->getTexts().at(3), "3.  Charlie  300");
    EXPECT_EQ(view->getTexts().back(), "YOUR RANK: 2 OF 3");
    EXPECT_GT(shareOfPixels(findLabel(view, "2.  Alpha  900"), isYellow), 0.05f);
    EXPECT_EQ(shareOfPixels(findLabel(view, "1.  Bravo  1500"), isYellow), 0.0f);

    // Moving to another board loads its scores again, so the view is not ready until isLoaded.
    tapButton(view, ">");
    ASSERT_TRUE(waitUntil([&] { return view->isLoaded(); }));
    EXPECT_EQ(view->getTexts().at(0), "PAINTBALL");
    EXPECT_EQ(view->getTexts().at(1), "No scores yet");
    EXPECT_EQ(view->getTexts().back(), "You have no score here yet");
    tapButton(view, "<");
    // From the second board, one "<" returns to the first, and the next wraps round to the last.
    tapButton(view, "<");
    EXPECT_EQ(view->getTexts().at(0), "UZIS") << "the boards go round";
}

// The leaderboard at every frame size, with two rows and with a full board of ten: each row tall enough
// to read in real pixels, the rows a third of their height apart, and all of them inside the panel
// above the player's own rank.
class LeaderboardLayoutTest : public LiveServiceTest, public testing::WithParamInterface<FrameSize> {
protected:
    // Each instance builds the live game at its own frame size.
    LeaderboardLayoutTest() : LiveServiceTest(GetParam()) {}

    // The printed boxes of the board's first rows, which follow its name.
    static std::vector<Rect> rowBoxes(LeaderboardView* view, std::size_t rows) {
        std::vector<Rect> boxes;
        // Index 0 is the board's name, so the rows start at 1. The loop stops early if the view
        // shows fewer texts.
        for (std::size_t i = 1; i <= rows && i < view->getTexts().size(); ++i) {
            boxes.push_back(printedBox(findLabel(view, view->getTexts()[i])));
        }
        return boxes;
    }
};

TEST_P(LeaderboardLayoutTest, RowsAreTallEnoughToReadAndApart) {
    constexpr float kLeastRowPixels = 14.0f; // the printed box, the letters' outline room included
    ASSERT_TRUE(launchSignedIn("Alpha"));
    const float pixelsPerPoint =
        static_cast<float>(GetParam().height) / Director::getInstance()->getVisibleSize().height;
    wrapper().postScore(kPistolsBoard, 47);
    int scored = 0;
    // The scores build up across passes: the first pass adds Player0, and the second adds Player1
    // to Player8. That gives 2 rows and then 10, and since the others score at least 1000, the
    // player's 47 is always last.
    for (const int others : {1, 9}) {
        SCOPED_TRACE(others);
        for (; scored < others; ++scored) {
            otherPlayerScores("Player" + std::to_string(scored), kPistolsBoard, 1000 + 10 * scored);
        }
        ASSERT_TRUE(wrapper().showScores());
        auto* view = shownWhenLoaded<LeaderboardView>();
        ASSERT_NE(view, nullptr);
        const std::vector<Rect> rows = rowBoxes(view, static_cast<std::size_t>(others) + 1);
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(others) + 1);
        const Rect ownRank = printedBox(findLabel(view, view->getTexts().back()));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_GE(rows[i].size.height * pixelsPerPoint, kLeastRowPixels) << view->getTexts()[i + 1];
            // Every row must stay at least a third of its height above the player's own rank line.
            EXPECT_GE(verticalGap(rows[i], ownRank), rows[i].size.height / 3) << view->getTexts()[i + 1];
            for (std::size_t j = i + 1; j < rows.size(); ++j) {
                // Rows side by side in separate columns may share a height, so only rows that
                // overlap horizontally must be spaced apart.
                const bool sideBySide =
                    rows[i].getMaxX() < rows[j].getMinX() || rows[j].getMaxX() < rows[i].getMinX();
                EXPECT_TRUE(sideBySide || verticalGap(rows[i], rows[j]) >= rows[i].size.height / 3)
                    << view->getTexts()[i + 1] << " and " << view->getTexts()[j + 1];
            }
        }
        // The board is closed so the next pass can open it again with more rows.
        tapButton(view, "CLOSE");
        game.step();
    }
}

INSTANTIATE_TEST_SUITE_P(FrameSizes, LeaderboardLayoutTest, testing::ValuesIn(kAllFrameSizes),
                         FrameSizeTestName());

TEST_F(GameServiceViewsTest, AskedForANameTheSignInViewShowsOnceAndSignsInWithWhatWasTyped) {
    // With "ask", the service wants a name before signing in, and the wrapper holds a sign-in view
    // ready to present.
    game.setEnvironment("KOVRA_SIGNIN", "ask");
    useService(server->port());
    game.launch();
    ASSERT_TRUE(waitUntil([this] { return wrapper().hasSignInView(); }));

    // The dashboard cannot open before sign-in, but the call presents the waiting sign-in view
    // instead.
    EXPECT_FALSE(wrapper().showDashboard());
    game.step();
    auto* signIn = shown<SignInView>();
    ASSERT_NE(signIn, nullptr);
    EXPECT_FALSE(wrapper().hasSignInView()) << "forgotten once presented";
    game.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE);
    // With the sign-in view already used once, the same call now shows the service status page.
    EXPECT_FALSE(wrapper().showDashboard());
    game.step();
    auto* status = shown<ServiceStatusView>();
    ASSERT_NE(status, nullptr) << "the second time, the status page";

    tapButton(status, "RETRY");
    ASSERT_TRUE(waitUntil([this] { return shown<SignInView>() != nullptr; }))
        << "the service asks again, and the status page hands over to the sign-in view";
    signIn = shown<SignInView>();
    // Signing in with nothing typed is refused with the alias rules.
    tapButton(signIn, "SIGN IN");
    EXPECT_EQ(signIn->getMessage(), AliasEntry::kRules);
    type("Bravo");
    game.step();
    EXPECT_EQ(signIn->getTexts().at(1), "Bravo_");
    Label* typed = findLabel(signIn, "Bravo_");
    ASSERT_NE(typed, nullptr);
    EXPECT_GT(shareOfPixels(typed, isWhite), 0.05f) << "the typed name is drawn";
    // The newline submits the typed name.
    type("\n");
    EXPECT_EQ(signIn->getMessage(), "Signing in as Bravo...");
    ASSERT_TRUE(waitUntil([this] { return wrapper().isLoggedIn(); }));
    game.step();
    EXPECT_EQ(shown<SignInView>(), nullptr);
    EXPECT_EQ(service().player()->alias, "Bravo");
    EXPECT_EQ(SystemOverlayHost::shared()->getToastTexts().back(), "Signed in to Kovra Online as Bravo");
    EXPECT_TRUE(wrapper().showDashboard());
}

TEST_F(GameServiceViewsTest, ACompletedAchievementsBannerIsDrawnAboveTheGame) {
    ASSERT_TRUE(launchSignedIn());
    wrapper().postAchievement("kAchKVWB2ShotgunPro", 100);
    ASSERT_TRUE(waitUntil([] { return !SystemOverlayHost::shared()->getToastTexts().empty(); }));
    game.step();
    EXPECT_EQ(SystemOverlayHost::shared()->getToastTexts(),
              std::vector<std::string>{"ACHIEVEMENT EARNED: SHOTGUN PRO"});
    Label* banner = findLabel(SystemOverlayHost::shared(), "ACHIEVEMENT EARNED: SHOTGUN PRO");
    ASSERT_NE(banner, nullptr);
    EXPECT_GT(shareOfPixels(banner, isWhite), 0.05f);
    // Stepping just past the banner's display time must remove it.
    game.advance(SystemOverlayHost::kToastSeconds + 0.1f);
    EXPECT_TRUE(SystemOverlayHost::shared()->getToastTexts().empty());

    wrapper().postAchievement("kAchKVWB2ShotgunPro", 100);
    // The condition is never true, so this simply waits 500ms for a second banner that must not
    // come.
    waitUntil([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_TRUE(SystemOverlayHost::shared()->getToastTexts().empty()) << "an achievement completes once";
}

} // namespace
} // namespace kovra::test
