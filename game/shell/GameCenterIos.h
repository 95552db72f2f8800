// The game's one object over the platform's game service, service half: sign-in, the service's views,
// achievements and scores, the world-rank lookup the game-over screen shows, and the cache of
// achievements the service could not take yet.
#pragma once

#include "game/shell/AchievementCache.h"
#include "game/shell/GameServiceClient.h"
#include "game/shell/LinuxMatch.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class GameServiceViews;
class MatchPlayLayer;
struct MatchAvatarMessage;
class MatchmakerViews;

namespace kovra {
class Scene;
}

// Reached through shared() from anywhere on the main thread; works over the application object's game
// service and views (signed out, quietly, when there is no application object). Every answer arrives on
// the main thread between frames.
//
//     GameCenterIos* service = GameCenterIos::shared();
//     service->postScore(kLeaderboardIds[mode], score);          // never cached
//     service->postAchievement("kAchKVWB2UziPro", 100);           // cached while signed out
//     service->clearCurrentRankData();                            // (-1, "null")
//     label = service->getRankForLeaderboardName(boardId);        // "SIGN IN" or "SEARCHING"
//     auto [rank, text] = service->getCurrentRankData();          // polled: (n, boardId) or (0, "ERROR")
//     if (auto line = GameCenterIos::rankLineText(service->getCurrentRankData(), boardId)) ...
//     if (!service->isLoggedIn()) service->showDashboard();       // sign-in view, else the status view
class GameCenterIos {
public:
    // The rank and text of the last lookup; the text is absent before any clear or lookup.
    using RankData = std::pair<std::int32_t, std::optional<std::string>>;

    // The name of the service wherever the game names it ("Log in to\nKovra Online?").
    static constexpr std::string_view kServiceName = "Kovra Online";
    // A rank lookup without an answer by then ends as (0, "ERROR").
    static constexpr float kRankTimeoutSeconds = 10.0f;
    static constexpr std::string_view kSignInText = "SIGN IN";
    static constexpr std::string_view kSearchingText = "SEARCHING";
    static constexpr std::string_view kErrorText = "ERROR";
    static constexpr std::string_view kClearedText = "null";

    // The instance, made on first use; safe to call from any thread.
    static GameCenterIos* shared();
    // Ends the instance (the program's end, a test's teardown). Main thread.
    static void destroyInstance();
    // "Log in to\n" + kServiceName + "?": the message of the screens' NOT LOGGED IN popup.
    static std::string logInMessage();

    ~GameCenterIos();
    GameCenterIos(const GameCenterIos&) = delete;
    GameCenterIos& operator=(const GameCenterIos&) = delete;

    // ---- Signing in ----

    // Leaves any match held, then starts signing in (once); the outcome arrives later: signed in, a kept
    // sign-in view, or a failure that is logged while the service keeps being tried.
    void login();
    bool isLoggedIn() const;
    // Whether the service handed over a sign-in view that the dashboard has not shown yet.
    bool hasSignInView() const { return _signInViewKept; }
    // Forgets the kept sign-in view once it was shown.
    void authenticateVCfinished();

    // ---- The service's views ----

    // Signed in: the view, and true. Signed out: nothing, and false.
    bool showAchievements();
    bool showScores();
    // Signed in: the dashboard, and true. Signed out: the kept sign-in view (once), else the address
    // "gamecenter:" (the service's status view); false.
    bool showDashboard();

    // ---- Achievements and scores ----

    // Signed in: reported, and a completed one shows its banner; a failure is logged and, unless the
    // service refused the identifier for good, cached. Signed out: cached. An empty identifier or a
    // percent outside 0 to 100 is refused with a log line.
    void postAchievement(std::string_view id, double percent);
    // Reported when signed in; a failure (signed out included) is logged; never cached.
    void postScore(std::string_view boardId, std::int64_t score);

    // ---- World rank ----

    // "SIGN IN" when signed out (the rank data untouched); else starts a lookup and returns "SEARCHING".
    // Only the latest lookup's answer is kept: (rank, boardId), or (0, "ERROR") for a failure, no score
    // on the board, or no answer within kRankTimeoutSeconds.
    std::string getRankForLeaderboardName(std::string_view boardId);
    RankData getCurrentRankData() const { return _currentRank; }
    // (-1, "null"); a lookup still out is forgotten.
    void clearCurrentRankData();
    // After a sign-in: a finished single-player round looks its rank up again (lateCheckRank).
    void checkRank();
    // What a round's rank line shows for the rank data while it polls for the board's answer: the rank
    // once the lookup for this board answered, "ERROR" after a failure; nullopt leaves the line as it
    // is (cleared and waiting, nothing looked up yet, or an answer for another board).
    static std::optional<std::string> rankLineText(const RankData& data, std::string_view boardId);

    // ---- The caches ----

    // Keeps the highest percent per identifier.
    void saveAchievementToDevice(std::string_view id, double percent);
    // Where a score the service did not take ends: dropped (logged), since scores are never cached.
    static void saveScoreToDevice(std::string_view boardId, std::int64_t score);
    // Reports every cached achievement; each leaves the file once the service acknowledged it (or
    // refused its identifier for good). One re-send at a time.
    void retrieveAchievementsFromDevice();
    // Scores are never re-sent from a file: one left in the writable folder is only logged.
    void retrieveScoresFromDevice();
    // "<writable folder>gamecenter.<kind>.cache".
    std::string getGameCenterSavePath(std::string_view kind) const;
    // A sign-in left a player signed in: both caches are re-sent.
    void authenticationChanged();
    // Deletes the achievements cache; the service's own record is not reset from the game.
    void clearAllAchivements();
    // Deletes the scores file and logs that scores cannot be cleared.
    void clearAllScores();
    bool isResendingAchievements() const { return _resending; }

    // ---- The match half (GameCenterIosMatch.cpp) ----

    using SceneMaker = std::function<kovra::Scene*()>;

    // The scenes the match half opens: the match scene, whose play layer is a MatchPlayLayer (unless
    // set: the one the game installed in the application object), and the front end, opened on its
    // match weapon page when matchmaking ends without a match (without a maker: the application
    // object's start scene).
    void setMatchScenes(SceneMaker matchScene, SceneMaker frontEnd);
    // Drops any match, asks how many players are about and shows the matchmaker; once it is up the match
    // scene replaces the running one, and once that runs the search starts. Exactly one of cancelled,
    // failed or found ends it. Ignored while matchmaking runs.
    void hostMatch();
    void didPresentMatchmakerVC();
    void matchmakerViewControllerWasCancelled();
    void matchmakerViewControllerDidFail(const std::string& error);
    void matchmakerViewControllerDidFindMatch(const FoundMatch& match);
    // Keeps the match and sends the avatar; with a match scene running, the lobby starts waiting.
    void saveMatch(std::unique_ptr<LinuxMatch> match);
    // Starts the match once every other player still in it has sent an avatar.
    void checkIfMatchCanStart();
    void startMatch();
    // Only the current match's records from its players count; the sender is the service's handle.
    void matchDidReceiveData(std::uint64_t matchId, const std::string& sender,
                             const std::vector<std::uint8_t>& bytes);
    void matchPlayerDidChangeState(std::uint64_t matchId, const std::string& player, MatchPlayerState state);
    // Held to 16 bits (65535 for anything higher); the last score (not alive) is sent reliably.
    void sendScore(int score, bool isAlive);
    void sendAvatar();
    void sendMatchReady();
    // The signed-in player's alias, else "Player".
    std::string getDisplayName() const;
    // Leaves the current match, if any.
    void disconnectMatch();
    // Leaves the match only if it is still the current one (a scene leaving its own match).
    void disconnectMatch(std::uint64_t matchId);
    void resetMatchmaking();
    void findAllActivity();

    const LinuxMatch* getMatch() const { return m_pMatch.get(); }
    bool isMatchStarted() const { return m_matchStarted; }
    int getReceivedAvatars() const { return receivedAvatars; }
    bool isMatchmaking() const { return _matchmaking != Matchmaking::Idle; }

private:
    GameCenterIos();

    GameServiceClient* client() const;
    GameServiceViews* views() const;
    bool openServiceAddress() const;
    AchievementCache achievementCache() const;

    // The client's events.
    void onSignedIn(const GameServicePlayer& player);
    void onSignInNeeded();
    void onSignInFailed(const std::string& reason);
    void onSignedOut(const std::string& reason);
    // The sign-in handler's successful path: rank, cache, listener.
    void authenticatedWithoutView();

    // Shows the banner of a completed achievement or logs the failure; true when the service is done
    // with the report (acknowledged, or its identifier refused for good).
    bool isSettled(const std::string& id, const GameServiceResult<AchievementReport>& result);
    void onRankAnswer(std::uint64_t generation, const std::string& boardId,
                      const GameServiceResult<RankAnswer>& result);
    void waitForRank(std::uint64_t generation);
    void stopWaitingForRank();
    void rankTimedOut();
    // A handler that runs only while this instance exists.
    template <class Work> auto whileAlive(Work work);

    // ---- The match half ----
    enum class Matchmaking { Idle, Presenting, AwaitingScene, Searching };

    MatchService* matchService();
    MatchmakerViews* matchmakerViews() const;
    static MatchPlayLayer* findMatchScene();
    // The match scene the game installed in the application object; null without one.
    static kovra::Scene* makeMatchScene();
    void bindMatchEvents(MatchService& service);
    // Runs the event now, or holds it while the match scene is on its way.
    void whenMatchSceneRuns(std::function<void()> event);
    void waitForMatchScene(kovra::Scene* scene);
    void checkMatchSceneArrived();
    // Stops waiting and hands back the events held meanwhile.
    std::vector<std::function<void()>> stopWaitingForMatchScene();
    void runHeldMatchEvents();
    // Ends matchmaking without a match; the front end opens on the match weapon page when a match scene
    // runs or was on its way.
    void endMatchmaking(bool cancelFind);
    void receivedAvatar(const std::string& sender, const MatchAvatarMessage& avatar, MatchPlayLayer& scene);
    void sendToMatch(std::vector<std::uint8_t> bytes, bool reliable);

    RankData _currentRank{0, std::nullopt};
    std::uint64_t _rankGeneration = 0;
    std::optional<std::uint64_t> _rankAwaited; // the generation whose answer is awaited
    float _rankWaitedSeconds = 0.0f;
    bool _started = false;
    bool _signInViewKept = false; // the platform's sign-in view (authenticateVC) waits to be shown
    bool _resending = false;
    bool _scoresFileLogged = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

    std::unique_ptr<LinuxMatch> m_pMatch;
    bool m_matchStarted = false;
    int receivedAvatars = 0; // avatars delivered to a running match scene since the match was found
    std::set<std::string> _avatarSenders; // the players whose avatar arrived, for the start check
    Matchmaking _matchmaking = Matchmaking::Idle;
    kovra::Scene* _pendingMatchScene = nullptr; // retained until it runs or nothing will run it
    std::vector<std::function<void()>> _heldMatchEvents;
    SceneMaker _matchSceneMaker = &makeMatchScene;
    SceneMaker _frontEndMaker;
    MatchService* _boundMatchService = nullptr; // the service whose events reach this instance
};

template <class Work> auto GameCenterIos::whileAlive(Work work) {
    return [alive = std::weak_ptr<bool>(_alive), work = std::move(work)](const auto&... arguments) {
        if (alive.lock()) {
            work(arguments...);
        }
    };
}
