// The game-service wrapper's match half over a scripted match service and a recording match scene:
// hosting through the matchmaker, the found, cancelled and failed endings, the lobby's waiting state,
// the records received (checked, from players of the current match only), the start check on distinct
// avatars, leaving, and events held while the match scene is on its way.
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "game/frontend/FrontEndScene.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/GameCenterIos.h"
#include "game/shell/MatchMessages.h"
#include "tests/support/FakeMultiScene.h"
#include "tests/support/GameHarness.h"
#include "tests/support/MatchFakes.h"

#include <gtest/gtest.h>

namespace kovra::test {
namespace {

// Installs the scripted match service and the recording matchmaker views in the app before
// game.launch(), signs in as "Delta", and wires the match scene makers before any test hosts.
class GameCenterIosMatchTest : public GameTest {
protected:
    void SetUp() override {
        auto service = std::make_unique<MatchingGameService>();
        // The app takes ownership through the unique_ptr; raw pointers are kept so tests can
        // script the service and read what the views showed.
        gameService = service.get();
        game.app().platform.gameService = std::move(service);
        auto views = std::make_unique<RecordingMatchmakerViews>();
        matchmaker = views.get();
        game.app().platform.matchmakerViews = std::move(views);
        game.launch();
        gameService->signIn({"Delta", "ABCD2345"});
        // One frame lets the sign-in be handled before a test starts, in the same way that login
        // is only seen after a step in LoginLeavesAMatchHeldFromBefore.
        game.step();
        // The first maker builds the recording FakeMultiScene. The second records which front-end
        // page was asked for at the moment the return scene is made, which
        // opensOnTheMatchWeaponPage checks.
        wrapper().setMatchScenes(&FakeMultiScene::createScene, [this] {
            startPageAsked = game.app().frontEndStartPage;
            return game.app().createStartScene();
        });
    }

    GameCenterIos& wrapper() { return *GameCenterIos::shared(); }
    FakeMatchService& matches() { return gameService->fake; }
    FakeMultiScene* scene() { return FakeMultiScene::of(game.runningScene()); }

    // Hosts, and steps until the match scene runs and the search has gone out.
    void hostAndSearch() {
        const std::size_t searches = matches().searches.size();
        wrapper().hostMatch();
        // Waits for the count to grow rather than to reach a fixed value, so hosting again within
        // one test, as the table test does, still works; it gives up after 1.0 of stepped time.
        ASSERT_TRUE(game.stepUntil([&] { return matches().searches.size() > searches; }, 1.0f));
        ASSERT_NE(scene(), nullptr);
    }
    // Hosts, and the match with these others is found; the lobby waits.
    void playMatch(const std::vector<MatchMember>& others, std::uint64_t id = kMatch) {
        hostAndSearch();
        // The match is found, and one frame lets the wrapper take it and send the avatar and ready
        // records.
        matches().find(FakeMatchService::match(id, others));
        game.step();
        ASSERT_NE(wrapper().getMatch(), nullptr);
    }
    void deliver(const MatchMember& from, std::vector<std::uint8_t> bytes, std::uint64_t id = kMatch) {
        // Every delivery and every change of state is followed by one frame, so its effects can be
        // checked straight away.
        matches().deliver(id, from.handle, std::move(bytes));
        game.step();
    }
    void leaves(const MatchMember& who, std::uint64_t id = kMatch) {
        matches().changeState(id, who.handle, MatchPlayerState::Disconnected);
        game.step();
    }

    // The front end was made to open on the match weapon page.
    bool opensOnTheMatchWeaponPage() const { return startPageAsked == kStateWeaponSelectMulti; }

    MatchingGameService* gameService = nullptr;
    // Stays -1 until the return-to-front-end maker runs.
    int startPageAsked = -1;
    RecordingMatchmakerViews* matchmaker = nullptr;
};

// ---- Hosting ----

TEST_F(GameCenterIosMatchTest, HostingShowsTheMatchmakerThenTheMatchSceneAndSearchesOnlyOnceItRuns) {
    wrapper().hostMatch();
    // Presenting the matchmaker and querying activity both happen inside hostMatch itself; the
    // multiplayer flag waits for the next frame.
    EXPECT_EQ(matchmaker->shown, std::vector<std::string>{"present"});
    EXPECT_EQ(matches().activityQueries, 1);
    EXPECT_FALSE(game.app().isMultiplayer) << "nothing happens inside the call";

    game.step(); // presented: the match scene replaces the running one at this frame's end
    EXPECT_TRUE(game.app().isMultiplayer);
    EXPECT_EQ(game.logs().count("Activity results: 3 players active"), 1);
    EXPECT_EQ(matchmaker->shown, (std::vector<std::string>{"present", "players 3"}));
    EXPECT_NE(scene(), nullptr);
    EXPECT_TRUE(matches().searches.empty()) << "the search waits for the scene to run";

    game.step();
    EXPECT_EQ(matches().searches, (std::vector<std::pair<int, int>>{{2, 4}}));
    // A second host while matchmaking must show nothing new and start no new search.
    wrapper().hostMatch();
    game.step();
    EXPECT_EQ(matchmaker->shown.size(), 2u) << "a second host while matchmaking is ignored";
    EXPECT_EQ(matches().searches.size(), 1u);
}

TEST_F(GameCenterIosMatchTest, AFoundMatchSendsTheAvatarAndPutsTheLobbyIntoItsWaitingState) {
    game.app().equipped = EquippedItems{.shoes = 5, .weapon = 3};
    // With one multiplayer win added, the avatar below is expected to carry 1 and the signed-in
    // alias "Delta" next to the equipped items.
    game.app().addToLifetimeMulti(0);
    playMatch({kAlpha, kBravo});

    EXPECT_EQ(game.logs().count("Found a match!"), 1);
    EXPECT_EQ(matchmaker->shown.back(), "dismiss");
    EXPECT_EQ(wrapper().getMatch()->playerIDs(), (std::vector<std::string>{kAlpha.handle, kBravo.handle}));
    EXPECT_EQ(scene()->calls, (std::vector<std::string>{"matchSaved 41", "stopLoading", "expectedPlayers 100",
                                                        "status WAITING FOR PLAYERS...", "activePlayers 0",
                                                        "countdown in 15"}));
    EXPECT_EQ(game.logs().count("expect 100 players in match"), 1);
    ASSERT_EQ(matches().sentTypes(), (std::vector<std::string>{"avatar", "ready"}));
    // Both the avatar record and the ready record must be sent reliably, and both to the match
    // that was found.
    EXPECT_TRUE(matches().sent[0].reliable && matches().sent[1].reliable);
    EXPECT_EQ(matches().sent[0].matchId, kMatch);
    // The sent bytes are decoded back, so the check is on the contents of the message and not on
    // its encoding.
    const auto avatar = std::get<MatchAvatarMessage>(decodeMatchMessage(matches().sent[0].bytes).message);
    EXPECT_EQ(avatar, (MatchAvatarMessage{EquippedItems{.shoes = 5, .weapon = 3}, 1, "Delta"}));
}

// ---- Records and players ----

TEST_F(GameCenterIosMatchTest, RecordsReachTheSceneWithTheSendersHandleAndTheServicesAlias) {
    playMatch({kAlpha, kBravo});
    scene()->calls.clear();
    deliver(kAlpha, encodeMatchScore(70000, true));
    deliver(kAlpha, avatarOf("Impostor", 2, 7));
    deliver(kBravo, encodeMatchReady());
    deliver(kBravo, encodeMatchScore(0, false));
    // 70000 is above 65535, so it arrives held at 65535. The alias in the avatar is the service's
    // "Alpha", not the "Impostor" inside the record. The ready record adds no scene call.
    EXPECT_EQ(scene()->calls, (std::vector<std::string>{"score paaaaaaaaaaaa: 65535 alive",
                                                        "avatar paaaaaaaaaaaa Alpha weapon 2 wins 7",
                                                        "score pbbbbbbbbbbbb: 0 out"}));
}

TEST_F(GameCenterIosMatchTest, RecordsFromOutsideTheMatchOrMalformedChangeNothing) {
    playMatch({kAlpha, kBravo});
    scene()->calls.clear();
    // Four bad records: an unknown sender, the right sender on the wrong match, a malformed 7-byte
    // score, and an avatar whose alias lacks its NUL.
    deliver({"pzzzzzzzzzzzz", "Zulu"}, encodeMatchScore(500, true));
    deliver(kAlpha, encodeMatchScore(500, true), kMatch + 1);
    deliver(kAlpha, {0, 0, 0, 0, 1, 0, 5});
    std::vector<std::uint8_t> noNul = avatarOf("Alpha");
    noNul.pop_back();
    deliver(kAlpha, noNul);
    EXPECT_TRUE(scene()->calls.empty());
    EXPECT_EQ(wrapper().getReceivedAvatars(), 0);
    EXPECT_EQ(game.logs().count("outside the current match is ignored"), 2);
    EXPECT_EQ(game.logs().count("is dropped: a score record of 7 bytes"), 1);
    EXPECT_EQ(game.logs().count("is dropped: an avatar record whose alias has no NUL"), 1);

    leaves(kAlpha);
    // Leaving twice must count the player out only once, and a score sent after leaving must be
    // ignored.
    leaves(kAlpha);
    deliver(kAlpha, encodeMatchScore(900, true));
    EXPECT_EQ(scene()->calls, std::vector<std::string>{"score paaaaaaaaaaaa: 0 out"})
        << "a player who left counts out once; a late record of theirs changes nothing";
    EXPECT_EQ(wrapper().getMatch()->playerIDs(), std::vector<std::string>{kBravo.handle});
}

TEST_F(GameCenterIosMatchTest, TheMatchStartsOnceEveryPlayerStillInItHasSentAnAvatar) {
    struct Step {
        enum { Avatar, Leave, Ready } kind;
        int player;
    };
    struct Case {
        const char* name;
        // others is how many members join, expected is how many players the match still awaits,
        // and figures is the number of distinct avatars the scene drew.
        int others;
        int expected;
        std::vector<Step> steps;
        bool started;
        int receivedAvatars;
        std::size_t figures;
    };
    const MatchMember members[] = {kAlpha, kBravo, kCharlie};
    // "one player's avatar twice" counts two received avatars but only one figure, and does not
    // start. An avatar from a player who already left is not counted at all.
    const Case cases[] = {
        {"both avatars", 2, 0, {{Step::Avatar, 0}, {Step::Avatar, 1}}, true, 2, 2},
        {"one of two", 2, 0, {{Step::Avatar, 0}, {Step::Ready, 1}}, false, 1, 1},
        {"one player's avatar twice", 2, 0, {{Step::Avatar, 0}, {Step::Avatar, 0}}, false, 2, 1},
        {"a player still expected", 1, 1, {{Step::Avatar, 0}}, false, 1, 1},
        {"the missing player left",
         3,
         0,
         {{Step::Avatar, 0}, {Step::Avatar, 2}, {Step::Leave, 1}},
         true,
         2,
         2},
        {"every other player left", 2, 0, {{Step::Leave, 0}, {Step::Leave, 1}}, true, 0, 0},
        {"an avatar of a player who left", 2, 0, {{Step::Leave, 0}, {Step::Avatar, 0}}, false, 0, 0},
    };
    std::uint64_t id = kMatch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case uses a new match id; hosting again drops the previous case's match, as
        // AnOldScenesEndLeavesItsOwnMatchButNeverANewerOne shows.
        ++id;
        hostAndSearch();
        // Takes the first c.others members of the array as the other players.
        matches().find(FakeMatchService::match(id, {members, members + c.others}, c.expected));
        game.step();
        for (const Step& step : c.steps) {
            if (step.kind == Step::Leave) {
                leaves(members[step.player], id);
            } else {
                deliver(members[step.player], step.kind == Step::Avatar ? avatarOf("x") : encodeMatchReady(),
                        id);
            }
        }
        EXPECT_EQ(wrapper().isMatchStarted(), c.started);
        EXPECT_EQ(scene()->countdownsBegun, c.started ? 1 : 0);
        EXPECT_EQ(wrapper().getReceivedAvatars(), c.receivedAvatars);
        EXPECT_EQ(scene()->figures.size(), c.figures);
    }
}

TEST_F(GameCenterIosMatchTest, AStartedMatchStartsNoMoreAndAMessageWithoutAMatchSceneIsNotCounted) {
    playMatch({kAlpha});
    deliver(kAlpha, avatarOf("Alpha"));
    deliver(kAlpha, avatarOf("Alpha"));
    deliver(kAlpha, encodeMatchReady());
    // Repeated avatars and a later ready after the start must not begin a second countdown.
    EXPECT_EQ(scene()->countdownsBegun, 1);

    Scene* matchScene = game.runningScene();
    matchScene->retain(); // kept, so the match is not left with it
    // With a plain scene running, the avatar below has no match scene to go to, so it is logged
    // and not counted; receivedAvatars stays at 2.
    game.runScene(Scene::create());
    deliver(kAlpha, avatarOf("Alpha"));
    EXPECT_EQ(game.logs().count("Cannot retrieve runningscene!"), 1);
    EXPECT_EQ(wrapper().getReceivedAvatars(), 2);
    // Balances the retain above.
    matchScene->release();
}

TEST_F(GameCenterIosMatchTest, ScoresGoOutHeldTo16BitsAndOnlyTheLastOneReliably) {
    playMatch({kAlpha});
    matches().sent.clear();
    wrapper().sendScore(70000, true);
    wrapper().sendScore(70001, false);
    ASSERT_EQ(matches().sent.size(), 2u);
    // The first score, 70000, goes out held at 0xFFFF in its last two bytes.
    EXPECT_EQ(matches().sent[0].bytes, (std::vector<std::uint8_t>{0, 0, 0, 0, 1, 0, 0xFF, 0xFF}));
    EXPECT_FALSE(matches().sent[0].reliable);
    // Of the two sends, only the second is expected to be reliable.
    EXPECT_TRUE(matches().sent[1].reliable);

    wrapper().disconnectMatch();
    wrapper().sendScore(5, false);
    EXPECT_EQ(matches().sent.size(), 2u) << "nothing is sent once the match is left";
    // Disconnecting leaves the match with the service exactly once, and the score sent afterwards
    // goes nowhere.
    EXPECT_EQ(matches().left, std::vector<std::uint64_t>{kMatch});
}

// ---- Leaving ----

// Signing in again leaves a match held from before: its players would wait for one who is gone.
TEST_F(GameCenterIosMatchTest, LoginLeavesAMatchHeldFromBefore) {
    playMatch({kAlpha});
    wrapper().login();
    // The match is dropped inside login itself; being logged in shows only after a frame.
    EXPECT_EQ(wrapper().getMatch(), nullptr);
    EXPECT_EQ(matches().left, std::vector<std::uint64_t>{kMatch});
    game.step();
    EXPECT_TRUE(wrapper().isLoggedIn());
}

TEST_F(GameCenterIosMatchTest, AnOldScenesEndLeavesItsOwnMatchButNeverANewerOne) {
    playMatch({kAlpha});
    Scene* oldScene = game.runningScene();
    oldScene->retain(); // a replaced scene can outlive the next match's arrival

    // Hosting a second match while the old scene is still alive leaves the first match.
    playMatch({kBravo}, kMatch + 1);
    EXPECT_EQ(matches().left, std::vector<std::uint64_t>{kMatch}) << "hosting again left the old match";
    oldScene->release();
    // Releasing the old scene and stepping must not leave the newer match it never owned.
    game.step();
    EXPECT_EQ(matches().left, std::vector<std::uint64_t>{kMatch});
    ASSERT_NE(wrapper().getMatch(), nullptr);
    EXPECT_EQ(wrapper().getMatch()->getId(), kMatch + 1);

    // Replacing the current match scene leaves its own match and clears the wrapper's match.
    game.runScene(Scene::create());
    EXPECT_EQ(matches().left, (std::vector<std::uint64_t>{kMatch, kMatch + 1}))
        << "the current scene leaves its own";
    EXPECT_EQ(wrapper().getMatch(), nullptr);
}

// ---- Ending matchmaking without a match ----

TEST_F(GameCenterIosMatchTest, CancellingWhileSearchingReturnsToTheMatchWeaponPage) {
    hostAndSearch();
    matchmaker->cancel();
    EXPECT_EQ(game.logs().count("Matchmaking VC cancelled"), 1);
    // The cancel is passed on to the service, and the matchmaker is dismissed at once.
    EXPECT_EQ(matches().cancels, 1);
    EXPECT_EQ(matchmaker->shown.back(), "dismiss");
    game.step();
    ASSERT_NE(frontEndOf(game.runningScene()), nullptr);
    EXPECT_TRUE(opensOnTheMatchWeaponPage());

    // A match found after the cancel must not be joined.
    matches().find(FakeMatchService::match(kMatch, {kAlpha}));
    game.step();
    EXPECT_EQ(wrapper().getMatch(), nullptr) << "a match found after the cancel is not joined";
}

TEST_F(GameCenterIosMatchTest, CancellingWhileTheMatchSceneIsOnItsWayStillReturnsToTheFrontEnd) {
    wrapper().hostMatch();
    game.step(); // presented; the match scene comes at this frame's end
    matchmaker->cancel();
    game.step();
    EXPECT_NE(frontEndOf(game.runningScene()), nullptr) << "the lobby would wait at LOADING for ever";
    // Time is advanced so that any pending search would have gone out.
    game.advance(0.2f);
    EXPECT_TRUE(matches().searches.empty());
    EXPECT_FALSE(wrapper().isMatchmaking());
}

TEST_F(GameCenterIosMatchTest, CancellingBeforeTheMatchmakerIsUpLeavesTheRunningScene) {
    Scene* before = game.runningScene();
    wrapper().hostMatch();
    matchmaker->cancel();
    // The cancel comes before any frame, so the matchmaker is never reported as presented and no
    // scene is swapped.
    game.advance(0.2f);
    EXPECT_EQ(game.runningScene(), before);
    EXPECT_FALSE(game.app().isMultiplayer) << "a dismissed matchmaker is never reported presented";
}

TEST_F(GameCenterIosMatchTest, AFailedSearchReturnsToTheMatchWeaponPage) {
    playMatch({kAlpha});
    // Hosting again from a match drops that match at once, before the new search starts.
    wrapper().hostMatch(); // a rehost from the match: the old match is dropped first
    EXPECT_EQ(wrapper().getMatch(), nullptr);
    ASSERT_TRUE(game.stepUntil([this] { return matches().searches.size() == 2; }, 1.0f));
    matches().fail("TIMEOUT: nobody came");
    game.step();
    // Two frames are stepped after the failure before the front end is checked.
    game.step();
    EXPECT_EQ(game.logs().count("Matchmaking failed: TIMEOUT: nobody came"), 1);
    ASSERT_NE(frontEndOf(game.runningScene()), nullptr);
    EXPECT_TRUE(opensOnTheMatchWeaponPage());
    // The service ended the search itself, so there is nothing to cancel.
    EXPECT_EQ(matches().cancels, 0);
}

// ---- Events before the match scene runs ----

TEST_F(GameCenterIosMatchTest, AMatchFoundBeforeTheMatchSceneRunsWaitsForItInsteadOfBeingLost) {
    wrapper().hostMatch();
    game.step(); // presented; the scene is replaced at this frame's end
    // A service answering at once: the match arrives at the next frame's start, before the scene check.
    matches().find(FakeMatchService::match(kMatch, {kAlpha}));
    matches().deliver(kMatch, kAlpha.handle, avatarOf("Alpha"));
    game.step();
    ASSERT_NE(scene(), nullptr);
    EXPECT_EQ(matches().searches.size(), 1u);
    EXPECT_EQ(game.logs().count("Cannot retrieve runningscene!"), 0);
    EXPECT_EQ(scene()->callsStartingWith("matchSaved"), std::vector<std::string>{"matchSaved 41"});
    EXPECT_EQ(scene()->callsStartingWith("avatar"),
              std::vector<std::string>{"avatar paaaaaaaaaaaa Alpha weapon 1 wins 0"});
    EXPECT_EQ(scene()->countdownsBegun, 1);
}

TEST_F(GameCenterIosMatchTest, WithoutAMatchSceneMakerMatchmakingFailsAndNothingHangs) {
    // Without makers, hosting must fail and dismiss the matchmaker instead of waiting for a scene
    // that can never come.
    wrapper().setMatchScenes(nullptr, nullptr);
    wrapper().hostMatch();
    game.advance(0.2f);
    EXPECT_EQ(game.logs().count("Matchmaking failed: the match scene could not be made"), 1);
    EXPECT_FALSE(wrapper().isMatchmaking());
    EXPECT_EQ(matchmaker->shown.back(), "dismiss");
}

} // namespace
} // namespace kovra::test
