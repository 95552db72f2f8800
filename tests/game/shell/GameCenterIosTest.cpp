// The game-service wrapper over a scripted service, through the harness: signing in, the views it asks
// for, achievements and their cache (highest percent, re-sent until acknowledged, a corrupt file set
// aside, the scores file never read), scores, and the rank lookup with its generations and timeout.
#include "game/shell/GameCenterIos.h"

#include "engine/platform/FileUtils.h"
#include "engine/scene/Scene.h"
#include "game/rounds/GameScene.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/SceneTags.h"
#include "tests/support/FakeGameService.h"
#include "tests/support/GameHarness.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

namespace kovra::test {
namespace {

using ErrorKind = GameServiceError::Kind;

// These identifiers are the subjects the fake service records and the keys of the achievement
// cache. The re-send test expects Buy1, PistolPro, UziPro, which is their sorted order and not the
// order in which they were posted.
constexpr const char* kUziPro = "kAchKVWB2UziPro";
constexpr const char* kPistolPro = "kAchKVWB2PistolPro";
constexpr const char* kBuy1 = "kAchKVWB2Buy1";
constexpr const char* kUzisBoard = "kLeaderboardKVWB2Uzis";
constexpr const char* kLazorzBoard = "kLeaderboardKVWB2Lazorz";

// A round's play layer that counts the wrapper's calls.
class RecordingPlayLayer : public GameScene {
public:
    // Each call is only counted, so a test can check that a sign-in asks the finished round for
    // its rank exactly as often as expected.
    void lateCheckRank() override { ++lateChecks; }
    int lateChecks = 0;
};

// The fakes go into the platform before launch because start-up already starts the service once;
// the first test expects starts to be 1 straight after SetUp. The unique pointers move into the
// platform, and service and views are plain observers that stay valid while the application holds
// them.
class GameCenterIosTest : public GameTest {
protected:
    void SetUp() override {
        auto fake = std::make_unique<FakeGameService>();
        service = fake.get();
        game.app().platform.gameService = std::move(fake);
        auto recording = std::make_unique<RecordingGameServiceViews>();
        views = recording.get();
        game.app().platform.gameServiceViews = std::move(recording);
        game.launch();
    }

    GameCenterIos& wrapper() { return *GameCenterIos::shared(); }
    // The fake's sign-in only reaches the wrapper on the next step, so every helper that signs in
    // must step the game once.
    void signIn() {
        service->signIn();
        game.step();
    }
    std::string cachePath() { return wrapper().getGameCenterSavePath("achievements"); }
    // A fresh AchievementCache reads the file on each call, so this shows what is on disk rather
    // than anything the wrapper holds in memory.
    AchievementCache::Entries cached() { return AchievementCache(cachePath()).read(); }
    // The temporary stream is closed at the end of the statement, so the planted text is on disk
    // before the wrapper's next call.
    void writeCache(const std::string& text) { std::ofstream(cachePath()) << text; }
    // This answers 0 when the file is missing. The tests rely on a rewrite giving the file a new
    // inode, so an inode that stays the same means the cache was not written.
    ino_t cacheInode() {
        struct stat status {};
        return ::stat(cachePath().c_str(), &status) == 0 ? status.st_ino : 0;
    }

    FakeGameService* service = nullptr;
    RecordingGameServiceViews* views = nullptr;
};

// ---- Signing in ----

TEST_F(GameCenterIosTest, StartUpSignsInOnceAndTheSignInArrivesLater) {
    EXPECT_EQ(service->starts, 1);
    wrapper().login();
    // Calling login after start-up does not start the service a second time.
    EXPECT_EQ(service->starts, 1) << "the service is started once";
    EXPECT_FALSE(wrapper().isLoggedIn());
    service->signIn({"Alpha", "ABCDEFGH"});
    // The sign-in is delivered on the following step, never inside the fake's call, which is why
    // isLoggedIn stays false here.
    EXPECT_FALSE(wrapper().isLoggedIn()) << "never inside the call";
    game.step();
    EXPECT_TRUE(wrapper().isLoggedIn());
    EXPECT_EQ(game.logs().count("[GameCenter] signed in to Kovra Online as Alpha"), 1);
}

TEST_F(GameCenterIosTest, AFailedSignInIsLoggedAndAKeptSignInViewWaitsForTheDashboard) {
    service->failSignIn("game service not reachable at 127.0.0.1:1");
    game.step();
    // The failure text is logged as given, behind the wrapper's prefix.
    EXPECT_EQ(game.logs().count("[GameCenter] login failed: game service not reachable at 127.0.0.1:1"), 1);
    EXPECT_FALSE(wrapper().hasSignInView());

    // A request for a name makes the wrapper keep a sign-in view, but it shows nothing until the
    // dashboard is asked for.
    service->askForName();
    game.step();
    EXPECT_TRUE(wrapper().hasSignInView());
    EXPECT_TRUE(views->shown.empty()) << "the sign-in view waits until the player asks";
}

TEST_F(GameCenterIosTest, TheDashboardShowsTheSignInViewOnceThenTheStatusPage) {
    // With no sign-in and no kept view, showDashboard answers false and opens only the status
    // page.
    EXPECT_FALSE(wrapper().showDashboard());
    EXPECT_EQ(views->shown, std::vector<std::string>{"status"}) << "\"gamecenter:\" opens the status page";

    service->askForName();
    game.step();
    views->shown.clear();
    // The first call shows the kept sign-in view and drops it, so the second call falls back to
    // the status page; both calls answer false while signed out.
    EXPECT_FALSE(wrapper().showDashboard());
    EXPECT_FALSE(wrapper().showDashboard());
    EXPECT_EQ(views->shown, (std::vector<std::string>{"sign-in", "status"}));
    EXPECT_FALSE(wrapper().hasSignInView());

    service->askForName();
    game.step();
    views->shown.clear();
    EXPECT_FALSE(wrapper().showDashboard());
    EXPECT_EQ(views->shown, std::vector<std::string>{"sign-in"}) << "a new sign-in view is shown again";

    signIn();
    views->shown.clear();
    // Only a signed-in player gets true and the real dashboard.
    EXPECT_TRUE(wrapper().showDashboard());
    EXPECT_EQ(views->shown, std::vector<std::string>{"dashboard"});
}

TEST_F(GameCenterIosTest, AchievementsAndLeaderboardsShowOnlyWhenSignedIn) {
    EXPECT_FALSE(wrapper().showAchievements());
    EXPECT_FALSE(wrapper().showScores());
    EXPECT_TRUE(views->shown.empty());
    signIn();
    EXPECT_TRUE(wrapper().showAchievements());
    EXPECT_TRUE(wrapper().showScores());
    EXPECT_EQ(views->shown, (std::vector<std::string>{"achievements", "leaderboards"}));
    // The sign-out also arrives on a step, after which the views are refused again and the reason
    // is logged.
    service->signOut();
    game.step();
    EXPECT_FALSE(wrapper().isLoggedIn());
    EXPECT_FALSE(wrapper().showScores());
    EXPECT_EQ(game.logs().count("[GameCenter] signed out: lost in the test"), 1);
}

TEST_F(GameCenterIosTest, TheNotLoggedInMessageNamesThisService) {
    EXPECT_EQ(GameCenterIos::logInMessage(), "Log in to\nKovra Online?");
}

// ---- A late sign-in and the finished round ----

TEST_F(GameCenterIosTest, ASignInAsksOnlyAFinishedSinglePlayerRoundForItsRank) {
    struct Case {
        bool gameOver;
        bool isMultiplayer;
        int lateChecks;
    };
    // Only the first row, a round that is over and not multiplayer, gets a rank check. A round
    // still running, or any multiplayer match, gets none.
    const Case cases[] = {{true, false, 1}, {false, false, 0}, {true, true, 0}, {false, true, 0}};
    for (const Case& c : cases) {
        auto* round = makeNode<RecordingPlayLayer>();
        round->gameOver = c.gameOver;
        // The round runs under the play-layer tag, and the counts show that a sign-in reaches it
        // there.
        game.runNode(round, kPlayLayerTag);
        game.app().isMultiplayer = c.isMultiplayer;
        signIn();
        EXPECT_EQ(round->lateChecks, c.lateChecks)
            << "game over " << c.gameOver << ", match " << c.isMultiplayer;
        // Signing out at the end of each row makes the next row's signIn a new sign-in rather than
        // a repeated one.
        service->signOut();
        game.step();
    }
}

// ---- Achievements ----

TEST_F(GameCenterIosTest, SignedOutTheCacheKeepsTheHighestPercentAndWritesOnlyARise) {
    struct Case {
        double first;
        double second;
        double kept;
        bool rewritten;
    };
    // Worked through: 50 then 100 keeps 100 and rewrites the file. 100 then 50, or 100 twice,
    // keeps 100 without touching the file. 0 then 0.5 is a rise, so a fraction above zero counts
    // and gets written.
    const Case cases[] = {
        {50, 100, 100, true}, {100, 50, 100, false}, {100, 100, 100, false}, {0, 0.5, 0.5, true}};
    for (const Case& c : cases) {
        // The cache is cleared for each row so that the first post always starts from an empty
        // file.
        AchievementCache(cachePath()).clear();
        wrapper().postAchievement(kUziPro, c.first);
        const ino_t before = cacheInode();
        // While signed out, the first post must already create the file; otherwise an inode of 0
        // would make the rewrite check meaningless.
        ASSERT_NE(before, 0u);
        wrapper().postAchievement(kUziPro, c.second);
        EXPECT_EQ(cached(), (AchievementCache::Entries{{kUziPro, c.kept}}))
            << c.first << " then " << c.second;
        EXPECT_EQ(cacheInode() != before, c.rewritten) << c.first << " then " << c.second;
    }
    EXPECT_TRUE(service->achievements.subjects.empty()) << "nothing is sent while signed out";
}

TEST_F(GameCenterIosTest, ReportsWithoutAnIdentifierOrAPercentAreNotSentOrCached) {
    signIn();
    // Percents below 0, above 100 and NaN are refused. Together with the empty identifier this
    // makes the four "is not sent" lines.
    for (const double percent : {-1.0, 100.5, std::nan("")}) {
        wrapper().postAchievement(kUziPro, percent);
    }
    wrapper().postAchievement("", 100);
    EXPECT_TRUE(service->achievements.subjects.empty());
    EXPECT_TRUE(cached().empty());
    EXPECT_EQ(game.logs().count("is not sent: no such achievement or percent"), 4);
}

TEST_F(GameCenterIosTest, SignedInAReportIsSentAndOnlyATransportFailureIsCached) {
    signIn();
    struct Case {
        std::optional<ErrorKind> failure;
        bool cachedAfter;
    };
    // An acknowledgement or a Rejected answer leaves nothing cached, because a refusal is final.
    // Timeout, ConnectionLost, NotSignedIn and Refused keep the report for a later re-send.
    const Case cases[] = {{std::nullopt, false},          {ErrorKind::Rejected, false},
                          {ErrorKind::Timeout, true},     {ErrorKind::ConnectionLost, true},
                          {ErrorKind::NotSignedIn, true}, {ErrorKind::Refused, true}};
    for (const Case& c : cases) {
        AchievementCache(cachePath()).clear();
        wrapper().postAchievement(kUziPro, 100);
        ASSERT_EQ(service->achievements.waiting(), 1u);
        // The cache is only written once the answer arrives; a report still out is not on disk.
        EXPECT_TRUE(cached().empty()) << "nothing is cached while the report is out";
        if (c.failure) {
            service->achievements.fail(0, *c.failure, "no luck");
        } else {
            service->acknowledgeAchievements();
        }
        game.step();
        EXPECT_EQ(cached().count(kUziPro), c.cachedAfter ? 1u : 0u);
    }
    // Five lines, because every failure kind logs, Rejected included, while the acknowledged row
    // logs nothing.
    EXPECT_EQ(game.logs().count("[GameCenter] postAchievement for kAchKVWB2UziPro failed: no luck"), 5);
}

TEST_F(GameCenterIosTest, ACompletedAchievementShowsItsBannerOnce) {
    signIn();
    wrapper().postAchievement(kUziPro, 100);
    // The banner follows the acknowledgement's flag. True shows "banner <id>" and false shows
    // nothing, so posting 100 a second time adds no banner.
    service->acknowledgeAchievements(true);
    game.step();
    wrapper().postAchievement(kUziPro, 100);
    service->acknowledgeAchievements(false);
    game.step();
    EXPECT_EQ(views->shown, std::vector<std::string>{"banner kAchKVWB2UziPro"});
}

TEST_F(GameCenterIosTest, ASignInResendsTheCacheOnceAndKeepsWhatWasNotAcknowledged) {
    wrapper().postAchievement(kUziPro, 100);
    wrapper().postAchievement(kPistolPro, 100);
    wrapper().postAchievement(kBuy1, 50);
    signIn();
    // One sign-in sends the three cached reports once, in sorted order, even though the sign-in
    // handler and the change of player both lead to the re-send.
    ASSERT_EQ(service->achievements.subjects, (std::vector<std::string>{kBuy1, kPistolPro, kUziPro}))
        << "the sign-in handler and the change of player share one re-send";
    EXPECT_TRUE(wrapper().isResendingAchievements());
    EXPECT_EQ(cached().size(), 3u) << "the file holds everything until the answers";

    service->signIn();
    game.step();
    EXPECT_EQ(service->achievements.subjects.size(), 3u) << "a sign-in during the re-send sends nothing more";

    // Posted during the re-send, this becomes the fourth waiting report (index 3). Its transport
    // failure then caches 75, which is higher than the 50 already in the file.
    wrapper().postAchievement(kBuy1, 75);
    ASSERT_EQ(service->achievements.waiting(), 4u);
    service->achievements.fail(3, ErrorKind::ConnectionLost, "connection lost");
    game.step();
    // Each answer takes the front entry away, so index 0 steps through Buy1, PistolPro and UziPro
    // in turn. Buy1 at 50 is acknowledged, but the 75 cached meanwhile stays. PistolPro is
    // rejected and leaves. UziPro fails in transport and stays.
    service->achievements.answer(0, {kBuy1, 50, false});
    service->achievements.fail(0, ErrorKind::Rejected, "UNKNOWN_ID");
    service->achievements.fail(0, ErrorKind::ConnectionLost, "connection lost");
    game.step();
    EXPECT_FALSE(wrapper().isResendingAchievements());
    EXPECT_EQ(cached(), (AchievementCache::Entries{{kBuy1, 75}, {kUziPro, 100}}))
        << "acknowledged and refused entries leave; a higher percent cached meanwhile stays";

    service->signIn();
    game.step();
    // The two entries left, Buy1 and UziPro, are sent on the next sign-in.
    EXPECT_EQ(service->achievements.waiting(), 2u) << "the next sign-in sends the rest";
}

TEST_F(GameCenterIosTest, AnEmptiedCacheLeavesNoFile) {
    wrapper().postAchievement(kUziPro, 100);
    signIn();
    service->acknowledgeAchievements();
    game.step();
    // Once every entry is acknowledged, the file is removed instead of being left empty.
    EXPECT_FALSE(FileUtils::getInstance()->isFileExist(cachePath()));
}

TEST_F(GameCenterIosTest, ACorruptCacheIsSetAsideAndANewOneStarted) {
    // One text is not a property list and the other has an array at its root; both count as
    // corrupt. Each post sets the bad file aside and starts a cache holding only the new report.
    for (const char* text : {"not a property list", "<plist><array><string>a</string></array></plist>"}) {
        writeCache(text);
        wrapper().postAchievement(kUziPro, 100);
        EXPECT_EQ(cached(), (AchievementCache::Entries{{kUziPro, 100}})) << text;
        AchievementCache(cachePath()).clear();
    }
    int setAside = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(FileUtils::getInstance()->getWritablePath())) {
        // Set-aside files are found by name prefix in the writable directory. Two of them means
        // each one got a distinct name, even when both were written within one second.
        if (entry.path().filename().string().rfind("gamecenter.achievements.cache.corrupt-", 0) == 0) {
            ++setAside;
        }
    }
    EXPECT_EQ(setAside, 2) << "each corrupt file is kept for a look, even two in one second";
    EXPECT_EQ(game.logs().count("is not a dictionary; it is set aside as"), 2);
}

TEST_F(GameCenterIosTest, EntriesThatAreNoAchievementWithAPercentAreDropped) {
    // Five entries are planted. A real UziPro and an integer Buy1 are kept. The unknown
    // identifier, the string value and the 250 percent are dropped, which makes the three log
    // lines.
    writeCache("<plist><dict>"
               "<key>kAchKVWB2UziPro</key><real>100</real>"
               "<key>kAchKVWB2Buy1</key><integer>50</integer>"
               "<key>kAchNotInTheGame</key><real>100</real>"
               "<key>kAchKVWB2Buy5</key><string>100</string>"
               "<key>kAchKVWB2Buy10</key><real>250</real>"
               "</dict></plist>");
    signIn();
    EXPECT_EQ(service->achievements.subjects, (std::vector<std::string>{kBuy1, kUziPro}));
    EXPECT_EQ(game.logs().count("which is no achievement with a percent; it is dropped"), 3);
}

TEST_F(GameCenterIosTest, APlantedScoresFileIsNeverPosted) {
    std::ofstream(wrapper().getGameCenterSavePath("scores"))
        << "<plist><dict><key>high</key><dict><key>kLeaderboardKVWB2Uzis</key><integer>99999</integer></dict>"
           "</dict></plist>";
    signIn();
    // A second sign-in checks that the refusal to read the scores file is logged only once in
    // total.
    service->signIn();
    game.step();
    EXPECT_TRUE(service->scores.subjects.empty());
    EXPECT_EQ(game.logs().count("gamecenter.scores.cache is not read"), 1) << "said once";
    // clearAllScores deletes the planted file and warns that it is not supported.
    wrapper().clearAllScores();
    EXPECT_FALSE(FileUtils::getInstance()->isFileExist(wrapper().getGameCenterSavePath("scores")));
    EXPECT_EQ(game.logs().count("[GameCenter] WARNING! clearAllScores is not supported on this platform"), 1);
}

// ---- Scores ----

TEST_F(GameCenterIosTest, ScoresAreReportedWhenSignedInAndOtherwiseOnlyLogged) {
    wrapper().postScore(kUzisBoard, 1200);
    // Signed out, a score is not queued for later: the failure is logged and the score dropped.
    EXPECT_EQ(game.logs().count("[GameCenter] postScore for kLeaderboardKVWB2Uzis failed: not signed in"), 1);
    EXPECT_EQ(game.logs().count("the score 1200 for kLeaderboardKVWB2Uzis is dropped"), 1);
    signIn();
    wrapper().postScore(kUzisBoard, 1200);
    // A score of 0 is reported like any other.
    wrapper().postScore(kLazorzBoard, 0);
    EXPECT_EQ(service->scores.subjects, (std::vector<std::string>{kUzisBoard, kLazorzBoard}));
    EXPECT_EQ(service->reportedScores, (std::vector<std::int64_t>{1200, 0}));
    // The Uzis report times out and is dropped. The second report, on Lazorz, is then answered, so
    // only the Uzis drop is logged a second time.
    service->scores.fail(0, ErrorKind::Timeout, "TIMEOUT");
    service->scores.answer(0, {});
    game.step();
    EXPECT_EQ(game.logs().count("[GameCenter] postScore for kLeaderboardKVWB2Uzis failed: TIMEOUT"), 1);
    EXPECT_EQ(game.logs().count("the score 1200 for kLeaderboardKVWB2Uzis is dropped"), 2);
    EXPECT_EQ(game.logs().count("for kLeaderboardKVWB2Lazorz is dropped"), 0);
    EXPECT_FALSE(FileUtils::getInstance()->isFileExist(wrapper().getGameCenterSavePath("scores")))
        << "scores are never cached";
}

// ---- World rank ----

TEST_F(GameCenterIosTest, TheRankDataMovesThroughItsStates) {
    // The rank data starts as {0, none}; a clear makes it {-1, "null"}, the waiting state.
    EXPECT_EQ(wrapper().getCurrentRankData(), (GameCenterIos::RankData{0, std::nullopt}));
    wrapper().clearCurrentRankData();
    EXPECT_EQ(wrapper().getCurrentRankData(), (GameCenterIos::RankData{-1, "null"}));
    // Signed out, the lookup answers "SIGN IN", sends nothing and leaves the data as it was.
    EXPECT_EQ(wrapper().getRankForLeaderboardName(kUzisBoard), "SIGN IN");
    EXPECT_EQ(wrapper().getCurrentRankData(), (GameCenterIos::RankData{-1, "null"})) << "untouched";
    EXPECT_TRUE(service->ranks.subjects.empty());

    signIn();
    struct Case {
        std::optional<std::int32_t> rank; // nullopt: the lookup fails
        GameCenterIos::RankData expected;
    };
    // A rank of 3 stores that rank with the board's name. A rank of 0, meaning the player has no
    // score there, and a failed lookup both store {0, "ERROR"}. Only the rank-0 row writes the "no
    // score" line.
    const Case cases[] = {{3, {3, kUzisBoard}}, {0, {0, "ERROR"}}, {std::nullopt, {0, "ERROR"}}};
    for (const Case& c : cases) {
        wrapper().clearCurrentRankData();
        // While signed in, the lookup answers "SEARCHING" at once, and the data stays in the
        // waiting state until an answer is stepped in.
        EXPECT_EQ(wrapper().getRankForLeaderboardName(kUzisBoard), "SEARCHING");
        game.step();
        EXPECT_EQ(wrapper().getCurrentRankData(), (GameCenterIos::RankData{-1, "null"}));
        if (c.rank) {
            service->ranks.answer(0, {kUzisBoard, *c.rank, 500, 9});
        } else {
            service->ranks.fail(0, ErrorKind::ConnectionLost, "connection lost");
        }
        game.step();
        EXPECT_EQ(wrapper().getCurrentRankData(), c.expected);
    }
    EXPECT_EQ(game.logs().count("the player has no score on it"), 1);
}

TEST_F(GameCenterIosTest, OnlyTheLatestLookupsAnswerIsKept) {
    signIn();
    wrapper().clearCurrentRankData();
    wrapper().getRankForLeaderboardName(kLazorzBoard);
    wrapper().clearCurrentRankData();
    wrapper().getRankForLeaderboardName(kUzisBoard);
    // Index 1 is the later Uzis lookup. Its answer is kept, and the earlier Lazorz lookup's
    // answer, arriving afterwards, is ignored as belonging to an older generation.
    service->ranks.answer(1, {kUzisBoard, 7, 900, 20});
    game.step();
    EXPECT_EQ(wrapper().getCurrentRankData(), (GameCenterIos::RankData{7, kUzisBoard}));
    service->ranks.answer(0, {kLazorzBoard, 2, 2000, 20});
    game.step();
    EXPECT_EQ(wrapper().getCurrentRankData(), (GameCenterIos::RankData{7, kUzisBoard}))
        << "the older answer came last";

    wrapper().getRankForLeaderboardName(kLazorzBoard);
    // A clear on its own also starts a new generation, so the answer to the lookup that was
    // already out is thrown away.
    wrapper().clearCurrentRankData();
    service->ranks.answer(0, {kLazorzBoard, 2, 2000, 20});
    game.step();
    EXPECT_EQ(wrapper().getCurrentRankData(), (GameCenterIos::RankData{-1, "null"}))
        << "a clear forgets the lookup that was out";
}

TEST_F(GameCenterIosTest, ALookupWithoutAnAnswerEndsInAnErrorOnTheGamesClock) {
    signIn();
    wrapper().clearCurrentRankData();
    wrapper().getRankForLeaderboardName(kUzisBoard);
    // The timeout runs on the game's clock and not on wall time. Half a second before it the data
    // is still waiting, and 0.1 s past it the data turns into the error.
    game.advance(GameCenterIos::kRankTimeoutSeconds - 0.5f);
    EXPECT_EQ(wrapper().getCurrentRankData(), (GameCenterIos::RankData{-1, "null"}));
    game.advance(0.6f);
    EXPECT_EQ(wrapper().getCurrentRankData(), (GameCenterIos::RankData{0, "ERROR"}));
    EXPECT_EQ(game.logs().count("the rank lookup had no answer within 10 s"), 1);
    // Once the timeout has fired, a late answer does not replace the error.
    service->ranks.answer(0, {kUzisBoard, 4, 100, 5});
    game.step();
    EXPECT_EQ(wrapper().getCurrentRankData(), (GameCenterIos::RankData{0, "ERROR"}))
        << "a late answer is ignored";
}

TEST(GameCenterIosRankLine, ShowsOnlyThisBoardsAnswerOrAnError) {
    using Data = GameCenterIos::RankData;
    struct Case {
        Data data;
        std::optional<std::string> shown;
    };
    // The line text comes only from rank 0 with the "ERROR" marker, or from this board's own
    // answer. Waiting states, another board's answer, and "ERROR" with any rank other than 0 show
    // nothing.
    const Case cases[] = {
        {{0, std::nullopt}, std::nullopt}, // nothing looked up yet
        {{-1, "null"}, std::nullopt},      // cleared, waiting
        {{0, "ERROR"}, "ERROR"},           // failed, no score, or no answer in time
        {{12, kUzisBoard}, "12"},          // this board's answer
        {{3, kLazorzBoard}, std::nullopt}, // another board's answer
        {{1, "ERROR"}, std::nullopt},      // not the failure marker
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GameCenterIos::rankLineText(c.data, kUzisBoard), c.shown)
            << c.data.first << " " << c.data.second.value_or("(none)");
    }
}

// ---- Without an application object ----

TEST(GameCenterIosAlone, WithoutTheGameEverythingIsSignedOutAndQuiet) {
    LogCapture logs;
    GameCenterIos* wrapper = GameCenterIos::shared();
    // Even with no application object, shared hands back the same instance every time.
    EXPECT_EQ(wrapper, GameCenterIos::shared());
    EXPECT_FALSE(wrapper->isLoggedIn());
    EXPECT_FALSE(wrapper->showScores());
    EXPECT_EQ(wrapper->getRankForLeaderboardName(kUzisBoard), "SIGN IN");
    wrapper->login();
    EXPECT_EQ(logs.count("[GameCenter] login failed: there is no game service"), 1);
    // The instance is destroyed at the end so that it does not carry into other tests.
    GameCenterIos::destroyInstance();
}

} // namespace
} // namespace kovra::test
