// Achievements, scores, ranks, boards and activity through the protocol, and what survives a
// restart of the service.
#include "tests/svc/server/TestClient.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kovra::svc::test {
namespace {

constexpr const char* kBoard = "kLeaderboardKVWB2Shotgun";

// Each helper uses a fixed request id and turns a missing reply into a default value, so a lost
// answer fails on the fields compared after it instead of dereferencing an empty optional.
AchResult report(TestClient& client, const char* id, double percent) {
    client.send(ReportAch{id, percent}, 5);
    return client.expect<AchResult>().value_or(AchResult{});
}

Rank rankOf(TestClient& client, const char* board = kBoard) {
    client.send(RankQuery{board}, 6);
    return client.expect<Rank>().value_or(Rank{});
}

// The reply is checked here, so a refused post fails at the caller's line and does not leave an
// unread reply for the next request.
void post(TestClient& client, std::int64_t value, const char* board = kBoard) {
    client.send(ReportScore{board, value, 0}, 7);
    EXPECT_TRUE(client.expect<Ok>());
}

TEST(ServerRecords, AchievementsKeepTheHighestAndCompleteOnce) {
    RunningServer server;
    TestClient client(server.port());
    ASSERT_TRUE(client.signInAs("Achiever"));
    // Reporting 50, 100, 100 and then 50 shows that percent only rises and that newlyCompleted is
    // 1 only on the first report that reaches 100.
    const AchResult half = report(client, "kAchKVWB2Buy5", 50);
    EXPECT_EQ(half.percent, 50);
    EXPECT_EQ(half.newlyCompleted, 0);
    const AchResult full = report(client, "kAchKVWB2Buy5", 100);
    EXPECT_EQ(full.newlyCompleted, 1);
    const AchResult again = report(client, "kAchKVWB2Buy5", 100);
    EXPECT_EQ(again.newlyCompleted, 0) << "completed exactly once";
    const AchResult lower = report(client, "kAchKVWB2Buy5", 50);
    EXPECT_EQ(lower.percent, 100);

    // A second achievement for this player and one for another player check that the list is
    // filtered by caller; the test expects the entries ordered Buy1 before Buy5.
    report(client, "kAchKVWB2Buy1", 10);
    TestClient other(server.port());
    ASSERT_TRUE(other.signInAs("Other"));
    report(other, "kAchKVWB2UziPro", 100);

    client.send(ListAch{}, 10);
    const std::optional<AchList> list = client.expect<AchList>();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->entries.size(), 2u) << "only the caller's own";
    EXPECT_EQ(list->entries[0].achId, "kAchKVWB2Buy1");
    EXPECT_EQ(list->entries[1].achId, "kAchKVWB2Buy5");
    EXPECT_EQ(list->entries[1].percent, 100);
}

TEST(ServerRecords, UnknownIdentifiersAreRefused) {
    RunningServer server;
    TestClient client(server.port());
    ASSERT_TRUE(client.signInAs("Unknown"));
    // The client's own writer would send it; the service must refuse it.
    client.send(ReportAch{"kAchSomeOther", 100}, 3);
    EXPECT_EQ(client.expectError(), ErrorCode::UnknownId);
}

TEST(ServerRecords, RanksFollowTheBestScoreWithTiesByTime) {
    RunningServer server;
    struct Player {
        const char* alias;
        std::vector<std::int64_t> posts; // in time order, across the players in table order
        std::int32_t rank;
    } table[] = {
        {"Early", {500}, 2},          // ties with Late, but first
        {"High", {100, 900, 300}, 1}, // only the best counts
        {"Late", {500}, 3},
        {"Low", {20}, 4},
    };
    std::vector<std::unique_ptr<TestClient>> clients;
    for (const Player& player : table) {
        clients.push_back(std::make_unique<TestClient>(server.port()));
        ASSERT_TRUE(clients.back()->signInAs(player.alias));
        for (std::int64_t value : player.posts) {
            post(*clients.back(), value);
        }
        // The short pause gives Early and Late different post times, so their tie at 500 is
        // settled by time with Early ahead.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (std::size_t i = 0; i < clients.size(); ++i) {
        const Rank rank = rankOf(*clients[i]);
        EXPECT_EQ(rank.rank, table[i].rank) << table[i].alias;
        EXPECT_EQ(rank.players, 4u);
    }
    EXPECT_EQ(rankOf(*clients[1]).score, 900);
    // A player with no score on a board gets rank 0.
    EXPECT_EQ(rankOf(*clients[0], "kLeaderboardKVWB2Uzis").rank, 0) << "no score, no rank";

    // The test expects the first number to be the rank to start at and the second the count: from
    // rank 2 with count 2 it gets ranks 2 and 3.
    clients[3]->send(TopScores{kBoard, 2, 2}, 11);
    const std::optional<TopList> page = clients[3]->expect<TopList>();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->entries.size(), 2u);
    EXPECT_EQ(page->entries[0], (TopEntry{2, "Early", 500, 0}));
    EXPECT_EQ(page->entries[1], (TopEntry{3, "Late", 500, 0}));
    // Asking for 25 entries from rank 4 of a four-player board gives only one entry; the last
    // field is 1 on Low's entry, which is clients[3]'s own, and 0 on the others.
    clients[3]->send(TopScores{kBoard, 4, 25}, 12);
    const std::optional<TopList> last = clients[3]->expect<TopList>();
    ASSERT_TRUE(last);
    ASSERT_EQ(last->entries.size(), 1u);
    EXPECT_EQ(last->entries[0], (TopEntry{4, "Low", 20, 1}));
}

TEST(ServerRecords, AliasChangesAndActivityCounts) {
    RunningServer server;
    TestClient a(server.port());
    TestClient b(server.port());
    ASSERT_TRUE(a.signInAs("Before"));
    ASSERT_TRUE(b.signInAs("Someone"));
    // The rename happens before the post, and the other player sees the new alias on the board.
    a.send(SetAlias{"After"}, 3);
    EXPECT_TRUE(a.expect<Ok>());
    post(a, 10);
    b.send(TopScores{kBoard, 1, 5}, 4);
    const std::optional<TopList> top = b.expect<TopList>();
    ASSERT_TRUE(top && top->entries.size() == 1);
    EXPECT_EQ(top->entries[0].alias, "After");
    b.send(Activity{}, 5);
    const std::optional<ActivityCount> active = b.expect<ActivityCount>();
    ASSERT_TRUE(active);
    // Both connected sessions are counted, including the one that made the request.
    EXPECT_EQ(active->players, 2u);
}

TEST(ServerRecords, ResetIsOffUnlessAllowed) {
    RunningServer closed;
    TestClient refused(closed.port());
    ASSERT_TRUE(refused.signInAs("Keep"));
    refused.send(ResetAch{}, 3);
    // With reset not allowed in the config the request is refused as BadField, not as unknown.
    EXPECT_EQ(refused.expectError(), ErrorCode::BadField);

    ServerConfig config = RunningServer::quickConfig();
    config.allowReset = true;
    RunningServer open(config);
    TestClient client(open.port());
    ASSERT_TRUE(client.signInAs("Reset"));
    report(client, "kAchKVWB2Buy1", 100);
    client.send(ResetAch{}, 3);
    EXPECT_TRUE(client.expect<Ok>());
    client.send(ListAch{}, 4);
    const std::optional<AchList> list = client.expect<AchList>();
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->entries.empty());
}

// A full disk is named in the answer and logged once when it starts, not once per request.
TEST(ServerRecords, FullStorageIsNamedAndLoggedOncePerEpisode) {
    ServerConfig config = RunningServer::quickConfig();
    // The per-hour cap on new players is raised so the rate limit cannot refuse a sign-in before
    // the storage does.
    config.storeMaxPages = 1; // no larger than it is when made
    config.limits.newPlayersPerHour = 1000;
    RunningServer server(config);
    std::vector<std::unique_ptr<TestClient>> players;
    auto registerOne = [&]() -> std::optional<Error> {
        players.push_back(std::make_unique<TestClient>(server.port()));
        const std::optional<Received> reply =
            players.back()->signIn("Player" + std::to_string(players.size()));
        const Error* error = reply ? std::get_if<Error>(&reply->message) : nullptr;
        return error != nullptr ? std::optional<Error>(*error) : std::nullopt;
    };
    std::optional<Error> refused;
    // registerOne returns nothing on success, so the loop adds players until the first refusal,
    // giving up after 300 players.
    while (players.size() < 300 && !(refused = registerOne())) {
    }
    ASSERT_TRUE(refused) << "the pages filled up";
    EXPECT_EQ(refused->code, ErrorCode::Internal);
    EXPECT_EQ(refused->detail, "the service's storage is full");
    for (int i = 0; i < 3; ++i) {
        const std::optional<Error> again = registerOne();
        ASSERT_TRUE(again);
        EXPECT_EQ(again->detail, "the service's storage is full");
    }
    const std::string log = server.dataDir() + "/server.log";
    // Three more failures after the first add no new log line, because one full episode is logged
    // once.
    EXPECT_EQ(linesWith(log, "the storage is full"), 1);

    // A write that needs no new page ends the episode; the next failure starts another.
    players.front()->send(SetAlias{"Player2"}, 9);
    EXPECT_TRUE(players.front()->expect<Ok>());
    EXPECT_EQ(linesWith(log, "the storage takes writes again"), 1);
    // A value here means the sign-in was refused, which starts a second episode and so a second
    // log line.
    EXPECT_TRUE(registerOne());
    EXPECT_EQ(linesWith(log, "the storage is full"), 2);
}

// Returns only the permission bits; when stat fails the check records it and the zeroed mode comes
// back as 0.
mode_t modeOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 0777;
}

TEST(ServerRecords, EverythingSurvivesARestartInPrivateFiles) {
    kovra::test::TemporaryFolder folder("kovra-svc-restart");
    const std::string data = (folder.path() / "data").string();
    std::optional<PlayerKey> key;
    std::string code;
    {
        RunningServer server(RunningServer::quickConfig(), data);
        TestClient client(server.port());
        const std::optional<SignedIn> signedIn = client.signInAs("Keeper");
        ASSERT_TRUE(signedIn);
        code = signedIn->playerCode;
        // The key is exported and imported again so that the client after the restart proves it is
        // the same player by its key.
        key = PlayerKey::fromPkcs8(client.key().toPkcs8());
        report(client, "kAchKVWB2ShotgunPro", 100);
        post(client, 1234);
    }
    RunningServer server(RunningServer::quickConfig(), data);
    TestClient client(server.port());
    client.useKey(*key);
    // Signing in with an empty alias must keep the stored alias, so "Keeper" coming back shows the
    // alias was saved and not replaced.
    const std::optional<SignedIn> signedIn = client.signInAs("");
    ASSERT_TRUE(signedIn);
    EXPECT_EQ(signedIn->playerCode, code);
    EXPECT_EQ(signedIn->alias, "Keeper");
    EXPECT_EQ(rankOf(client).score, 1234);
    client.send(ListAch{}, 4);
    const std::optional<AchList> list = client.expect<AchList>();
    ASSERT_TRUE(list && list->entries.size() == 1);

    // The folder must be owner-only at 0700 and every file in it, including the side files next to
    // service.db, owner read and write only at 0600.
    EXPECT_EQ(modeOf(data), 0700u);
    for (const char* file : {"service.db", "service.db-wal", "service.db-shm", "server.log", "svc.lock"}) {
        EXPECT_EQ(modeOf(data + "/" + file), 0600u) << file;
    }
}

} // namespace
} // namespace kovra::svc::test
