// The game's client of kovra-svc. One I/O thread owns the connection: it connects (starting the
// service when allowed and none answers), signs in, sends heartbeats, times requests out and
// reconnects with back-off (1, 2, 4 … 30 s). While it may be starting the service, other requests to
// the service's address wait for it (ServiceStartGate). Nothing here blocks the caller, and every
// reply and event reaches the game through the `post` callback it was given (the game's main-thread
// queue), never inside the call that caused it.
//
// Use from the main thread only: construct with a config, a post callback and the event handlers,
// then start(). Requests while signed out fail with NotSignedIn (posted, like every result).
#pragma once

#include "app/native/svcclient/ServiceClientConfig.h"
#include "svc/proto/Messages.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kovra::svc {

struct ServiceError {
    enum class Kind {
        Refused,        // the service answered ERROR; `code` says why
        NotSignedIn,    // there was no signed-in connection to send it on
        Timeout,        // no answer within the request timeout
        ConnectionLost, // the connection went while the request was out
    };
    Kind kind = Kind::Refused;
    ErrorCode code = ErrorCode::None;
    std::string text; // for logs: "UNKNOWN_ID: …", "not signed in", …
};

// A request's outcome: the reply, or why there is none.
template <class Reply> struct ServiceResult {
    std::optional<Reply> value;
    ServiceError error;
    bool ok() const { return value.has_value(); }
};

template <class Reply> using ReplyHandler = std::function<void(const ServiceResult<Reply>&)>;

struct SignInInfo {
    std::string alias;
    std::string playerCode;
    bool created = false;
    ServerId serverId{};
};

// Handlers for what the service does on its own; each runs on the main thread. Any may be empty.
struct ServiceEvents {
    // Every successful sign-in: the first, after a reconnect, or under another key (AuthChanged).
    std::function<void(const SignInInfo&)> signedIn;
    // The key is unknown in Ask mode: show the sign-in view, then call signInWithAlias.
    std::function<void()> signInNeeded;
    // Not reachable, refused or timed out, once per run of failures; the client keeps retrying.
    std::function<void(const std::string& reason)> signInFailed;
    // The signed-in connection was lost (or superseded, or the service stopped).
    std::function<void(const std::string& reason)> signedOut;
    std::function<void(const MatchFound&)> matchFound;
    // From the service, or made up here when the connection goes while queued.
    std::function<void(const MatchFailed&)> matchFailed;
    std::function<void(const MatchDataFrom&)> matchData;
    // From the service, or made up here (state 2 for every other member) when the connection goes.
    std::function<void(const PlayerState&)> playerState;
};

class ServiceClient {
public:
    using Post = std::function<void(std::function<void()>)>;

    ServiceClient(ServiceClientConfig config, Post post, ServiceEvents events);
    // Stops the I/O thread; results still queued are dropped unrun.
    ~ServiceClient();
    ServiceClient(const ServiceClient&) = delete;
    ServiceClient& operator=(const ServiceClient&) = delete;

    // Starts connecting; does nothing when the service is switched off.
    void start();
    // Connects again now (the status view's RETRY), with autostart, forgetting the back-off.
    void retryNow();
    // Ask mode: creates the player under this alias on the current connection.
    void signInWithAlias(const std::string& alias);

    // As seen on the main thread: true between signedIn and signedOut.
    bool isSignedIn() const { return _signedIn.has_value(); }
    const std::optional<SignInInfo>& signInInfo() const { return _signedIn; }
    // The last failure, for the status view ("" when none).
    const std::string& lastError() const { return _lastError; }
    const ServiceClientConfig& config() const { return _config; }

    // ---- Requests; each handler runs once, on the main thread ----
    void reportAchievement(const std::string& id, double percent, ReplyHandler<AchResult> handler);
    void listAchievements(ReplyHandler<AchList> handler);
    void reportScore(const std::string& board, std::int64_t value, ReplyHandler<Ok> handler);
    void queryRank(const std::string& board, ReplyHandler<Rank> handler);
    void topScores(const std::string& board, std::uint32_t fromRank, std::uint8_t count,
                   ReplyHandler<TopList> handler);
    void activity(ReplyHandler<ActivityCount> handler);
    void setAlias(const std::string& alias, ReplyHandler<Ok> handler);
    void requestMatch(std::uint8_t minPlayers, std::uint8_t maxPlayers, ReplyHandler<MatchQueued> handler);
    void cancelMatch(ReplyHandler<Ok> handler);
    void leaveMatch(std::uint64_t matchId, ReplyHandler<Ok> handler);
    // No reply; an unreliable send may be dropped by the service under load, never reordered.
    void sendMatchData(std::uint64_t matchId, std::vector<std::uint8_t> payload, bool reliable);

    class Connection; // the I/O thread's side

private:
    template <class Reply, class Request>
    void request(const Request& message, ReplyHandler<Reply> handler, std::uint8_t flags = 0);
    // Runs `work` on the main thread through post, unless this client is gone by then.
    void toMain(std::function<void()> work);

    ServiceClientConfig _config;
    Post _post;
    ServiceEvents _events;
    std::shared_ptr<bool> _alive;
    std::optional<SignInInfo> _signedIn;
    std::string _lastError;
    std::unique_ptr<Connection> _connection;
};

} // namespace kovra::svc
