// What the game asks of the platform's game service: signing in, and the requests behind the
// game-service wrapper and its views. Every answer and event reaches the game on the main thread
// through the main-thread queue, never inside the call that caused it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct GameServicePlayer {
    std::string alias;      // the name others see
    std::string playerCode; // the player's code on the service
};

// Why a request has no answer.
struct GameServiceError {
    enum class Kind {
        Rejected,       // refused for good: an identifier the service does not have, a bad value
        Refused,        // refused for now (a rate limit, an error of the service): may be sent again
        NotSignedIn,    // there was no signed-in connection to send it on
        Timeout,        // no answer in time
        ConnectionLost, // the connection went while the request was out
    };
    Kind kind = Kind::Refused;
    std::string text; // for logs
};

template <class Answer> struct GameServiceResult {
    std::optional<Answer> value;
    GameServiceError error;
    bool ok() const { return value.has_value(); }
};

template <class Answer> using GameServiceHandler = std::function<void(const GameServiceResult<Answer>&)>;

// An answer that carries nothing but success.
struct GameServiceDone {};

struct AchievementReport {
    std::string id;
    double percent = 0; // as the service now keeps it
    bool newlyCompleted = false;
};

struct AchievementProgress {
    std::string id;
    double percent = 0;
};

struct RankAnswer {
    std::string boardId;
    std::int32_t rank = 0; // 0: the player has no score on the board
    std::int64_t score = 0;
    std::uint32_t players = 0;
};

// A row of a board; it names no one but by alias.
struct BoardRow {
    std::uint32_t rank = 0;
    std::string alias;
    std::int64_t score = 0;
    bool isSelf = false;
};

// One per process, owned by the application object's platform services. Main thread only.
class GameServiceClient {
public:
    // What the service does on its own; any handler may be empty.
    struct Events {
        // Every successful sign-in: the first, after a reconnect, or as another player.
        std::function<void(const GameServicePlayer&)> signedIn;
        // The service does not know this player: the sign-in view is to ask for a name.
        std::function<void()> signInNeeded;
        // Not reachable, refused or timed out; the client keeps trying.
        std::function<void(const std::string& reason)> signInFailed;
        // The signed-in connection went.
        std::function<void(const std::string& reason)> signedOut;
    };

    virtual ~GameServiceClient() = default;

    // Starts signing in; the events follow. Once.
    virtual void start(Events events) = 0;
    // False when the service is switched off.
    virtual bool isEnabled() const = 0;
    virtual bool isSignedIn() const = 0;
    // The signed-in player; nullopt while signed out.
    virtual std::optional<GameServicePlayer> player() const = 0;
    // Where the service is expected ("127.0.0.1:47100"), for the views.
    virtual std::string endpoint() const = 0;
    // The last failure to reach or sign in to the service; empty when none.
    virtual std::string lastError() const = 0;
    // Tries to connect and sign in now, starting the service where that is allowed.
    virtual void retryNow() = 0;
    // Creates the player under the alias the sign-in view asked for, and signs in.
    virtual void signInWithAlias(const std::string& alias) = 0;
    // Whether the service takes the text as an alias.
    virtual bool isValidAlias(std::string_view alias) const = 0;

    // ---- Requests; each handler runs once ----

    virtual void reportAchievement(const std::string& id, double percent,
                                   GameServiceHandler<AchievementReport> handler) = 0;
    virtual void listAchievements(GameServiceHandler<std::vector<AchievementProgress>> handler) = 0;
    virtual void reportScore(const std::string& boardId, std::int64_t score,
                             GameServiceHandler<GameServiceDone> handler) = 0;
    virtual void queryRank(const std::string& boardId, GameServiceHandler<RankAnswer> handler) = 0;
    // The best rows of the board from the first rank on.
    virtual void topScores(const std::string& boardId, int count,
                           GameServiceHandler<std::vector<BoardRow>> handler) = 0;
    virtual void setAlias(const std::string& alias, GameServiceHandler<GameServiceDone> handler) = 0;
};

// The service switched off (or set to an address this version cannot use): never signed in, every
// request fails as not signed in.
class NullGameServiceClient : public GameServiceClient {
public:
    static constexpr std::string_view kSwitchedOff = "the game service is switched off (KOVRA_SERVICE=off)";

    // `why` is the sign-in failure and the last error the views show.
    explicit NullGameServiceClient(std::string_view why = kSwitchedOff) : _why(why) {}

    void start(Events events) override;
    bool isEnabled() const override { return false; }
    bool isSignedIn() const override { return false; }
    std::optional<GameServicePlayer> player() const override { return std::nullopt; }
    std::string endpoint() const override { return "off"; }
    std::string lastError() const override;
    void retryNow() override {}
    void signInWithAlias(const std::string&) override {}
    bool isValidAlias(std::string_view) const override { return false; }

    void reportAchievement(const std::string& id, double percent,
                           GameServiceHandler<AchievementReport> handler) override;
    void listAchievements(GameServiceHandler<std::vector<AchievementProgress>> handler) override;
    void reportScore(const std::string& boardId, std::int64_t score,
                     GameServiceHandler<GameServiceDone> handler) override;
    void queryRank(const std::string& boardId, GameServiceHandler<RankAnswer> handler) override;
    void topScores(const std::string& boardId, int count,
                   GameServiceHandler<std::vector<BoardRow>> handler) override;
    void setAlias(const std::string& alias, GameServiceHandler<GameServiceDone> handler) override;

private:
    std::string _why;
};
