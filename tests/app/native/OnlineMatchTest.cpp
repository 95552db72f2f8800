// Matches through a real game service on loopback: the game (headless, with a recording match scene)
// hosts, and other players are service clients of their own in this process. Finding each other, the
// avatar and ready records both ways, the start on distinct avatars, players leaving, a rehost that
// never drops the newer match, and the matchmaker's cancel and failure.
#include "app/native/overlay/MatchmakerView.h"
#include "app/native/svcclient/ServiceClient.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/scene/Scene.h"
#include "game/frontend/FrontEndScene.h"
#include "game/shell/MatchMessages.h"
#include "tests/app/native/LiveService.h"
#include "tests/support/FakeMultiScene.h"
#include "tests/support/TemporaryFolder.h"

namespace kovra::test {
namespace {

using namespace std::chrono_literals;

// Another player: the game's own service client with a home of its own, its events posted to the same
// main-thread queue the game's frames drain.
class Peer {
public:
    // Autostart is off so the peer only connects to the running service. Its own home folder keeps
    // its stored identity apart from the game's. Events are posted to the main-thread queue, so
    // these fields change only when the game's frames drain that queue, which is why the tests
    // wait by stepping frames.
    Peer(std::uint16_t port, const std::string& alias) {
        svc::ServiceClientConfig config;
        config.port = port;
        config.autostart = false;
        config.alias = alias;
        config.homeDir = _home.path().string() + "/";
        svc::ServiceEvents events;
        events.signedIn = [this](const svc::SignInInfo&) {
            signedIn = true;
        };
        events.matchFound = [this](const svc::MatchFound& match) {
            found.push_back(match);
        };
        events.matchFailed = [this](const svc::MatchFailed&) {
            ++failures;
        };
        events.matchData = [this](const svc::MatchDataFrom& data) {
            received.push_back(data);
        };
        events.playerState = [this](const svc::PlayerState& state) {
            states.push_back(state);
        };
        _client = std::make_unique<svc::ServiceClient>(
            config, [](std::function<void()> work) { MainThreadQueue::shared().post(std::move(work)); },
            std::move(events));
        // Started only after the events are in place, so no early sign-in is missed.
        _client->start();
    }

    // Asks for a match of at least two players and at most maxPlayers.
    void search(std::uint8_t maxPlayers = 4) { _client->requestMatch(2, maxPlayers, nullptr); }
    void send(const std::vector<std::uint8_t>& bytes, bool reliable = true) {
        // Sends to the latest match this peer found, so a match must have been found first; the
        // same holds for leave and handle.
        _client->sendMatchData(found.back().matchId, bytes, reliable);
    }
    void leave() { _client->leaveMatch(found.back().matchId, nullptr); }
    // The handle the match gave this player.
    const std::string& handle() const { return found.back().selfHandle; }
    // What arrived from the sender, decoded.
    std::vector<MatchMessage> recordsFrom(const std::string& sender) const {
        std::vector<MatchMessage> records;
        for (const svc::MatchDataFrom& data : received) {
            if (data.fromHandle == sender) {
                records.push_back(decodeMatchMessage(data.payload).message);
            }
        }
        return records;
    }

    bool signedIn = false;
    std::vector<svc::MatchFound> found;
    std::vector<svc::MatchDataFrom> received;
    std::vector<svc::PlayerState> states;
    int failures = 0;

private:
    TemporaryFolder _home{"kovra-peer"};
    std::unique_ptr<svc::ServiceClient> _client;
};

// Builds the avatar record the way the game builds its own, with only the weapon set among the
// equipped items.
std::vector<std::uint8_t> avatarOf(const std::string& alias, int weapon = 1, int wins = 0) {
    return encodeMatchAvatar(EquippedItems{.weapon = weapon}, wins, alias);
}

class OnlineMatchTest : public LiveServiceTest {
protected:
    void SetUp() override {
        // A window is set only by the group fixture; the default server seals a match of two at
        // once.
        if (fillWindowMs != 0) {
            // On a service clock that stands still the window never closes: a match waits for all its
            // players however slowly their requests come.
            const svc::test::SteppedClock clock(svc::test::SteppedClock::Flow::Frozen);
            svc::ServerConfig config = svc::test::onClock(svc::test::RunningServer::quickConfig(), clock);
            config.fillWindowMs = fillWindowMs;
            server = std::make_unique<svc::test::RunningServer>(config);
        }
        // A failed sign-in stops the test in SetUp, before any match is attempted.
        ASSERT_TRUE(launchSignedIn("Delta"));
        // Match scenes become recording FakeMultiScenes, which the scene() helper reads back.
        wrapper().setMatchScenes(&FakeMultiScene::createScene, nullptr);
    }

    // The wait is an EXPECT, so a peer that never signs in is still returned, and the failure is
    // reported.
    std::unique_ptr<Peer> signedInPeer(const std::string& alias) {
        auto peer = std::make_unique<Peer>(server->port(), alias);
        EXPECT_TRUE(waitUntil([&] { return peer->signedIn; }));
        return peer;
    }
    FakeMultiScene* scene() { return FakeMultiScene::of(game.runningScene()); }
    const std::string& selfHandle() { return wrapper().getMatch()->getSelfHandle(); }
    // The game hosts and the peers search; true once the game's lobby waits in a match with all of them.
    bool matchWith(const std::vector<Peer*>& peers) {
        // The game hosts before the peers search. With no peers, the wait needs only the game's
        // own match.
        wrapper().hostMatch();
        for (Peer* peer : peers) {
            peer->search();
        }
        return waitUntil([&] {
            return wrapper().getMatch() != nullptr &&
                   std::all_of(peers.begin(), peers.end(), [](const Peer* p) { return !p->found.empty(); });
        });
    }

    std::int64_t fillWindowMs = 0; // the service seals a match of two at once
};

// Matches of more than two: the service waits for more players before it seals a match.
class OnlineGroupMatchTest : public OnlineMatchTest {
protected:
    OnlineGroupMatchTest() { fillWindowMs = 5000; }
};

// ---- Two players ----

TEST_F(OnlineMatchTest, TwoPlayersFindEachOtherAndTheirRecordsGoBothWays) {
    // The equipment is set before matching, so the game's avatar record carries the hat and
    // weapon.
    game.app().equipped = EquippedItems{.hat = 4, .weapon = 2};
    auto bravo = signedInPeer("Bravo");
    ASSERT_TRUE(matchWith({bravo.get()}));

    EXPECT_EQ(wrapper().getMatch()->playerIDs(), std::vector<std::string>{bravo->handle()});
    EXPECT_EQ(wrapper().getMatch()->aliasOf(bravo->handle()), "Bravo");
    EXPECT_EQ(scene()->callsStartingWith("status"),
              std::vector<std::string>{"status WAITING FOR PLAYERS..."});
    // The game sends two records on joining: its avatar, then ready.
    ASSERT_TRUE(waitUntil([&] { return bravo->recordsFrom(selfHandle()).size() == 2; }));
    const std::vector<MatchMessage> fromGame = bravo->recordsFrom(selfHandle());
    EXPECT_EQ(fromGame[0],
              MatchMessage(MatchAvatarMessage{EquippedItems{.hat = 4, .weapon = 2}, 0, "Delta"}));
    EXPECT_EQ(fromGame[1], MatchMessage(MatchReadyMessage{}));

    // The match starts once the game has the peer's avatar; the figure shows the weapon 3 and the
    // 5 wins.
    bravo->send(avatarOf("Bravo", 3, 5));
    bravo->send(encodeMatchReady());
    ASSERT_TRUE(waitUntil([this] { return wrapper().isMatchStarted(); }));
    EXPECT_EQ(scene()->callsStartingWith("avatar"),
              std::vector<std::string>{"avatar " + bravo->handle() + " Bravo weapon 3 wins 5"});
    EXPECT_EQ(scene()->countdownsBegun, 1);

    // 70000 is expected to arrive as 65535, the largest 16-bit value.
    wrapper().sendScore(70000, true);
    // A score sent with false shows in the scene as "out".
    bravo->send(encodeMatchScore(321, false));
    ASSERT_TRUE(waitUntil([&] { return bravo->recordsFrom(selfHandle()).size() == 3; }));
    EXPECT_EQ(bravo->recordsFrom(selfHandle())[2], MatchMessage(MatchScoreMessage{true, 65535}));
    ASSERT_TRUE(waitUntil([this] { return !scene()->callsStartingWith("score").empty(); }));
    EXPECT_EQ(scene()->callsStartingWith("score"),
              std::vector<std::string>{"score " + bravo->handle() + ": 321 out"});
    EXPECT_EQ(game.logs().count("Cannot retrieve runningscene!"), 0);
}

TEST_F(OnlineMatchTest, APeersRecordsAreCheckedAndItsFigureCarriesTheServicesAlias) {
    auto bravo = signedInPeer("Bravo");
    ASSERT_TRUE(matchWith({bravo.get()}));
    // The five-byte record is dropped with a log line. The avatar names the game's own player and
    // weapon 99, yet the figure shows the service's alias Bravo with weapon 0 and 0 wins.
    bravo->send({0, 0, 0, 0, 1});       // a score cut short
    bravo->send(avatarOf("Delta", 99)); // another's name, a weapon out of range
    ASSERT_TRUE(waitUntil([this] { return wrapper().isMatchStarted(); }));
    EXPECT_EQ(game.logs().count("is dropped: a score record of 5 bytes"), 1);
    EXPECT_EQ(scene()->callsStartingWith("avatar"),
              std::vector<std::string>{"avatar " + bravo->handle() + " Bravo weapon 0 wins 0"});
}

TEST_F(OnlineMatchTest, TheOnlyOpponentLeavingBeforeTheirAvatarStartsTheMatchOnceWithTheLeaverOut) {
    auto bravo = signedInPeer("Bravo");
    ASSERT_TRUE(matchWith({bravo.get()}));
    // Leaving before any avatar arrives counts the leaver out with 0 and still starts the match.
    bravo->leave();
    ASSERT_TRUE(waitUntil([this] { return wrapper().isMatchStarted(); }));
    EXPECT_EQ(scene()->callsStartingWith("score"),
              std::vector<std::string>{"score " + bravo->handle() + ": 0 out"});
    EXPECT_TRUE(wrapper().getMatch()->playerIDs().empty());
    // The extra time checks that the countdown does not begin a second time.
    game.advance(0.2f);
    EXPECT_EQ(scene()->countdownsBegun, 1);
}

TEST_F(OnlineMatchTest, APeerWhoseConnectionGoesCountsOutWithScoreZero) {
    auto bravo = signedInPeer("Bravo");
    ASSERT_TRUE(matchWith({bravo.get()}));
    bravo->send(avatarOf("Bravo"));
    bravo->send(encodeMatchScore(250, true));
    ASSERT_TRUE(waitUntil([this] { return !scene()->callsStartingWith("score").empty(); }));
    const std::string handle = bravo->handle();
    // Destroying the peer drops its connection, which counts it out with 0 as a second score call.
    bravo.reset();
    ASSERT_TRUE(waitUntil([this] { return scene()->callsStartingWith("score").size() == 2; }));
    EXPECT_EQ(scene()->callsStartingWith("score").back(), "score " + handle + ": 0 out");
}

TEST_F(OnlineMatchTest, LosingTheServiceMidMatchCountsEveryOpponentOutOnce) {
    auto bravo = signedInPeer("Bravo");
    ASSERT_TRUE(matchWith({bravo.get()}));
    bravo->send(avatarOf("Bravo"));
    ASSERT_TRUE(waitUntil([this] { return wrapper().isMatchStarted(); }));
    // With the service gone, the opponent is counted out; the extra time checks that this happens
    // only once and that the game ends up signed out.
    server.reset();
    ASSERT_TRUE(waitUntil([this] { return !scene()->callsStartingWith("score").empty(); }));
    game.advance(0.2f);
    EXPECT_EQ(scene()->callsStartingWith("score"),
              std::vector<std::string>{"score " + bravo->handle() + ": 0 out"});
    EXPECT_FALSE(wrapper().isLoggedIn());
}

// ---- Three players ----

TEST_F(OnlineGroupMatchTest, ARepeatedAvatarNeitherStartsTheMatchNorAddsAFigureAndALeaverLowersTheCount) {
    auto bravo = signedInPeer("Bravo");
    auto charlie = signedInPeer("Charlie");
    // Both peers search for three before the game hosts, and matchWith({}) waits only for the
    // game's own match.
    bravo->search(3);
    charlie->search(3);
    ASSERT_TRUE(matchWith({}));
    ASSERT_TRUE(waitUntil([&] { return !bravo->found.empty() && !charlie->found.empty(); }));
    EXPECT_EQ(wrapper().getMatch()->playerIDs().size(), 2u);

    bravo->send(avatarOf("Bravo"));
    // The repeated avatar raises the received count to 2 but adds no second figure and does not
    // start the match.
    bravo->send(avatarOf("Bravo"));
    ASSERT_TRUE(waitUntil([this] { return wrapper().getReceivedAvatars() == 2; }));
    EXPECT_FALSE(wrapper().isMatchStarted()) << "Charlie's figure has not come";
    EXPECT_EQ(scene()->figures.size(), 1u);

    // With Charlie gone, every remaining player has sent an avatar, so the match starts.
    charlie->leave();
    ASSERT_TRUE(waitUntil([this] { return wrapper().isMatchStarted(); }));
    EXPECT_EQ(wrapper().getMatch()->playerIDs(), std::vector<std::string>{bravo->handle()});
    ASSERT_TRUE(waitUntil([&] { return !bravo->states.empty(); }));
    EXPECT_EQ(bravo->states.front().handle, charlie->handle()) << "the leaver's departure reaches the others";
}

// ---- A rehost ----

TEST_F(OnlineMatchTest, TheOldScenesEndNeverDropsTheNewerMatch) {
    auto bravo = signedInPeer("Bravo");
    ASSERT_TRUE(matchWith({bravo.get()}));
    const std::uint64_t first = wrapper().getMatch()->getId();
    Scene* oldScene = game.runningScene();
    // Retaining keeps the first match's scene alive past the second host. Its release and the
    // frames after it then end it while the newer match is current.
    oldScene->retain();

    auto charlie = signedInPeer("Charlie");
    ASSERT_TRUE(matchWith({charlie.get()}));
    // Hosting again makes the game leave the first match, which Bravo sees as a player state.
    ASSERT_TRUE(waitUntil([&] { return !bravo->states.empty(); })) << "hosting again left the first match";
    oldScene->release();
    game.advance(0.1f);
    ASSERT_NE(wrapper().getMatch(), nullptr);
    EXPECT_NE(wrapper().getMatch()->getId(), first);
    // A score from Charlie reaching the scene, with no state change on Charlie's side, shows the
    // newer match survived the old scene's end.
    charlie->send(encodeMatchScore(77, true));
    ASSERT_TRUE(waitUntil([this] { return !scene()->callsStartingWith("score").empty(); }));
    EXPECT_TRUE(charlie->states.empty()) << "the game is still in Charlie's match";
}

// ---- The matchmaker view ----

TEST_F(OnlineMatchTest, CancelOnTheMatchmakerReturnsToTheMatchWeaponPageAndLeavesTheQueue) {
    wrapper().hostMatch();
    ASSERT_TRUE(waitUntil([this] { return shown<MatchmakerView>() != nullptr && scene() != nullptr; }));
    EXPECT_EQ(shown<MatchmakerView>()->getTexts().at(0), "FINDING PLAYERS...");
    // The second line counts the players online, here only the game.
    ASSERT_TRUE(waitUntil([this] { return shown<MatchmakerView>()->getTexts().at(1) == "1 player online"; }));
    game.advance(0.1f);
    const Size window = game.app().winSize;
    // At 20% of the width the blue matchmaker panel covers the lobby; at 5% only the dimmed lobby
    // shows.
    const Color4B panel = game.pixel({window.width * 0.2f, window.height * 0.5f});
    EXPECT_GT(panel.b, 150) << "the blue panel stands over the lobby";
    EXPECT_LT(panel.r, 90);
    EXPECT_LT(game.pixel({window.width * 0.05f, window.height * 0.5f}).b, 100)
        << "beside it, the dimmed lobby";

    tapButton(shown<MatchmakerView>(), "CANCEL");
    ASSERT_TRUE(waitUntil([this] { return frontEndOf(game.runningScene()) != nullptr; }));
    EXPECT_EQ(shown<MatchmakerView>(), nullptr);

    auto bravo = signedInPeer("Bravo");
    bravo->search();
    // This wait is expected to run out: after cancel the game is no longer queued, so Bravo finds
    // no one within half a second.
    EXPECT_FALSE(waitUntil([&] { return !bravo->found.empty(); }, 500ms)) << "the game left the queue";
    EXPECT_EQ(wrapper().getMatch(), nullptr);
}

TEST_F(OnlineMatchTest, EscapeCancelsTheMatchmakerToo) {
    wrapper().hostMatch();
    ASSERT_TRUE(waitUntil([this] { return shown<MatchmakerView>() != nullptr && scene() != nullptr; }));
    // Escape cancels the matchmaker the same way the CANCEL button does, and logs the cancel once.
    game.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE);
    ASSERT_TRUE(waitUntil([this] { return frontEndOf(game.runningScene()) != nullptr; }));
    EXPECT_EQ(game.logs().count("Matchmaking VC cancelled"), 1);
}

TEST_F(OnlineMatchTest, TheServiceStoppingDuringMatchmakingFailsBackToTheMatchWeaponPage) {
    wrapper().hostMatch();
    // The service is stopped only after matchmaking is under way, so the failure path runs, not a
    // sign-in failure.
    ASSERT_TRUE(
        waitUntil([this] { return scene() != nullptr && game.logs().count("Activity results") > 0; }));
    game.advance(0.1f);
    server.reset();
    ASSERT_TRUE(waitUntil([this] { return frontEndOf(game.runningScene()) != nullptr; }));
    EXPECT_EQ(game.logs().count("Matchmaking failed: "), 1);
    EXPECT_EQ(shown<MatchmakerView>(), nullptr);
    EXPECT_FALSE(wrapper().isLoggedIn());
    EXPECT_FALSE(wrapper().isMatchmaking());
}

} // namespace
} // namespace kovra::test
