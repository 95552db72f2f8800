// Sign-in, access before it, deadlines and rate limits, with raw clients on loopback.
#include "tests/svc/server/TestClient.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <sstream>

namespace kovra::svc::test {
namespace {

TEST(ServerSignIn, NewKeyCreatesAPlayerAndTheSameKeyFindsIt) {
    RunningServer server;
    TestClient first(server.port());
    const std::optional<SignedIn> created = first.signInAs("Alpha");
    ASSERT_TRUE(created);
    EXPECT_EQ(created->created, 1);
    EXPECT_EQ(created->alias, "Alpha");
    EXPECT_TRUE(isValidPlayerCode(created->playerCode));

    TestClient again(server.port());
    again.useKey(first.key());
    const std::optional<SignedIn> found = again.signInAs("Other Name");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->created, 0);
    EXPECT_EQ(found->playerCode, created->playerCode);
    EXPECT_EQ(found->alias, "Alpha") << "an alias only names a new player";
}

TEST(ServerSignIn, RefusesBadProofs) {
    RunningServer server;
    TestClient client(server.port());
    const std::optional<HelloOk> helloOk = client.hello();
    ASSERT_TRUE(helloOk);

    SignIn forged = client.makeSignIn(*helloOk, "Alpha");
    forged.signature[0] ^= 0x80;
    client.send(forged, 2);
    EXPECT_EQ(client.expectError(), ErrorCode::BadSignature);

    SignIn unknown = client.makeSignIn(*helloOk, "");
    client.send(unknown, 3);
    EXPECT_EQ(client.expectError(), ErrorCode::UnknownPlayer);

    // A proof captured on one connection does not sign in on another: the nonce differs.
    const SignIn captured = client.makeSignIn(*helloOk, "Alpha");
    TestClient replayer(server.port());
    ASSERT_TRUE(replayer.hello());
    replayer.send(captured, 2);
    EXPECT_EQ(replayer.expectError(), ErrorCode::BadSignature);

    // The proof still signs in where it was made.
    client.send(captured, 4);
    EXPECT_TRUE(client.expect<SignedIn>());
}

TEST(ServerSignIn, ClosedRegistrationCreatesNobody) {
    ServerConfig config = RunningServer::quickConfig();
    config.registrationOpen = false;
    RunningServer server(config);
    TestClient client(server.port());
    const std::optional<Received> reply = client.signIn("Alpha");
    ASSERT_TRUE(reply);
    const Error* error = std::get_if<Error>(&reply->message);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code, ErrorCode::RegistrationClosed);
}

TEST(ServerSignIn, SecondSessionWithTheSameKeySupersedesTheFirst) {
    RunningServer server;
    TestClient first(server.port());
    ASSERT_TRUE(first.signInAs("Alpha"));
    TestClient second(server.port());
    second.useKey(first.key());
    ASSERT_TRUE(second.signInAs("Alpha"));
    EXPECT_TRUE(first.expect<Superseded>());
    EXPECT_TRUE(first.closedWithin());
    second.send(Ping{5}, 9);
    EXPECT_TRUE(second.expect<Pong>());
}

TEST(ServerSignIn, NothingButHelloSignInAndPingBeforeSignIn) {
    RunningServer server;
    TestClient client(server.port());
    client.send(Ping{77}, 1);
    const std::optional<Pong> pong = client.expect<Pong>();
    ASSERT_TRUE(pong);
    EXPECT_EQ(pong->nonce, 77u);
    const std::vector<std::vector<std::uint8_t>> requests = {
        encodeFrame(SetAlias{"X"}, 2),
        encodeFrame(ReportAch{"kAchKVWB2Buy1", 100}, 2),
        encodeFrame(ListAch{}, 2),
        encodeFrame(ReportScore{"kLeaderboardKVWB2Uzis", 1, 0}, 2),
        encodeFrame(RankQuery{"kLeaderboardKVWB2Uzis"}, 2),
        encodeFrame(TopScores{"kLeaderboardKVWB2Uzis", 1, 5}, 2),
        encodeFrame(Activity{}, 2),
        encodeFrame(ResetAch{}, 2),
        encodeFrame(MatchRequest{2, 4}, 2),
        encodeFrame(MatchCancel{}, 2),
        encodeFrame(MatchData{1, {1}}, 2),
        encodeFrame(MatchLeave{1}, 2),
    };
    for (const std::vector<std::uint8_t>& frame : requests) {
        client.sendRaw(frame);
        const std::optional<Error> error = client.expect<Error>();
        ASSERT_TRUE(error) << "type " << int(frame[4]);
        EXPECT_EQ(error->code, ErrorCode::NotSignedIn);
        EXPECT_EQ(error->detail, "") << "no data before sign-in";
    }
}

TEST(ServerSignIn, WrongVersionAndServerMessagesCloseTheConnection) {
    RunningServer server;
    TestClient version(server.port());
    version.send(Hello{{'K', 'V', 'S', '2'}, 1, "x"}, 1);
    EXPECT_EQ(version.expectError(), ErrorCode::Version);
    EXPECT_TRUE(version.closedWithin());

    TestClient upside(server.port());
    upside.send(Ok{}, 1);
    EXPECT_EQ(upside.expectError(), ErrorCode::BadFrame);
    EXPECT_TRUE(upside.closedWithin());
}

TEST(ServerSignIn, BadFramesCloseOnlyTheirOwnConnection) {
    RunningServer server;
    TestClient bystander(server.port());
    ASSERT_TRUE(bystander.signInAs("Bystander"));
    const std::vector<std::vector<std::uint8_t>> bad = {
        {2, 0, 0, 0, 4, 0},                         // length under 4
        {0x01, 0x10, 0, 0, 4, 0, 0, 0},             // length 4097
        {4, 0, 0, 0, 0x30, 0, 0, 0},                // unknown type
        {8, 0, 0, 0, 0x04, 0x80, 0, 0, 0, 0, 0, 0}, // stray flag
    };
    for (const std::vector<std::uint8_t>& frame : bad) {
        TestClient client(server.port());
        client.sendRaw(frame);
        const ErrorCode code = client.expectError();
        EXPECT_TRUE(code == ErrorCode::BadFrame || code == ErrorCode::TooLarge);
        EXPECT_TRUE(client.closedWithin());
    }
    // A malformed payload is an answer, not a disconnection.
    TestClient fields(server.port());
    ASSERT_TRUE(fields.signInAs("Fields"));
    fields.sendRaw({6, 0, 0, 0, 0x03, 0, 5, 0, 1, 0x01});
    EXPECT_EQ(fields.expectError(), ErrorCode::BadAlias);
    fields.send(Ping{1}, 6);
    EXPECT_TRUE(fields.expect<Pong>());
    bystander.send(Ping{2}, 7);
    EXPECT_TRUE(bystander.expect<Pong>());
}

// Before signing in a connection's buffer holds no more than the largest SIGN_IN: a longer frame
// closes it, told why, while the same frame from a signed-in player is read whole.
TEST(ServerSignIn, AFrameLargerThanASignInBeforeSigningInClosesTheConnection) {
    RunningServer server;
    std::vector<std::uint8_t> large = encodeFrame(Ping{1}, 1);
    const std::uint32_t length = static_cast<std::uint32_t>(large.size() - kLengthBytes + 1000);
    for (std::size_t i = 0; i < kLengthBytes; ++i) {
        large[i] = static_cast<std::uint8_t>(length >> (8 * i));
    }
    large.resize(large.size() + 1000);
    TestClient waiting(server.port());
    waiting.sendRaw(large);
    EXPECT_EQ(waiting.expectError(), ErrorCode::TooLarge);
    EXPECT_TRUE(waiting.closedWithin());
    TestClient player(server.port());
    ASSERT_TRUE(player.signInAs("Player"));
    player.sendRaw(large);
    EXPECT_EQ(player.expectError(), ErrorCode::BadField) << "a PING of the wrong length, read whole";
    player.send(Ping{2}, 3);
    EXPECT_TRUE(player.expect<Pong>());
}

// On a clock that moves only with the test: a slow machine neither brings a deadline early nor keeps
// what must come after it waiting.
TEST(ServerSignIn, DeadlinesCloseIdleAndSilentConnections) {
    const SteppedClock clock(SteppedClock::Flow::Frozen);
    ServerConfig config = onClock(RunningServer::quickConfig(), clock);
    config.signInDeadlineMs = 300;
    config.silentTimeoutMs = 1000;
    RunningServer server(config);
    TestClient talking(server.port());
    ASSERT_TRUE(talking.signInAs("Talker"));
    TestClient idle(server.port());
    // A PING answered: the service has taken the idle connection before the clock jumps.
    talking.send(Ping{1}, 3);
    ASSERT_TRUE(talking.expect<Pong>());
    clock.advance(config.signInDeadlineMs);
    const std::optional<Error> told = idle.expect<Error>();
    ASSERT_TRUE(told) << "no sign-in within the deadline, and told why";
    EXPECT_EQ(told->code, ErrorCode::Timeout);
    EXPECT_EQ(told->detail, "closed: no sign-in within 300 ms of connecting");
    EXPECT_TRUE(idle.closedWithin());

    TestClient silent(server.port());
    ASSERT_TRUE(silent.signInAs("Silent"));
    for (int i = 0; i < 10; ++i) {
        talking.send(Ping{static_cast<std::uint32_t>(i)}, 3);
        ASSERT_TRUE(talking.expect<Pong>());
        clock.advance(150);
    }
    EXPECT_TRUE(silent.closedWithin());
    talking.send(Ping{99}, 3);
    EXPECT_TRUE(talking.expect<Pong>()) << "heartbeats keep a session";
}

// A player who waited for a seat is heard from as it takes one: the silent clock starts at its seat,
// not at the SIGN_IN that waited. The seat it takes is that of a player closed as silent.
TEST(ServerSignIn, TheSilentClockStartsAtTheSeat) {
    const SteppedClock clock(SteppedClock::Flow::Frozen);
    ServerConfig config = onClock(RunningServer::quickConfig(), clock);
    config.maxSessions = 2;
    config.silentTimeoutMs = 1000;
    RunningServer server(config);
    TestClient witness(server.port());
    ASSERT_TRUE(witness.signInAs("Witness"));
    TestClient silent(server.port(), 0, "127.0.0.2");
    ASSERT_TRUE(silent.signInAs("Silent"));
    TestClient waiting(server.port(), 0, "127.0.0.3");
    ASSERT_TRUE(waiting.sendSignIn("Waiting"));
    passTime(clock, witness, config.silentTimeoutMs);
    EXPECT_TRUE(silent.closedWithin());
    EXPECT_TRUE(waiting.expect<SignedIn>()) << "seated in the silent one's seat";
    passTime(clock, witness, config.silentTimeoutMs * 3 / 4);
    waiting.send(Ping{1}, 3);
    EXPECT_TRUE(waiting.expect<Pong>()) << "not silent for a second since its seat";
}

// Connections of an address that die before signing in, however they die, cost the address nothing:
// its fifth connection, to a room of four, signs in at once. Those left open stand for a link that dropped
// without a word before HELLO or after it, which the deadline closes.
TEST(ServerSignIn, ConnectionsThatDieBeforeSigningInCostTheirAddressNothing) {
    enum class Death { Silent, ClosedBeforeHello, ClosedAfterHello, SilentAfterHello };
    for (const Death death :
         {Death::Silent, Death::ClosedBeforeHello, Death::ClosedAfterHello, Death::SilentAfterHello}) {
        SCOPED_TRACE(static_cast<int>(death));
        const SteppedClock clock;
        ServerConfig config = RunningServer::quickConfig();
        config.clock = clock.function();
        config.maxWaiting = 4;
        RunningServer server(config);
        std::vector<std::unique_ptr<TestClient>> dead;
        for (int i = 0; i < 4; ++i) {
            dead.push_back(std::make_unique<TestClient>(server.port(), 0, "127.0.0.7"));
            if (death == Death::ClosedAfterHello || death == Death::SilentAfterHello) {
                ASSERT_TRUE(dead.back()->hello());
            } else if (death == Death::Silent) {
                // A PING answered: the service has taken it before the clock jumps.
                dead.back()->send(Ping{1}, 1);
                ASSERT_TRUE(dead.back()->expect<Pong>());
            }
            if (death == Death::ClosedBeforeHello || death == Death::ClosedAfterHello) {
                dead.back()->sendLast({});
                EXPECT_TRUE(dead.back()->closedWithin());
            }
        }
        clock.advance(config.signInDeadlineMs);
        for (std::size_t i = 0;
             i < dead.size() && (death == Death::Silent || death == Death::SilentAfterHello); ++i) {
            EXPECT_TRUE(dead[i]->closedWithin()) << "closed by the deadline";
        }
        TestClient fifth(server.port(), 0, "127.0.0.7");
        EXPECT_TRUE(fifth.signInAs("Fifth"));
    }
}

// A device behind a player's address floods it with connections that say HELLO and stay until the
// deadline closes them, a hundred a second on the service's clock, which moves only with them; the
// player's round trip of 150 ms lets fifteen of them arrive before its HELLO and fifteen more before
// its SIGN_IN. The player signs in within three attempts.
TEST(ServerSignIn, APlayerBehindItsAddressesFloodSignsInWithinThreeAttempts) {
    constexpr std::int64_t kBetweenMs = 10;
    constexpr int kPerRoundTrip = 15;
    constexpr int kAttempts = 3;
    const SteppedClock clock(SteppedClock::Flow::Frozen);
    ServerConfig config = RunningServer::quickConfig();
    config.clock = clock.function();
    RunningServer server(config);
    std::deque<std::unique_ptr<TestClient>> flood;
    const auto floodFor = [&](int arrivals) {
        for (int i = 0; i < arrivals; ++i) {
            flood.push_back(std::make_unique<TestClient>(server.port(), 0, "127.0.0.9"));
            flood.back()->hello();
            clock.advance(kBetweenMs);
            // The deadline has closed those that came before the last five seconds.
            while (flood.size() > static_cast<std::size_t>(config.signInDeadlineMs / kBetweenMs)) {
                flood.pop_front();
            }
        }
    };
    floodFor(static_cast<int>(config.signInDeadlineMs / kBetweenMs));
    int attempts = 0;
    bool signedIn = false;
    std::string told;
    while (!signedIn && attempts < kAttempts) {
        ++attempts;
        TestClient player(server.port(), 0, "127.0.0.9");
        floodFor(kPerRoundTrip);
        player.send(Hello{kMagic, kProtocolVersion, "test"}, 1);
        const std::optional<Received> helloOk = player.receive();
        const HelloOk* hello = helloOk ? std::get_if<HelloOk>(&helloOk->message) : nullptr;
        if (hello == nullptr) {
            told = "no HELLO_OK";
            continue;
        }
        floodFor(kPerRoundTrip);
        player.send(player.makeSignIn(*hello, "Player"), 2);
        const std::optional<Received> reply = player.receive();
        signedIn = reply && std::holds_alternative<SignedIn>(reply->message);
        told = reply ? messageTypeName(reply->type) : "no reply";
    }
    EXPECT_TRUE(signedIn) << attempts << " attempts, the last told " << told;
}

// Sixty players behind one address come back together, as after a restart of the service: every
// connect, then every HELLO, then every SIGN_IN, each step all at once. All of them sign in.
TEST(ServerSignIn, SixtyPlayersBehindOneAddressComingBackTogetherAllSignIn) {
    constexpr int kPlayers = 60;
    RunningServer server;
    std::vector<std::unique_ptr<TestClient>> players;
    for (int i = 0; i < kPlayers; ++i) {
        players.push_back(std::make_unique<TestClient>(server.port(), 0, "127.0.0.10"));
    }
    for (const std::unique_ptr<TestClient>& player : players) {
        player->send(Hello{kMagic, kProtocolVersion, "test"}, 1);
    }
    std::vector<HelloOk> hellos;
    for (const std::unique_ptr<TestClient>& player : players) {
        const std::optional<HelloOk> helloOk = player->expect<HelloOk>();
        ASSERT_TRUE(helloOk);
        hellos.push_back(*helloOk);
    }
    for (std::size_t i = 0; i < players.size(); ++i) {
        players[i]->send(players[i]->makeSignIn(hellos[i], "Player"), 2);
    }
    int signedIn = 0;
    for (const std::unique_ptr<TestClient>& player : players) {
        const std::optional<Received> reply = player->receive();
        signedIn += reply && std::holds_alternative<SignedIn>(reply->message);
    }
    EXPECT_EQ(signedIn, kPlayers);
}

ServerConfig requestBucket(double burst, double perSecond) {
    ServerConfig config = RunningServer::quickConfig();
    config.limits.requestBurst = burst;
    config.limits.requestsPerSecond = perSecond;
    return config;
}

// Past its bucket a connection is told once; the requests after it wait unread for tokens and are
// answered in order as the bucket refills.
// The service's clock moves only by the test's steps, a token's worth each once the bucket is empty,
// so that however slowly the test runs the bucket never fills again meanwhile.
TEST(ServerSignIn, RequestBucketLimitsBursts) {
    const SteppedClock clock(SteppedClock::Flow::Frozen);
    ServerConfig config = requestBucket(5, 10);
    config.clock = clock.function();
    RunningServer server(config);
    TestClient client(server.port());
    ASSERT_TRUE(client.signInAs("Burst")); // two requests
    for (std::uint16_t i = 0; i < 20; ++i) {
        client.send(Activity{}, static_cast<std::uint16_t>(10 + i));
    }
    int limited = 0;
    for (std::uint16_t i = 0; i < 20; ++i) {
        if (i > 3) {
            clock.advance(100);
        }
        const std::optional<Received> reply = client.receive();
        ASSERT_TRUE(reply) << i;
        EXPECT_EQ(reply->reqId, 10 + i) << "in order";
        const Error* error = std::get_if<Error>(&reply->message);
        limited += error != nullptr && error->code == ErrorCode::RateLimited;
        EXPECT_TRUE(error != nullptr || std::holds_alternative<ActivityCount>(reply->message)) << i;
    }
    EXPECT_EQ(limited, 1);
    client.send(Ping{1}, 30);
    EXPECT_TRUE(client.expect<Pong>()) << "heartbeats are never limited";
}

// A flood past the bucket costs the service one answer, not one per request. The answers are counted
// for two seconds from the first, whenever the service comes to the flood.
TEST(ServerSignIn, FloodPastTheBucketIsAnsweredOnce) {
    RunningServer server(requestBucket(5, 2));
    TestClient flooder(server.port());
    ASSERT_TRUE(flooder.signInAs("Flooder"));
    std::vector<std::uint8_t> flood;
    for (int i = 0; i < 2000; ++i) {
        appendFrame(flood, Activity{}, 5);
    }
    flooder.sendRaw(flood);
    int limited = 0;
    int answered = 0;
    std::optional<Received> reply = flooder.receive();
    ASSERT_TRUE(reply) << "the flood was not answered";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (reply) {
        const Error* error = std::get_if<Error>(&reply->message);
        limited += error != nullptr && error->code == ErrorCode::RateLimited;
        answered += std::holds_alternative<ActivityCount>(reply->message);
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        reply = left.count() > 0 ? flooder.receive(static_cast<int>(left.count())) : std::nullopt;
    }
    EXPECT_EQ(limited, 1);
    EXPECT_GE(answered, 3) << "the burst's share";
    EXPECT_LE(answered, 3 + 2 * 2 + 2) << "then two a second, as tokens come";
    TestClient bystander(server.port());
    ASSERT_TRUE(bystander.signInAs("Bystander"));
    bystander.send(Ping{2}, 7);
    EXPECT_TRUE(bystander.expect<Pong>());
}

TEST(ServerSignIn, FailedSignInsLockTheAddressOut) {
    ServerConfig config = RunningServer::quickConfig();
    config.limits.signInFailuresPerMinute = 3;
    RunningServer server(config);
    TestClient client(server.port());
    const std::optional<HelloOk> helloOk = client.hello();
    ASSERT_TRUE(helloOk);
    for (int i = 0; i < 3; ++i) {
        SignIn forged = client.makeSignIn(*helloOk, "Alpha");
        forged.signature[5] ^= 1;
        client.send(forged, 2);
        EXPECT_EQ(client.expectError(), ErrorCode::BadSignature);
    }
    client.send(client.makeSignIn(*helloOk, "Alpha"), 3);
    EXPECT_EQ(client.expectError(), ErrorCode::RateLimited) << "even a good proof waits out the lockout";
}

// Players of one address, as every game on one machine is: bad proofs lock out only the key they
// were made with, or, with keys the service does not know, the address's new keys.
TEST(ServerSignIn, LockoutsSpareOtherPlayersOfTheAddress) {
    ServerConfig config = RunningServer::quickConfig();
    config.limits.signInFailuresPerMinute = 3;
    enum class Forger { UnknownKeys, KnownKey };
    const struct Case {
        const char* what;
        Forger forger;
        bool knownPlayerSignsIn;
        bool newPlayerSignsIn;
    } cases[] = {
        {"proofs forged with unknown keys", Forger::UnknownKeys, true, false},
        {"proofs forged with another player's key", Forger::KnownKey, true, true},
    };
    for (const Case& c : cases) {
        RunningServer server(config);
        TestClient known(server.port());
        ASSERT_TRUE(known.signInAs("Known"));
        TestClient victim(server.port());
        ASSERT_TRUE(victim.signInAs("Victim"));
        for (int i = 0; i < 3; ++i) {
            TestClient forger(server.port());
            if (c.forger == Forger::KnownKey) {
                forger.useKey(victim.key());
            }
            const std::optional<HelloOk> helloOk = forger.hello();
            ASSERT_TRUE(helloOk);
            SignIn forged = forger.makeSignIn(*helloOk, c.forger == Forger::KnownKey ? "" : "Forger");
            forged.signature[7] ^= 1;
            forger.send(forged, 2);
            EXPECT_EQ(forger.expectError(), ErrorCode::BadSignature) << c.what;
        }
        TestClient again(server.port());
        again.useKey(known.key());
        const std::optional<Received> knownReply = again.signIn("");
        ASSERT_TRUE(knownReply);
        EXPECT_EQ(std::holds_alternative<SignedIn>(knownReply->message), c.knownPlayerSignsIn) << c.what;
        TestClient newcomer(server.port());
        const std::optional<Received> newReply = newcomer.signIn("Newcomer");
        ASSERT_TRUE(newReply);
        EXPECT_EQ(std::holds_alternative<SignedIn>(newReply->message), c.newPlayerSignsIn) << c.what;
        if (c.forger == Forger::KnownKey) {
            TestClient victimAgain(server.port());
            victimAgain.useKey(victim.key());
            const std::optional<Received> victimReply = victimAgain.signIn("");
            ASSERT_TRUE(victimReply);
            const Error* error = std::get_if<Error>(&victimReply->message);
            EXPECT_TRUE(error != nullptr && error->code == ErrorCode::RateLimited)
                << "that key waits a minute";
        }
    }
}

TEST(ServerSignIn, NewPlayersPerAddressAreLimited) {
    ServerConfig config = RunningServer::quickConfig();
    config.limits.newPlayersPerHour = 2;
    RunningServer server(config);
    for (int i = 0; i < 2; ++i) {
        TestClient client(server.port());
        EXPECT_TRUE(client.signInAs("New" + std::to_string(i)));
    }
    TestClient third(server.port());
    const std::optional<Received> reply = third.signIn("New2");
    ASSERT_TRUE(reply);
    ASSERT_TRUE(std::holds_alternative<Error>(reply->message));
    EXPECT_EQ(std::get<Error>(reply->message).code, ErrorCode::RateLimited);
}

// A full service of players takes the connection beyond the cap into its waiting room; it signs in,
// waits for a seat, and is told the service is full at its deadline, whether one address holds the
// seats or each its own (then no address holds more than the newcomer's). The seated keep their seats.
TEST(ServerSignIn, APlayerBeyondTheSeatsWaitsAndIsToldTheServiceIsFull) {
    for (const bool addressEach : {false, true}) {
        SCOPED_TRACE(addressEach ? "an address each" : "one address");
        const SteppedClock clock;
        ServerConfig config = RunningServer::quickConfig();
        config.maxSessions = 3;
        config.clock = clock.function();
        config.silentTimeoutMs = 10 * config.signInDeadlineMs;
        RunningServer server(config);
        const auto from = [&](int i) {
            return "127.0.0." + std::to_string(addressEach ? i + 2 : 1);
        };
        std::vector<std::unique_ptr<TestClient>> clients;
        for (int i = 0; i < 3; ++i) {
            clients.push_back(std::make_unique<TestClient>(server.port(), 0, from(i)));
            ASSERT_TRUE(clients.back()->signInAs("Seated"));
        }
        TestClient extra(server.port(), 0, from(3));
        expectNoSeatFreed(extra, clock, config);
        for (const std::unique_ptr<TestClient>& client : clients) {
            client->send(Ping{2}, 2);
            EXPECT_TRUE(client->expect<Pong>()) << "the seated keep their seats";
        }
    }
}

// The log names players by code and alias only: no key, signature or nonce, in hex or base64.
TEST(ServerSignIn, LogHoldsNoSecrets) {
    std::vector<std::string> secrets;
    RunningServer server;
    {
        TestClient client(server.port());
        const std::optional<HelloOk> helloOk = client.hello();
        ASSERT_TRUE(helloOk);
        const SignIn signIn = client.makeSignIn(*helloOk, "Logged");
        SignIn forged = signIn;
        forged.signature[0] ^= 1;
        client.send(forged, 2);
        client.expectError();
        client.send(signIn, 3);
        ASSERT_TRUE(client.expect<SignedIn>());
        auto hex = [](auto bytes) {
            std::ostringstream text;
            for (std::uint8_t b : bytes) {
                text << std::hex << (b >> 4) << (b & 15);
            }
            return text.str().substr(0, 16);
        };
        secrets = {hex(signIn.publicKey), hex(signIn.signature), hex(helloOk->nonce), hex(forged.signature)};
        const std::vector<std::uint8_t> der = client.key().toPkcs8();
        secrets.push_back(hex(std::vector<std::uint8_t>(der.end() - 32, der.end())));
    }
    std::ifstream file(server.dataDir() + "/server.log");
    const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("alias=\"Logged\""), std::string::npos);
    for (const std::string& secret : secrets) {
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    }
}

} // namespace
} // namespace kovra::svc::test
