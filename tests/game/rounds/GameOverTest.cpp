// A round's end through the harness, from an enemy's shot on: the panel's nodes, texts and timeline,
// the statistics and best score saved, the score posted, the post-round popups and thief items, the
// world rank line, retry, quit and customise, a video's reward, and the score picture shared.
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/RenderTexture.h"
#include "engine/skeleton/Animation.h"
#include "game/frontend/FrontEndScene.h"
#include "game/rounds/GameOverRules.h"
#include "game/shell/GameCenterIos.h"
#include "game/shell/KovraPopup.h"
#include "game/shell/SaveFile.h"
#include "game/shell/SaveKeys.h"
#include "game/shell/ShootButton.h"
#include "tests/game/rounds/PlayRound.h"
#include "tests/support/DecodedFile.h"
#include "tests/support/FakeGameService.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/LayerPopups.h"
#include "tests/support/PixelProbes.h"
#include "tests/support/TextProbes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace kovra::test {
namespace {

// Returns the main label's string of a DoubleLabel. Any other node, or a label without a main
// label, reads as empty, so callers can compare the text of any child.
std::string text(const Node* node) {
    const auto* label = dynamic_cast<const DoubleLabel*>(node);
    return label != nullptr && label->mainLabel != nullptr ? label->mainLabel->getString() : "";
}

// Returns 0 when stat fails, so a missing file compares unequal to any file written later at the
// path.
ino_t inodeOf(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// A key never written reads as 0.
int storedInteger(const char* key) {
    return UserDefault::getInstance()->getIntegerForKey(key, 0);
}

// The tests launch the game, write the lifetime round count, play a quiet round and end it by an
// enemy's shot. They then read the panel at times counted from overAt, the game time at which the
// end was seen.
class GameOverTest : public PlayRoundTest {
protected:
    // The frame size sets the screen the harness renders at; the parameterised suites below pass
    // theirs in.
    explicit GameOverTest(FrameSize frame = kFrameHd) : PlayRoundTest(frame) {}

    void SetUp() override {
        // The fakes replace the platform's ad service and share sheet; tests that restart the game
        // install the ad fake again after the restart.
        ads = installFake<FakeAdService>(game.app().platform.ads);
        share = installFake<FakeShareSheet>(game.app().platform.share);
    }

    // Launches with the lifetime rounds so far (so that no round popup shows unless asked for), then
    // starts a quiet round.
    GameScene* startWithRounds(int roundsBefore, RoundStart how = {}) {
        game.launch();
        launched = true;
        // The count is written after the launch and before the round starts, so the round's end
        // reads it. For example, 4 makes the round the fifth, which shows no round popup.
        SaveFile(*UserDefault::getInstance()).setInteger(kSingleRoundsKey, roundsBefore);
        return startQuiet(how);
    }
    // An enemy steps out and fires: the round is over.
    void letAnEnemyFire(int panel = 0) {
        sendOut({panel}, 0.1f);
        // The test fails if no game over comes within 3 seconds of game time.
        ASSERT_TRUE(game.stepUntil([&] { return round->gameOver; }, 3.0f));
    }
    // The seconds since the shot, as the panel's timeline counts them.
    void waitUntilSeconds(float seconds) { game.advance(seconds - (game.elapsed() - overAt)); }
    void endRound(int panel = 0) {
        letAnEnemyFire(panel);
        // overAt is the time the step loop first saw the game over. Each call of waitUntilSeconds
        // advances by its target less the time already passed since then: 1.2 seconds for a target
        // of 2.2 when 1.0 has passed.
        overAt = game.elapsed();
    }
    // Only the round's direct children are searched.
    Node* tagged(int tag) const { return round->getChildByTag(tag); }
    std::string rankText() const { return text(tagged(kRankValueTag)); }
    // Taps the node's centre on screen.
    void tapNode(const Node* node) {
        const Rect box = node->getBoundingBox();
        // The box is in the parent's space, so its midpoint is converted to world space before the
        // tap.
        game.tap(node->getParent()->convertToWorldSpace(Vec2(box.getMidX(), box.getMidY())));
    }
    int popupsWithTitle(const std::string& title) const {
        int count = 0;
        for (const KovraPopup* popup : popupsOn(round)) {
            // Popups without a title label are skipped; the title must match exactly.
            count += popup->titleLabel != nullptr && text(popup->titleLabel) == title ? 1 : 0;
        }
        return count;
    }
    // Whether a pixel within the box is near the colour.
    bool colourWithin(const Rect& box, Color3B colour, int tolerance = 40) {
        // Every second point is sampled, starting one point inside the box. A 6 by 6 box is
        // sampled at x and y of 1, 3 and 5, which makes 9 points. Each colour channel must lie
        // within the tolerance on its own, and alpha is not looked at.
        for (float y = box.getMinY() + 1; y < box.getMaxY(); y += 2) {
            for (float x = box.getMinX() + 1; x < box.getMaxX(); x += 2) {
                const Color4B p = game.pixel({x, y});
                if (std::abs(p.r - colour.r) <= tolerance && std::abs(p.g - colour.g) <= tolerance &&
                    std::abs(p.b - colour.b) <= tolerance) {
                    return true;
                }
            }
        }
        return false;
    }

    // The figure a share picture was drawn from: the round's skeleton child behind everything.
    skel::SkeletonAnimation* shareFigure() const {
        // The figure is found by type and by its z-order of -1999 among the round's direct
        // children. The result is null before any share.
        for (Node* child : round->getChildren()) {
            if (auto* figure = dynamic_cast<skel::SkeletonAnimation*>(child);
                figure != nullptr && child->getLocalZOrder() == -1999) {
                return figure;
            }
        }
        return nullptr;
    }
    // The pixels the node draws alone into a clear target of the size, moved by the offset, as the
    // share picture draws it (scene points one to one from the target's corner).
    int drawnPixels(Node* node, Size size, Vec2 offset) {
        // The target is sized in points, cast to int. If no target is made, the test fails and -1
        // is returned.
        RenderTexture* target =
            RenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height));
        if (target == nullptr) {
            ADD_FAILURE() << "no target";
            return -1;
        }
        // The retain holds the target across the step below; the matching release comes at the
        // end.
        target->retain();
        const Vec2 at = node->getPosition();
        // The node is moved only for this draw and put back afterwards, so the round keeps it
        // where it was.
        node->setPosition(at + offset);
        // The target is cleared to full transparency, so only the node's own pixels have a
        // non-zero alpha.
        target->beginWithClear(0, 0, 0, 0);
        node->visit();
        target->end();
        game.step();
        node->setPosition(at);
        Image* image = target->newImage();
        int drawn = 0;
        // The data is four bytes a pixel, with alpha at offset 3. The product is taken in size_t
        // so that large targets do not overflow an int.
        const std::size_t pixels = static_cast<std::size_t>(image->getWidth()) * image->getHeight();
        for (std::size_t i = 0; i < pixels; ++i) {
            drawn += image->getData()[i * 4 + 3] > 0 ? 1 : 0;
        }
        image->release();
        target->release();
        return drawn;
    }

    FakeAdService* ads = nullptr;
    FakeShareSheet* share = nullptr;
    // overAt is the game time, in seconds, that endRound took when the game over was seen; the
    // panel's timings count from it.
    float overAt = 0.0f;
};

// ---- The panel and its timeline ----

TEST_F(GameOverTest, ThePanelIsBuiltHiddenAndFadesInOnItsTimeline) {
    startWithRounds(4, {.weapon = 2});
    // The points go through addToScore, as in play, while kills and reaction times are set
    // directly for the panel's lines.
    round->addToScore(40);
    round->kills = 10;
    round->reactionTimes = {45.678f};
    endRound(2);
    // Each of these panel nodes is a direct, tagged child of the round.
    for (int tag : {kRankValueTag, kGameOverTitleTag, kCoinLineTag, kCustomiseTag, kShareTag}) {
        ASSERT_NE(tagged(tag), nullptr) << tag;
    }
    // The earn-coins button is only added when a video is ready, and this test readies none.
    EXPECT_EQ(tagged(kEarnCoinsTag), nullptr) << "no video is ready";
    EXPECT_EQ(text(tagged(kGameOverTitleTag)), "GAME OVER");
    EXPECT_EQ(round->playButton->getTag(), 1) << "the play button is the retry button now";
    EXPECT_EQ(round->backButton->getTag(), 2);
    EXPECT_EQ(text(tagged(kCoinLineTag)), "C " + std::to_string(round->roundCoins));
    // Signed out, the rank line still reads SEARCHING before its 5-second mark.
    EXPECT_EQ(rankText(), "SEARCHING");
    // The average of a single reaction is that reaction itself.
    EXPECT_EQ(round->averageReaction, 45.678f);
    // Left to right: quit, customise, share, retry, all on one line at the bottom.
    const float y = round->backButton->getPositionY();
    // The buttons run left to right along one y. The quit button's height is 17.5 % of the visible
    // height, to within a point.
    EXPECT_LT(round->backButton->getPositionX(), round->customiseButton->getPositionX());
    EXPECT_LT(round->customiseButton->getPositionX(), round->shareButton->getPositionX());
    EXPECT_LT(round->shareButton->getPositionX(), round->playButton->getPositionX());
    for (const Node* button :
         {static_cast<Node*>(round->customiseButton), static_cast<Node*>(round->shareButton),
          static_cast<Node*>(round->playButton)}) {
        EXPECT_FLOAT_EQ(button->getPositionY(), y);
    }
    EXPECT_NEAR(round->backButton->getBoundingBox().size.height, 0.175f * round->visibleSize.height, 1.0f);
    // The panel starts unseen. The overlay appears between 1.9 and 2.2 seconds after the shot. The
    // buttons stay transparent at 2.9, are part way at 3.2 and fully opaque by 3.6.
    EXPECT_EQ(round->customiseButton->getOpacity(), 0);
    EXPECT_FALSE(round->overlayBackground->isVisible());

    waitUntilSeconds(1.9f);
    EXPECT_FALSE(round->overlayBackground->isVisible());
    waitUntilSeconds(2.2f);
    EXPECT_TRUE(round->overlayBackground->isVisible());
    waitUntilSeconds(2.9f);
    EXPECT_EQ(round->customiseButton->getOpacity(), 0);
    waitUntilSeconds(3.2f);
    EXPECT_GT(round->customiseButton->getOpacity(), 0);
    EXPECT_LT(round->customiseButton->getOpacity(), 255);
    waitUntilSeconds(3.6f);
    EXPECT_EQ(round->customiseButton->getOpacity(), 255);
    EXPECT_EQ(round->coinIcon->getOpacity(), 255);

    // The texts and lines on screen: the title and separators in red, the best line in green.
    const Node* title = tagged(kGameOverTitleTag);
    // The title and the two separators are checked in red on the rendered screen. Each separator
    // is sampled in a 6-point square at the left edge, at the height of the buttons and of the
    // title.
    EXPECT_TRUE(colourWithin(title->getBoundingBox(), {251, 3, 15}));
    EXPECT_TRUE(colourWithin(Rect(0, y - 3, 6, 6), {251, 3, 15})) << "the lower separator";
    EXPECT_TRUE(colourWithin(Rect(0, title->getPositionY() - 3, 6, 6), {251, 3, 15})) << "the upper one";
    // The best line's box spans 30 % to 70 % of the width and 50 % to 56 % of the height.
    const Rect bestLine(0.3f * round->visibleSize.width, 0.5f * round->visibleSize.height,
                        0.4f * round->visibleSize.width, 0.06f * round->visibleSize.height);
    EXPECT_TRUE(colourWithin(bestLine, {0, 189, 22}));
    // No log line from GameScene may appear while the round ends.
    EXPECT_EQ(game.logs().count("GameScene"), 0);
}

TEST_F(GameOverTest, TheLinesReadTheRoundsResult) {
    struct Row {
        int score;
        int storedBest;
        std::vector<float> reactions;
        const char* best;
        const char* reaction;
        bool written;
    };
    // The best read and stored is the higher of the stored best and the score: 120 against 200
    // keeps 200, while 1500 against 200 stores 1500. A score of 0 with nothing stored reads 0.
    const Row rows[] = {
        {0, 0, {}, "0", "N/A", false},
        {120, 200, {45.678f}, "200", "0.46 secs", false},
        {200, 200, {30.0f, 50.0f}, "200", "0.40 secs", false},
        {1500, 200, {12.0f}, "1500", "0.12 secs", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.score);
        // Every row after the first restarts the game, so each row starts from a fresh launch and
        // round.
        if (launched) {
            game.restart();
        }
        startWithRounds(4);
        if (row.storedBest > 0) {
            // The best is stored through the app. The integrity check after the round confirms the
            // save still passes once the round has written to it.
            game.app().setNewBest("s1", row.storedBest);
        }
        round->score = row.score;
        round->reactionTimes = row.reactions;
        endRound();
        const auto* value = dynamic_cast<DoubleLabel*>(round->getChildByName("scoreValue"));
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(text(value), std::to_string(row.score));
        EXPECT_EQ(round->bestScore, std::stoi(row.best));
        // Key s1 holds the stored best.
        EXPECT_EQ(storedInteger("s1"), std::stoi(row.best));
        EXPECT_EQ(game.app().checkIntegrity(false), true) << "the save stays signed";
        bool bestShown = false;
        bool reactionShown = false;
        // The best and reaction lines are found by their text among all children, as they have
        // neither tag nor name here.
        for (Node* child : round->getChildren()) {
            bestShown = bestShown || text(child) == row.best;
            reactionShown = reactionShown || text(child) == row.reaction;
        }
        EXPECT_TRUE(bestShown);
        EXPECT_TRUE(reactionShown);
        launched = true;
    }
}

// The coin line sits right of the score value by its length: a whole icon for one character, half an
// icon for two or three, shrunk to 0.7 from four on.
TEST_F(GameOverTest, TheCoinLineFollowsTheScoresLength) {
    // Rows: the score, the gap between value and line as a share of the icon's width, and the
    // line's scale against the value's.
    struct Row {
        int score;
        float iconShare; // of the icon's width between the value and the line
        float scale;     // of the line against the value's
    };
    for (const Row& row :
         {Row{0, 1.0f, 1.0f}, Row{50, 0.5f, 1.0f}, Row{999, 0.5f, 1.0f}, Row{1000, 0.5f, 0.7f}}) {
        SCOPED_TRACE(row.score);
        if (launched) {
            game.restart();
        }
        startWithRounds(4);
        launched = true;
        round->score = row.score;
        endRound();
        const auto* value = dynamic_cast<DoubleLabel*>(round->getChildByName("scoreValue"));
        const Node* line = tagged(kCoinLineTag);
        ASSERT_NE(value, nullptr);
        EXPECT_FLOAT_EQ(line->getScaleX(), row.scale * value->getScaleX());
        // The icon is shrunk with the line, so dividing by 0.7 gives its unshrunk width. An icon
        // 14 points wide on a shrunk row is 20 unshrunk, and the gap must then be 10.
        const float iconWidth =
            round->coinIcon->getBoundingBox().size.width / (row.scale < 1.0f ? 0.7f : 1.0f);
        EXPECT_NEAR(line->getPositionX() - (value->getPositionX() + value->getBoundingBox().size.width),
                    row.iconShare * iconWidth, 0.5f);
        // The icon covers the line's "C".
        EXPECT_NEAR(round->coinIcon->getPositionY(), line->getPositionY(),
                    line->getBoundingBox().size.height);
        EXPECT_GE(round->coinIcon->getPositionX(), line->getPositionX() - 1.0f);
        EXPECT_LT(round->coinIcon->getPositionX(),
                  line->getPositionX() + line->getBoundingBox().size.width / 2);
    }
}

// The score's row on every screen: a score of three digits with a coin count of two (the first
// round that earns coins), and one of five digits: caption, score, coin and count stay inside the
// screen, and the coin stands in the place of its C.
class GameOverFrameTest : public GameOverTest, public testing::WithParamInterface<FrameSize> {
protected:
    // GetParam supplies this instance's frame size to the fixture.
    GameOverFrameTest() : GameOverTest(GetParam()) {}
};

TEST_P(GameOverFrameTest, TheScoreRowStaysInsideTheScreenWithItsCoinInThePlaceOfItsC) {
    // 247 makes a three-digit score and 12345 a five-digit one.
    for (const int points : {247, 12345}) {
        SCOPED_TRACE(points);
        if (launched) {
            game.restart();
        }
        startWithRounds(4);
        // Points are given in fives through addToScore, so coins accrue as in play. 247 runs the
        // loop 50 times and gives 250 points; 12345 gives exactly 12345.
        for (int given = 0; given < points; given += 5) {
            round->addToScore(5);
        }
        // At least 10 coins are needed, so the count has two digits.
        ASSERT_GE(round->roundCoins, 10);
        endRound();
        // The panel must be fully faded in before anything is measured.
        waitUntilSeconds(kPanelDelay + kPanelFadeSeconds);
        const auto* line = dynamic_cast<DoubleLabel*>(tagged(kCoinLineTag));
        ASSERT_NE(line, nullptr);
        // The union of the icon's box with the caption, value and coin line boxes must lie between
        // 0 and the visible width.
        Rect row = round->coinIcon->getBoundingBox();
        for (const Node* node : std::initializer_list<const Node*>{
                 round->getChildByName("SCORE:"), round->getChildByName("scoreValue"), line}) {
            ASSERT_NE(node, nullptr);
            row = row.unionWithRect(node->getBoundingBox());
        }
        EXPECT_GE(row.getMinX(), 0.0f);
        EXPECT_LE(row.getMaxX(), round->visibleSize.width);
        // The coin stands in the place of the C: centred on it, and the C not drawn beside it.
        Sprite* c = line->mainLabel->getLetter(0);
        // Letter 0 of the main label is the C. Its position is in the label's space, so it is
        // taken through world space into the round's. Both the main and the overlay C must be
        // hidden.
        ASSERT_NE(c, nullptr);
        const Vec2 middle = round->convertToNodeSpace(line->mainLabel->convertToWorldSpace(c->getPosition()));
        EXPECT_NEAR(round->coinIcon->getPositionX(), middle.x, 0.5f);
        EXPECT_NEAR(round->coinIcon->getPositionY(), middle.y, 0.5f);
        EXPECT_FALSE(c->isVisible());
        EXPECT_FALSE(line->overlayLabel->getLetter(0)->isVisible());
        launched = true;
    }
}

// The row is checked at four frame sizes.
INSTANTIATE_TEST_SUITE_P(FrameSizes, GameOverFrameTest,
                         testing::Values(kFrameIpad, kFrameHd, kFrameSd, kFrameIpadHd), FrameSizeTestName());

// ---- Statistics, the post and the once-only guard ----

TEST_F(GameOverTest, StatisticsByTheWayTheRoundWasLost) {
    // The round is played once for each way of losing it.
    for (const bool byMisses : {false, true}) {
        SCOPED_TRACE(byMisses);
        if (launched) {
            game.restart();
        }
        startWithRounds(4);
        launched = true;
        // The counters are read before the round, so the checks compare deltas whatever the save
        // held. l1 gains the kills, l4 one for a loss by misses and l5 one for a loss by a shot,
        // while l2 and l3 read 5 and 0 either way.
        const int kills = storedInteger("l1");
        const int misses = storedInteger("l4");
        const int shots = storedInteger("l5");
        round->kills = 7;
        round->failedByMisses = byMisses;
        endRound();
        EXPECT_EQ(storedInteger("l1"), kills + 7);
        EXPECT_EQ(storedInteger("l2"), 5);
        EXPECT_EQ(storedInteger("l3"), 0);
        EXPECT_EQ(storedInteger("l4"), misses + (byMisses ? 1 : 0));
        EXPECT_EQ(storedInteger("l5"), shots + (byMisses ? 0 : 1));
        // roundsSinceMenu counts this one round.
        EXPECT_EQ(game.app().roundsSinceMenu, 1);
    }
}

// Two enemies sent out together fire in the same frame: one post, one count, one panel.
TEST_F(GameOverTest, TwoShotsInOneFrameEndTheRoundOnce) {
    // The fake service and recording views are installed before startWithRounds launches the game.
    auto* service = installFake<FakeGameService>(game.app().platform.gameService);
    game.app().platform.gameServiceViews = std::make_unique<RecordingGameServiceViews>();
    startWithRounds(4);
    service->signIn();
    round->score = 30;
    // Enemies on panels 0 and 3 are sent out together.
    sendOut({0, 3}, 0.1f);
    ASSERT_TRUE(game.stepUntil([&] { return round->gameOver; }, 3.0f));
    // Half a second more gives a second round end time to run, if one were to come.
    game.advance(0.5f);
    // There is one post of the 30 points to the Pistols board, l2 reads 5 as after a single shot,
    // and one title is counted.
    EXPECT_EQ(service->reportedScores, std::vector<std::int64_t>{30});
    EXPECT_EQ(service->scores.subjects, std::vector<std::string>{"kLeaderboardKVWB2Pistols"});
    EXPECT_EQ(storedInteger("l2"), 5);
    EXPECT_EQ(game.app().roundsSinceMenu, 1);
    int titles = 0;
    for (Node* child : round->getChildren()) {
        titles += child->getTag() == kGameOverTitleTag ? 1 : 0;
    }
    EXPECT_EQ(titles, 1);
}

TEST_F(GameOverTest, SignedOutTheScoreIsStillPostedAndTheRankAsksToSignIn) {
    // No fake service is installed here, so the post fails and logs once. The rank line turns from
    // SEARCHING to SIGN IN between 4.9 and 5.1 seconds.
    startWithRounds(4);
    endRound();
    EXPECT_EQ(game.logs().count("postScore for kLeaderboardKVWB2Pistols failed"), 1);
    waitUntilSeconds(4.9f);
    EXPECT_EQ(rankText(), "SEARCHING");
    waitUntilSeconds(5.1f);
    EXPECT_EQ(rankText(), "SIGN IN");
}

// ---- World rank against the service ----

class GameOverRankTest : public GameOverTest {
protected:
    // Both fakes are installed per test, and a restart needs them installed again, as the rows
    // below do.
    void SetUp() override {
        GameOverTest::SetUp();
        service = installFake<FakeGameService>(game.app().platform.gameService);
        views = installFake<RecordingGameServiceViews>(game.app().platform.gameServiceViews);
    }
    FakeGameService* service = nullptr;
    RecordingGameServiceViews* views = nullptr;
};

TEST_F(GameOverRankTest, TheRankLineBySearchingFoundErrorAndAnotherBoard) {
    struct Row {
        bool fails;
        std::string board;
        int rank;
        std::string shown;
    };
    // An answer on the round's board with rank 42 reads 42. A failed lookup reads ERROR, and so
    // does an answer with rank 0.
    for (const Row& row : {Row{false, "kLeaderboardKVWB2Pistols", 42, "42"}, Row{true, "", 0, "ERROR"},
                           Row{false, "kLeaderboardKVWB2Pistols", 0, "ERROR"}}) {
        SCOPED_TRACE(row.shown);
        if (launched) {
            game.restart();
            service = installFake<FakeGameService>(game.app().platform.gameService);
            views = installFake<RecordingGameServiceViews>(game.app().platform.gameServiceViews);
        }
        startWithRounds(4);
        launched = true;
        service->signIn();
        endRound();
        // The single lookup is asked only after the 5-second mark, and for the Pistols board.
        waitUntilSeconds(5.1f);
        EXPECT_EQ(rankText(), "SEARCHING");
        ASSERT_EQ(service->ranks.waiting(), 1u);
        EXPECT_EQ(service->ranks.subjectAt(0), "kLeaderboardKVWB2Pistols");
        if (row.fails) {
            service->ranks.fail(0, GameServiceError::Kind::ConnectionLost);
        } else {
            service->ranks.answer(0, RankAnswer{row.board, row.rank, 10, 3});
        }
        // By 6.2 seconds the answer or the failure has reached the line.
        waitUntilSeconds(6.2f);
        EXPECT_EQ(rankText(), row.shown);
    }
}

TEST_F(GameOverRankTest, AnAnswerThatNeverComesEndsInErrorAndALateSignInLooksAgain) {
    startWithRounds(4);
    round->score = 12;
    endRound();
    // At 3 seconds the panel is still fading in, so a tap on the rank opens nothing.
    waitUntilSeconds(3.0f);
    tapNode(tagged(kRankValueTag));
    EXPECT_TRUE(views->shown.empty()) << "not before the panel has faded in";
    waitUntilSeconds(5.5f);
    // Signed out, the line reads SIGN IN after 5 seconds, and a tap on it then opens the service's
    // status view.
    EXPECT_EQ(rankText(), "SIGN IN");
    tapNode(tagged(kRankValueTag));
    EXPECT_EQ(views->shown, std::vector<std::string>{"status"});

    service->signIn();
    // One step after signing in, the lookup starts over and the score is posted again, this time
    // while signed in.
    game.step();
    EXPECT_EQ(rankText(), "SEARCHING") << "the sign-in restarts the lookup";
    EXPECT_EQ(service->reportedScores, std::vector<std::int64_t>{12}) << "and posts the score, signed in now";
    // The new lookup waits about five seconds from the sign-in. None is asked after 4.8 seconds
    // and one is asked by 5.2.
    game.advance(4.8f);
    EXPECT_EQ(service->ranks.waiting(), 0u);
    game.advance(0.4f);
    ASSERT_EQ(service->ranks.waiting(), 1u);
    // Left unanswered past the service's timeout, the line reads ERROR.
    game.advance(GameCenterIos::kRankTimeoutSeconds + 1.5f);
    EXPECT_EQ(rankText(), "ERROR");
}

// ---- Post-round popups and thief items ----

TEST_F(GameOverTest, TheRoundPopupsAtGameOver) {
    // Rows: the lifetime rounds before, whether the round is a bonus round, the stored count l7
    // before, and the titles expected. Round N before makes lifetime round N + 1 in the rules: 0
    // gives the first round, 2 the third and 10 the eleventh, with 1500 points being a nice score.
    struct Row {
        int roundsBefore;
        bool postBonus;
        int bonusRounds; // "l7" before
        std::vector<std::string> titles;
    };
    const Row rows[] = {
        {0, false, 0, {"ROUND COMPLETE!"}},
        {2, false, 0, {"DOUBLE COINS ROUND!"}},
        {4, false, 0, {}},
        {6, true, 2, {"BONUS ROUND OVER!", "REMINDER"}},
        {6, true, 0, {"BONUS ROUND OVER!"}},
        {10, false, 0, {"NICE SCORE!"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.roundsBefore);
        if (launched) {
            game.restart();
            ads = installFake<FakeAdService>(game.app().platform.ads);
        }
        game.launch();
        launched = true;
        SaveFile save(*UserDefault::getInstance());
        save.setInteger(kSingleRoundsKey, row.roundsBefore);
        save.setInteger(kBonusRoundsKey, row.bonusRounds);
        // bonus starts this round as a bonus round, which brings on the post-bonus popup.
        startQuiet({.bonus = row.postBonus});
        round->score = 1500;
        endRound();
        // No popup is queued at 3.2 seconds; by 3.3 the round's popups are up.
        waitUntilSeconds(3.2f);
        EXPECT_EQ(game.app().crossPlat->popupQueue.size(), 0u);
        waitUntilSeconds(3.3f);
        std::vector<std::string> titles;
        for (const KovraPopup* popup : popupsOn(round)) {
            const std::string title = text(popup->titleLabel);
            // Achievement, item and alert popups are left out, as they depend on other state than
            // the row's.
            if (title != "ACHIEVEMENT!" && title.find("ITEM") == std::string::npos && title != "SET ALERT?") {
                titles.push_back(title);
            }
        }
        EXPECT_EQ(titles, row.titles);
        // The first round plays the thief item sound. The third leaves a bonus round due and
        // stores st1. The eleventh sets shareRemind.
        if (row.roundsBefore == 0) {
            EXPECT_EQ(game.audio().effectPlays("thiefItem.caf"), 1);
        }
        if (row.roundsBefore == 2) {
            EXPECT_TRUE(game.app().bonusRoundDue);
            EXPECT_NE(storedInteger("st1"), 0) << "the time of the first bonus round is storedInteger";
        }
        if (row.roundsBefore == 10) {
            EXPECT_TRUE(UserDefault::getInstance()->getBoolForKey("shareRemind", false));
        }
    }
}

TEST_F(GameOverTest, ThiefItemsAreGrantedOnceWithTheirPopups) {
    startWithRounds(4);
    // One common and one rare item are won in the round.
    round->itemsWon = 1;
    round->rareItemsWon = 1;
    const std::size_t common = game.app().thiefItems.size();
    const std::size_t rare = game.app().rareThiefItems.size();
    endRound();
    // By 8 seconds both item popups show. Together the two lists shrink by at least 2, as an item
    // on both leaves both.
    game.advance(8.0f);
    EXPECT_EQ(popupsWithTitle("THIEF ITEM!") + popupsWithTitle("RARE THIEF ITEM!"), 2);
    // A drawn item leaves the lists (an item priced 200 is on both).
    EXPECT_GE(common + rare - game.app().thiefItems.size() - game.app().rareThiefItems.size(), 2u);
    EXPECT_TRUE(game.app().areThereNewClothingItems());
    // The new tag has no running action, because it was set from the items before the thief's were
    // granted.
    EXPECT_EQ(round->customiseButton->newLabel->getNumberOfRunningActions(), 0)
        << "the new tag looks at the items before the thief's are granted";
    // Five more seconds bring no further popup, so each item is granted once.
    game.advance(5.0f);
    EXPECT_EQ(popupsWithTitle("THIEF ITEM!") + popupsWithTitle("RARE THIEF ITEM!"), 2) << "granted once";
}

// ---- Leaving the panel ----

// Escape, the back key, does what the panel's BACK does.
TEST_F(GameOverTest, RetryQuitAndCustomiseActOnlyOnceFadedIn) {
    struct Row {
        const char* button;
        bool newRound;
        int startPage;
    };
    // Rows: the button pressed, whether a new round follows, and the front end's page after
    // leaving. Customise opens page 4, and the other ways out open page 0.
    for (const Row& row : {Row{"retry", true, 0}, Row{"quit", false, 0}, Row{"customise", false, 4},
                           Row{"escape", false, 0}}) {
        SCOPED_TRACE(row.button);
        if (launched) {
            game.restart();
            ads = installFake<FakeAdService>(game.app().platform.ads);
        }
        startWithRounds(4);
        launched = true;
        endRound();
        GameScene* over = round;
        const std::string which = row.button;
        // Escape uses no button node; quit and escape both map to the back button.
        const Node* button = which == "retry"       ? static_cast<Node*>(over->playButton)
                             : which == "customise" ? static_cast<Node*>(over->customiseButton)
                                                    : static_cast<Node*>(over->backButton);
        const auto press = [&] {
            which == "escape" ? game.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE) : tapNode(button);
        };
        // At 3.2 seconds the panel is still fading in, so the first press is ignored and the round
        // is still the play layer 0.5 seconds later.
        waitUntilSeconds(3.2f);
        press();
        game.advance(0.5f);
        EXPECT_EQ(AppDelegate::findPlayLayer(), over) << "not yet";
        // By 4.0 seconds the panel is opaque, so the second press acts.
        waitUntilSeconds(4.0f);
        press();
        game.advance(0.4f);
        GameScene* next = GameScene::running();
        // Retry leaves a new, running round. Quit, customise and escape leave no game scene.
        if (row.newRound) {
            ASSERT_NE(next, nullptr);
            EXPECT_NE(next, over);
            EXPECT_FALSE(next->gameOver);
        } else {
            EXPECT_EQ(next, nullptr);
            game.step(); // the front end builds its start page as it enters
            auto* frontEnd =
                dynamic_cast<FrontEndScene*>(game.runningScene()->getChildByTag(kFrontEndLayerTag));
            ASSERT_NE(frontEnd, nullptr);
            EXPECT_EQ(frontEnd->currentState, row.startPage);
        }
    }
}

// ---- Rewarded video ----

TEST_F(GameOverTest, AVideoOfferNeedsAReadyVideoAndBothCounters) {
    struct Row {
        bool ready;
        int roundsBefore;
        int scoreBefore;
        bool offered;
    };
    // Each row sets the counters before the round, and the round adds 1 and 60 to them. From 4 and
    // 700 they reach 5 and 760, which is offered. From 3 they reach only 4 rounds, and from 600
    // only 660 points. With no video ready, nothing is offered at all.
    for (const Row& row : {Row{true, 4, 700, true}, Row{false, 4, 700, false}, Row{true, 3, 700, false},
                           Row{true, 4, 600, false}}) {
        SCOPED_TRACE(testing::Message() << row.ready << " " << row.roundsBefore << " " << row.scoreBefore);
        if (launched) {
            game.restart();
            ads = installFake<FakeAdService>(game.app().platform.ads);
        }
        ads->setReady(AdSlot::Video2, row.ready);
        startWithRounds(4);
        launched = true;
        game.app().roundsSinceVideoOffer = row.roundsBefore;
        game.app().scoreSinceVideoOffer = row.scoreBefore;
        round->score = 60;
        endRound();
        EXPECT_EQ(tagged(kEarnCoinsTag) != nullptr, row.offered);
        // An offer resets both counters to 0; otherwise they keep their sums.
        EXPECT_EQ(game.app().roundsSinceVideoOffer, row.offered ? 0 : row.roundsBefore + 1);
        EXPECT_EQ(game.app().scoreSinceVideoOffer, row.offered ? 0 : row.scoreBefore + 60);
        if (row.offered) {
            // The offer button stands at 44.66 % of the visible height, to within 0.01.
            EXPECT_NEAR(tagged(kEarnCoinsTag)->getPositionY(), 0.4466f * round->visibleSize.height, 0.01f);
        }
    }
}

TEST_F(GameOverTest, AWatchedVideoPaysItsRoundOnceAndTheProvidersRotate) {
    // Video1 is not readied, so from provider 1 the rotation tries 1 and then plays 2. Storing one
    // past it gives 0, as in the rotation rules.
    ads->setReady(AdSlot::Video0, true);
    ads->setReady(AdSlot::Video2, true);
    startWithRounds(4);
    game.app().roundsSinceVideoOffer = 4;
    game.app().scoreSinceVideoOffer = 800;
    game.app().crossPlat->videoProvider = 1;
    const int roundCoins = round->roundCoins;
    endRound();
    waitUntilSeconds(3.8f);
    const int coins = game.app().coins;
    tapNode(tagged(kEarnCoinsTag));
    ASSERT_EQ(ads->shows.size(), 1u);
    EXPECT_EQ(ads->shows[0].slot, AdSlot::Video2) << "provider 1 is not ready, 2 plays";
    // The show carries the round's offer token, which the reward events below carry back.
    EXPECT_EQ(ads->shows[0].offerToken, round->getOfferToken());
    EXPECT_EQ(game.app().crossPlat->videoProvider, 0);
    EXPECT_EQ(game.app().sceneChangeCount, -1);

    // The third field is false here; the cancelled test below sets it to true.
    ads->emit({AdEvent::Kind::VideoCompleted, AdSlot::Video2, false, round->getOfferToken()});
    ads->emit({AdEvent::Kind::VideoHidden, AdSlot::Video2, false, round->getOfferToken()});
    game.step();
    // The 25 coins go to both the wallet and the round. The coin line is rewritten, the offer
    // button hidden and the reward text shown.
    EXPECT_EQ(game.app().coins, coins + 25);
    EXPECT_EQ(round->roundCoins, roundCoins + 25);
    EXPECT_EQ(text(tagged(kCoinLineTag)), "C " + std::to_string(roundCoins + 25));
    EXPECT_FALSE(tagged(kEarnCoinsTag)->isVisible());
    EXPECT_EQ(game.logs().count("coin line has no first letter"), 0);
    bool shown = false;
    for (Node* child : round->getChildren()) {
        shown = shown || text(child) == "Got 25 coins!";
    }
    EXPECT_TRUE(shown);
    // The same offer's second reward is ignored.
    ads->emit({AdEvent::Kind::VideoCompleted, AdSlot::Video0, false, round->getOfferToken()});
    ads->emit({AdEvent::Kind::VideoHidden, AdSlot::Video0, false, round->getOfferToken()});
    game.step();
    // The wallet still holds only the first 25, though this second reward came from another slot.
    EXPECT_EQ(game.app().coins, coins + 25);
}

// A video watched while the save fails its check: the save takes no coins, so the round counts none and
// announces none, in the round and on the panel.
TEST_F(GameOverTest, AVideosCoinsTheSaveRefusedAreNeitherCountedNorAnnounced) {
    // The refused reward is tried once mid-round and once on the panel.
    for (const bool atGameOver : {false, true}) {
        SCOPED_TRACE(atGameOver ? "on the panel" : "in the round");
        if (launched) {
            game.restart();
            ads = installFake<FakeAdService>(game.app().platform.ads);
        }
        ads->setReady(AdSlot::Video0, true);
        startWithRounds(4);
        game.app().roundsSinceVideoOffer = 4;
        game.app().scoreSinceVideoOffer = 800;
        if (atGameOver) {
            endRound();
            waitUntilSeconds(3.8f);
        }
        const int roundCoins = round->roundCoins;
        // With the save checked on read and c1 written directly, the save fails its check and
        // refuses the coins.
        game.app().checkSaveOnRead = true;
        UserDefault::getInstance()->setIntegerForKey("c1", 100000);
        // The reward is called directly with false, the argument that pays in the fresh-round test
        // below.
        round->watchedVideo(false);
        game.step();
        // The round's count is unchanged and no reward text appears. On the panel, the coin line
        // keeps its count and the offer button is hidden.
        EXPECT_EQ(round->roundCoins, roundCoins);
        for (Node* child : round->getChildren()) {
            EXPECT_NE(text(child), "Got 25 coins!");
        }
        if (atGameOver) {
            EXPECT_EQ(text(tagged(kCoinLineTag)), "C " + std::to_string(roundCoins));
            EXPECT_FALSE(tagged(kEarnCoinsTag)->isVisible());
        }
    }
}

// The first client is given its zone before it shows; the interstitial client's video gets none.
TEST_F(GameOverTest, TheFirstVideoProviderIsGivenItsZone) {
    struct Row {
        int provider;
        AdSlot slot;
        std::string zone;
    };
    // Provider 0 shows with the zone "rewardedVideoZone", and provider 2 shows with an empty zone.
    for (const Row& row : {Row{0, AdSlot::Video0, "rewardedVideoZone"}, Row{2, AdSlot::Video2, ""}}) {
        SCOPED_TRACE(row.provider);
        if (launched) {
            game.restart();
            ads = installFake<FakeAdService>(game.app().platform.ads);
        }
        ads->setReady(row.slot, true);
        startWithRounds(4);
        game.app().roundsSinceVideoOffer = 4;
        game.app().scoreSinceVideoOffer = 800;
        // The provider is set before the round ends, so the rotation starts from it.
        game.app().crossPlat->videoProvider = row.provider;
        endRound();
        waitUntilSeconds(3.8f);
        tapNode(tagged(kEarnCoinsTag));
        ASSERT_EQ(ads->shows.size(), 1u);
        EXPECT_EQ(ads->shows[0].slot, row.slot);
        EXPECT_EQ(ads->shows[0].zone, row.zone);
    }
}

TEST_F(GameOverTest, ACancelledVideoPaysNothingAndARewardForAFreshRoundOnlyCredits) {
    ads->setReady(AdSlot::Video0, true);
    startWithRounds(4);
    game.app().roundsSinceVideoOffer = 4;
    game.app().scoreSinceVideoOffer = 800;
    endRound();
    waitUntilSeconds(3.8f);
    const int coins = game.app().coins;
    tapNode(tagged(kEarnCoinsTag));
    // With the third field true, nothing is paid and the offer button stays visible. A direct call
    // with true pays nothing either.
    ads->emit({AdEvent::Kind::VideoCompleted, AdSlot::Video0, true, round->getOfferToken()});
    ads->emit({AdEvent::Kind::VideoHidden, AdSlot::Video0, true, round->getOfferToken()});
    game.step();
    EXPECT_EQ(game.app().coins, coins);
    EXPECT_TRUE(tagged(kEarnCoinsTag)->isVisible());
    round->watchedVideo(true);
    EXPECT_EQ(game.app().coins, coins);

    // A round started afresh has no panel. The reward with false still credits 25 coins, and no
    // coin line is added.
    GameScene* fresh = start();
    fresh->watchedVideo(false);
    EXPECT_EQ(game.app().coins, coins + 25) << "credited with no panel to show it";
    EXPECT_EQ(fresh->getChildByTag(kCoinLineTag), nullptr);
}

// ---- Sharing ----

TEST_F(GameOverTest, SharingSavesThePictureAndQueuesItsPopup) {
    // Weapon 4 is the one the share text names Uzi.
    startWithRounds(4, {.weapon = 4});
    round->score = 1234;
    endRound();
    waitUntilSeconds(3.8f);
    // The picture is written to the writable path under its fixed file name.
    const std::string path = FileUtils::getInstance()->getWritablePath() + kSharePictureFile;
    tapNode(round->shareButton);
    // A single step after the tap is enough for the file to be written.
    game.step();
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file.good());
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                           std::istreambuf_iterator<char>());
    const DecodedFile picture = decodeFile(bytes);
    ASSERT_TRUE(picture.ok);
    // The picture is half the visible width wide and that width times the aspect high, both in
    // pixels through the content scale. For a visible width of 480 at scale 2, that is 240 points
    // and 480 pixels wide.
    const float scale = Director::getInstance()->getContentScaleFactor();
    const int width = static_cast<int>(0.5f * round->visibleSize.width);
    const int height = static_cast<int>(0.5f * round->visibleSize.width * kSharePictureAspect);
    EXPECT_EQ(picture.width, static_cast<int>(width * scale));
    EXPECT_EQ(picture.height, static_cast<int>(height * scale));
    // The points are drawn in the score's colour below the logo, on the right half of the picture.
    int scoreColoured = 0;
    // The scan covers the right half of the pixel rows from a third of the height on. A pixel
    // counts when its red is within 40 of 166, its green is below 60 and its blue is within 40 of
    // 251.
    for (int y = picture.height / 3; y < picture.height; ++y) {
        for (int x = picture.width / 2; x < picture.width; ++x) {
            const unsigned char* p = &picture.pixels[static_cast<std::size_t>((y * picture.width + x) * 4)];
            scoreColoured += std::abs(p[0] - 166) < 40 && p[1] < 60 && std::abs(p[2] - 251) < 40 ? 1 : 0;
        }
    }
    EXPECT_GT(scoreColoured, 20);
    EXPECT_EQ(popupsWithTitle("SHARE SCORE?"), 1);
    EXPECT_NE(tagged(kSharePopupTag), nullptr);

    // The popup takes every touch while it shows: NO first, then a second picture.
    auto* popup = dynamic_cast<KovraPopup*>(game.app().crossPlat->popupQueue.front());
    // The popup is the front of the cross-platform popup queue.
    ASSERT_NE(popup, nullptr);
    game.advance(0.3f);
    tapNode(popup->noButton);
    game.advance(0.3f);
    // NO sends nothing and empties the queue.
    EXPECT_TRUE(share->requests.empty()) << "NO shares nothing";
    EXPECT_EQ(game.app().crossPlat->popupQueue.size(), 0u);
    // The inode is taken only when the file exists, so the comparison below also holds if the
    // first picture is gone.
    const ino_t firstInode = std::filesystem::exists(path) ? inodeOf(path) : 0;
    tapNode(round->shareButton);
    game.step();
    // A different inode shows that a new file now stands at the path.
    EXPECT_NE(inodeOf(path), firstInode) << "the second picture replaces the first";
    EXPECT_EQ(game.app().crossPlat->popupQueue.size(), 1u);
    popup = dynamic_cast<KovraPopup*>(game.app().crossPlat->popupQueue.front());
    ASSERT_NE(popup, nullptr);
    game.advance(0.3f);
    // OK sends one request, with the share text, the link and the picture's path.
    tapNode(popup->okButton);
    game.advance(0.3f);
    ASSERT_EQ(share->requests.size(), 1u);
    EXPECT_EQ(share->requests[0].text, "I just scored 1234 points in Uzi mode! #KovraWirebody2");
    EXPECT_EQ(share->requests[0].link, "https://kovra.games/");
    EXPECT_EQ(share->requests[0].picturePath, path);
}

// The longest mode name and a long score keep inside the picture's frame: no text in the score's colour
// along the right or bottom edge.
TEST_F(GameOverTest, TheSharePicturesTextsStayInsideItsFrame) {
    // Weapons 0 and 1 are drawn with a seven-digit score.
    for (const int weapon : {0, 1}) {
        SCOPED_TRACE(weapon);
        startWithRounds(4, {.weapon = weapon});
        round->score = 1234567;
        endRound();
        waitUntilSeconds(3.8f);
        tapNode(round->shareButton);
        game.step();
        std::ifstream file(FileUtils::getInstance()->getWritablePath() + kSharePictureFile, std::ios::binary);
        const DecodedFile picture =
            decodeFile({std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()});
        ASSERT_TRUE(picture.ok);
        int atTheEdges = 0;
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                // Only the last 5 % of columns or rows is scanned for pixels in the score's
                // colour.
                if (x < picture.width * 95 / 100 && y < picture.height * 95 / 100) {
                    continue;
                }
                const unsigned char* p =
                    &picture.pixels[static_cast<std::size_t>((y * picture.width + x) * 4)];
                atTheEdges += std::abs(p[0] - 166) < 40 && p[1] < 60 && std::abs(p[2] - 251) < 40 ? 1 : 0;
            }
        }
        EXPECT_EQ(atTheEdges, 0);
    }
}

// The picture's figure stands "ready" in its own weapon, and the whole of it in its outfit, shoes and
// hat included, is drawn inside the picture above the frame's bottom band (its lowest 9 %): as many
// pixels there as on a target three times the picture's size.
TEST_F(GameOverTest, TheSharePictureShowsTheWholeFigureReady) {
    struct Row {
        int weapon;
        int shoes;
        int hat;
    };
    // Rows: the weapon, with the shoes and hat worn.
    for (const Row& row : {Row{0, 6, 11}, Row{2, 15, 3}, Row{4, 14, 14}}) {
        SCOPED_TRACE(row.weapon);
        startWithRounds(4, {.weapon = row.weapon});
        game.app().equipped.shoes = row.shoes;
        game.app().equipped.hat = row.hat;
        endRound();
        waitUntilSeconds(3.8f);
        tapNode(round->shareButton);
        game.step();
        skel::SkeletonAnimation* figure = shareFigure();
        ASSERT_NE(figure, nullptr);
        // Track 0's current animation must be "ready".
        const skTrackEntry* pose = figure->getCurrent(0);
        ASSERT_NE(pose, nullptr);
        EXPECT_STREQ(pose->animation->name, "ready");
        const float width = 0.5f * round->visibleSize.width;
        const Size picture(width, width * kSharePictureAspect);
        // whole is drawn on a target three times the picture each way, with the figure moved by
        // one picture size. Parts reaching up to a picture past any edge still count: for a
        // picture 240 wide, the target is 720 wide and the figure is moved right by 240.
        const int whole = drawnPixels(figure, Size(3 * picture.width, 3 * picture.height),
                                      Vec2(picture.width, picture.height));
        const float band = 0.09f * picture.height;
        // inside moves the figure down by the band on a target the picture's height less the band.
        // Whatever stood in the lowest 9 % therefore falls below the target and is not counted.
        const int inside = drawnPixels(figure, Size(picture.width, picture.height - band), Vec2(0, -band));
        // whole must exceed 1000 pixels, so the figure is surely drawn, and at least 99 % of them
        // must be inside.
        EXPECT_GT(whole, 1000);
        EXPECT_GE(inside, whole * 99 / 100);
    }
}

// The mode's line and the points under it on the share picture, at every frame size, for a score of
// three digits, the points then drawn at their full height: their letters stand a third of their
// height apart, as boxes and in the saved picture's pixels, under the logo and over the frame's bottom
// band.
class SharePictureTest : public GameOverTest, public testing::WithParamInterface<FrameSize> {
protected:
    SharePictureTest() : GameOverTest(GetParam()) {}

    // The picture's logo: the one piece over the backdrop's tiles that is no text.
    const Node* pictureLogo() const {
        // The logo is the first Sprite among the backdrop's children at z-order 2; it is null when
        // there is none.
        for (const Node* child : round->background->getChildren()) {
            if (child->getLocalZOrder() == 2 && dynamic_cast<const Sprite*>(child) != nullptr) {
                return child;
            }
        }
        return nullptr;
    }
    // The picture's label whose text ends so; null when there is none.
    const DoubleLabel* pictureLabel(const std::string& ending) const {
        // Children that are not DoubleLabels read as empty, so they only match an empty ending.
        for (const Node* child : round->background->getChildren()) {
            const std::string shown = text(child);
            if (shown.size() >= ending.size() &&
                shown.compare(shown.size() - ending.size(), ending.size(), ending) == 0) {
                return dynamic_cast<const DoubleLabel*>(child);
            }
        }
        return nullptr;
    }
};

// Whether a pixel of the picture is a letter's: the white face or the score's purple outline, not the
// dark backdrop.
bool isLetterPixel(const unsigned char* p) {
    // A pixel counts as a letter's when its colour sum is above 300, or when its red is above 110
    // and its blue above 190.
    return p[0] + p[1] + p[2] > 300 || (p[0] > 110 && p[2] > 190);
}

TEST_P(SharePictureTest, TheModeAndThePointsStandApart) {
    startWithRounds(4);
    // 202 is a three-digit score.
    round->score = 202;
    endRound();
    waitUntilSeconds(3.8f);
    tapNode(round->shareButton);
    game.step();
    const DoubleLabel* mode = pictureLabel(" MODE");
    const DoubleLabel* points = pictureLabel(" pts.");
    ASSERT_NE(mode, nullptr);
    ASSERT_NE(points, nullptr);
    const Rect modeBox = printedBox(mode);
    const Rect pointsBox = printedBox(points);
    // least is a third of the smaller text height. For heights 30 and 24 it is 8 points, and the
    // texts must stand at least that far apart.
    const float least = std::min(modeBox.size.height, pointsBox.size.height) / 3;
    EXPECT_GE(verticalGap(modeBox, pointsBox), least);
    ASSERT_NE(pictureLogo(), nullptr);
    EXPECT_GE(verticalGap(worldBox(pictureLogo()), modeBox), modeBox.size.height / 3)
        << "the mode under the logo";
    // The points' bottom must sit above the bottom band: 9 % of the picture's height, the height
    // being the visible width times the width share times the aspect.
    EXPECT_GE(pointsBox.getMinY(),
              0.09f * round->visibleSize.width * kSharePictureWidthShare * kSharePictureAspect)
        << "the points over the frame's bottom band";

    // The rows of the picture between the two: no letter drawn across the texts' width.
    std::ifstream file(FileUtils::getInstance()->getWritablePath() + kSharePictureFile, std::ios::binary);
    const DecodedFile picture =
        decodeFile({std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()});
    ASSERT_TRUE(picture.ok);
    const float scale = Director::getInstance()->getContentScaleFactor();
    // The picture's height is taken in points. The row function turns a y in points, counted from
    // the bottom, into a pixel row counted from the top. At scale 2, in a picture 200 points high,
    // y 150 becomes row 100.
    const float pictureHeight = static_cast<float>(picture.height) / scale;
    const auto row = [&](float y) {
        return static_cast<int>((pictureHeight - y) * scale);
    };
    // The columns span both texts from the leftmost edge to the rightmost, clamped to the picture
    // below.
    const int left = static_cast<int>(std::min(modeBox.getMinX(), pointsBox.getMinX()) * scale);
    const int right = static_cast<int>(std::max(modeBox.getMaxX(), pointsBox.getMaxX()) * scale);
    int clearRows = 0;
    // The scanned rows run from the mode box's bottom down to the points box's top.
    for (int y = row(modeBox.getMinY()); y < row(pointsBox.getMaxY()) && y < picture.height; ++y) {
        bool letters = false;
        for (int x = std::max(left, 0); x < std::min(right, picture.width); ++x) {
            letters = letters ||
                      isLetterPixel(&picture.pixels[static_cast<std::size_t>((y * picture.width + x) * 4)]);
        }
        clearRows += letters ? 0 : 1;
    }
    // The clear rows must reach least in pixels, less one row for rounding.
    EXPECT_GE(static_cast<float>(clearRows), least * scale - 1.0f) << "clear rows between the texts";
}

// The picture is checked at every frame size.
INSTANTIATE_TEST_SUITE_P(FrameSizes, SharePictureTest, testing::ValuesIn(kAllFrameSizes),
                         FrameSizeTestName());

TEST_F(GameOverTest, APictureThatCannotBeSavedIsLeftOutOfTheShare) {
    startWithRounds(4);
    endRound();
    waitUntilSeconds(3.8f);
    const std::string path = FileUtils::getInstance()->getWritablePath() + kSharePictureFile;
    // A non-empty directory now stands at the picture's path, so the picture cannot be written
    // there.
    std::filesystem::create_directories(path + "/blocked");
    tapNode(round->shareButton);
    game.step();
    // Either form of the log line counts, and it must appear exactly once.
    EXPECT_EQ(game.logs().count("share picture sharePic.png was not saved") +
                  game.logs().count("the share picture " + path + " was not saved"),
              1);
    round->showShareSheet(0.0f);
    ASSERT_EQ(share->requests.size(), 1u);
    // The request goes out without a picture path, with the text for 0 points in Pistols mode.
    EXPECT_TRUE(share->requests[0].picturePath.empty());
    EXPECT_EQ(share->requests[0].text, "I just scored 0 points in Pistols mode! #KovraWirebody2");
}

} // namespace
} // namespace kovra::test
