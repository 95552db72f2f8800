// Matchmaking, the relay, departures and back-pressure, with several raw clients on loopback.
#include "tests/svc/server/TestClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <set>

namespace kovra::svc::test {
namespace {

struct Player {
    std::unique_ptr<TestClient> client;
    std::string alias;
};

// The last player's socket gets the receive buffer, when one is given.
std::vector<Player> signedInPlayers(std::uint16_t port, int count, int lastReceiveBuffer = 0) {
    std::vector<Player> players;
    for (int i = 0; i < count; ++i) {
        const int buffer = i == count - 1 ? lastReceiveBuffer : 0;
        Player player{std::make_unique<TestClient>(port, buffer), "Player " + std::to_string(i)};
        EXPECT_TRUE(player.client->signInAs(player.alias));
        players.push_back(std::move(player));
    }
    return players;
}

void requestMatch(TestClient& client, std::uint8_t minPlayers = 2, std::uint8_t maxPlayers = 4) {
    client.send(MatchRequest{minPlayers, maxPlayers}, 20);
    EXPECT_TRUE(client.expect<MatchQueued>());
}

std::set<std::string> aliasesOf(const MatchFound& found) {
    std::set<std::string> aliases;
    for (const RosterEntry& entry : found.roster) {
        aliases.insert(entry.alias);
    }
    return aliases;
}

// Who writes to the sockets: the loop, writer threads, or writer threads for the turns with at
// least `takeFrom` sessions to write and the loop for the others.
struct Writing {
    int threads = 0;
    std::size_t takeFrom = 1;
};

// The relay's tests run with each way of writing.
void withEachWayOfWriting(const std::function<void(const Writing& writing)>& test) {
    for (const Writing writing : {Writing{0, 1}, Writing{2, 1}, Writing{2, 3}}) {
        SCOPED_TRACE(std::to_string(writing.threads) + " writer threads from " +
                     std::to_string(writing.takeFrom) + " sessions a turn");
        test(writing);
    }
}

ServerConfig windowOf(std::int64_t fillWindowMs, const Writing& writing = {}) {
    ServerConfig config = RunningServer::quickConfig();
    config.fillWindowMs = fillWindowMs;
    config.writeThreads = writing.threads;
    config.writersTakeFrom = writing.takeFrom;
    config.limits.matchDataBurst = 5000;
    config.limits.matchDataPerSecond = 5000;
    return config;
}

TEST(ServerMatch, TwoPlayersWithNoWindowMeetAtOnce) {
    RunningServer server(windowOf(0));
    std::vector<Player> players = signedInPlayers(server.port(), 2);
    requestMatch(*players[0].client);
    requestMatch(*players[1].client);
    const std::optional<MatchFound> a = players[0].client->expect<MatchFound>();
    const std::optional<MatchFound> b = players[1].client->expect<MatchFound>();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->matchId, b->matchId);
    EXPECT_EQ(a->expected, 0);
    EXPECT_NE(a->selfHandle, b->selfHandle);
    EXPECT_EQ(aliasesOf(*a), (std::set<std::string>{"Player 0", "Player 1"}));
    EXPECT_EQ(a->roster, b->roster);
    EXPECT_TRUE(isValidHandle(a->selfHandle));
}

// On a clock that moves only with the test, the window lasts however slowly the machine runs.
TEST(ServerMatch, WindowFillsSealsAndOverflowsIntoTheNextMatch) {
    constexpr std::int64_t kWindowMs = 400;
    const SteppedClock clock(SteppedClock::Flow::Frozen);
    RunningServer server(onClock(windowOf(kWindowMs), clock));
    std::vector<Player> players = signedInPlayers(server.port(), 8);
    TestClient witness(server.port());
    ASSERT_TRUE(witness.signInAs("Witness"));
    // Three within the window make one match of three once it has passed.
    for (int i = 0; i < 3; ++i) {
        requestMatch(*players[static_cast<std::size_t>(i)].client);
    }
    passTime(clock, witness, kWindowMs / 2);
    EXPECT_TRUE(players[0].client->silentFor(100)) << "the window is still open";
    passTime(clock, witness, kWindowMs);
    for (int i = 0; i < 3; ++i) {
        const std::optional<MatchFound> found =
            players[static_cast<std::size_t>(i)].client->expect<MatchFound>();
        ASSERT_TRUE(found);
        EXPECT_EQ(found->roster.size(), 3u);
    }
    // Four seal at once, and a fifth waits for the next match.
    for (int i = 3; i < 8; ++i) {
        requestMatch(*players[static_cast<std::size_t>(i)].client);
    }
    passTime(clock, witness, Server::kTickMs);
    for (int i = 3; i < 7; ++i) {
        const std::optional<MatchFound> found =
            players[static_cast<std::size_t>(i)].client->expect<MatchFound>();
        ASSERT_TRUE(found) << i;
        EXPECT_EQ(found->roster.size(), 4u);
    }
    passTime(clock, witness, 2 * kWindowMs);
    EXPECT_TRUE(players[7].client->silentFor(100)) << "alone, the fifth is not matched";
}

TEST(ServerMatch, CancelledPlayersAreNeverMatchedAndSecondRequestsRefused) {
    RunningServer server(windowOf(0));
    std::vector<Player> players = signedInPlayers(server.port(), 3);
    requestMatch(*players[0].client);
    players[0].client->send(MatchRequest{2, 4}, 21);
    EXPECT_EQ(players[0].client->expectError(), ErrorCode::AlreadyQueued);
    players[0].client->send(MatchCancel{}, 22);
    EXPECT_TRUE(players[0].client->expect<Ok>());
    requestMatch(*players[1].client);
    requestMatch(*players[2].client);
    const std::optional<MatchFound> found = players[1].client->expect<MatchFound>();
    ASSERT_TRUE(found);
    EXPECT_EQ(aliasesOf(*found), (std::set<std::string>{"Player 1", "Player 2"}));
    EXPECT_TRUE(players[0].client->silentFor(200));
}

// A request that the players present cannot serve never holds back a group that the others make. The
// clock moves only with the test, so every request comes within the window, and the window has passed
// when the matches are looked for.
TEST(ServerMatch, UnservableRequestsDoNotHoldOthersBack) {
    const struct Case {
        const char* what;
        std::vector<std::pair<std::uint8_t, std::uint8_t>> requests; // (min, max) in arrival order
        std::set<int> meet;                                          // who are matched together
    } cases[] = {
        {"four wanted, then two who take two to four", {{4, 4}, {2, 4}, {2, 4}}, {1, 2}},
        {"four wanted, then two who want two", {{4, 4}, {2, 2}, {2, 2}}, {1, 2}},
        {"three or four wanted, then two and two to four", {{3, 4}, {2, 2}, {2, 4}}, {1, 2}},
        {"four wanted, then three who take two to four", {{4, 4}, {2, 4}, {2, 4}, {2, 4}}, {0, 1, 2, 3}},
    };
    constexpr std::int64_t kWindowMs = 300;
    for (const Case& c : cases) {
        const SteppedClock clock(SteppedClock::Flow::Frozen);
        RunningServer server(onClock(windowOf(kWindowMs), clock));
        std::vector<Player> players = signedInPlayers(server.port(), static_cast<int>(c.requests.size()));
        TestClient witness(server.port());
        ASSERT_TRUE(witness.signInAs("Witness"));
        for (std::size_t i = 0; i < c.requests.size(); ++i) {
            requestMatch(*players[i].client, c.requests[i].first, c.requests[i].second);
        }
        passTime(clock, witness, 2 * kWindowMs);
        for (std::size_t i = 0; i < players.size(); ++i) {
            if (!c.meet.contains(static_cast<int>(i))) {
                EXPECT_TRUE(players[i].client->silentFor(100)) << c.what << ", player " << i;
                continue;
            }
            const std::optional<MatchFound> found = players[i].client->expect<MatchFound>();
            ASSERT_TRUE(found) << c.what << ", player " << i;
            EXPECT_EQ(found->roster.size(), c.meet.size()) << c.what;
        }
    }
}

TEST(ServerMatch, OpenMatchesFollowTheSessionCap) {
    ServerConfig config = windowOf(0);
    config.maxSessions = 8;
    config.maxOpenMatches = 1;
    RunningServer server(config);
    std::vector<Player> players = signedInPlayers(server.port(), 8);
    for (Player& player : players) {
        requestMatch(*player.client, 2, 2);
    }
    for (Player& player : players) {
        EXPECT_TRUE(player.client->expect<MatchFound>()) << player.alias;
    }
}

// The clock jumps past the wait, which the next turn's timers see.
TEST(ServerMatch, WaitingTooLongFails) {
    const SteppedClock clock(SteppedClock::Flow::Frozen);
    ServerConfig config = onClock(windowOf(0), clock);
    config.matchTimeoutMs = 300;
    RunningServer server(config);
    std::vector<Player> players = signedInPlayers(server.port(), 1);
    requestMatch(*players[0].client);
    clock.advance(config.matchTimeoutMs);
    const std::optional<MatchFailed> failed = players[0].client->expect<MatchFailed>();
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->code, ErrorCode::Timeout);
}

// A found match of three, with each player's MATCH_FOUND read.
struct Three {
    std::vector<Player> players;
    std::vector<MatchFound> found;
};

// `queued` runs once the three are queued: a test whose clock stands still moves it on there.
Three matchOfThree(
    std::uint16_t port, int lastReceiveBuffer = 0, const std::function<void()>& queued = [] {}) {
    Three three{signedInPlayers(port, 3, lastReceiveBuffer), {}};
    for (Player& player : three.players) {
        requestMatch(*player.client, 3, 3);
    }
    queued();
    for (Player& player : three.players) {
        three.found.push_back(player.client->expect<MatchFound>().value_or(MatchFound{}));
    }
    return three;
}

void relayInOrder(const Writing& writing) {
    RunningServer server(windowOf(0, writing));
    Three three = matchOfThree(server.port());
    const std::uint64_t id = three.found[0].matchId;
    constexpr int kCount = 1000;
    for (int i = 0; i < kCount; ++i) {
        const std::vector<std::uint8_t> payload{static_cast<std::uint8_t>(i),
                                                static_cast<std::uint8_t>(i >> 8)};
        three.players[0].client->send(MatchData{id, payload}, 0);
    }
    for (int receiver = 1; receiver < 3; ++receiver) {
        for (int i = 0; i < kCount; ++i) {
            const std::optional<MatchDataFrom> data =
                three.players[static_cast<std::size_t>(receiver)].client->expect<MatchDataFrom>();
            ASSERT_TRUE(data) << i;
            ASSERT_EQ(data->fromHandle, three.found[0].selfHandle);
            ASSERT_EQ(data->payload, (std::vector<std::uint8_t>{static_cast<std::uint8_t>(i),
                                                                static_cast<std::uint8_t>(i >> 8)}));
        }
    }
    EXPECT_TRUE(three.players[0].client->silentFor(200)) << "nothing comes back to the sender";

    std::vector<std::uint8_t> tooLarge(8 + 2 + 257, 0);
    Writer(tooLarge).u64(0);
    std::vector<std::uint8_t> frame{static_cast<std::uint8_t>(4 + 8 + 2 + 257), 1, 0, 0, 0x22, 0, 5, 0};
    std::vector<std::uint8_t> body;
    Writer writer(body);
    writer.u64(id);
    writer.u16(257);
    body.resize(body.size() + 257, 0);
    frame.insert(frame.end(), body.begin(), body.end());
    three.players[1].client->sendRaw(frame);
    EXPECT_EQ(three.players[1].client->expectError(), ErrorCode::TooLarge);

    three.players[1].client->send(MatchData{id + 1, {1}}, 6);
    EXPECT_EQ(three.players[1].client->expectError(), ErrorCode::NotInMatch);
    three.players[1].client->send(MatchLeave{id}, 7);
    EXPECT_TRUE(three.players[1].client->expect<Ok>());
    three.players[1].client->send(MatchData{id, {1}}, 8);
    EXPECT_EQ(three.players[1].client->expectError(), ErrorCode::NotInMatch);
}

TEST(ServerMatch, RelayDeliversInOrderStampedWithTheSender) {
    withEachWayOfWriting(relayInOrder);
}

// Two senders at once make turns of two and of three sessions to write, so with writers taking
// from three the receiver's frames go now through the loop, now through its writer; the receiver
// reads only once both are done, so that its writer holds a backlog while the loop could write.
void twoSendersInOrder(const Writing& writing) {
    ServerConfig config = windowOf(0, writing);
    config.socketSendBuffer = 4096;
    RunningServer server(config);
    Three three = matchOfThree(server.port(), 4096);
    const std::uint64_t id = three.found[0].matchId;
    constexpr int kCount = 2000;
    std::vector<std::thread> senders;
    for (std::size_t sender = 0; sender < 2; ++sender) {
        senders.emplace_back([&, sender] {
            for (int i = 0; i < kCount; ++i) {
                three.players[sender].client->send(
                    MatchData{id, {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)}}, 0);
            }
        });
    }
    for (std::thread& sender : senders) {
        sender.join();
    }
    std::map<std::string, int> next; // the count expected next from each sender's handle
    for (int i = 0; i < 2 * kCount; ++i) {
        const std::optional<MatchDataFrom> data = three.players[2].client->expect<MatchDataFrom>();
        ASSERT_TRUE(data) << i;
        ASSERT_EQ(data->payload.size(), 2u);
        const int count = data->payload[0] | data->payload[1] << 8;
        ASSERT_EQ(count, next[data->fromHandle]++) << "from handle " << data->fromHandle;
    }
}

TEST(ServerMatch, RelayKeepsEachSendersOrderWhoeverWrites) {
    withEachWayOfWriting(twoSendersInOrder);
}

// The two who stay ping and are answered, so the service has heard them now.
void pingTheStayers(Three& three) {
    for (int i = 1; i < 3; ++i) {
        TestClient& client = *three.players[static_cast<std::size_t>(i)].client;
        client.send(Ping{1}, 2);
        ASSERT_TRUE(client.expect<Pong>());
    }
}

// How many notices of that member's departure a stayer gets: it waits as long as it takes for the
// first, then briefly for another. Notices of others are not counted.
int departureNotices(TestClient& client, const MatchFound& gone) {
    int notices = 0;
    while (std::optional<Received> received = client.receive(notices == 0 ? kPatienceMs : 300)) {
        const auto* state = std::get_if<PlayerState>(&received->message);
        if (state != nullptr && state->handle == gone.selfHandle) {
            EXPECT_EQ(state->state, 2);
            EXPECT_EQ(state->matchId, gone.matchId);
            ++notices;
        }
    }
    return notices;
}

// Each way of going: the others hear of it exactly once. The service's clock jumps past the silence
// timeout, so a slow machine cannot make the stayers look silent too.
void departuresAnnouncedOnce(const Writing& writing) {
    const SteppedClock clock;
    ServerConfig config = windowOf(0, writing);
    config.clock = clock.function();
    config.silentTimeoutMs = 60000;
    RunningServer server(config);
    enum class Way { Close, Leave, Silence };
    for (Way way : {Way::Close, Way::Leave, Way::Silence}) {
        Three three = matchOfThree(server.port());
        const std::uint64_t id = three.found[0].matchId;
        if (way == Way::Close) {
            three.players[0].client.reset();
        } else if (way == Way::Leave) {
            three.players[0].client->send(MatchLeave{id}, 9);
            EXPECT_TRUE(three.players[0].client->expect<Ok>());
        } else {
            // Heard at the start and again halfway; the first player at neither.
            for (int half = 0; half < 2; ++half) {
                pingTheStayers(three);
                clock.advance(config.silentTimeoutMs / 2 + 1);
            }
        }
        for (int i = 1; i < 3; ++i) {
            EXPECT_EQ(departureNotices(*three.players[static_cast<std::size_t>(i)].client, three.found[0]), 1)
                << "way " << static_cast<int>(way) << ", player " << i;
        }
    }
}

TEST(ServerMatch, DeparturesAreAnnouncedOnce) {
    withEachWayOfWriting(departuresAnnouncedOnce);
}

// Whether the next PLAYER_STATE tells of that member's departure.
bool hearsOfDeparture(TestClient& client, const std::string& handle) {
    while (const std::optional<Received> received = client.receive()) {
        if (const auto* state = std::get_if<PlayerState>(&received->message)) {
            return state->handle == handle && state->state == 2;
        }
    }
    return false;
}

// A client's last bytes and its close arrive together, so that no later event tells of the close:
// the service sees it at once all the same, tells the match and gives the seat back.
void closeWithTheLastBytesSeen(const Writing& writing) {
    // The closer's last bytes, made once it is connected.
    using LastBytes = std::function<std::vector<std::uint8_t>(TestClient&, std::uint64_t matchId)>;
    const struct Case {
        const char* what;
        bool member; // the closer is in the match; else it is a connection of its own
        LastBytes last;
    } cases[] = {
        {"MATCH_DATA", true,
         [](TestClient&, std::uint64_t id) {
             return encodeFrame(MatchData{id, {1}}, 0);
         }},
        {"PING", true,
         [](TestClient&, std::uint64_t) {
             return encodeFrame(Ping{1}, 3);
         }},
        {"half a frame", true,
         [](TestClient&, std::uint64_t id) {
             std::vector<std::uint8_t> frame = encodeFrame(MatchData{id, {1, 2, 3, 4}}, 0);
             frame.resize(frame.size() / 2);
             return frame;
         }},
        {"HELLO only", false,
         [](TestClient&, std::uint64_t) {
             return encodeFrame(Hello{kMagic, kProtocolVersion, "test"}, 1);
         }},
        {"SIGN_IN", false,
         [](TestClient& closer, std::uint64_t) {
             const std::optional<HelloOk> helloOk = closer.hello();
             return helloOk ? encodeFrame(closer.makeSignIn(*helloOk, "Closer"), 2)
                            : std::vector<std::uint8_t>{};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServerConfig config = windowOf(0, writing);
        config.maxSessions = c.member ? 2 : 3; // every seat taken at the close
        RunningServer server(config);
        std::vector<Player> players = signedInPlayers(server.port(), 2);
        for (Player& player : players) {
            requestMatch(*player.client, 2, 2);
        }
        const std::optional<MatchFound> found = players[0].client->expect<MatchFound>();
        ASSERT_TRUE(found && players[1].client->expect<MatchFound>());
        std::unique_ptr<TestClient> own = c.member ? nullptr : std::make_unique<TestClient>(server.port());
        TestClient& closer = c.member ? *players[0].client : *own;
        closer.sendLast(c.last(closer, found->matchId));
        EXPECT_TRUE(closer.closedWithin()) << "the service closed its end";
        if (c.member) {
            EXPECT_TRUE(hearsOfDeparture(*players[1].client, found->selfHandle)) << "the match is told";
        }
        TestClient next(server.port());
        EXPECT_TRUE(next.signInAs("Next")) << "the seat is free";
        const std::string log = server.dataDir() + "/server.log";
        EXPECT_EQ(linesWith(log, ": closed by the client"), 1);
        EXPECT_EQ(linesWith(log, ": silent"), 0);
    }
}

TEST(ServerMatch, ACloseThatComesWithTheLastBytesIsSeenAtOnce) {
    withEachWayOfWriting(closeWithTheLastBytesSeen);
}

// The newcomer takes the departed member's slot in the service's tables, not its place in the match.
TEST(ServerMatch, ANewcomerInADepartedMembersSeatIsNotInItsMatch) {
    RunningServer server(windowOf(0));
    Three three = matchOfThree(server.port());
    const std::uint64_t id = three.found[0].matchId;
    three.players[0].client.reset();
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_TRUE(three.players[i].client->expect<PlayerState>());
    }
    TestClient newcomer(server.port());
    ASSERT_TRUE(newcomer.signInAs("Newcomer"));
    newcomer.send(MatchData{id, {1}}, 5);
    EXPECT_EQ(newcomer.expectError(), ErrorCode::NotInMatch);
    newcomer.send(MatchLeave{id}, 6);
    EXPECT_EQ(newcomer.expectError(), ErrorCode::NotInMatch);
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_TRUE(three.players[i].client->silentFor(200)) << "player " << i;
    }
}

void slowReaderLosesFramesThenConnection(const Writing& writing) {
    ServerConfig config = windowOf(0, writing);
    config.socketSendBuffer = 4096;
    RunningServer server(config);
    Three three = matchOfThree(server.port(), 4096);
    const std::uint64_t id = three.found[0].matchId;
    TestClient& sender = *three.players[0].client;
    TestClient& reader = *three.players[1].client;
    TestClient& stalled = *three.players[2].client;
    const std::vector<std::uint8_t> payload(200, 0x5A);
    // Unreliable floods past the soft limit are dropped for the stalled reader, never queued; the other
    // reader reads all the while.
    std::atomic<bool> done = false;
    std::thread drain([&] {
        while (!done) {
            reader.receive(100);
        }
    });
    for (int sent = 0; sent < 3000; ++sent) {
        sender.send(MatchData{id, payload}, 0, kFlagUnreliable);
    }
    sender.send(Ping{1}, 3);
    EXPECT_TRUE(sender.expect<Pong>()) << "the service kept up";
    // Reliable frames are queued until the hard limit, then the stalled reader is dropped, which the
    // sender hears of once (a slow machine may drop the other reader too).
    for (int i = 0; i < 2000; ++i) {
        sender.send(MatchData{id, payload}, 0);
    }
    EXPECT_EQ(departureNotices(sender, three.found[2]), 1);
    done = true;
    drain.join();
    std::size_t delivered = 0;
    while (std::optional<Received> received = stalled.receive()) {
        ++delivered;
    }
    EXPECT_LT(delivered, 3000u + 2000u) << "the stalled reader did not get everything";
}

TEST(ServerMatch, SlowReaderLosesUnreliableFramesThenItsConnection) {
    withEachWayOfWriting(slowReaderLosesFramesThenConnection);
}

// The clock stands still but for the tick that seals the match: no token comes back, and the refusals
// fall within their ten seconds however slowly the machine runs.
TEST(ServerMatch, ReliableFloodOverTheLimitIsRefusedThenClosed) {
    const SteppedClock clock(SteppedClock::Flow::Frozen);
    ServerConfig config = onClock(RunningServer::quickConfig(), clock);
    config.limits.matchDataBurst = 5;
    config.limits.matchDataPerSecond = 0.001;
    RunningServer server(config);
    Three three = matchOfThree(server.port(), 0, [&] { clock.advance(Server::kTickMs); });
    const std::uint64_t id = three.found[0].matchId;
    TestClient& sender = *three.players[0].client;
    for (int i = 0; i < 5; ++i) {
        sender.send(MatchData{id, {1}}, 0, kFlagUnreliable);
    }
    for (int i = 0; i < 5; ++i) {
        sender.send(MatchData{id, {2}}, 0, kFlagUnreliable); // over the limit: dropped quietly
    }
    EXPECT_TRUE(sender.silentFor(200));
    sender.send(MatchData{id, {3}}, 4);
    EXPECT_EQ(sender.expectError(), ErrorCode::RateLimited);
    sender.send(MatchData{id, {3}}, 5);
    sender.send(MatchData{id, {3}}, 6);
    EXPECT_TRUE(sender.closedWithin()) << "the third refusal within ten seconds ends it";
}

} // namespace
} // namespace kovra::svc::test
