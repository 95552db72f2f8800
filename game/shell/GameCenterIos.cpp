// The game-service wrapper's service half.
#include "game/shell/GameCenterIos.h"

#include "engine/core/Log.h"
#include "engine/core/Scheduler.h"
#include "engine/platform/Application.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/GameServiceViews.h"
#include "game/shell/PlayLayer.h"

#include <mutex>

using namespace kovra;

namespace {

// The address handed to Application::openURL when a signed-out dashboard has no kept sign-in view
// to show.
constexpr const char* kServiceAddress = "gamecenter:";
// The kinds name the two cache files in the writable folder; getGameCenterSavePath builds the path
// from them.
constexpr std::string_view kAchievementsKind = "achievements";
constexpr std::string_view kScoresKind = "scores";

// Function-local statics are built on their first call, so the lock and the holder exist before
// any shared() call, whatever order other files' statics are set up in.
std::mutex& instanceLock() {
    static std::mutex lock;
    return lock;
}

// Owns the one instance; destroyInstance resets it, which runs the destructor and so stops both
// waits it may have scheduled.
std::unique_ptr<GameCenterIos>& instance() {
    static std::unique_ptr<GameCenterIos> shared;
    return shared;
}

// Both ends count, so 0 and 100 pass; a NaN fails both comparisons and is refused.
bool isPercent(double percent) {
    return percent >= 0.0 && percent <= 100.0;
}

} // namespace

// The lock makes check-and-create one step, so two threads calling at once still make a single
// instance.
GameCenterIos* GameCenterIos::shared() {
    std::lock_guard<std::mutex> guard(instanceLock());
    if (!instance()) {
        instance().reset(new GameCenterIos());
    }
    return instance().get();
}

// After this the next shared() builds a fresh instance with cleared flags and rank data; handlers
// the client still holds for the old one find its _alive gone and do nothing.
void GameCenterIos::destroyInstance() {
    std::lock_guard<std::mutex> guard(instanceLock());
    instance().reset();
}

std::string GameCenterIos::logInMessage() {
    return "Log in to\n" + std::string(kServiceName) + "?";
}

GameCenterIos::GameCenterIos() = default;

// Stopping both waits keeps the scheduler from calling a per-frame function whose object no longer
// exists.
GameCenterIos::~GameCenterIos() {
    stopWaitingForRank();
    stopWaitingForMatchScene();
}

// Null when there is no application object or it holds no service, which every caller treats as
// signed out.
GameServiceClient* GameCenterIos::client() const {
    AppDelegate* app = AppDelegate::get();
    return app != nullptr ? app->platform.gameService.get() : nullptr;
}

GameServiceViews* GameCenterIos::views() const {
    AppDelegate* app = AppDelegate::get();
    return app != nullptr ? app->platform.gameServiceViews.get() : nullptr;
}

AchievementCache GameCenterIos::achievementCache() const {
    return AchievementCache(getGameCenterSavePath(kAchievementsKind));
}

// ---- Signing in ----

// A match held from before is left on the service, not just forgotten: its players would wait for us.
void GameCenterIos::login() {
    // Runs before the early returns, so even a login that does nothing more leaves the match.
    disconnectMatch();
    _signInViewKept = false;
    GameServiceClient* service = client();
    if (service == nullptr) {
        log("[GameCenter] login failed: there is no game service");
        return;
    }
    // _started keeps a second call from starting the client again while the first sign-in is out;
    // nothing here clears it.
    if (service->isSignedIn() || _started) {
        return;
    }
    _started = true;
    GameServiceClient::Events events;
    // Each event is wrapped by whileAlive, so an answer arriving after destroyInstance is dropped
    // instead of calling into a freed object.
    events.signedIn = whileAlive([this](const GameServicePlayer& player) { onSignedIn(player); });
    events.signInNeeded = whileAlive([this] { onSignInNeeded(); });
    events.signInFailed = whileAlive([this](const std::string& reason) { onSignInFailed(reason); });
    events.signedOut = whileAlive([this](const std::string& reason) { onSignedOut(reason); });
    service->start(std::move(events));
}

bool GameCenterIos::isLoggedIn() const {
    const GameServiceClient* service = client();
    return service != nullptr && service->isSignedIn();
}

void GameCenterIos::onSignedIn(const GameServicePlayer& player) {
    log("[GameCenter] signed in to %s as %s", std::string(kServiceName).c_str(), player.alias.c_str());
    // Both calls reach retrieveAchievementsFromDevice; when the cache held anything, the second
    // finds _resending set by the first and returns.
    authenticatedWithoutView();
    authenticationChanged();
}

// The handler's signed-in path. Invitations and match requests belong to the match half; there is no
// listener to register for them in this version.
void GameCenterIos::authenticatedWithoutView() {
    checkRank();
    retrieveAchievementsFromDevice();
}

void GameCenterIos::onSignInNeeded() {
    // Only the flag is kept here; showDashboard later asks the views to show the sign-in view, and
    // authenticateVCfinished clears the flag.
    _signInViewKept = true;
    log("[GameCenter] the service asks for a player name; the dashboard shows the sign-in view");
}

void GameCenterIos::onSignInFailed(const std::string& reason) {
    log("[GameCenter] login failed: %s", reason.c_str());
}

void GameCenterIos::onSignedOut(const std::string& reason) {
    log("[GameCenter] signed out: %s", reason.c_str());
}

void GameCenterIos::authenticateVCfinished() {
    _signInViewKept = false;
}

void GameCenterIos::authenticationChanged() {
    // There is nothing to re-send to a service that is not signed in.
    if (!isLoggedIn()) {
        return;
    }
    retrieveScoresFromDevice();
    retrieveAchievementsFromDevice();
}

// ---- The service's views ----

bool GameCenterIos::showAchievements() {
    GameServiceViews* shown = views();
    if (!isLoggedIn() || shown == nullptr) {
        return false;
    }
    shown->showAchievements();
    return true;
}

bool GameCenterIos::showScores() {
    GameServiceViews* shown = views();
    if (!isLoggedIn() || shown == nullptr) {
        return false;
    }
    shown->showLeaderboards();
    return true;
}

bool GameCenterIos::showDashboard() {
    GameServiceViews* shown = views();
    // With no views nothing can be shown, so the answer is only whether the player is signed in.
    if (shown == nullptr) {
        log("[GameCenter] there are no game-service views to show");
        return isLoggedIn();
    }
    if (isLoggedIn()) {
        shown->showDashboard();
        return true;
    }
    if (_signInViewKept) {
        // The callback clears _signInViewKept once the view is done, so the next signed-out call
        // falls through to the service address.
        shown->showSignIn(whileAlive([this] { authenticateVCfinished(); }));
        return false;
    }
    openServiceAddress();
    return false;
}

// "gamecenter:" never leaves the game: the platform layer opens the service's status view for it.
bool GameCenterIos::openServiceAddress() const {
    Application* application = Application::getInstance();
    // A missing application object and a refused address take the same failure path.
    if (application == nullptr || !application->openURL(kServiceAddress)) {
        log("[GameCenter] %s could not be opened", kServiceAddress);
        return false;
    }
    return true;
}

// ---- Achievements and scores ----

void GameCenterIos::postAchievement(std::string_view id, double percent) {
    // Refused input is neither reported nor cached, so it never reaches the file.
    if (id.empty() || !isPercent(percent)) {
        log("[GameCenter] postAchievement for \"%.*s\" at %g%% is not sent: no such achievement or percent",
            static_cast<int>(id.size()), id.data(), percent);
        return;
    }
    GameServiceClient* service = client();
    // With no service or no sign-in the achievement waits in the cache for the next sign-in's
    // re-send.
    if (service == nullptr || !service->isSignedIn()) {
        saveAchievementToDevice(id, percent);
        return;
    }
    // Copied into a std::string because the callback runs later and must hold its own text rather
    // than a view.
    const std::string key(id);
    service->reportAchievement(
        key, percent, whileAlive([this, key, percent](const GameServiceResult<AchievementReport>& result) {
            // Example: a network failure leaves isSettled false, so the percent is cached; a
            // Rejected identifier counts as settled and is dropped.
            if (!isSettled(key, result)) {
                saveAchievementToDevice(key, percent);
            }
        }));
}

// A completed achievement shows its banner; a failure is logged. Settled: acknowledged, or refused
// for good (an identifier the service does not have), so never worth sending again.
bool GameCenterIos::isSettled(const std::string& id, const GameServiceResult<AchievementReport>& result) {
    if (result.ok()) {
        if (result.value->newlyCompleted && views() != nullptr) {
            views()->showAchievementBanner(id);
        }
        return true;
    }
    log("[GameCenter] postAchievement for %s failed: %s", id.c_str(), result.error.text.c_str());
    // Only a Rejected error settles a failure; any other kind returns false, so the caller keeps
    // the entry for another try.
    return result.error.kind == GameServiceError::Kind::Rejected;
}

void GameCenterIos::postScore(std::string_view boardId, std::int64_t score) {
    const std::string board(boardId);
    GameServiceClient* service = client();
    if (service == nullptr || !service->isSignedIn()) {
        log("[GameCenter] postScore for %s failed: not signed in", board.c_str());
        saveScoreToDevice(board, score);
        return;
    }
    // The callback holds copies of board and score and calls only a static member, so it touches
    // no instance state.
    service->reportScore(board, score, [board, score](const GameServiceResult<GameServiceDone>& result) {
        if (!result.ok()) {
            log("[GameCenter] postScore for %s failed: %s", board.c_str(), result.error.text.c_str());
            saveScoreToDevice(board, score);
        }
    });
}

void GameCenterIos::saveScoreToDevice(std::string_view boardId, std::int64_t score) {
    // Nothing is stored: a score the service did not take is lost here.
    log("[GameCenter] the score %lld for %.*s is dropped: scores are never cached",
        static_cast<long long>(score), static_cast<int>(boardId.size()), boardId.data());
}

// ---- World rank ----

std::string GameCenterIos::getRankForLeaderboardName(std::string_view boardId) {
    if (!isLoggedIn()) {
        return std::string(kSignInText);
    }
    // Each lookup takes a new number; a later lookup or clearCurrentRankData moves it on, so an
    // older answer no longer matches _rankAwaited.
    const std::uint64_t generation = ++_rankGeneration;
    const std::string board(boardId);
    // isLoggedIn above has already checked that client() is not null.
    client()->queryRank(board,
                        whileAlive([this, generation, board](const GameServiceResult<RankAnswer>& result) {
                            onRankAnswer(generation, board, result);
                        }));
    // The rank data is left as it is; callers poll getCurrentRankData until onRankAnswer or the
    // timeout writes it.
    waitForRank(generation);
    return std::string(kSearchingText);
}

// Only the answer of the latest lookup counts; a player with no score on the board has no rank.
void GameCenterIos::onRankAnswer(std::uint64_t generation, const std::string& boardId,
                                 const GameServiceResult<RankAnswer>& result) {
    // Example: lookup 1 then lookup 2 leaves _rankAwaited at 2, so lookup 1's answer compares 2
    // with 1 and is ignored; after a clear or timeout it is empty and every answer is ignored.
    if (_rankAwaited != generation) {
        return;
    }
    stopWaitingForRank();
    // A rank of 0 or below is read as no score on the board and ends as an error, like a failed
    // lookup.
    if (result.ok() && result.value->rank > 0) {
        // The board's identifier becomes the text so rankLineText can tell which board the rank
        // belongs to.
        _currentRank = {result.value->rank, boardId};
        return;
    }
    log("[GameCenter] the rank lookup on %s failed: %s", boardId.c_str(),
        result.ok() ? "the player has no score on it" : result.error.text.c_str());
    _currentRank = {0, std::string(kErrorText)};
}

void GameCenterIos::clearCurrentRankData() {
    // Moving the generation on as well makes an answer already on its way count for nothing.
    _currentRank = {-1, std::string(kClearedText)};
    ++_rankGeneration;
    stopWaitingForRank();
}

// The wait runs on the game's clock, so a paused frame loop does not time a lookup out.
void GameCenterIos::waitForRank(std::uint64_t generation) {
    _rankAwaited = generation;
    // The count restarts at zero for every lookup, so each gets the full kRankTimeoutSeconds.
    _rankWaitedSeconds = 0.0f;
    // Without a director nothing times the lookup out; only an answer ends the wait.
    if (!Director::hasInstance()) {
        return;
    }
    Director::getInstance()->getScheduler()->schedulePerFrame(
        [this](float dt) {
            // Example: at 60 frames a second, dt near 0.0167 reaches 10 seconds after about 600
            // frames, and rankTimedOut runs.
            _rankWaitedSeconds += dt;
            if (_rankWaitedSeconds >= kRankTimeoutSeconds) {
                rankTimedOut();
            }
        },
        this, 0, false);
}

void GameCenterIos::stopWaitingForRank() {
    // With the awaited generation cleared, any answer that comes after this is ignored by
    // onRankAnswer.
    _rankAwaited.reset();
    if (Director::hasInstance()) {
        Director::getInstance()->getScheduler()->unscheduleUpdate(this);
    }
}

void GameCenterIos::rankTimedOut() {
    log("[GameCenter] the rank lookup had no answer within %g s", kRankTimeoutSeconds);
    stopWaitingForRank();
    // Written after the wait stops, so a late answer cannot overwrite the error.
    _currentRank = {0, std::string(kErrorText)};
}

std::optional<std::string> GameCenterIos::rankLineText(const RankData& data, std::string_view boardId) {
    // Example: with boardId "b1", (7, "b1") gives "7" and (0, "ERROR") gives "ERROR"; (-1,
    // "null"), (7, "b2") and no text give nullopt.
    const auto& [rank, text] = data;
    if (!text) {
        return std::nullopt;
    }
    if (rank == 0 && *text == kErrorText) {
        return std::string(kErrorText);
    }
    if (rank > 0 && *text == boardId) {
        return std::to_string(rank);
    }
    return std::nullopt;
}

void GameCenterIos::checkRank() {
    const AppDelegate* app = AppDelegate::get();
    // Only a single-player round has a rank line to look up again; a multiplayer game or no
    // application object does nothing.
    if (app == nullptr || app->isMultiplayer) {
        return;
    }
    PlayLayer* round = AppDelegate::findPlayLayer();
    // Only a round already over needs lateCheckRank; one still running is left as it is.
    if (round != nullptr && round->gameOver) {
        round->lateCheckRank();
    }
}

// ---- The caches ----

std::string GameCenterIos::getGameCenterSavePath(std::string_view kind) const {
    // The pieces are joined with no separator added: a writable folder "W" and the kind "scores"
    // give "Wgamecenter.scores.cache".
    return FileUtils::getInstance()->getWritablePath() + "gamecenter." + std::string(kind) + ".cache";
}

void GameCenterIos::saveAchievementToDevice(std::string_view id, double percent) {
    // A new cache object over the file each time; the file holds the entries between calls.
    achievementCache().store(id, percent);
}

// The file keeps every entry until the service has answered for it, so that a crash or a lost
// connection in between loses nothing; a sign-in that comes while a re-send is out sends nothing more.
void GameCenterIos::retrieveAchievementsFromDevice() {
    GameServiceClient* service = client();
    // _resending keeps a second sign-in from reporting the same entries again while the first
    // batch is out.
    if (_resending || service == nullptr || !service->isSignedIn()) {
        return;
    }
    const AchievementCache::Entries cached = achievementCache().read();
    if (cached.empty()) {
        return;
    }
    _resending = true;
    // Shared by every callback of one batch: how many answers are still to come and which entries
    // may leave the file.
    struct Resend {
        std::size_t outstanding = 0;
        AchievementCache::Entries settled;
    };
    auto resend = std::make_shared<Resend>();
    resend->outstanding = cached.size();
    for (const auto& [id, percent] : cached) {
        service->reportAchievement(id, percent,
                                   whileAlive([this, resend, id = id, percent = percent](
                                                  const GameServiceResult<AchievementReport>& result) {
                                       if (isSettled(id, result)) {
                                           resend->settled[id] = percent;
                                       }
                                       // Only the last answer rewrites the file, once, with every
                                       // settled entry; failed ones stay for the next sign-in.
                                       // Example: three cached with one network failure leaves two
                                       // in settled and one in the file.
                                       if (--resend->outstanding == 0) {
                                           achievementCache().forget(resend->settled);
                                           _resending = false;
                                       }
                                   }));
    }
}

void GameCenterIos::retrieveScoresFromDevice() {
    const std::string path = getGameCenterSavePath(kScoresKind);
    // The log line is written at most once per instance, however many sign-ins follow.
    if (_scoresFileLogged || !FileUtils::getInstance()->isFileExist(path)) {
        return;
    }
    _scoresFileLogged = true;
    log("[GameCenter] %s is not read: scores are only ever posted by a round", path.c_str());
}

void GameCenterIos::clearAllAchivements() {
    // Only the local cache is emptied; achievements already reported stay with the service.
    achievementCache().clear();
    log("[GameCenter] clearAllAchivements failed: the service's achievements are not reset from the game");
}

void GameCenterIos::clearAllScores() {
    const std::string path = getGameCenterSavePath(kScoresKind);
    // The warning is logged whether or not there was a file to remove.
    if (FileUtils::getInstance()->isFileExist(path)) {
        FileUtils::getInstance()->removeFile(path);
    }
    log("[GameCenter] WARNING! clearAllScores is not supported on this platform");
}
