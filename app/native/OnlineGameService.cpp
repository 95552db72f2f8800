// The game's requests and events in the service client's terms.
#include "app/native/OnlineGameService.h"

#include "app/native/PlatformConfig.h"
#include "app/native/svcclient/ServiceClient.h"
#include "engine/core/MainThreadQueue.h"
#include "svc/proto/Kinds.h"

#include <algorithm>

namespace kovra {
namespace {

using svc::ErrorCode;
using svc::ServiceError;

// Refusals that would come again for the same request.
bool isFinal(ErrorCode code) {
    // Only these three codes count as final. Any other refusal might succeed if the same request
    // is sent again.
    return code == ErrorCode::UnknownId || code == ErrorCode::BadField || code == ErrorCode::BadAlias;
}

// A refusal splits into Rejected (final) or Refused (worth retrying). ConnectionLost breaks to the
// return after the switch, which also catches any kind outside the listed ones.
GameServiceError errorOf(const ServiceError& error) {
    switch (error.kind) {
    case ServiceError::Kind::Refused:
        return {isFinal(error.code) ? GameServiceError::Kind::Rejected : GameServiceError::Kind::Refused,
                error.text};
    case ServiceError::Kind::NotSignedIn:
        return {GameServiceError::Kind::NotSignedIn, error.text};
    case ServiceError::Kind::Timeout:
        return {GameServiceError::Kind::Timeout, error.text};
    case ServiceError::Kind::ConnectionLost:
        break;
    }
    return {GameServiceError::Kind::ConnectionLost, error.text};
}

// The client's reply handler that hands the game the reply in its own terms.
template <class Reply, class Answer, class Convert>
svc::ReplyHandler<Reply> answering(GameServiceHandler<Answer> handler, Convert convert) {
    // The reply value is read only when ok() holds. Otherwise only the error is filled, so the
    // game's handler gets one or the other from this code.
    return [handler = std::move(handler), convert](const svc::ServiceResult<Reply>& reply) {
        GameServiceResult<Answer> result;
        if (reply.ok()) {
            result.value = convert(*reply.value);
        } else {
            result.error = errorOf(reply.error);
        }
        handler(result);
    };
}

// For replies that carry nothing the game needs: success becomes an empty GameServiceDone.
template <class Reply> svc::ReplyHandler<Reply> answeringDone(GameServiceHandler<GameServiceDone> handler) {
    return answering<Reply>(std::move(handler), [](const Reply&) { return GameServiceDone{}; });
}

} // namespace

// The client forwards its events to whatever start was given; until then it is not connected and
// every request fails as not signed in.
OnlineGameService::OnlineGameService(svc::ServiceClientConfig config) : _config(std::move(config)) {
    // Each forwarder reads _events when the event arrives. Before start they are empty, so events
    // are dropped, and any handler the game left unset is skipped.
    svc::ServiceEvents events;
    events.signedIn = [this](const svc::SignInInfo& info) {
        // A fresh sign-in brings its own alias, so a rename made earlier stops overriding it.
        _renamedAlias.reset();
        if (_events.signedIn) {
            _events.signedIn(GameServicePlayer{info.alias, info.playerCode});
        }
    };
    events.signInNeeded = [this] {
        if (_events.signInNeeded) {
            _events.signInNeeded();
        }
    };
    events.signInFailed = [this](const std::string& reason) {
        if (_events.signInFailed) {
            _events.signInFailed(reason);
        }
    };
    events.signedOut = [this](const std::string& reason) {
        if (_events.signedOut) {
            _events.signedOut(reason);
        }
    };
    // The client's callbacks are handed to the main-thread queue, so the game's handlers and reply
    // handlers run on the main thread.
    _client = std::make_unique<svc::ServiceClient>(
        _config, [](std::function<void()> work) { MainThreadQueue::shared().post(std::move(work)); },
        std::move(events));
}

OnlineGameService::~OnlineGameService() = default;

svc::ServiceClientConfig OnlineGameService::configFrom(const PlatformConfig& settings,
                                                       const std::string& writableFolder) {
    return svc::ServiceClientConfig::fromSettings(
        [&settings](std::string_view name) { return settings.value(name); }, writableFolder);
}

void OnlineGameService::start(Events events) {
    // Only the first start counts: later calls keep the first events and do not start the client
    // again.
    if (_started) {
        return;
    }
    _started = true;
    _events = std::move(events);
    _client->start();
}

bool OnlineGameService::isEnabled() const {
    return _config.enabled;
}

bool OnlineGameService::isSignedIn() const {
    return _client->isSignedIn();
}

std::optional<GameServicePlayer> OnlineGameService::player() const {
    if (!isSignedIn()) {
        return std::nullopt;
    }
    // Dereferenced only after isSignedIn, which the check above ensures.
    const svc::SignInInfo& info = *_client->signInInfo();
    // A successful setAlias since this sign-in overrides the alias the client kept.
    return GameServicePlayer{_renamedAlias.value_or(info.alias), info.playerCode};
}

std::string OnlineGameService::endpoint() const {
    return _config.endpoint();
}

std::string OnlineGameService::lastError() const {
    return _client->lastError();
}

void OnlineGameService::retryNow() {
    _client->retryNow();
}

void OnlineGameService::signInWithAlias(const std::string& alias) {
    _client->signInWithAlias(alias);
}

bool OnlineGameService::isValidAlias(std::string_view alias) const {
    return svc::isValidAlias(alias);
}

void OnlineGameService::reportAchievement(const std::string& id, double percent,
                                          GameServiceHandler<AchievementReport> handler) {
    _client->reportAchievement(
        id, percent, answering<svc::AchResult>(std::move(handler), [](const svc::AchResult& reply) {
            // The reply's numeric flag becomes a bool: any nonzero value means newly completed.
            return AchievementReport{reply.achId, reply.percent, reply.newlyCompleted != 0};
        }));
}

void OnlineGameService::listAchievements(GameServiceHandler<std::vector<AchievementProgress>> handler) {
    _client->listAchievements(answering<svc::AchList>(std::move(handler), [](const svc::AchList& reply) {
        std::vector<AchievementProgress> progress;
        for (const svc::AchEntry& entry : reply.entries) {
            progress.push_back({entry.achId, entry.percent});
        }
        return progress;
    }));
}

void OnlineGameService::reportScore(const std::string& boardId, std::int64_t score,
                                    GameServiceHandler<GameServiceDone> handler) {
    _client->reportScore(boardId, score, answeringDone<svc::Ok>(std::move(handler)));
}

void OnlineGameService::queryRank(const std::string& boardId, GameServiceHandler<RankAnswer> handler) {
    _client->queryRank(boardId, answering<svc::Rank>(std::move(handler), [](const svc::Rank& reply) {
                           return RankAnswer{reply.boardId, reply.rank, reply.score, reply.players};
                       }));
}

void OnlineGameService::topScores(const std::string& boardId, int count,
                                  GameServiceHandler<std::vector<BoardRow>> handler) {
    // The count is clamped to 1..kMaxTopCount before narrowing, so 0 or a negative asks for 1 row
    // and a large count asks for kMaxTopCount. The list always starts at rank 1.
    const auto rows = static_cast<std::uint8_t>(std::clamp(count, 1, static_cast<int>(svc::kMaxTopCount)));
    _client->topScores(boardId, 1, rows,
                       answering<svc::TopList>(std::move(handler), [](const svc::TopList& reply) {
                           std::vector<BoardRow> board;
                           for (const svc::TopEntry& entry : reply.entries) {
                               // isSelf nonzero marks the player's own row.
                               board.push_back({entry.rank, entry.alias, entry.score, entry.isSelf != 0});
                           }
                           return board;
                       }));
}

// The client keeps the alias of its sign-in; a rename shows from here on.
void OnlineGameService::setAlias(const std::string& alias, GameServiceHandler<GameServiceDone> handler) {
    // The wrapper records the new alias before calling the game's handler. A player() call from
    // inside that handler already sees the rename; a failed rename leaves the alias as it was.
    _client->setAlias(alias, [this, alias, done = answeringDone<svc::Ok>(std::move(handler))](
                                 const svc::ServiceResult<svc::Ok>& reply) {
        if (reply.ok()) {
            _renamedAlias = alias;
        }
        done(reply);
    });
}

} // namespace kovra
