// The online match scene through the real wrapper over a scripted match service: hosted from the front
// end, the lobby and its figures, the countdown, the live place, the result lines and the end condition,
// the match bonus and placings, leaving, and the records a peer may send that must not hurt.
#include "game/rounds/MultiScene.h"
#include "engine/math/AffineTransform.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "game/rounds/BasicEnemy.h"
#include "game/rounds/GameOverRules.h"
#include "game/rounds/MatchRules.h"
#include "game/rounds/NameLabels.h"
#include "game/rounds/NodeBoxes.h"
#include "game/shell/FontCapitals.h"
#include "game/shell/GameCenterIos.h"
#include "game/shell/MatchMessages.h"
#include "game/shell/PopupQueue.h"
#include "tests/game/frontend/FrontEndFixture.h"
#include "tests/support/MatchFakes.h"
#include "tests/support/TextProbes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace kovra::test {
namespace {

const MatchMember kLongName{"plllllllllllll", "Bravo_with_21_bytes__"};

// The player colours as the lobby's names and the result lines draw them on the dark backdrop: each
// lightened towards white, hue kept, just far enough to read at 4.5:1 on the backdrop's lightest dots
// (52, 57, 85); the orange reads as it is.
const Color3B kTextColours[] = {{20, 176, 234}, {253, 124, 130}, {251, 155, 3}, {29, 190, 12}};

// Reads the shown text of a node. A DoubleLabel is tried first and answers with its main label's
// string, or "" when it has no main label. Otherwise a plain Label answers with its own string.
// Any other node, or null, gives "". Every text comparison in the file goes through here, so a
// node of another kind compares as empty rather than failing.
std::string textOf(const Node* node) {
    if (const auto* label = dynamic_cast<const DoubleLabel*>(node)) {
        return label->mainLabel != nullptr ? label->mainLabel->getString() : "";
    }
    const auto* label = dynamic_cast<const Label*>(node);
    return label != nullptr ? label->getString() : "";
}

// Sits on the front-end fixture. It puts scripted versions of the platform's game service,
// matchmaker views and ad service in place, launches, signs in as "Delta", and offers helpers that
// drive a match from hosting through the lobby and countdown to the end of the local round. The
// frame size is a constructor argument so the per-frame-size suites below can reuse the fixture.
class MatchSceneTest : public FrontEndTest {
protected:
    explicit MatchSceneTest(FrameSize frame = kFrameHd) : FrontEndTest(frame) {}

    // The three installs come before launch(), so the launched app already has them. The step
    // after sign-in lets the signed-in state reach the game before any test hosts.
    void SetUp() override {
        FrontEndTest::SetUp();
        matching = installFake<MatchingGameService>(game.app().platform.gameService);
        // The same object serves as the base fixture's gameService and as matching, through which
        // matches() reaches its match service.
        gameService = matching;
        matchmaker = installFake<RecordingMatchmakerViews>(game.app().platform.matchmakerViews);
        ads = installFake<FakeAdService>(game.app().platform.ads);
        launch();
        gameService->signIn({"Delta", "ABCD2345"});
        game.step();
    }

    GameCenterIos& wrapper() { return *GameCenterIos::shared(); }
    FakeMatchService& matches() { return matching->fake; }
    // Null whenever the current play layer is not a MultiScene, for instance once a test is back
    // at the front end. Tests compare it with their match pointer to see whether the scene has
    // changed.
    static MultiScene* scene() { return dynamic_cast<MultiScene*>(AppDelegate::findPlayLayer()); }

    // Hosts, and steps until the match scene runs and the search went out.
    MultiScene* hostAndSearch() {
        // Counting the searches before hosting lets the wait tell a new search from an earlier
        // one, as when a restart hosts a second match in the same test.
        const std::size_t searches = matches().searches.size();
        wrapper().hostMatch();
        // A search that does not appear within 1 s is recorded but not fatal. The returned scene
        // may then be null, which every caller checks.
        EXPECT_TRUE(game.stepUntil([&] { return matches().searches.size() > searches; }, 1.0f));
        return scene();
    }
    // Hosts; the match with these others is found and each of them sends his figure.
    MultiScene* lobbyWith(const std::vector<MatchMember>& others, bool avatars = true) {
        MultiScene* match = hostAndSearch();
        if (match == nullptr) {
            return nullptr;
        }
        // The found match always carries kMatch as its id, which deliver() and leaves() address.
        matches().find(FakeMatchService::match(kMatch, others));
        game.step();
        // With avatars false, the test itself decides when, or whether, each other player's figure
        // arrives, so it can hold the countdown back.
        if (avatars) {
            for (const MatchMember& other : others) {
                deliver(other, avatarOf(other.alias));
            }
        }
        return match;
    }
    // A lobby with the others, through the countdown: the round runs.
    MultiScene* runningWith(const std::vector<MatchMember>& others) {
        MultiScene* match = lobbyWith(others);
        // Ten seconds of countdown plus frame slack. A miss is reported and null returned, so
        // callers stop at their ASSERT_NE.
        if (match == nullptr || !game.stepUntil([match] { return match->matchRunning; }, 11.0f)) {
            ADD_FAILURE() << "the match did not start";
            return nullptr;
        }
        return match;
    }
    // One step after each delivery lets the scene handle the record before the test looks.
    void deliver(const MatchMember& from, std::vector<std::uint8_t> bytes) {
        matches().deliver(kMatch, from.handle, std::move(bytes));
        game.step();
    }
    void scores(const MatchMember& who, int points, bool alive) {
        deliver(who, encodeMatchScore(points, alive));
    }
    // Leaving is a state change to Disconnected in the match service, not a record from the peer.
    void leaves(const MatchMember& who) {
        matches().changeState(kMatch, who.handle, MatchPlayerState::Disconnected);
        game.step();
    }
    // An enemy steps out and fires at the local player.
    void localRoundEnds(MultiScene* match) {
        BasicEnemy* enemy = match->enemies.front();
        enemy->moveTime = 0.1f;
        enemy->sendOut();
        ASSERT_TRUE(game.stepUntil([match] { return match->gameOver; }, 3.0f));
    }
    // The scores the game sent, decoded, in order.
    std::vector<std::pair<int, bool>> sentScores() const {
        std::vector<std::pair<int, bool>> sent;
        for (const FakeMatchService::Sent& record : matching->fake.sent) {
            const DecodedMatchMessage decoded = decodeMatchMessage(record.bytes);
            if (const auto* score = std::get_if<MatchScoreMessage>(&decoded.message)) {
                sent.emplace_back(score->score, score->alive);
            }
        }
        return sent;
    }
    // Titles of every popup on the layer, hidden ones included.
    std::vector<std::string> titlesOn(const Node* layer) const {
        std::vector<std::string> titles;
        for (const KovraPopup* popup : popupsOn(layer)) {
            titles.push_back(popup->titleLabel->mainLabel->getString());
        }
        return titles;
    }
    // Where a result line's status text is drawn, in design points.
    static Vec2 lineCentre(const Label* label) {
        const Rect box = label->getBoundingBox();
        return label->getParent()->convertToWorldSpace(Vec2(box.getMidX(), box.getMidY()));
    }
    // Whether any pixel in a small box around the point differs from the colour.
    bool drawnNear(Vec2 point, float half, Color4B background) const {
        for (float dx = -half; dx <= half; dx += 2.0f) {
            for (float dy = -half / 3; dy <= half / 3; dy += 2.0f) {
                const Color4B seen = game.pixel(point + Vec2(dx, dy));
                if (std::abs(seen.r - background.r) + std::abs(seen.g - background.g) +
                        std::abs(seen.b - background.b) >
                    60) {
                    return true;
                }
            }
        }
        return false;
    }
    // Frames are saved only when KOVRA_TEST_SHOTS names a folder. Otherwise the call does nothing,
    // so shots never change a result.
    void saveShot(const std::string& name) {
        const char* folder = std::getenv("KOVRA_TEST_SHOTS");
        if (folder != nullptr) {
            game.saveFrame(std::string(folder) + "/" + name + ".png");
        }
    }

    // Set in SetUp by installFake.
    MatchingGameService* matching = nullptr;
    RecordingMatchmakerViews* matchmaker = nullptr;
    FakeAdService* ads = nullptr;
};

// ---- From the front end to the settled result ----

TEST_F(MatchSceneTest, AMatchHostedFromTheMatchPagePlaysFromLobbyToTheSettledResult) {
    saveInteger("l2", 1);
    const int coinsBefore = app().coins;
    // The match is hosted the way a player would host it: the multiplayer weapon-select state, the
    // first item of its store page, then the action button. A search going out within 2 s shows
    // that hosting began.
    changeTo(kStateWeaponSelectMulti);
    ASSERT_NE(storePage(), nullptr);
    tapItem(0);
    pressAction();
    ASSERT_TRUE(game.stepUntil([&] { return !matches().searches.empty(); }, 2.0f));
    EXPECT_EQ(services().matchesHosted, 1);
    MultiScene* match = scene();
    ASSERT_NE(match, nullptr);
    EXPECT_TRUE(app().isMultiplayer);
    EXPECT_TRUE(match->isMatch);
    EXPECT_EQ(screens().back(), "Game Scene Multiplayer");
    EXPECT_EQ(game.logs().count("multi scene loaded"), 1);
    EXPECT_TRUE(match->loadingLabel->isVisible());
    EXPECT_TRUE(match->overlayBackground->isVisible());

    // Alpha is the only other member, so his figure is the last one missing. When it arrives the
    // countdown starts at once, without waiting for the timer.
    matches().find(FakeMatchService::match(kMatch, {kAlpha}));
    game.step();
    EXPECT_TRUE(match->matchStanding().lobbyShown);
    EXPECT_FALSE(match->loadingLabel->isVisible());
    EXPECT_EQ(textOf(match->lobbyStatusLabel), "WAITING FOR PLAYERS...");
    deliver(kAlpha, avatarOf("Alpha", 2, 3));
    ASSERT_EQ(match->avatars.size(), 2u);
    EXPECT_EQ(match->avatars[1].first, kAlpha.handle);
    EXPECT_TRUE(match->countdownStarted) << "every other player's figure is in";
    game.step();
    saveShot("match-lobby");
    // The pixel at (2, 320), near the left edge, is taken as the lobby's ground colour. drawnNear
    // looks against it for the name under each figure (tag 1). Tag 2 is the wins line, here "wins:
    // 3" from the last argument to avatarOf.
    const Color4B lobbyGround = game.pixel({2, 320});
    for (const auto& [id, figure] : match->avatars) {
        ASSERT_NE(figure, nullptr) << id;
        EXPECT_TRUE(drawnNear(lineCentre(static_cast<Label*>(figure->getChildByTag(1))), 20, lobbyGround))
            << "the name under " << id << " is drawn";
    }
    EXPECT_EQ(textOf(static_cast<Label*>(match->avatars[1].second->getChildByTag(2))), "wins: 3");

    // Local 150 against Alpha's 0 reads "1st/2". Alpha's live 180 is higher, so it becomes
    // "2nd/2". His 200 sent as dead lets the place settle as soon as the local round ends.
    ASSERT_TRUE(game.stepUntil([match] { return match->matchRunning; }, 11.0f));
    EXPECT_EQ(textOf(match->positionLabel), "1st/2");
    EXPECT_TRUE(match->shootingEnabled);
    match->addToScore(150);
    EXPECT_EQ(textOf(match->positionLabel), "1st/2");
    scores(kAlpha, 180, true);
    EXPECT_EQ(textOf(match->positionLabel), "2nd/2");
    scores(kAlpha, 200, false);
    localRoundEnds(match);
    EXPECT_EQ(sentScores().back(), std::make_pair(150, false));
    EXPECT_TRUE(matching->fake.sent.back().reliable) << "the final score goes reliably";
    EXPECT_EQ(textOf(match->getChildByTag(kGameOverTitleTag)), "VS OVER");
    // Worked bonus: two figures, place 1 and 150 points (above 100) give a base of 5, times
    // multiplier 1. The placing is booked under "l9", while "l8", which the bonus tables pair with
    // place 0, stays 0. The coins grow by the round's coins plus the 5.
    EXPECT_TRUE(match->resultSettled) << "the only opponent had finished";
    EXPECT_EQ(match->place, 1);
    EXPECT_EQ(match->matchBonus, 5);
    EXPECT_EQ(savedInteger("l9"), 1);
    EXPECT_EQ(savedInteger("l8"), 0);
    EXPECT_EQ(app().coins, coinsBefore + match->roundCoins + 5);

    // After 4 s the result panel is up. Its ground is sampled again at (2, 320) because it is not
    // the lobby's.
    game.advance(4.0f);
    saveShot("match-result");
    const Color4B panelGround = game.pixel({2, 320});
    for (const MultiScene::OpponentScoreStruct& line : match->scoreEntries) {
        EXPECT_TRUE(drawnNear(lineCentre(line.statusLabel), 20, panelGround)) << line.playerId;
        EXPECT_TRUE(drawnNear(lineCentre(line.nameLabel), 20, panelGround)) << line.playerId;
    }
    EXPECT_EQ(textOf(match->scoreEntries[1].statusLabel), "200");
    // Once the round is over, the place text drops the "/count" and ends in " - ".
    EXPECT_EQ(textOf(match->positionLabel), "2nd - ");
    const MatchStanding standing = match->matchStanding();
    EXPECT_TRUE(standing.resultSettled);
    EXPECT_EQ(standing.matchBonus, 5);
    ASSERT_EQ(standing.lines.size(), 2u);
    EXPECT_EQ(standing.lines[1].bestScore, 200);
    EXPECT_EQ(standing.figures[1].alias, "Alpha");
    EXPECT_EQ(standing.figures[1].outfit.weapon, 2);
    // Alpha had already sent a final score, so his line keeps the 200 when he disconnects.
    leaves(kAlpha);
    EXPECT_EQ(match->scoreEntries[1].score, 200) << "a leave after his final score changes nothing";
}

// ---- The lobby ----

struct FigureLayoutCase {
    // One row of the lobby layout table: the figure count, the screen aspect, each expected spot,
    // whether each figure is large, and the optional reach and spread passed to lobbyLayout.
    int figures;
    float aspect;
    std::vector<std::pair<float, float>> spots; // (x, y) as (offset from the middle in B, height share)
    std::vector<bool> large;
    float reach = 0.0f;  // the room the widest figure needs to either edge, in B
    float spread = 0.0f; // how far apart neighbours stand for their names, in B
};

class LobbyLayoutTable : public testing::TestWithParam<FigureLayoutCase> {};

TEST_P(LobbyLayoutTable, FiguresStandWhereTheirCountAndTheScreenSay) {
    const FigureLayoutCase& c = GetParam();
    const float w = 1000.0f;
    const float h = 600.0f;
    const float b = 400.0f;
    const std::vector<LobbySpot> spots = lobbyLayout(c.figures, w, h, c.aspect, b, c.reach * b, c.spread * b);
    ASSERT_EQ(spots.size(), c.spots.size());
    for (std::size_t i = 0; i < spots.size(); ++i) {
        EXPECT_NEAR(spots[i].position.x, w / 2 + c.spots[i].first * b, 0.01f) << i;
        EXPECT_NEAR(spots[i].position.y, c.spots[i].second * h, 0.01f) << i;
        EXPECT_EQ(spots[i].large, c.large[i]) << i;
    }
}

// Reach example: at 0.55 B = 220, a far spot at 0.75 B = 300 from the middle sits at x = 800 and
// leaves only 200 to the edge. The far pair moves in to 780, which is 0.7 B, the value its case
// expects.
std::vector<FigureLayoutCase> layoutCases() {
    std::vector<FigureLayoutCase> cases;
    // For one to three figures the spots are the same at every aspect. One figure is large in the
    // middle; two are large at ±0.4 B; three have a large middle figure and two small ones at
    // ±0.65 B.
    for (const float aspect : {1.333f, 1.5f, 1.775f}) {
        cases.push_back({1, aspect, {{0.0f, 0.5f}}, {true}});
        cases.push_back({2, aspect, {{-0.4f, 0.5f}, {0.4f, 0.5f}}, {true, true}});
        cases.push_back({3, aspect, {{0.0f, 0.5f}, {-0.65f, 0.5f}, {0.65f, 0.5f}}, {true, false, false}});
    }
    // Four: the front pair is lowered except on a 4:3 screen; a wide screen spreads them by 1.25.
    cases.push_back({4,
                     1.333f,
                     {{-0.25f, 0.5f}, {0.25f, 0.5f}, {-0.75f, 0.575f}, {0.75f, 0.575f}},
                     {false, false, false, false}});
    // Where a figure at the far spots would need more room to the edge than its spot leaves, the far
    // pair comes in just enough, the near pair staying where it was.
    cases.push_back({4,
                     1.333f,
                     {{-0.25f, 0.5f}, {0.25f, 0.5f}, {-0.7f, 0.575f}, {0.7f, 0.575f}},
                     {false, false, false, false},
                     0.55f});
    // With reach 0.85 B = 340, the spots at 340 and 660 already leave exactly 340 to each edge, so
    // they stay put.
    cases.push_back({2, 1.333f, {{-0.4f, 0.5f}, {0.4f, 0.5f}}, {true, true}, 0.85f});
    // Names that ask for more room than the spots leave between them move the spots out together, as
    // far as the names asked (0.55 B: 1.1 times as far) or, at most, to where the far names have as
    // much room to the edges as the near ones between them ((1000 - 20) / (200 + 600) = 1.225).
    cases.push_back({4,
                     1.333f,
                     {{-0.275f, 0.5f}, {0.275f, 0.5f}, {-0.825f, 0.575f}, {0.825f, 0.575f}},
                     {false, false, false, false},
                     0.0f,
                     0.55f});
    // A spread of 1.0 B = 400 between a near pair 200 apart would need a factor of 2. The cap of
    // 1.225 applies instead: 0.25 x 1.225 = 0.30625 and 0.75 x 1.225 = 0.91875. The 0.55 B case
    // above asks 220 / 200 = 1.1.
    cases.push_back({4,
                     1.333f,
                     {{-0.30625f, 0.5f}, {0.30625f, 0.5f}, {-0.91875f, 0.575f}, {0.91875f, 0.575f}},
                     {false, false, false, false},
                     0.0f,
                     1.0f});
    // On a wide screen the design sets the far spots so near the edges that their names would have
    // less room than those between: names that ask for more than any spread gives them bring the spots
    // in together, to where every name has the same room ((1000 - 20) / (250 + 750) = 0.98).
    cases.push_back({4,
                     1.775f,
                     {{-0.30625f, 0.475f}, {0.30625f, 0.475f}, {-0.91875f, 0.55f}, {0.91875f, 0.55f}},
                     {false, false, false, false},
                     0.0f,
                     1.0f});
    // At 3:2 the pairs keep the 4:3 offsets, but as at every aspect here other than 4:3 the near
    // pair is lowered to 0.475 of the height and the far pair to 0.55.
    cases.push_back({4,
                     1.5f,
                     {{-0.25f, 0.475f}, {0.25f, 0.475f}, {-0.75f, 0.55f}, {0.75f, 0.55f}},
                     {false, false, false, false}});
    // The widest aspect spreads all four by 1.25, so 0.25 becomes 0.3125 and 0.75 becomes 0.9375.
    // The wide case with spread 1.0 brings these in by 0.98.
    cases.push_back({4,
                     1.775f,
                     {{-0.3125f, 0.475f}, {0.3125f, 0.475f}, {-0.9375f, 0.55f}, {0.9375f, 0.55f}},
                     {false, false, false, false}});
    return cases;
}

// The name joins the figure count, the aspect times 1000 cut to an integer, "Reaching" when a
// reach is set, and "Spreading" with the spread in hundredths. Together these keep every case's
// name distinct.
INSTANTIATE_TEST_SUITE_P(Lobby, LobbyLayoutTable, testing::ValuesIn(layoutCases()),
                         [](const testing::TestParamInfo<FigureLayoutCase>& info) {
                             return std::to_string(info.param.figures) + "Figures" +
                                    std::to_string(static_cast<int>(info.param.aspect * 1000)) +
                                    (info.param.reach > 0.0f ? "Reaching" : "") +
                                    (info.param.spread > 0.0f
                                         ? "Spreading" +
                                               std::to_string(static_cast<int>(info.param.spread * 100))
                                         : "");
                         });

// Three others are in the match, but only Alpha and kLongName send figures, so with the local
// player there are three and the countdown waits. A fourth figure is then added by hand, and a
// fifth must be refused. Expected name scales follow the byte table: "Delta" and "Alpha" 0.5, the
// 21-byte alias 0.25, the 15-byte "Dora, fifteen b" 0.35.
TEST_F(MatchSceneTest, FourFiguresStandInTheLayoutWithTheirNamesSizedAgainstTheFigure) {
    MultiScene* match = lobbyWith({kAlpha, kLongName, kCharlie}, false);
    ASSERT_NE(match, nullptr);
    deliver(kAlpha, avatarOf("Alpha"));
    deliver(kLongName, avatarOf("Long"));
    ASSERT_FALSE(match->countdownStarted);
    match->addPlayerAvatar("pdddddddddddd", "Dora, fifteen b", EquippedItems{}, 0);
    match->addPlayerAvatar("peeeeeeeeeeee", "Fifth", EquippedItems{}, 0);
    ASSERT_EQ(match->avatars.size(), 4u) << "a fifth figure is never added";
    game.step();
    saveShot("match-lobby-four");
    // The design spots, with no reach, for the real screen. The figures may have moved off them,
    // so the near figure's real distance from the middle over its design distance gives the factor
    // measured against below.
    const std::vector<LobbySpot> spots =
        lobbyLayout(4, match->visibleSize.width, match->visibleSize.height, app().screenAspect,
                    match->lobbyBackdrop->getBoundingBox().size.width, 0.0f);
    const float expectedScale[] = {0.5f, 0.5f, 0.25f, 0.35f};
    // Each pair stands as a pair, the spots moved alike for the names' room: the near pair by one
    // factor, the far pair no farther out than that factor takes it.
    const float middle = match->visibleSize.width / 2;
    // Each pair must mirror about the middle: the x of its two figures sums to twice the middle.
    for (const std::size_t first : {0u, 2u}) {
        EXPECT_NEAR(match->avatars[first].second->getPositionX() +
                        match->avatars[first + 1].second->getPositionX(),
                    2 * middle, 0.5f);
    }
    const float factor =
        std::abs(match->avatars[0].second->getPositionX() - middle) / std::abs(spots[0].position.x - middle);
    for (std::size_t i = 0; i < 4; ++i) {
        const skel::SkeletonAnimation* figure = match->avatars[i].second;
        ASSERT_NE(figure, nullptr) << i;
        if (i < 2) {
            EXPECT_NEAR(figure->getPositionX(), middle + factor * (spots[i].position.x - middle), 0.5f) << i;
        } else {
            EXPECT_LE(std::abs(figure->getPositionX() - middle),
                      factor * std::abs(spots[i].position.x - middle) + 0.5f)
                << i;
            EXPECT_GT(std::abs(figure->getPositionX() - middle),
                      std::abs(match->avatars[0].second->getPositionX() - middle))
                << i;
        }
        EXPECT_NEAR(figure->getPositionY(), spots[i].position.y, 0.5f) << i;
        // All four stand at the small figure scale, as in the table rows where no figure of four
        // is large.
        EXPECT_NEAR(figure->getScaleX(), match->avatarScaleSmall, 1e-4f) << i;
        // The scale by the name's length, raised where the capitals would stand under their floor, or
        // the wins line's where the name shows whole on two lines at it.
        const auto* nameLabel = static_cast<const Label*>(figure->getChildByTag(1));
        // The name's scale in lobby terms is its own scale times the figure's. Its capital height
        // is then turned into real pixels through the view's y scale for the floor check.
        const float nameScale = nameLabel->getScaleX() * figure->getScaleX();
        const float capitals =
            capitalHeight(nameLabel) * nameScale * Director::getInstance()->getOpenGLView()->getScaleY();
        EXPECT_GE(nameScale, expectedScale[i] - 1e-4f) << i;
        EXPECT_GE(capitals, kLeastCapitalPixels - 0.01f) << i;
        // Taking the wins line's scale is the other allowed way for a name to end above its byte
        // scale. Only when it did not take that scale must the raise stop exactly at the capital
        // floor.
        const bool asTheWinsLine =
            std::abs(nameLabel->getScaleX() - figure->getChildByTag(2)->getScaleX()) < 1e-4f;
        if (nameScale > expectedScale[i] + 1e-4f && !asTheWinsLine) {
            EXPECT_NEAR(capitals, kLeastCapitalPixels, 0.01f) << i;
        }
        // The wins line is 0.5 in lobby terms whatever the figure's scale, so its own scale is 0.5
        // divided by the figure's.
        EXPECT_NEAR(figure->getChildByTag(2)->getScaleX(), 0.5f / figure->getScaleX(), 1e-4f) << i;
        EXPECT_EQ(nameLabel->getColor(), kTextColours[i]) << i;
        EXPECT_EQ(static_cast<const Label*>(figure->getChildByTag(2))->getColor(), kTextColours[i]) << i;
        // Our figures stand on their origin: the name goes under the feet, the wins under the name.
        const AffineTransform toLobby = figure->getNodeToParentAffineTransform();
        const Rect name = RectApplyAffineTransform(figure->getChildByTag(1)->getBoundingBox(), toLobby);
        const Rect wins = RectApplyAffineTransform(figure->getChildByTag(2)->getBoundingBox(), toLobby);
        EXPECT_LE(name.getMaxY(), figure->getBoundingBox().getMinY() + 0.5f) << i;
        EXPECT_LT(wins.getMidY(), name.getMinY()) << i;
    }
    EXPECT_EQ(match->scoreEntries.size(), 4u);
}

// Two figures on a wide screen: a long name takes its wins line's size on two lines, where it shows
// whole there, instead of standing at the floor on one.
TEST_F(MatchSceneTest, ALongNameOfTwoFiguresTakesTheWinsLinesSizeOnTwoLines) {
    // 24 bytes put the name at 0.25 in the byte table. On two lines at the wins line's scale the
    // whole name fits, and that is the layout expected.
    const MatchMember longName{"pwwwwwwwwwwww", "WWWWWWWWWWWWWWWWWWWWWWWW"};
    MultiScene* match = lobbyWith({longName});
    ASSERT_NE(match, nullptr);
    ASSERT_EQ(match->avatars.size(), 2u);
    game.step();
    const skel::SkeletonAnimation* figure = match->avatars[1].second;
    const auto* name = static_cast<const Label*>(figure->getChildByTag(1));
    EXPECT_FLOAT_EQ(name->getScaleX(), figure->getChildByTag(2)->getScaleX());
    // All 24 letters stay, so nothing was shortened, and a line break shows the second line was
    // used.
    EXPECT_EQ(std::count(name->getString().begin(), name->getString().end(), 'W'), 24) << name->getString();
    EXPECT_NE(name->getString().find('\n'), std::string::npos) << name->getString();
}

// A name breaks after the words that fit a line, or inside a word wider than one, onto at most the
// lines given; the last is shortened where even they do not hold the rest.
TEST_F(MatchSceneTest, ANameTakesTheLinesItMayTheLastShortened) {
    // One label serves for both jobs. widthOf writes sample strings into it to measure the allowed
    // width, and wrapNameToWidth then writes the name into it. The 0.5 added to the measured width
    // keeps a line exactly as wide as the sample from counting as too wide.
    Label* label = Label::createWithBMFont("mainFontOverlay.fnt", "");
    ASSERT_NE(label, nullptr);
    const auto widthOf = [label](const std::string& text) {
        label->setString(text);
        return boxWidth(label) + 0.5f;
    };
    struct Case {
        std::string name;
        std::string line; // as wide as a line may be
        int lines;
        std::string shown; // "" where it ends shortened
    };
    // Nine Ms in three-M lines break inside the word into three full lines. "Ann Bob Cy" breaks
    // after the words that fit. "Ann" needs no break. Nine Ms in only two lines cannot show whole,
    // so the call returns false and the text keeps one break and ends in "...".
    for (const Case& c :
         {Case{"MMMMMMMMM", "MMM", 3, "MMM\nMMM\nMMM"}, Case{"Ann Bob Cy", "Ann Bob", 2, "Ann Bob\nCy"},
          Case{"Ann", "MMM", 3, "Ann"}, Case{"MMMMMMMMM", "MMM", 2, ""}}) {
        SCOPED_TRACE(c.name + " in " + std::to_string(c.lines));
        const bool whole = wrapNameToWidth(label, c.name, widthOf(c.line), c.lines);
        const std::string& shown = label->getString();
        EXPECT_EQ(whole, !c.shown.empty());
        if (whole) {
            EXPECT_EQ(shown, c.shown);
        } else {
            EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), c.lines - 1) << shown;
            EXPECT_EQ(shown.substr(shown.size() - 3), "...") << shown;
        }
    }
}

// The scale steps at 14/15 and 20/21 bytes: up to 14 bytes it is 0.5, from 15 to 20 it is 0.35,
// from 21 on it is 0.25.
TEST(MatchNames, NameScalesGoByBytes) {
    for (const auto& [bytes, scale] :
         std::vector<std::pair<std::size_t, float>>{{14, 0.5f}, {15, 0.35f}, {20, 0.35f}, {21, 0.25f}}) {
        EXPECT_EQ(nameLabelScale(bytes), scale) << bytes;
    }
}

// On a screen 1000 wide the margin is 20: a name keeps it from the other spots and from the edges.
TEST(MatchNames, ANameHasTheRoomItsSpotLeaves) {
    // The expected rooms agree with the smaller of two values: the distance to the nearest spot
    // less the 20 margin, and twice the distance to the nearer edge less the margin. Spots 0 and 1
    // get 200 - 20 = 180; spot 2, at 900, gets 2 x (100 - 20) = 160.
    const std::vector<LobbySpot> spots{{{200.0f, 300.0f}}, {{400.0f, 300.0f}}, {{900.0f, 330.0f}}};
    for (const auto& [spot, room] :
         std::vector<std::pair<std::size_t, float>>{{0, 180.0f}, {1, 180.0f}, {2, 160.0f}}) {
        EXPECT_FLOAT_EQ(lobbyNameWidth(spots, spot, 1000.0f), room) << spot;
    }
}

// The names end at the middle unless they or the statuses would pass the margin (20 of 1000).
TEST(MatchResultLines, TheColumnMovesOnlyAsFarAsTheLinesNeed) {
    // The expected columns agree with starting at the middle, moving right until the left text
    // ends 20 inside the left edge, then moving left until the right text ends 20 inside the right
    // edge. A left of 600 gives 620; a right of 600 gives 1000 - 20 - 600 = 380; with 600 and 400
    // both apply and the right side wins at 580.
    struct Case {
        float left;
        float right;
        float column;
    };
    for (const Case& c : {Case{300.0f, 200.0f, 500.0f}, Case{600.0f, 200.0f, 620.0f},
                          Case{200.0f, 600.0f, 380.0f}, Case{600.0f, 400.0f, 580.0f}}) {
        EXPECT_FLOAT_EQ(resultColumnX(1000.0f, c.left, c.right), c.column) << c.left << " " << c.right;
    }
}

// Bytes that are not valid text are dropped, and the 32 limit counts characters, not bytes. So 40
// two-byte characters keep 32 of them, 64 bytes.
TEST(MatchNames, APeersNameLosesBadBytesAndStopsAtThirtyTwoCharacters) {
    EXPECT_EQ(drawableName("Alpha"), "Alpha");
    EXPECT_EQ(drawableName("Al\xffph\xc3"
                           "a"),
              "Alpha");
    EXPECT_EQ(drawableName("\xed\xa0\x80Z"), "Z") << "a surrogate is not text";
    EXPECT_EQ(drawableName(std::string(40, 'x')), std::string(32, 'x'));
    std::string accents;
    for (int i = 0; i < 40; ++i) {
        accents += "\xc3\xa9";
    }
    EXPECT_EQ(drawableName(accents).size(), 64u) << "32 characters of two bytes";
}

TEST_F(MatchSceneTest, APeersFigureShowsTheCheckedNameAndTheColourOfItsNumber) {
    MultiScene* match = lobbyWith({kAlpha}, false);
    ASSERT_NE(match, nullptr);
    match->addPlayerAvatar(kAlpha.handle, "Bad\xfe name that goes on and on and on and on", EquippedItems{},
                           7);
    ASSERT_EQ(match->scoreEntries.size(), 2u);
    EXPECT_EQ(match->scoreEntries[1].displayName, "Bad name that goes on and on and");
    EXPECT_EQ(textOf(match->scoreEntries[1].nameLabel), "Bad name that goes on and on and: ");
    EXPECT_EQ(match->scoreEntries[1].statusLabel->getColor(), kTextColours[1]);
    EXPECT_EQ(match->scoreEntries[1].nameLabel->getColor(), kTextColours[1]);
    EXPECT_EQ(MultiScene::getMultiColourWithPlayerNumber(0), Color3B(2, 170, 232));
    EXPECT_EQ(MultiScene::getMultiColourWithPlayerNumber(3), Color3B(20, 187, 2));
    EXPECT_EQ(MultiScene::getMultiColourWithPlayerNumber(4), Color3B(0, 0, 0));
}

// ---- The countdown ----

TEST_F(MatchSceneTest, TheCountdownRunsTenToOneRemovesTheLobbyAndStartsTheRound) {
    MultiScene* match = lobbyWith({kAlpha});
    ASSERT_NE(match, nullptr);
    ASSERT_TRUE(match->countdownStarted);
    // Steps frame by frame, recording each new status text and when the lobby node goes, until the
    // round runs or 11 s have passed.
    const float begun = game.elapsed();
    std::vector<std::string> shown{textOf(match->lobbyStatusLabel)};
    float lobbyGoneAt = -1.0f;
    while (!match->matchRunning && game.elapsed() - begun < 11.0f) {
        game.step();
        if (match->lobby == nullptr && lobbyGoneAt < 0.0f) {
            lobbyGoneAt = game.elapsed() - begun;
        }
        if (match->lobbyStatusLabel != nullptr && textOf(match->lobbyStatusLabel) != shown.back()) {
            shown.push_back(textOf(match->lobbyStatusLabel));
        }
    }
    std::vector<std::string> expected;
    for (int second = 10; second >= 1; --second) {
        // Exactly ten texts are expected, from "... 10" down to "... 1", with nothing else
        // between.
        expected.push_back("ROUND BEGINS IN ... " + std::to_string(second));
    }
    EXPECT_EQ(shown, expected);
    // The scheduler's one-second ticks each land on a frame, so they may trail by up to a frame each.
    EXPECT_NEAR(lobbyGoneAt, 9.5f, 0.2f);
    EXPECT_NEAR(game.elapsed() - begun, 10.0f, 0.2f);
    EXPECT_TRUE(match->matchRunning);
    EXPECT_TRUE(match->scoreLabel->isVisible()) << "the waves' set-up shows the score";
    EXPECT_TRUE(match->bestScores.empty());
    // One second after the start the overlay is hidden, still at z-order 15.
    game.advance(1.0f);
    EXPECT_FALSE(match->overlayBackground->isVisible());
    EXPECT_EQ(match->overlayBackground->getLocalZOrder(), 15);
    EXPECT_EQ(sentScores().front(), std::make_pair(0, true)) << "the score goes out once at the start";
}

// The figures went with the lobby; the players stay.
TEST_F(MatchSceneTest, NoFigureIsPointedAtOnceTheLobbyIsGone) {
    // With two others, three entries stay in avatars after the lobby goes, each with a null
    // figure, while the standing still lists three figures.
    MultiScene* match = runningWith({kAlpha, kBravo});
    ASSERT_NE(match, nullptr);
    ASSERT_EQ(match->lobby, nullptr);
    ASSERT_EQ(match->avatars.size(), 3u);
    for (const auto& [id, figure] : match->avatars) {
        EXPECT_EQ(figure, nullptr) << id;
    }
    EXPECT_EQ(match->matchStanding().figures.size(), 3u);
}

// Alpha's figure arrives but Bravo's does not, so only the start timer can begin the countdown. It
// has not fired at 14.5 s and has by 15.1 s. Bravo's late figure then leaves the countdown
// unchanged and gets a result line but no figure.
TEST_F(MatchSceneTest, TheTimerStartsTheCountdownWhenAFigureIsMissingAndTheStartCheckChangesNothing) {
    MultiScene* match = lobbyWith({kAlpha, kBravo}, false);
    ASSERT_NE(match, nullptr);
    deliver(kAlpha, avatarOf("Alpha"));
    game.advance(14.5f);
    EXPECT_FALSE(match->countdownStarted);
    game.advance(0.6f);
    ASSERT_TRUE(match->countdownStarted);
    const int left = match->countdown;
    deliver(kBravo, avatarOf("Bravo"));
    EXPECT_EQ(match->countdown, left);
    EXPECT_EQ(match->scoreEntries.size(), 3u) << "the late player keeps a result line";
    EXPECT_EQ(match->avatars[2].second, nullptr) << "but no figure once the countdown has begun";
}

// Alpha leaves before sending a figure, so the local player is alone and one error popup is
// queued. The timer firing later must not add a second. Its OK returns to the multiplayer match
// page, empties the popup queue and leaves the match.
TEST_F(MatchSceneTest, WithOneFigureExactlyOneErrorPopupIsQueuedAndItsOkGoesToTheMatchPage) {
    MultiScene* match = lobbyWith({kAlpha}, false);
    ASSERT_NE(match, nullptr);
    leaves(kAlpha); // the start check now starts the match with no one else there
    EXPECT_EQ(titlesOn(match), std::vector<std::string>{"ERROR"});
    game.advance(15.5f); // the timer fires too
    ASSERT_EQ(titlesOn(match), std::vector<std::string>{"ERROR"});
    EXPECT_EQ(popupsOn(match).front()->messageLabel->mainLabel->getString(), "Could not create\nmatch");
    EXPECT_FALSE(match->countdownStarted);
    ASSERT_TRUE(pressShownPopup(match));
    game.step();
    ASSERT_NE(frontEnd(), nullptr);
    EXPECT_EQ(frontEnd()->currentState, kStateWeaponSelectMulti);
    EXPECT_TRUE(app().crossPlat->popupQueue.empty()) << "no entry of the gone layer is left";
    EXPECT_EQ(matches().left, std::vector<std::uint64_t>{kMatch}) << "leaving the scene left its match";
}

// ---- Peers' records that must not hurt ----

TEST_F(MatchSceneTest, AFigureArrivingAfterTheLobbyWentAddsALineButNoFigure) {
    // A figure that arrives after the lobby was removed still gets an avatars entry, with a null
    // figure. hasAvatarOf then finds the player, and a later score for him lands on his result
    // line, here marking it dead.
    MultiScene* match = runningWith({kAlpha});
    ASSERT_NE(match, nullptr);
    ASSERT_EQ(match->lobby, nullptr);
    match->addPlayerAvatar("plateplayer00", "Late", EquippedItems{.weapon = 3}, 1);
    game.step();
    ASSERT_EQ(match->avatars.size(), 3u);
    EXPECT_EQ(match->avatars[2].second, nullptr);
    EXPECT_TRUE(match->hasAvatarOf("plateplayer00"));
    match->receivedOpponentScore(40, false, "plateplayer00");
    EXPECT_FALSE(match->scoreEntries[2].alive);
}

TEST_F(MatchSceneTest, AWeaponOutsideTheModesGivesTheDefaultFigure) {
    MultiScene* match = lobbyWith({kAlpha}, false);
    ASSERT_NE(match, nullptr);
    // Weapon 99 is outside the modes. The player still gets a figure, and the named log line does
    // not appear.
    match->addPlayerAvatar(kAlpha.handle, "Alpha", EquippedItems{.weapon = 99}, 0);
    game.step();
    ASSERT_EQ(match->avatars.size(), 2u);
    EXPECT_NE(match->avatars[1].second, nullptr);
    EXPECT_EQ(game.logs().count("MultiScene: no figure for weapon 99; the player stands without one"), 0);
}

// ---- Places, result lines and the end condition ----

struct PlaceCase {
    std::vector<int> best;
    int local;
    bool over;
    int figures;
    int place;
    std::string text;
};

// The place counts the bests strictly above the local score, clamped to 3. 400 against {300, 500}
// gives 1, "2nd/3". 500 against the same gives 0, since a tie does not count. Five bests of 9 over
// 0 make 5, clamped to 3, "4th/2". A single figure skips matchPlace and reads "1st" with no count.
TEST(MatchPlaces, ThePlaceCountsOnlyHigherBestsAndReadsAsThePartSays) {
    for (const PlaceCase& c : std::vector<PlaceCase>{{{300, 500}, 400, false, 3, 1, "2nd/3"},
                                                     {{300, 500}, 500, false, 3, 0, "1st/3"},
                                                     {{300, 500}, 600, true, 3, 0, "1st - "},
                                                     {{600, 700, 800}, 10, true, 4, 3, "4th - "},
                                                     {{}, 0, false, 1, 0, "1st"},
                                                     {{}, 0, true, 1, 0, "1st - "},
                                                     {{9, 9, 9, 9, 9}, 0, false, 2, 3, "4th/2"}}) {
        std::vector<std::pair<std::string, int>> best;
        for (const int points : c.best) {
            best.emplace_back("p" + std::to_string(best.size()), points);
        }
        const int place = c.figures <= 1 ? 0 : matchPlace(best, c.local);
        EXPECT_EQ(place, c.place) << c.text;
        EXPECT_EQ(placeText(place, c.figures, c.over), c.text);
    }
}

TEST(MatchPlaces, LinesRankByScoreWithTheLaterArrivalFirstAmongEquals) {
    // The two lines of 100 rank with the later one, index 2, ahead of index 0, and both rank
    // behind the 300.
    const std::vector<ResultLineState> lines{{100, true, true}, {300, true, false}, {100, true, false}};
    EXPECT_EQ(rankResultLines(lines), (std::vector<int>{1, 2, 0}));
}

struct EndCase {
    std::vector<ResultLineState> opponents;
    int local;
    bool over;
    bool decided;
};

// The place is decided once no live opponent below the local score remains. A live 300 above the
// local 250 cannot change the place; a live 200 below it can; a dead 200 cannot. While the local
// round runs nothing is decided. A live 100 keeps it open even when the other opponent is dead.
TEST(MatchPlaces, ThePlaceIsDecidedOnceNoOpponentCanChangeIt) {
    for (const EndCase& c :
         std::vector<EndCase>{{{{300, true, false}}, 250, true, true},
                              {{{200, true, false}}, 250, true, false},
                              {{{200, false, false}}, 250, true, true},
                              {{{0, false, false}}, 400, true, true},
                              {{{300, true, false}}, 250, false, false},
                              {{{300, false, false}, {100, true, false}}, 250, true, false}}) {
        // The local line goes first, alive while its round runs, with its third field set as only
        // the local line's is here.
        std::vector<ResultLineState> lines{{c.local, !c.over, true}};
        lines.insert(lines.end(), c.opponents.begin(), c.opponents.end());
        EXPECT_EQ(placeIsDecided(lines, c.local, c.over), c.decided);
    }
}

// Alpha's 500 arrives while he is alive, then he leaves. His line shows 0, yet his best of 500
// still puts him ahead, so the local 400 places 1 and books "l9". The separate ranking call shows
// that line order follows the shown 0, not the best.
TEST_F(MatchSceneTest, AnOpponentWhoLeftWithABestOf500StillPlacesAheadOfALocal400) {
    MultiScene* match = runningWith({kAlpha});
    ASSERT_NE(match, nullptr);
    scores(kAlpha, 500, true);
    leaves(kAlpha);
    EXPECT_EQ(textOf(match->scoreEntries[1].statusLabel), "0");
    EXPECT_EQ(match->scoreEntries[1].score, 0);
    match->addToScore(400);
    localRoundEnds(match);
    EXPECT_TRUE(match->resultSettled);
    EXPECT_EQ(match->place, 1);
    EXPECT_EQ(savedInteger("l9"), 1);
    const std::vector<int> order = rankResultLines({{400, false, true}, {0, false, false}});
    EXPECT_EQ(order.front(), 0) << "his line ranks by the 0 it shows";
}

// At 250 against a live 200, the local player has finished but the place stays open and the
// hourglass shows. Alpha's 260 passes him, so nothing Alpha does can change the place any more,
// and it settles at 1.
TEST_F(MatchSceneTest, ThePlaceWaitsForAnOpponentBelowTheLocalScoreAndSettlesWhenHePasses) {
    MultiScene* match = runningWith({kAlpha});
    ASSERT_NE(match, nullptr);
    match->addToScore(250);
    scores(kAlpha, 200, true);
    localRoundEnds(match);
    EXPECT_TRUE(match->localFinished);
    EXPECT_FALSE(match->resultSettled);
    EXPECT_TRUE(match->hourglass->isVisible());
    scores(kAlpha, 260, true);
    EXPECT_TRUE(match->resultSettled);
    EXPECT_EQ(match->place, 1);
    EXPECT_FALSE(match->hourglass->isVisible());
    leaves(kAlpha);
    EXPECT_EQ(match->scoreEntries[1].score, 0) << "he was still playing: his line shows the 0 of a leaver";
    EXPECT_EQ(match->place, 1) << "his best still counts";
}

// ---- The match bonus ----

struct BonusCase {
    // Place is counted from 0, and key is the saved counter the placing is booked under.
    int figures;
    int place;
    int score;
    int multiplier;
    int bonus;
    const char* key;
};

// Over 100 points, four figures pay 20, 10 and 5 for places 0, 2 and 3; three pay 10 for place 1;
// two pay 10 and 5; one figure alone pays 5. A place at or past the figure count, or a score of
// exactly 100, pays 0. Worked: four figures, place 2, bonus round, 10 x 2 = 20.
TEST(MatchBonus, TheTableByFiguresAndPlaceAbove100Points) {
    for (const BonusCase& c : std::vector<BonusCase>{{4, 2, 101, 2, 20, "l10"},
                                                     {4, 0, 101, 1, 20, "l8"},
                                                     {4, 3, 500, 1, 5, "l11"},
                                                     {3, 1, 101, 1, 10, "l9"},
                                                     {2, 0, 101, 1, 10, "l8"},
                                                     {2, 1, 101, 2, 10, "l9"},
                                                     {2, 0, 100, 1, 0, "l8"},
                                                     {2, 2, 900, 1, 0, "l10"},
                                                     {1, 0, 200, 1, 5, "l8"}}) {
        EXPECT_EQ(matchBonusBase(c.figures, c.place, c.score) * c.multiplier, c.bonus)
            << c.figures << " figures, place " << c.place << ", " << c.score;
    }
}

TEST_F(MatchSceneTest, TheBonusIsBookedOnceWithThePlacingAndAnEmptyCellIsWorthNothing) {
    // Each case plays a whole match against Alpha and Bravo. Their final scores pass the local
    // score only as often as the place asks (+50 and +60, else 10 and 20). {3, 0, 101} in a bonus
    // round gives 15 x 2 = 30. {3, 1, 100} places second, but 100 is not above 100, so the bonus
    // is 0 while "l9" is still booked.
    for (const BonusCase& c : std::vector<BonusCase>{
             {3, 0, 101, 2, 30, "l8"}, {3, 2, 150, 1, 5, "l10"}, {3, 1, 100, 1, 0, "l9"}}) {
        SCOPED_TRACE(c.key);
        app().bonusRoundDue = c.multiplier == 2;
        MultiScene* match = runningWith({kAlpha, kBravo});
        ASSERT_NE(match, nullptr);
        EXPECT_EQ(match->coinMultiplier, c.multiplier);
        const int coins = app().coins;
        const int placings = savedInteger(c.key);
        match->addToScore(c.score);
        scores(kAlpha, c.place >= 1 ? c.score + 50 : 10, false);
        scores(kBravo, c.place >= 2 ? c.score + 60 : 20, false);
        localRoundEnds(match);
        EXPECT_TRUE(match->resultSettled);
        EXPECT_EQ(match->place, c.place);
        EXPECT_EQ(match->matchBonus, c.bonus);
        EXPECT_EQ(app().coins, coins + match->roundCoins + c.bonus);
        EXPECT_EQ(savedInteger(c.key), placings + 1);
        // Calling it again must not book the placing a second time.
        match->matchOverProcessing();
        EXPECT_EQ(savedInteger(c.key), placings + 1) << "booked once";
        game.advance(4.0f);
        const Color4B ground = game.pixel({2, 320});
        EXPECT_TRUE(drawnNear(match->convertToWorldSpace(match->promptLabel->getPosition()) + Vec2(0, 10), 20,
                              ground))
            << "MATCH BONUS: is drawn";
        // Each case quits with the scene-change count reset, then waits 0.5 s and a step, so the
        // next case hosts from the front end.
        app().sceneChangeCount = 0;
        match->quitPressed();
        game.advance(0.5f);
        game.step();
    }
    // A score from a player without a figure pushes the place past the table: it is clamped, no bonus.
    MultiScene* match = runningWith({kAlpha});
    ASSERT_NE(match, nullptr);
    match->addToScore(150);
    // Four scores from ids with no figure, plus Alpha's 999, make five bests above 150. The place
    // is clamped to 3, which with two figures pays nothing, yet the placing is still booked under
    // "l11".
    match->receivedOpponentScore(900, true, "pghost1");
    match->receivedOpponentScore(901, true, "pghost2");
    match->receivedOpponentScore(902, true, "pghost3");
    match->receivedOpponentScore(903, true, "pghost4");
    scores(kAlpha, 999, false);
    const int placings = savedInteger("l11");
    localRoundEnds(match);
    EXPECT_TRUE(match->resultSettled);
    EXPECT_EQ(match->place, 3);
    EXPECT_EQ(match->matchBonus, 0);
    EXPECT_EQ(savedInteger("l11"), placings + 1);
}

// Scores are sent in 16 bits: anything higher goes out as 65535, never wrapped to a low score.
TEST_F(MatchSceneTest, ScoresAbove65535AreSentAs65535) {
    MultiScene* match = runningWith({kAlpha});
    ASSERT_NE(match, nullptr);
    struct Row {
        int score;
        int sent;
    };
    for (const Row& row : {Row{65534, 65534}, Row{65535, 65535}, Row{65536, 65535}, Row{70000, 65535},
                           Row{2147483647, 65535}}) {
        SCOPED_TRACE(row.score);
        // addToScore adds the difference from the current score, so each row lands on exactly its
        // value. The last score sent must be the row's capped value, alive.
        match->addToScore(row.score - match->score);
        ASSERT_EQ(match->score, row.score);
        EXPECT_EQ(sentScores().back(), std::make_pair(row.sent, true));
    }
}

// ---- The reward, pausing and rank ----

TEST_F(MatchSceneTest, TheVideoRewardIs25TimesTheMultiplierAndAMatchIsNeverPaused) {
    // Setting bonusRoundDue before hosting makes the multiplier 2. Neither localpause nor a trip
    // to the background pauses a match. After the round, watchedVideo(false) pays 25 x 2 = 50,
    // shows it as a floating text and turns the local line into the coin line. A second call with
    // true adds nothing.
    app().bonusRoundDue = true;
    MultiScene* match = runningWith({kAlpha});
    ASSERT_NE(match, nullptr);
    ASSERT_EQ(match->coinMultiplier, 2);
    match->localpause();
    EXPECT_FALSE(match->paused);
    game.background();
    game.foreground();
    EXPECT_FALSE(match->paused);
    localRoundEnds(match);
    const int coins = app().coins;
    match->watchedVideo(false);
    EXPECT_EQ(app().coins, coins + 50);
    const auto& children = match->getChildren();
    EXPECT_TRUE(std::any_of(children.begin(), children.end(),
                            [](const Node* child) { return textOf(child) == "Got 50 coins!"; }));
    EXPECT_EQ(textOf(match->scoreEntries[0].statusLabel), "0    C  " + std::to_string(match->roundCoins));
    EXPECT_EQ(match->scoreEntries[0].statusLabel->getTag(), kCoinLineTag);
    match->watchedVideo(true);
    EXPECT_EQ(app().coins, coins + 50);
}

// ---- Leaving ----

// By BACK, or by Escape, the back key, once the panel has faded in and its popups are answered.
TEST_F(MatchSceneTest, LeavingBeforeTheResultAsksFirstAndAfterItLeavesAtOnce) {
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Escape" : "BACK");
        MultiScene* match = runningWith({kAlpha});
        ASSERT_NE(match, nullptr);
        const auto leave = [&] {
            byKey ? game.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE) : match->quitPressed();
        };
        const auto answerPopups = [&] {
            // Presses up to three shown popups, stopping at the first press that finds none, so
            // popups the panel raised do not cover the quit prompt.
            for (int popup = 0; popup < 3 && pressShownPopup(match); ++popup) {
            }
        };
        const auto shownTitles = [&] {
            std::vector<std::string> titles;
            for (const KovraPopup* popup : popupsOn(match)) {
                if (popup->isVisible()) {
                    titles.push_back(popup->titleLabel->mainLabel->getString());
                }
            }
            return titles;
        };
        // Alpha is still alive with no final score, so the result stays open. After the panel's
        // time and its popups, leaving asks "QUIT EARLY?" and NO keeps the scene. Once Alpha's
        // final 10 settles the result, leaving shows no prompt, and after 0.5 s and a step the
        // front end is back and the match has been left.
        localRoundEnds(match);
        game.advance(kGameOverPanelSeconds);
        answerPopups();
        ASSERT_FALSE(match->resultSettled);
        leave();
        ASSERT_EQ(shownTitles(), std::vector<std::string>{"QUIT EARLY?"});
        EXPECT_EQ(popupsOn(match).back()->messageLabel->mainLabel->getString(),
                  "Leaving early\nforfeits Match Bonus\ncoins and win record.\nContinue?");
        ASSERT_TRUE(pressShownPopup(match, false));
        EXPECT_EQ(scene(), match) << "NO: the match goes on";
        scores(kAlpha, 10, false);
        ASSERT_TRUE(match->resultSettled);
        answerPopups();
        leave();
        EXPECT_TRUE(shownTitles().empty());
        game.advance(0.5f);
        game.step();
        EXPECT_EQ(scene(), nullptr);
        EXPECT_NE(frontEnd(), nullptr);
        EXPECT_EQ(matches().left.back(), kMatch);
    }
}

TEST_F(MatchSceneTest, ConfirmingTheEarlyQuitForfeitsBonusAndPlacing) {
    // Alpha is alive at 0, so the place is open. Restart asks to quit early, and confirming hosts
    // a new match (the second search) without paying coins or booking "l8".
    MultiScene* match = runningWith({kAlpha});
    ASSERT_NE(match, nullptr);
    match->addToScore(300);
    localRoundEnds(match);
    const int coins = app().coins;
    match->restartPressed();
    ASSERT_TRUE(pressShownPopup(match));
    EXPECT_TRUE(game.stepUntil([&] { return matches().searches.size() == 2; }, 2.0f))
        << "a new match is hosted";
    EXPECT_NE(scene(), match);
    EXPECT_EQ(app().coins, coins);
    EXPECT_EQ(savedInteger("l8"), 0);
}

// A confirmed forfeit books nothing, also when the place is decided before the scene has changed: in
// the change's 0.25 s wait, or while its interstitial shows.
struct ForfeitCase {
    // Also used as the instance name.
    const char* name;
    bool quit;
    bool interstitial;
};

class MatchForfeitTest : public MatchSceneTest, public testing::WithParamInterface<ForfeitCase> {};

// Alpha, alive at 100 below the local 300, keeps the place open when the forfeit is confirmed. His
// final dead 100 then decides it before the scene changes. Neither the bonus, the coins nor "l8"
// may move, either then or after the change.
TEST_P(MatchForfeitTest, APlaceDecidedAfterAConfirmedForfeitBooksNothing) {
    const ForfeitCase& c = GetParam();
    ads->setReady(AdSlot::Interstitial, c.interstitial);
    MultiScene* match = runningWith({kAlpha});
    ASSERT_NE(match, nullptr);
    match->addToScore(300);
    scores(kAlpha, 100, true);
    localRoundEnds(match);
    ASSERT_FALSE(match->resultSettled) << "Alpha still plays";
    const int coins = app().coins;
    const int firsts = savedInteger("l8");
    // The interstitial cases set the count to 2 with the slot ready, then wait until the ad
    // service records a show; the others set it to 0.
    app().sceneChangeCount = c.interstitial ? 2 : 0;
    c.quit ? match->quitPressed() : match->restartPressed();
    const std::vector<KovraPopup*> asked = popupsOn(match);
    ASSERT_EQ(asked.size(), 1u);
    // The OK button is tapped at its world position, like a player's tap.
    game.tap(asked.front()->convertToWorldSpace(asked.front()->okButton->getPosition()));
    if (c.interstitial) {
        ASSERT_TRUE(game.stepUntil([&] { return !ads->shows.empty(); }, 1.0f));
    }
    scores(kAlpha, 100, false);
    ASSERT_EQ(scene(), match) << "the scene has not changed yet";
    EXPECT_FALSE(match->resultSettled);
    EXPECT_EQ(match->matchStanding().matchBonus, 0);
    EXPECT_EQ(app().coins, coins);
    EXPECT_EQ(savedInteger("l8"), firsts);
    if (c.interstitial) {
        // The scene change goes ahead once the dismissal event carrying the scene's offer token
        // arrives.
        ads->emit(
            {AdEvent::Kind::InterstitialDismissed, AdSlot::Interstitial, false, match->getOfferToken()});
    }
    ASSERT_TRUE(game.stepUntil([&] { return scene() != match; }, 1.0f));
    EXPECT_EQ(app().coins, coins);
    EXPECT_EQ(savedInteger("l8"), firsts);
}

INSTANTIATE_TEST_SUITE_P(Leaving, MatchForfeitTest,
                         testing::Values(ForfeitCase{"Quit", true, false},
                                         ForfeitCase{"Restart", false, false},
                                         ForfeitCase{"QuitPastAnInterstitial", true, true},
                                         ForfeitCase{"RestartPastAnInterstitial", false, true}),
                         [](const testing::TestParamInfo<ForfeitCase>& info) { return info.param.name; });

// After the result settles the player is signed out. A restart then shows "NOT LOGGED IN", hosts
// nothing and leaves the buttons enabled. OK opens the service's status view, and quitting still
// reaches the front end.
TEST_F(MatchSceneTest, RetryWhileSignedOutShowsNotLoggedInAndTheButtonsWorkAgain) {
    MultiScene* match = runningWith({kAlpha});
    ASSERT_NE(match, nullptr);
    scores(kAlpha, 10, false);
    localRoundEnds(match);
    ASSERT_TRUE(match->resultSettled);
    gameService->signOut();
    game.step();
    match->restartPressed();
    game.advance(0.5f);
    ASSERT_EQ(titlesOn(match), std::vector<std::string>{"NOT LOGGED IN"});
    EXPECT_EQ(popupsOn(match).front()->messageLabel->mainLabel->getString(), "Log in to\nKovra Online?");
    EXPECT_EQ(matches().searches.size(), 1u) << "no match is hosted";
    EXPECT_TRUE(match->buttonsEnabled);
    ASSERT_TRUE(pressShownPopup(match));
    EXPECT_EQ(gameServiceViews->shown, std::vector<std::string>{"status"}) << "the service's status view";
    match->quitPressed();
    game.advance(0.5f);
    game.step();
    EXPECT_NE(frontEnd(), nullptr);
}

// ---- The lobby at every frame size ----

class MatchLobbyTest : public MatchSceneTest, public testing::WithParamInterface<FrameSize> {
protected:
    // The frame size comes from the parameter, so each instance runs the whole fixture at one
    // screen size.
    MatchLobbyTest() : MatchSceneTest(GetParam()) {}

    // Real pixels per design point.
    float pixelsPerPoint() const {
        // Frame pixel height over the visible height in design points, used to turn printed boxes
        // into real pixels.
        return static_cast<float>(GetParam().height) / Director::getInstance()->getVisibleSize().height;
    }
    // Returns the first DoubleLabel child of the lobby whose text starts with "RECORD"; rfind at
    // position 0 can only match at the start. Returns null when there is none.
    static const DoubleLabel* recordLine(const MultiScene* match) {
        for (const Node* child : match->lobby->getChildren()) {
            const auto* label = dynamic_cast<const DoubleLabel*>(child);
            if (label != nullptr && textOf(label).rfind("RECORD", 0) == 0) {
                return label;
            }
        }
        return nullptr;
    }
};

// Each player's name and wins stand out from the lobby's navy backdrop at its lightest, are tall enough
// to read in real pixels and a third of their height apart; the record line keeps room at the
// screen's edges.
TEST_P(MatchLobbyTest, TheNamesWinsAndRecordRead) {
    // Each text must be at least 9 real pixels tall, with at least 8% of its box's pixels reaching
    // 3:1 contrast against the backdrop's lightest colour.
    constexpr float kLeastTextPixels = 9.0f;
    constexpr float kLeastContrast = 3.0f;
    constexpr float kInkShare = 0.08f; // of a text's box; the rest is backdrop and antialiased edges
    MultiScene* match = lobbyWith({kAlpha});
    ASSERT_NE(match, nullptr);
    ASSERT_EQ(match->avatars.size(), 2u);
    game.step();
    const Color4B backdrop(kBackdropLightest);
    for (const auto& [id, figure] : match->avatars) {
        SCOPED_TRACE(id);
        ASSERT_NE(figure, nullptr);
        const Rect name = printedBox(figure->getChildByTag(1));
        const Rect wins = printedBox(figure->getChildByTag(2));
        for (const Rect& box : {name, wins}) {
            EXPECT_GE(box.size.height * pixelsPerPoint(), kLeastTextPixels);
            const float share = shareReaching(contrastsIn(game, box, backdrop), kLeastContrast);
            EXPECT_GE(share, kInkShare) << "of the pixels stand out 3:1";
        }
        // Name and wins must be at least a third of the smaller one's height apart.
        EXPECT_GE(verticalGap(name, wins), std::min(name.size.height, wins.size.height) / 3);
    }
    const DoubleLabel* record = recordLine(match);
    ASSERT_NE(record, nullptr);
    const Rect box = printedBox(record);
    // roomInside must leave the record line at least half its own height within the visible area.
    EXPECT_GE(roomInside(box, ScreenContents::visibleArea()), box.size.height / 2)
        << "the record line at " << box.getMinX() << ", " << box.getMaxY();
}

INSTANTIATE_TEST_SUITE_P(FrameSizes, MatchLobbyTest, testing::ValuesIn(kAllFrameSizes), FrameSizeTestName());

// ---- The result lines at every frame size ----

class MatchResultTest : public MatchSceneTest, public testing::WithParamInterface<FrameSize> {
protected:
    MatchResultTest() : MatchSceneTest(GetParam()) {}
};

// Four players' lines after the round, the local one second with the place before it: the place, the
// name and the status stand a third of their height apart side by side, and each line as far from the
// next, whose capitals meet the descenders of the line above.
TEST_P(MatchResultTest, ThePlaceNamesAndScoresStandAThirdOfTheirHeightApart) {
    // Alpha 300, local 150, Bravo 120 and Charlie 90 are all final, so the local line is second
    // and the result settles when the local round ends. 4 s bring up the panel, and up to three
    // popups are answered, half a second each.
    MultiScene* match = runningWith({kAlpha, kBravo, kCharlie});
    ASSERT_NE(match, nullptr);
    match->addToScore(150);
    scores(kAlpha, 300, false);
    scores(kBravo, 120, false);
    scores(kCharlie, 90, false);
    localRoundEnds(match);
    game.advance(4.0f);
    ASSERT_TRUE(match->resultSettled);
    for (int popup = 0; popup < 3 && pressShownPopup(match); ++popup) {
        game.advance(0.5f);
    }
    saveShot("match-result-four-" + frameSizeName(GetParam()));
    const auto third = [](const Rect& a, const Rect& b) {
        return std::min(a.size.height, b.size.height) / 3;
    };
    std::vector<std::pair<Rect, Rect>> lines; // each line's name and status
    for (const MultiScene::OpponentScoreStruct& line : match->scoreEntries) {
        lines.emplace_back(printedBox(line.nameLabel), printedBox(line.statusLabel));
        const auto& [name, status] = lines.back();
        ASSERT_GT(name.size.height, 0.0f) << line.playerId;
        ASSERT_GT(status.size.height, 0.0f) << line.playerId;
        EXPECT_GE(horizontalGap(name, status), third(name, status)) << line.playerId;
    }
    const Rect place = printedBox(match->positionLabel);
    // The place text stands before the first line's name and must keep the same third-of-height
    // gap from it.
    EXPECT_GE(horizontalGap(place, lines.front().first), third(place, lines.front().first));
    // Sorting by the name's vertical middle, highest first, puts the lines in screen order from
    // the top, since a larger y is higher here.
    std::sort(lines.begin(), lines.end(),
              [](const auto& a, const auto& b) { return a.first.getMidY() > b.first.getMidY(); });
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // Each line's name and status are joined into one box, and neighbouring boxes must be a
        // third of the smaller one's height apart.
        const Rect above = lines[i - 1].first.unionWithRect(lines[i - 1].second);
        const Rect below = lines[i].first.unionWithRect(lines[i].second);
        EXPECT_GE(verticalGap(above, below), third(above, below)) << "under line " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(FrameSizes, MatchResultTest, testing::ValuesIn(kAllFrameSizes), FrameSizeTestName());

} // namespace
} // namespace kovra::test
