// The switched-off game service.
#include "game/shell/GameServiceClient.h"

#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"

namespace {

// Posts the failure to the main-thread queue, so the handler runs later and never inside the
// request call. The result has no value, so ok() is false, and its error kind is NotSignedIn.
template <class Answer> void failNotSignedIn(GameServiceHandler<Answer> handler) {
    kovra::MainThreadQueue::shared().post([handler = std::move(handler)] {
        GameServiceResult<Answer> result;
        result.error = {GameServiceError::Kind::NotSignedIn,
                        "not signed in: the game service is switched off"};
        handler(result);
    });
}

} // namespace

void NullGameServiceClient::start(Events events) {
    // Only the sign-in failure is reported, once, with _why copied into the posted task. The other
    // events are never raised, and an empty handler means nothing is posted.
    if (events.signInFailed) {
        kovra::MainThreadQueue::shared().post(
            [signInFailed = std::move(events.signInFailed), why = _why] { signInFailed(why); });
    }
}

std::string NullGameServiceClient::lastError() const {
    // Always the reason given at construction.
    return _why;
}

void NullGameServiceClient::reportAchievement(const std::string&, double,
                                              GameServiceHandler<AchievementReport> handler) {
    // Each request here ignores its arguments and fails the same way.
    failNotSignedIn(std::move(handler));
}

void NullGameServiceClient::listAchievements(GameServiceHandler<std::vector<AchievementProgress>> handler) {
    failNotSignedIn(std::move(handler));
}

void NullGameServiceClient::reportScore(const std::string&, std::int64_t,
                                        GameServiceHandler<GameServiceDone> handler) {
    failNotSignedIn(std::move(handler));
}

void NullGameServiceClient::queryRank(const std::string&, GameServiceHandler<RankAnswer> handler) {
    failNotSignedIn(std::move(handler));
}

void NullGameServiceClient::topScores(const std::string&, int,
                                      GameServiceHandler<std::vector<BoardRow>> handler) {
    failNotSignedIn(std::move(handler));
}

void NullGameServiceClient::setAlias(const std::string&, GameServiceHandler<GameServiceDone> handler) {
    failNotSignedIn(std::move(handler));
}
